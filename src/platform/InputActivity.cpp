/*
 * Picks and holds the input-activity source that the idle lock asks. On first use instance()
 * builds one from the desktop's idle count when DesktopIdle::forApplication() yields one.
 * Otherwise it builds an ApplicationInputActivity, which filters every event the application
 * delivers. setInstance swaps in another source, and instance() then returns that one untouched.
 * The application watcher restarts its timer and records the input's kind on each key or pointer
 * event, and lets every event pass on.
 */
#include "platform/InputActivity.h"

#include "platform/DesktopIdle.h"
#include "platform/DesktopInputActivity.h"

#include <QCoreApplication>
#include <QEvent>

namespace {
InputActivity* g_activity = nullptr;
}

InputActivity& InputActivity::instance()
{
    if (!g_activity) {
        // The static owns the default for the program's life and is built once, so after
        // setInstance(nullptr) instance() hands back this same object again.
        static const std::unique_ptr<InputActivity> own = create(DesktopIdle::forApplication());
        g_activity = own.get();
    }
    return *g_activity;
}

std::unique_ptr<InputActivity> InputActivity::create(std::unique_ptr<DesktopIdle> desktop)
{
    if (desktop)
        return std::make_unique<DesktopInputActivity>(std::move(desktop));
    return std::make_unique<ApplicationInputActivity>();
}

void InputActivity::setInstance(InputActivity* activity)
{
    g_activity = activity;
}

ApplicationInputActivity::ApplicationInputActivity()
{
    // Without an application object no filter is installed and msSinceLastInput stays -1;
    // m_installed keeps the destructor from removing a filter that was never set.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        m_installed = true;
    }
}

ApplicationInputActivity::~ApplicationInputActivity()
{
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

qint64 ApplicationInputActivity::msSinceLastInput() const
{
    return m_since.isValid() ? m_since.elapsed() : -1;
}

QString ApplicationInputActivity::lastInputSource() const
{
    return m_source;
}

bool ApplicationInputActivity::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        m_source = QStringLiteral("Keyboard");
        m_since.start();
        break;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
        m_source = QStringLiteral("Mouse");
        m_since.start();
        break;
    default:
        break;
    }
    // Returning the base result never swallows the event, so recording input does not change what
    // widgets receive.
    return QObject::eventFilter(watched, event);
}
