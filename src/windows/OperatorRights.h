#pragma once

#include <QList>
#include <QtPlugin>

class QWidget;

// A window whose controls depend on who is logged in. A window applies the rights when it
// loads; the main window has every open one apply them again when someone logs in, so a
// window left open follows the new operator as a freshly opened one does.
class OperatorRights
{
public:
    virtual ~OperatorRights() = default;
    virtual void applyOperatorRights() = 0;
};
#define OperatorRights_iid "kov.windows.OperatorRights"
Q_DECLARE_INTERFACE(OperatorRights, OperatorRights_iid)

// Every window among `windows` that depends on the rights applies those of the operator now
// logged in.
void ApplyOperatorRights(const QList<QWidget*>& windows);
