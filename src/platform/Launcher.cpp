/*
 * Routes the opening of documents and addresses through one replaceable launcher, the desktop's by
 * default.
 */
#include "platform/Launcher.h"

#include "platform/Paths.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace {
Launcher* g_launcher = nullptr;
// Shell-style results of OpenDocument: 42 is success, as any value above 32 is, and 2 and 31 are
// codes that ShellErrorText explains.
constexpr int kOpened = 42;
constexpr int kFileNotFound = 2;
constexpr int kNoAssociation = 31;
} // namespace

Launcher& Launcher::instance()
{
    if (!g_launcher) {
        static DesktopLauncher desktop;
        g_launcher = &desktop;
    }
    return *g_launcher;
}

void Launcher::setInstance(Launcher* launcher)
{
    g_launcher = launcher;
}

bool DesktopLauncher::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

int OpenDocument(const QString& path)
{
    const QString file = GetShortPath(path);
    // A missing path, or one naming a folder, is reported as file not found before the desktop is
    // asked.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return kFileNotFound;
    return Launcher::instance().openUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()))
               ? kOpened
               : kNoAssociation;
}
