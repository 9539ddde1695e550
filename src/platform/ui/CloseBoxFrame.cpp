#include "platform/ui/CloseBoxFrame.h"

#include <QWidget>
#include <QWindow>

void SetCloseBoxFrame(QWidget* window, Qt::WindowFlags extra)
{
    if (!window)
        return;
    const Qt::WindowFlags type = window->windowFlags() & Qt::WindowType_Mask;
    // Customised, so that nothing is added: no minimise or maximise button.
    window->setWindowFlags((type == Qt::Dialog ? Qt::Dialog : Qt::Window) |
                           Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | extra);
    // Some X11 window managers (Openbox) draw minimise and maximise on every dialog, whatever
    // its hints say, and leave them off only a window of the tool-bar type. The type is read
    // when the native window is made, so the window is made again with it; the dialog type
    // follows it for window managers that go by the first type they know.
    window->winId();
    if (QWindow* handle = window->windowHandle()) {
        handle->setProperty(kX11WindowTypeProperty, kFixedDialogX11Type);
        handle->destroy();
        handle->create();
    }
}
