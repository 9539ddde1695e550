#include "app/ui/AppGlobals.h"

#include "app/ui/frmMain.h"
#include "operators/ui/frmIdleTimer.h"
#include "platform/ui/PasswordCharacterStyle.h"
#include "platform/ui/TitleFit.h"
#include "server/ui/frmServer.h"

#include "windows/ToolbarIcons.h"

#include <QApplication>

bool QuitFlag = false;
bool EndRequestedBySignal = false;
bool DatabaseAccepted = false;
QPointer<frmMain> MainForm;
QPointer<frmServer> ServerForm;
QPointer<frmIdleTimer> IdleTimerForm;
QPointer<QWidget> BalloonForm;
int TipOfDayFlag = 1;
QString WindowsDir;

namespace {
std::function<void()> g_endProgram;
}

void SetEndProgramHandler(std::function<void()> handler)
{
    g_endProgram = std::move(handler);
}

void EndProgram()
{
    QuitFlag = true;
    if (g_endProgram) {
        g_endProgram();
        return;
    }
    // Leaves the main loop and every nested (modal) loop; main() returns when it sees
    // QuitFlag before its loop has started.
    QCoreApplication::exit(0);
}

QString ApplicationTitle()
{
    return QStringLiteral("Brellica");
}

void SetUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("KOV"));
    QApplication::setOrganizationName(QStringLiteral("KOV"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    QApplication::setWindowIcon(ApplicationIcon());
    // The program ends by its own shut-down, not when the splash or the login closes.
    QApplication::setQuitOnLastWindowClosed(false);
    // Every dialog as wide as its title bar needs.
    InstallTitleFit();
    PasswordCharacterStyle::install();
}
