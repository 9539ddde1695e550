/*
 * A hidden, disabled window for the help agent's balloon, listed in WindowRegistry for its
 * lifetime and deleted when closed.
 */
#include "app/ui/frmBalloon.h"

#include "platform/WindowRegistry.h"

frmBalloon::frmBalloon(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmBalloon"));
    setWindowTitle(QStringLiteral("Agent Dialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setEnabled(false);
    WindowRegistry::add(this);
}

frmBalloon::~frmBalloon()
{
    WindowRegistry::remove(this);
}
