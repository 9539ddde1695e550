/*
 * Asks each given window that implements OperatorRights to apply the current rights again, and
 * skips the rest.
 */
#include "windows/OperatorRights.h"

#include <QWidget>

void ApplyOperatorRights(const QList<QWidget*>& windows)
{
    for (QWidget* w : windows)
        if (auto* rights = qobject_cast<OperatorRights*>(w))
            rights->applyOperatorRights();
}
