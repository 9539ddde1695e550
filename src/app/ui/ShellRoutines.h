#pragma once

#include <QString>
#include <functional>

class QCheckBox;

// Small routines of the shell that windows of every area call.

// A check box is ticked exactly when the value is 1.
void SetCheck(QCheckBox* box, int value);
// 1 when the box is ticked, else 0 (a grey box gives 0).
int GetCheck(const QCheckBox* box);

// Shows the login window modally. Returns true after a successful login; otherwise the
// program is being ended (QuitProgram) and the caller must stop.
bool LoginOrQuit();
// Ends the program: balloon closed, stations let go, idle lock told to quit, the agent's
// goodbye, QuitFlag set.
void QuitProgram();
// The system asks the program to end (a shut-down or log-out: SIGTERM, SIGINT, SIGHUP). It
// ends as Quit ends once confirmed, with nobody to ask: a start-up check under way stops; every
// window waiting for an answer is let go (never deleted: whoever shows it owns it) and every
// event loop ends. Then, once no loop is left, the operator's log row is closed, the server
// stopped, the windows closed (edits not saved are dropped, and the log names them). main()
// then closes the connections and ends with 0.
void EndOnSignal(int signalNumber);
// The end a signal asked for, made where no event loop runs any more (main(), after its loops
// have ended); at once by EndOnSignal when none ran. Nothing when no signal came; made twice it
// does nothing more.
void CompleteEndOnSignal();
// How the login window is run; tests script it. The runner returns the window's OK.
void SetLoginRunner(std::function<bool()> runner);

// The idle lock's re-login window, shown modally; its area puts the runner in place. The
// menu rights then follow whoever logged in.
void ShowIdleLogin();
void SetIdleLoginRunner(std::function<void()> runner);

// The idle lock's timer: 1000 ms while on and IdlePeriod is above 0, else stopped.
void EnableIdleTimer(bool enable);

// Start-up step 2: the station server reads its listening port from the settings row.
void LoadServerPort();

// The three hidden service windows of the start-up (server, idle lock, balloon).
void LoadServerForm();
void LoadIdleTimerForm();
void LoadBalloonForm();

// The greeting for a time of day: its text for the name and its animation.
struct Greeting
{
    QString text;
    QString animation;
};
Greeting GreetingFor(int secondsSinceMidnight, const QString& name);
