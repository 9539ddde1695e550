#include "operators/ui/frmIdleTimer.h"

#include "platform/WindowRegistry.h"

frmIdleTimer::frmIdleTimer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmIdleTimer"));
    setWindowTitle(QStringLiteral("Idle Timer"));
    Timer1.setInterval(0);
}

frmIdleTimer::~frmIdleTimer()
{
    WindowRegistry::remove(this);
}

void frmIdleTimer::Load()
{
    WindowRegistry::add(this);
    Timer1.stop();
    Timer1.setInterval(0);
}

void frmIdleTimer::ReInitialTimeUp() {}
