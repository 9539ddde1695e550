/*
 * Sets up the hardware installation window by handing InstallationForm one fixed description: its
 * names and caption, the CompHard table with the HardNo column, its labels, and the message for an
 * empty ID.
 */
#include "inventory/ui/frmComHw.h"

frmComHw::frmComHw(QWidget* parent)
    : InstallationForm({QStringLiteral("frmComHw"), QStringLiteral("Hardware Installation"),
                        QStringLiteral("CompHard"), QStringLiteral("HardNo"),
                        QStringLiteral("Hardware ID:"), QStringLiteral("Hardware"), 6165, 607,
                        QStringLiteral("Neither computer ID or hardware ID can obtain empty "
                                       "value.")},
                       parent)
{
}
