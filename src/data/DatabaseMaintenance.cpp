#include "data/DatabaseMaintenance.h"

#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "platform/Clock.h"
#include "platform/HelpAgent.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <sqlcipher/sqlite3.h>

namespace {
const QString kBackupFileName = QStringLiteral("Backup.mdb");

void reportCompact(const QString& text)
{
    AgentSay(text, QStringLiteral("Compact Result"), QStringLiteral("Alert"), false, true, false,
             true);
}

void removeWithCompanions(const QString& file)
{
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
    QFile::remove(file + QStringLiteral("-journal"));
}

// Replaces `to` by `from` in one step (a reader sees the old file or the new one, never
// half of either).
void replaceFile(const QString& from, const QString& to)
{
    QFile::remove(to + QStringLiteral("-wal"));
    QFile::remove(to + QStringLiteral("-shm"));
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw DbError(QStringLiteral("Cannot replace %1.").arg(QFileInfo(to).fileName()));
}

// A leftover work file holds the data of a compaction that never finished: it is only
// thrown away while the database file itself exists.
void settleWorkFile()
{
    const QString work = CompactionWorkFile();
    if (!QFileInfo::exists(work))
        return;
    const QString database = DatabaseFile();
    if (QFileInfo::exists(database)) {
        removeWithCompanions(work);
        return;
    }
    CloseSharedConnection(); // it may still hold the file that went missing
    replaceFile(work, database);
}

void compactWith(Connection& db)
{
    // Nothing to give back: the file is left as it is.
    if (db.scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong() <= 0)
        return;
    // VACUUM rewrites the file inside one transaction: an interruption keeps the old file.
    db.exec(QStringLiteral("VACUUM"));
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

void compactFile(const QString& file)
{
    // The database file goes through the long-lived connection (no second key derivation
    // at start-up); any other file gets a connection of its own.
    if (file == DatabaseFile()) {
        compactWith(SharedConnection());
        return;
    }
    Connection db(file, DatabaseKey());
    compactWith(db);
}
} // namespace

QString CompactionWorkFile()
{
    return GetDataPath() + QStringLiteral("Temp.mdb");
}

bool CompactDatabaseFile(int which, int index)
{
    try {
        settleWorkFile();
        const QString file = which == 1 ? GetDBFolder(index) + kDatabaseFileName
                                        : GetBackupFolder(index) + kBackupFileName;
        if (!QFileInfo::exists(file))
            throw DbError(QStringLiteral("The file %1 was not found.").arg(file));
        compactFile(file);
        return true;
    } catch (const DbError& e) {
        reportCompact(e.text());
    } catch (const std::exception& e) {
        reportCompact(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void BackupDatabaseTo(const QString& target)
{
    const QString part = target + QStringLiteral(".part");
    removeWithCompanions(part);
    {
        Connection& source = SharedConnection();
        Connection copy(part, DatabaseKey(), Connection::Mode::Create);
        sqlite3_backup* backup =
            sqlite3_backup_init(copy.handle(), "main", source.handle(), "main");
        if (!backup)
            throw DbError(copy.lastErrorText());
        // One step over every page holds the source's read snapshot for the whole copy, so
        // writes of the stations meanwhile land either wholly before or wholly after it.
        const int rc = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE) {
            const QString why = copy.lastErrorText();
            throw DbError(QStringLiteral("The backup could not be written: %1").arg(why));
        }
        copy.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    QFile::remove(part + QStringLiteral("-wal"));
    QFile::remove(part + QStringLiteral("-shm"));
    replaceFile(part, target);
}

bool CheckAutoBackup()
{
    try {
        if (GetRegNumber(kRegDatabase, QStringLiteral("AutoBackup"), 0) != 1)
            return true;
        const int today = ToDayNumber(Clock::instance().now().date());
        const int period = GetRegNumber(kRegDatabase, QStringLiteral("BackupPeriod"), 30);
        int last = GetRegNumber(kRegDatabase, QStringLiteral("LastBackup"), 0);
        if (last == 0) {
            SetRegValue(kRegDatabase, QStringLiteral("LastBackup"), today, REG_DWORD);
            last = today;
        }
        // A last backup in the future (a clock set back) counts as due.
        if (last <= today && today - last < period)
            return true;
        BackupDatabaseTo(GetBackupFolder(1) + kBackupFileName);
        SetRegValue(kRegDatabase, QStringLiteral("LastBackup"), today, REG_DWORD);
        return CompactDatabaseFile(2, 1);
    } catch (const DbError& e) {
        AgentSay(e.text(), QStringLiteral("Backup Error"), QStringLiteral("Alert"), false, true,
                 false, true);
    } catch (const std::exception& e) {
        AgentSay(QString::fromLocal8Bit(e.what()), QStringLiteral("Backup Error"),
                 QStringLiteral("Alert"), false, true, false, true);
    }
    return false;
}
