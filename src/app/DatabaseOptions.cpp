/*
 * Reads and writes the database options kept under the kRegDatabase registry section: the database
 * and backup folders and four numeric settings. Folder values pass through withSlash, so callers
 * always get them with a trailing separator. ApplyBrowsedFile stores the folder of a file the user
 * picked under the setting that matches the file's name. PrepareBackupChoice decides whether a
 * chosen backup can be used, and starts a backup when no backup file exists but the database does.
 */
#include "app/DatabaseOptions.h"

#include "data/Database.h"
#include "data/DbError.h"
#include "data/maintenance/DatabaseMaintenance.h"
#include "platform/HelpAgent.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString withSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) &&
        !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder;
}

QString folderSetting(const QString& name)
{
    const QString folder = GetRegText(kRegDatabase, name, GetDataPath());
    // A stored value that is blank or only whitespace falls back to the data path.
    return withSlash(folder.trimmed().isEmpty() ? GetDataPath() : folder);
}

bool holdsAnyFile(const QString& folder)
{
    // The emptiness check is needed because QDir on an empty path lists the working directory.
    // Only files count toward the result, not subfolders.
    return !folder.isEmpty() && !QDir(folder).entryList(QDir::Files).isEmpty();
}
} // namespace

QString OptionsDatabaseFolder()
{
    return folderSetting(QStringLiteral("DBPath1"));
}

QString OptionsBackupFolder()
{
    return folderSetting(QStringLiteral("BackupPath1"));
}

BrowsedFile ApplyBrowsedFile(const QString& path, QString& folder)
{
    // The extension check ignores case, so "x.mdb" passes.
    if (!path.right(4).toUpper().endsWith(QLatin1String(".MDB")))
        return BrowsedFile::NotMdb;
    const QString name = ExtractFileName(path).toUpper();
    folder = ExtractFolder(path);
    const QString shortFolder = GetShortPath(folder);
    // When GetShortPath gives an empty text, the folder from ExtractFolder is kept as it is.
    if (!shortFolder.isEmpty())
        folder = withSlash(shortFolder);
    // Both names are compared in upper case, and the database name is checked before the backup
    // name.
    if (name == kDatabaseFileName.toUpper()) {
        SetRegValue(kRegDatabase, QStringLiteral("DBPath1"), folder, REG_SZ);
        return BrowsedFile::Database;
    }
    if (name == kBackupFileName.toUpper()) {
        SetRegValue(kRegDatabase, QStringLiteral("BackupPath1"), folder, REG_SZ);
        return BrowsedFile::Backup;
    }
    // For any other .mdb file, folder has still been set to the file's folder, but nothing is
    // stored.
    return BrowsedFile::Other;
}

BackupChoice PrepareBackupChoice(const QString& chosen)
{
    if (QFileInfo::exists(chosen))
        return BackupChoice::Use;
    const QString databaseFolder = ExtractFolder(DatabaseFile());
    if (QFileInfo::exists(databaseFolder + kBackupFileName))
        return BackupChoice::Use;
    if (!QFileInfo::exists(DatabaseFile()))
        return BackupChoice::NoDatabase;
    // Use is returned right after StartBackup is called; any error reaches the user only through
    // this callback.
    StartBackup(chosen, false, [](const BackupOutcome& o) {
        if (!o.error.isEmpty())
            AgentSay(o.error, QStringLiteral("Database Error"), QStringLiteral("Alert"), false,
                     true, false, true);
    });
    return BackupChoice::Use;
}

DatabaseOptionValues ReadDatabaseOptions()
{
    DatabaseOptionValues v;
    v.databaseFolder = OptionsDatabaseFolder();
    v.backupFolder = OptionsBackupFolder();
    // When a setting is missing, the defaults are 0, 0, 1 and 30.
    v.autoBackup = GetRegNumber(kRegDatabase, QStringLiteral("AutoBackup"), 0);
    v.promptUpd = GetRegNumber(kRegDatabase, QStringLiteral("PromptUpd"), 0);
    v.promptDel = GetRegNumber(kRegDatabase, QStringLiteral("PromptDel"), 1);
    v.backupPeriod = GetRegNumber(kRegDatabase, QStringLiteral("BackupPeriod"), 30);
    return v;
}

bool SaveDatabaseOptions(const DatabaseOptionValues& v)
{
    const QPair<const char*, int> numbers[] = {{"AutoBackup", v.autoBackup},
                                               {"PromptUpd", v.promptUpd},
                                               {"PromptDel", v.promptDel},
                                               {"BackupPeriod", v.backupPeriod}};
    for (const auto& [name, value] : numbers)
        if (!SetRegValue(kRegDatabase, QLatin1String(name), value, REG_DWORD))
            return false;
    const QString database = withSlash(v.databaseFolder);
    // The database folder is stored only when the database file is in it; otherwise it is skipped
    // and the save still succeeds.
    if (!database.isEmpty() && QFileInfo::exists(database + kDatabaseFileName) &&
        !SetRegValue(kRegDatabase, QStringLiteral("DBPath1"), database, REG_SZ))
        return false;
    const QString backup = withSlash(v.backupFolder);
    // The backup folder is stored only when it holds at least one file.
    if (holdsAnyFile(backup) &&
        !SetRegValue(kRegDatabase, QStringLiteral("BackupPath1"), backup, REG_SZ))
        return false;
    return true;
}
