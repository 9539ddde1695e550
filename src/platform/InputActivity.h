#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>

class DesktopIdle;

// How long the keyboard and the mouse have been left alone, for the idle lock: the desktop's
// own count where it keeps one (input to other programs counts too), else every input event
// that reaches this program; tests put a fake in place.
class InputActivity
{
public:
    virtual ~InputActivity() = default;
    // Milliseconds since the last key, mouse button, wheel turn or mouse movement; -1 while
    // no input has been seen since the program started.
    virtual qint64 msSinceLastInput() const = 0;
    // "Mouse" or "Keyboard": the kind of that input; "" while none was seen.
    virtual QString lastInputSource() const = 0;

    static InputActivity& instance();
    static void setInstance(InputActivity* activity);
    // The desktop's count when `desktop` is given, else the application's own events.
    static std::unique_ptr<InputActivity> create(std::unique_ptr<DesktopIdle> desktop);
};

// Watches the input events of the whole application.
class ApplicationInputActivity : public QObject, public InputActivity
{
public:
    ApplicationInputActivity();
    ~ApplicationInputActivity() override;
    qint64 msSinceLastInput() const override;
    QString lastInputSource() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QElapsedTimer m_since;
    QString m_source;
    bool m_installed = false;
};
