#pragma once

#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

// A window's wait for slow work of its own (a password's check or hash, made on a worker
// through WorkerWait): the controls it names are off while the work runs, and on again with
// the keyboard where it was once it is over; the window's handlers ask running() so that
// nothing starts the work twice. A dialog told to close meanwhile (the program's end lets
// every waiting dialog go) stops waiting at once, drops what the work would have decided and
// closes.
class WindowWait
{
public:
    explicit WindowWait(QDialog* dialog = nullptr);

    bool running() const { return m_running; }
    // From the dialog's done(): true when the work runs, whose wait is then stopped; the
    // dialog closes with this result as soon as the work's caller is back.
    bool deferClose(int result);

    // The work's answer; nothing when the program's end stopped the work, or when the dialog
    // closed meanwhile.
    template <typename T>
    std::optional<T> run(const QList<QWidget*>& controls,
                         const std::function<std::optional<T>()>& work)
    {
        begin(controls);
        std::optional<T> answer;
        try {
            answer = work();
        } catch (...) {
            finish();
            throw;
        }
        if (!finish())
            return std::nullopt;
        return answer;
    }

private:
    void begin(const QList<QWidget*>& controls);
    // False when a close deferred meanwhile was made.
    bool finish();

    QPointer<QDialog> m_dialog;
    QList<QPointer<QWidget>> m_disabled;
    QPointer<QWidget> m_focus;
    bool m_running = false;
    int m_waitsBefore = 0;
    std::optional<int> m_deferredClose;
};
