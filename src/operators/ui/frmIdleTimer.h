#pragma once

#include "operators/IdleCounter.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

// The idle lock's window: created, loaded and hidden at start-up, alive for the whole run.
// Once a second it asks whether the keyboard or the mouse was used; after the idle period
// without input it closes the operator's log row and shows the re-login window, which only
// the same operator or the supervisor can pass. Its labels show the count for diagnosis.
class frmIdleTimer : public QWidget
{
    Q_OBJECT
public:
    // What the lock uses of the shell; the start-up puts them in place (tests their own).
    struct Hooks
    {
        std::function<bool(int mode)> logOperator; // LogOperator
        std::function<void()> showIdleLogin;       // the modal re-login
        std::function<QString()> currentUserName;  // GetCurrentUserName
        std::function<void()> endProgram;          // ends the program at once
    };
    static void SetHooks(Hooks hooks);

    explicit frmIdleTimer(QWidget* parent = nullptr);
    ~frmIdleTimer() override;

    // The one loaded idle lock, or nullptr.
    static frmIdleTimer* instance();
    // The dialogs that rest the lock while they are open: EnableTimer on the loaded lock.
    static void Enable(bool enable);

    // Restores the placement, stops the timer and reads the idle limit.
    virtual void Load();
    // Re-reads the idle limit and switches Timer1 on when it is above 0, off otherwise.
    virtual void ReInitialTimeUp();
    // The idle lock switched on (1000 ms) or off: on only while IdlePeriod is above 0.
    void EnableTimer(bool enable);

    // Interval 1000 ms while the lock is on, 0 when it is off.
    QTimer Timer1;
    IdleCounter& counter() { return m_counter; }
    bool& bQuitTimer = m_counter.quit;                // the next tick ends the program
    bool& bStartIdleTimer = m_counter.startDetecting; // activity detection is on
    bool& bOverlap = m_counter.overlap;               // a check is running

    // One tick of Timer1, as the timer runs it.
    void Timer1_Timer();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::optional<QString> CheckActivity();
    void lock();
    void setInterval(int ms);
    void applyTimer();
    void showLabels(bool interruptNone);
    void FitWidth();
    void Unload();

    IdleCounter m_counter;
    int m_interval = 0;
    bool m_enabled = true;
    QElapsedTimer m_lastCheck;
    bool m_loaded = false;
};
