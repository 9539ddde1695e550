/*
 * Sets up the software installation window by handing InstallationForm one fixed description: its
 * names and caption, the CompSoft table with the SoftNo column, its labels, and the message for an
 * empty ID.
 */
#include "inventory/ui/frmComSw.h"

frmComSw::frmComSw(QWidget* parent)
    : InstallationForm({QStringLiteral("frmComSw"), QStringLiteral("Software Installation"),
                        QStringLiteral("CompSoft"), QStringLiteral("SoftNo"),
                        QStringLiteral("Software ID:"), QStringLiteral("Software"), 6180, 608,
                        QStringLiteral("Neither computer ID or software ID can obtain empty "
                                       "value.")},
                       parent)
{
}
