/*
 * Reads the X server's idle time and pointer position through the screen-saver extension; open()
 * checks the extension and the info block before handing out an object, so the queries can rely on
 * both.
 */
#include "platform/X11DesktopIdle.h"

#ifdef KOV_HAVE_XSS

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

std::unique_ptr<X11DesktopIdle> X11DesktopIdle::open(Display* display)
{
    int eventBase = 0;
    int errorBase = 0;
    if (!display || !XScreenSaverQueryExtension(display, &eventBase, &errorBase))
        return nullptr;
    std::unique_ptr<X11DesktopIdle> idle(new X11DesktopIdle(display));
    // Without the extension's info block there is nothing to query into, so no object is handed
    // out.
    if (!idle->m_info)
        return nullptr;
    return idle;
}

X11DesktopIdle::X11DesktopIdle(Display* display)
    : m_display(display), m_info(XScreenSaverAllocInfo())
{
}

X11DesktopIdle::~X11DesktopIdle()
{
    if (m_info)
        XFree(m_info);
}

qint64 X11DesktopIdle::idleMs() const
{
    auto* info = static_cast<XScreenSaverInfo*>(m_info);
    if (!XScreenSaverQueryInfo(m_display, DefaultRootWindow(m_display), info))
        return -1; // no answer: nothing seen, so the lock still comes
    return qint64(info->idle);
}

QPoint X11DesktopIdle::cursorPos() const
{
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int winX = 0;
    int winY = 0;
    unsigned int mask = 0;
    // XQueryPointer fails when the pointer is on another screen; an empty point then comes back.
    if (!XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rootX, &rootY,
                       &winX, &winY, &mask))
        return {};
    return {rootX, rootY};
}

#endif
