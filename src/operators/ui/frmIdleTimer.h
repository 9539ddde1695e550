#pragma once

#include <QTimer>
#include <QWidget>

// The idle lock's window: created, loaded and hidden at start-up, alive for the whole run.
// The start-up, the login, the main window and the option dialogs drive it through the
// members below; the lock itself fills them in.
class frmIdleTimer : public QWidget
{
    Q_OBJECT
public:
    explicit frmIdleTimer(QWidget* parent = nullptr);
    ~frmIdleTimer() override;

    // Restores the placement, stops the timer and reads the idle limit.
    virtual void Load();
    // Re-reads the idle limit and switches Timer1 on when it is above 0.
    virtual void ReInitialTimeUp();

    // Interval 1000 ms while the lock is on, 0 when it is off (EnableIdleTimer).
    QTimer Timer1;
    bool bQuitTimer = false;      // the next tick ends the program
    bool bStartIdleTimer = false; // activity detection is on
    bool bOverlap = false;
};
