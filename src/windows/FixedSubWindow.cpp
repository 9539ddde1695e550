#include "windows/FixedSubWindow.h"

#include <QEvent>

FixedSubWindow::FixedSubWindow()
{
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
}

void FixedSubWindow::changeEvent(QEvent* event)
{
    // The area maximises the window that comes forward after a maximised one, also when that
    // one closes. Maximised, this window would lose its frame and sit at the area's corner:
    // it stays as it is, at its size and place.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
        overrideWindowState(windowState() & ~Qt::WindowMaximized);
        return;
    }
    QMdiSubWindow::changeEvent(event);
}
