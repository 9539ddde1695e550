#include "app/ui/AppGlobals.h"
#include "app/ui/frmMain.h"
#include "app/ui/frmSplash.h"
#include "app/ui/frmTip.h"
#include "operators/ui/frmIdleTimer.h"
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
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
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
        if (QuitFlag)
            return 1;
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
        if (QuitFlag) {
            unloadAll();
            return 0;
        }
        MainForm->show();
        const int rc = app.exec();
        unloadAll();
        Prompter::setInstance(nullptr);
        return rc;
    } catch (...) {
        // Any failure here ends the program.
        return 1;
    }
}
