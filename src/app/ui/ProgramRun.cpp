#include "app/ui/ProgramRun.h"

#include "app/ui/AppGlobals.h"
#include "app/ui/ShellRoutines.h"
#include "app/ui/frmMain.h"
#include "app/ui/frmSplash.h"
#include "app/ui/frmTip.h"
#include "data/Database.h"
#include "data/maintenance/DatabaseMaintenance.h"
#include "data/maintenance/StartCheck.h"
#include "operators/ui/frmIdleTimer.h"
#include "platform/EndSignals.h"
#include "platform/HelpAgent.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstance.h"
#include "platform/ui/CharacterAgent.h"
#include "platform/ui/MessageBoxPrompter.h"
#include "server/ui/frmServer.h"

#include <QApplication>

namespace {
void unloadAll()
{
    delete ServerForm.data();
    delete IdleTimerForm.data();
    delete BalloonForm.data();
    delete MainForm.data();
}

// Every window gone, the connections close; a file that the start-up accepted has the state
// it is left in recorded, so that the next start need not read it again.
void endRun()
{
    // The end a signal asked for while windows waited for an answer: their loops are over and
    // their callers gone, so the windows may now be closed and deleted.
    CompleteEndOnSignal();
    // A backup under way stops at once; the older backup stays as it was.
    StopBackup();
    unloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (DatabaseAccepted)
        RecordCleanEnd();
    else
        CloseSharedConnection();
}
} // namespace

int RunProgram(QApplication& app)
{
    SetUpApplication();
    QuitFlag = false;

    MessageBoxPrompter prompter;
    Prompter::setInstance(&prompter);

    // A second copy of the same café brings the first to the front and ends without a window
    // of its own; when the first cannot be reached, the user is told why nothing opens.
    SingleInstance instance(SingleInstance::keyFor(SettingsStore::instance().identity()));
    if (!instance.claim()) {
        QuitFlag = true;
        if (!instance.reachedRunning())
            prompter.message(QStringLiteral("The counter of this café is already running but "
                                            "does not answer. Close that copy (or end it if it "
                                            "has stopped responding) and start again."),
                             ApplicationTitle(), Prompter::Icon::Exclamation);
        Prompter::setInstance(nullptr);
        return instance.reachedRunning() ? 0 : 1;
    }

    // A shut-down or log-out of the system ends the program as Quit does.
    EndSignals endSignals;
    QObject::connect(&endSignals, &EndSignals::endRequested, &app,
                     [](int signalNumber) { EndOnSignal(signalNumber); });

    // The help character, from the character files shipped in the program's folder.
    CharacterAgent character(GetCharacterDir());
    Agent().agent = &character;
    struct Release
    {
        ~Release() { Agent().agent = nullptr; }
    } release;

    try {
        {
            frmSplash splash;
            splash.Load();
            splash.show();
            splash.RunStartup();
        }
        // The database file could not be used (the user has been told): nothing more opens it.
        // Or the system ended the program while it started.
        if (QuitFlag) {
            endRun();
            Prompter::setInstance(nullptr);
            return EndRequestedBySignal ? 0 : 1;
        }
        MainForm = new frmMain;
        MainForm->TipOfDayCommand = [] {
            frmTip tip(MainForm);
            tip.exec();
        };
        QObject::connect(&instance, &SingleInstance::activationRequested, MainForm, [] {
            if (!MainForm)
                return;
            if (MainForm->isMinimized())
                MainForm->showNormal();
            MainForm->raise();
            MainForm->activateWindow();
        });
        MainForm->Load();
        int rc = 0;
        if (!QuitFlag) {
            MainForm->show();
            rc = app.exec();
        }
        endRun();
        Prompter::setInstance(nullptr);
        return EndRequestedBySignal ? 0 : rc;
    } catch (...) {
        // Any failure here ends the program.
        return 1;
    }
}
