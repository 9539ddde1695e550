#pragma once

#include "platform/DesktopIdle.h"
#include "platform/InputActivity.h"

#include <QPoint>
#include <memory>

// The idle time of the whole desktop: input given to any program keeps the counter awake.
class DesktopInputActivity : public InputActivity
{
public:
    explicit DesktopInputActivity(std::unique_ptr<DesktopIdle> desktop);
    qint64 msSinceLastInput() const override;
    // "Mouse" when the pointer has moved since the previous answer, "Keyboard" otherwise (a
    // click without a move included); "" while the desktop gives no idle time.
    QString lastInputSource() const override;

private:
    std::unique_ptr<DesktopIdle> m_desktop;
    mutable QPoint m_lastCursor;
};
