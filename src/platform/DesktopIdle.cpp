/*
 * Builds the desktop idle source only on the xcb platform with an X display.
 */
#include "platform/DesktopIdle.h"

#include <QGuiApplication>

#if defined(KOV_HAVE_XSS) && QT_CONFIG(xcb)
#include "platform/X11DesktopIdle.h"

#include <QtGui/qguiapplication_platform.h>
#endif

std::unique_ptr<DesktopIdle> DesktopIdle::forApplication()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    // Without the screen-saver build option or xcb support, display stays null and forX11 returns
    // null.
    Display* display = nullptr;
#if defined(KOV_HAVE_XSS) && QT_CONFIG(xcb)
    // Qt hands out its X connection only on the xcb platform.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        if (auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>())
            display = x11->display();
#endif
    return forX11(QGuiApplication::platformName(), display);
}

std::unique_ptr<DesktopIdle> DesktopIdle::forX11(const QString& platformName, Display* display)
{
    // Checked again here because callers of forX11 pass their own platform name and display.
    if (platformName != QLatin1String("xcb") || !display)
        return nullptr;
#if defined(KOV_HAVE_XSS)
    return X11DesktopIdle::open(display);
#else
    return nullptr;
#endif
}
