#pragma once

#include "platform/DesktopIdle.h"

// The X server's idle time from its screen-saver extension (MIT-SCREEN-SAVER): it counts
// the input of every client of the display, not only ours.
class X11DesktopIdle : public DesktopIdle
{
public:
    // Null when the display lacks the extension.
    static std::unique_ptr<X11DesktopIdle> open(Display* display);
    ~X11DesktopIdle() override;

    qint64 idleMs() const override;
    QPoint cursorPos() const override;

private:
    explicit X11DesktopIdle(Display* display);

    Display* m_display;
    void* m_info; // XScreenSaverInfo, allocated once by the extension's library
};
