#include "platform/DesktopInputActivity.h"

// m_desktop must not be null, because its cursor is read at once as the first reference point.
DesktopInputActivity::DesktopInputActivity(std::unique_ptr<DesktopIdle> desktop)
    : m_desktop(std::move(desktop)), m_lastCursor(m_desktop->cursorPos())
{
}

qint64 DesktopInputActivity::msSinceLastInput() const
{
    return m_desktop->idleMs();
}

// Guesses the kind of input by comparing the cursor with the previous answer's. Each call moves
// the reference point, so a second call with no motion in between says Keyboard.
QString DesktopInputActivity::lastInputSource() const
{
    if (m_desktop->idleMs() < 0)
        return {};
    const QPoint cursor = m_desktop->cursorPos();
    if (cursor != m_lastCursor) {
        m_lastCursor = cursor;
        return QStringLiteral("Mouse");
    }
    return QStringLiteral("Keyboard");
}
