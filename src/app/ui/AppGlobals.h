#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class frmMain;
class frmServer;
class frmIdleTimer;

// Program-wide state of the shell, set up at start-up.
extern bool QuitFlag; // the program is shutting down
// The system asked the program to end (SIGTERM, SIGINT, SIGHUP): it ends as a confirmed
// Quit does, with exit code 0.
extern bool EndRequestedBySignal;
// The start-up's check accepted the database file of this run (so a clean end may record
// the state it leaves the file in).
extern bool DatabaseAccepted;
extern QPointer<frmMain> MainForm;
extern QPointer<frmServer> ServerForm;       // hidden station server window
extern QPointer<frmIdleTimer> IdleTimerForm; // hidden idle-lock window
extern QPointer<QWidget> BalloonForm;        // hidden host of the agent's question balloon
extern int TipOfDayFlag;                     // 1 = show the tip of the day at start-up
extern QString WindowsDir;                   // where the agent's character files are found

// The program's title: the main window's own caption (without the maximised child's) and
// the about box's title line.
QString ApplicationTitle();

// Ends the program at once (a refused login, nobody logged in, a second copy): sets
// QuitFlag and stops every event loop. Start-up checks QuitFlag and returns. Tests put a
// handler of their own in place.
void EndProgram();
// The application's names, icon and quitting rule, before any window. No display name is
// set: the toolkit would append it to every window title.
void SetUpApplication();
void SetEndProgramHandler(std::function<void()> handler);
