/*
 * Resolves the program and data folders, with overrides set by tests and tools taking precedence,
 * and gives small path helpers. Every folder comes back ending in "/", so callers append names
 * directly, as GetCharacterDir does. GetDataPath also makes its KOV folder owner-only on each
 * call, and DeleteTempFiles clears "*.tmp" from that folder. ShellErrorText turns launch codes,
 * such as those from OpenDocument, into text.
 */
#include "platform/Paths.h"

#include "platform/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString g_appOverride;
QString g_dataOverride;

QString withSlash(QString folder)
{
    // An empty folder stays empty rather than becoming "/", so an empty override still means that
    // none is set.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

int lastSeparator(const QString& path)
{
    // Both separators count, whichever comes last; a path with neither gives -1.
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}
} // namespace

void SetAppPathOverride(const QString& folder)
{
    g_appOverride = withSlash(folder);
}
void SetDataPathOverride(const QString& folder)
{
    g_dataOverride = withSlash(folder);
}

QString GetAppPath()
{
    if (!g_appOverride.isEmpty())
        return g_appOverride;
    // Before the application object exists the program folder is unknown, and "" is returned.
    if (!QCoreApplication::instance())
        return {};
    return withSlash(QCoreApplication::applicationDirPath());
}

QString GetDataPath()
{
    if (!g_dataOverride.isEmpty())
        return g_dataOverride;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    const QString folder = withSlash(base) + QStringLiteral("KOV/");
    // Its result is not checked: the path is returned whether or not the folder could be made.
    MakePrivateFolder(folder);
    return folder;
}

QString GetCharacterDir()
{
    return GetAppPath() + QStringLiteral("Chars/");
}

QString GetShortPath(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    return path;
}

QString ExtractFileName(const QString& path)
{
    const int sep = lastSeparator(path);
    // For example "a/b.txt" gives "b.txt", "a/" gives "", and "b.txt" with no separator gives ""
    // too.
    return sep < 0 ? QString() : path.mid(sep + 1);
}

QString ExtractFolder(const QString& path)
{
    const int sep = lastSeparator(path);
    // "a\b.txt" gives "a\", while a bare name with no separator comes back whole.
    return sep < 0 ? path : path.left(sep + 1);
}

void DeleteTempFiles()
{
    const QString folder = GetDataPath();
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.tmp")}, QDir::Files);
    for (const QString& f : files) {
        // Files after the first one that cannot be removed stay until the next call.
        if (!dir.remove(f))
            return;
    }
}

QString ShellErrorText(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("The operating system is out of memory or resources.");
    case 2:
        return QStringLiteral("The specified file was not found.");
    case 3:
        return QStringLiteral("The specified path was not found.");
    case 5:
        return QStringLiteral("The operating system denied access to the specified file.");
    case 8:
        return QStringLiteral("There was not enough memory to complete the operation.");
    case 11:
        return QStringLiteral(
            "The .exe file is invalid (non-Win32\u00AE .exe or error in .exe image).");
    case 26:
        return QStringLiteral("A sharing violation occurred.");
    case 27:
        return QStringLiteral("The file name association is incomplete or invalid.");
    case 28:
        return QStringLiteral(
            "The DDE transaction could not be completed because the request timed out.");
    case 29:
        return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral("The DDE transaction could not be completed because other DDE "
                              "transactions were being processed.");
    case 31:
        return QStringLiteral("There is no application associated with the given file name "
                              "extension. This error will also be returned if you attempt to "
                              "print a file that is not printable.");
    case 32:
        return QStringLiteral("The specified dynamic-link library was not found.");
    // Codes with no known message give "", including OpenDocument's success value.
    default:
        return {};
    }
}
