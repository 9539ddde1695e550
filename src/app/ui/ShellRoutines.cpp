#include "app/ui/ShellRoutines.h"

#include "app/OperatorLog.h"
#include "app/ui/AppGlobals.h"
#include "app/ui/frmBalloon.h"
#include "app/ui/frmLogin.h"
#include "app/ui/frmMain.h"
#include "data/Options.h"
#include "data/maintenance/DatabaseMaintenance.h"
#include "operators/ui/frmIdleLog.h"
#include "operators/ui/frmIdleTimer.h"
#include "platform/HelpAgent.h"
#include "server/ServerSettings.h"
#include "server/ui/frmServer.h"

#include "app/ui/StartupSequence.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPointer>
#include <QThread>

namespace {
std::function<bool()> g_loginRunner;
std::function<void()> g_idleLoginRunner;

// The re-login closes only on an accepted password; the session's new log row follows.
void runIdleLoginWindow()
{
    frmIdleLog relogin;
    relogin.Load();
    relogin.exec();
    if (relogin.accepted())
        LogOperator(0);
}

bool runLoginWindow()
{
    frmLogin login;
    login.Load();
    login.exec();
    return login.OK;
}

void endStep(const std::function<void()>& statement)
{
    try {
        statement();
    } catch (const std::exception& e) {
        qWarning("shut-down: %s", e.what());
    }
}

// Every window that waits for an answer lets go, so that its caller goes on to its end: a
// menu closes, a dialog is rejected (its caller takes that as Cancel). None is deleted: the
// function that shows it owns it. One that will not close (the idle lock's re-login) is let
// go when its loop ends.
void letGoOfWaitingWindows()
{
    for (int i = 0; i < 8 && QApplication::activePopupWidget(); ++i)
        QApplication::activePopupWidget()->close();
    QList<QPointer<QDialog>> dialogs;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            dialogs << dialog;
    for (const QPointer<QDialog>& dialog : dialogs)
        if (dialog)
            dialog->reject();
}
} // namespace

void SetCheck(QCheckBox* box, int value)
{
    if (box)
        box->setCheckState(value == 1 ? Qt::Checked : Qt::Unchecked);
}

int GetCheck(const QCheckBox* box)
{
    return box && box->checkState() == Qt::Checked ? 1 : 0;
}

void SetLoginRunner(std::function<bool()> runner)
{
    g_loginRunner = std::move(runner);
}

bool LoginOrQuit()
{
    bool ok = false;
    try {
        ok = g_loginRunner ? g_loginRunner() : runLoginWindow();
    } catch (...) {
        // Anything going wrong here ends the program at once.
        EndProgram();
        return false;
    }
    if (ok)
        return true;
    QuitProgram();
    return false;
}

void QuitProgram()
{
    if (BalloonForm)
        BalloonForm->close();
    if (ServerForm)
        ServerForm->UnloadServer();
    if (IdleTimerForm)
        IdleTimerForm->bQuitTimer = true;
    if (!Agent().agentOff)
        AgentGoodbye();
    QuitFlag = true;
    EndProgram();
}

void EndOnSignal(int signalNumber)
{
    if (EndRequestedBySignal)
        return;
    EndRequestedBySignal = true;
    qInfo("ending on signal %d as Quit ends", signalNumber);
    // Nobody is there to answer: questions get No and messages go to the log, never a box
    // that would wait.
    static LogPrompter toTheLog;
    Prompter::setInstance(&toTheLog);
    Agent().agentOff = true;
    StartupSequence::InterruptCheck();
    // A backup under way stops at once; the program's end waits for its thread.
    RequestBackupStop();
    endStep(letGoOfWaitingWindows);
    // With no event loop running, no window's caller is waiting on the stack: the end is made
    // now. Otherwise the loops end first, and the end is made once they are over.
    if (QThread::currentThread()->loopLevel() == 0)
        CompleteEndOnSignal();
    EndProgram();
}

void CompleteEndOnSignal()
{
    if (!EndRequestedBySignal)
        return;
    if (MainForm) {
        endStep([] { MainForm->EndWithoutAsking(); });
        return;
    }
    // Still starting: the server may be listening already.
    endStep([] {
        if (ServerForm)
            ServerForm->UnloadServer();
    });
    endStep([] {
        if (IdleTimerForm)
            IdleTimerForm->bQuitTimer = true;
    });
}

void SetIdleLoginRunner(std::function<void()> runner)
{
    g_idleLoginRunner = std::move(runner);
}

void ShowIdleLogin()
{
    if (g_idleLoginRunner)
        g_idleLoginRunner();
    else
        runIdleLoginWindow();
    // Whoever logged in again gets the menus of their own level.
    if (MainForm)
        MainForm->ControlAccess();
}

void EnableIdleTimer(bool enable)
{
    if (IdleTimerForm)
        IdleTimerForm->EnableTimer(enable);
}

void LoadServerPort()
{
    GetListenPort();
}

void LoadServerForm()
{
    ServerForm = new frmServer;
    ServerForm->Load();
    ServerForm->hide();
}

void LoadIdleTimerForm()
{
    frmIdleTimer::SetHooks({LogOperator, ShowIdleLogin, GetCurrentUserName, EndProgram});
    IdleTimerForm = new frmIdleTimer;
    IdleTimerForm->Load();
    IdleTimerForm->hide();
}

void LoadBalloonForm()
{
    BalloonForm = new frmBalloon;
    BalloonForm->hide();
}

Greeting GreetingFor(int secondsSinceMidnight, const QString& name)
{
    const int hour = secondsSinceMidnight / 3600;
    if (hour < 12)
        return {QStringLiteral("Good Morning, ") + name + QStringLiteral("."),
                QStringLiteral("Greet")};
    if (hour < 18)
        return {QStringLiteral("Good Afternoon, ") + name + QStringLiteral("."),
                QStringLiteral("Greet")};
    if (hour < 20)
        return {QStringLiteral("Good Evening, ") + name + QStringLiteral("."),
                QStringLiteral("Greet")};
    return {QStringLiteral("Good Night, ") + name + QStringLiteral("."), QStringLiteral("Idle3_1")};
}
