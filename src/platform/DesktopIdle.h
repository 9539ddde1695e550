#pragma once

#include <QPoint>
#include <QString>
#include <memory>

typedef struct _XDisplay Display;

// The desktop's own count of the time since the last key or pointer input, over every
// program on the machine, where the windowing system keeps one.
class DesktopIdle
{
public:
    virtual ~DesktopIdle() = default;
    // Milliseconds since the last input anywhere on the desktop; -1 when it gives no answer.
    virtual qint64 idleMs() const = 0;
    // Where the pointer is on the screen.
    virtual QPoint cursorPos() const = 0;

    // The count of the desktop the program runs on: X11 (the "xcb" platform) with the
    // screen-saver extension. Null elsewhere (other platforms, the offscreen one, a display
    // without the extension).
    static std::unique_ptr<DesktopIdle> forApplication();
    // The count of an X11 display given by the caller, or of the program's own when it runs
    // on the platform named `platformName`: null unless that is "xcb" and the display has
    // the screen-saver extension. The display stays the caller's and must outlive the result.
    static std::unique_ptr<DesktopIdle> forX11(const QString& platformName, Display* display);
};
