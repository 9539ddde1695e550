/*
 * Finds the database and backup folders in the settings store and keeps one process-wide
 * connection to the database file. SharedConnection opens that connection again whenever
 * DatabaseFile names another path. Before reuse or closing, it and CloseSharedConnection let held
 * writes commit. DatabaseHeldByOthers compares the process's open count for the file with that one
 * connection.
 */
#include "data/Database.h"

#include "data/Connection.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

namespace {
QString folderFromSetting(const QString& valueName)
{
    // A single space is the default, so an absent value can be told from a stored folder.
    const QString blank = QStringLiteral(" ");
    QString folder = GetRegValue(kRegDatabase, valueName, blank).toString();
    // A missing value and an empty one both mean: not chosen yet.
    if (folder == blank || folder.trimmed().isEmpty()) {
        folder = GetDataPath();
        SetRegValue(kRegDatabase, valueName, folder, REG_SZ);
        return folder;
    }
    // A separator is added so that a file name can be appended directly: "/data" becomes "/data/".
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder;
}

std::unique_ptr<Connection>& shared()
{
    static std::unique_ptr<Connection> connection;
    return connection;
}

QString& folderOfThisRun()
{
    static QString folder;
    return folder;
}
} // namespace

QString GetDBFolder(int index)
{
    // Only index 1 is pinned for the run; other indexes always read the setting.
    if (index == 1 && !folderOfThisRun().isEmpty())
        return folderOfThisRun();
    return folderFromSetting(QStringLiteral("DBPath%1").arg(index));
}

void KeepDatabaseFolderForThisRun(bool keep)
{
    // Cleared first, so the GetDBFolder call below reads the setting instead of returning the old
    // pinned folder.
    folderOfThisRun().clear();
    if (keep)
        folderOfThisRun() = GetDBFolder(1);
}

QString GetBackupFolder(int index)
{
    return folderFromSetting(QStringLiteral("BackupPath%1").arg(index));
}

QString DatabaseFile()
{
    return GetDBFolder(1) + kDatabaseFileName;
}

QByteArray DatabaseKey()
{
    return GetRegValue(kRegDatabase, QStringLiteral("DBPassword"),
                       QStringLiteral("QPT482QPT284QPT"))
        .toString()
        .toUtf8();
}

std::unique_ptr<Connection> OpenDatabase()
{
    return std::make_unique<Connection>(DatabaseFile(), DatabaseKey());
}

Connection& SharedConnection()
{
    auto& c = shared();
    const QString file = DatabaseFile();
    if (c && c->inTransaction())
        // Writes held open for a later commit are committed before anybody else's work uses
        // the connection (their owner keeps them only while its own work runs).
        Connection::releaseHeldWrites(c->handle(), false);
    if (!c || c->path() != file) {
        c.reset();
        c = std::make_unique<Connection>(file, DatabaseKey());
    }
    return *c;
}

void CloseSharedConnection()
{
    auto& c = shared();
    if (c && c->inTransaction())
        Connection::releaseHeldWrites(c->handle(), false);
    c.reset();
}

bool DatabaseHeldByOthers()
{
    const QString file = DatabaseFile();
    // The shared connection counts only when it is open on the current file: with it and one
    // window's connection open, 2 > 1 gives true.
    const int shared_ = shared() && shared()->path() == file ? 1 : 0;
    return OpenConnectionCount(file) > shared_;
}
