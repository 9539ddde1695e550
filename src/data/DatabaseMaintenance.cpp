#include "data/DatabaseMaintenance.h"

#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "data/Transaction.h"
#include "platform/Clock.h"
#include "platform/HelpAgent.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <sqlcipher/sqlite3.h>

namespace {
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
    RoundStoredMoney(db);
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

void RoundStoredMoney(Connection& db)
{
    // The money columns (rates per hour are not money amounts and keep their value).
    static const char* const kColumns[][3] = {{"Booking", "Pay", "OPay"},
                                              {"Member", "CurUsage", "MaxUsage"},
                                              {"Hardware", "HUCost", nullptr},
                                              {"Software", "SUCost", nullptr}};
    // A file whose money was rounded says so in a bit of its user version: every later
    // start is spared reading every booking again (about a second for a million).
    constexpr qint64 kMoneyInCents = 1;
    Transaction t(db);
    const qint64 version = db.scalar(QStringLiteral("PRAGMA user_version")).toLongLong();
    if (version & kMoneyInCents)
        return;
    for (const auto& c : kColumns) {
        QStringList sets, differs;
        for (int i = 1; i < 3 && c[i]; ++i) {
            const QString column = QLatin1String(c[i]);
            sets << QStringLiteral("%1=RoundToCent(%1)").arg(column);
            differs << QStringLiteral("%1<>RoundToCent(%1)").arg(column);
        }
        db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                       .arg(QLatin1String(c[0]), sets.join(QLatin1Char(',')),
                            differs.join(QStringLiteral(" OR "))));
    }
    db.exec(QStringLiteral("PRAGMA user_version=%1").arg(version | kMoneyInCents));
    t.commit();
}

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

void CheckBackupFile(const QString& file)
{
    if (!QFileInfo(file).isFile())
        throw DbError(QStringLiteral("The backup file %1 was not found.").arg(file));
    Connection db(file, DatabaseKey());
    if (db.scalar(QStringLiteral("PRAGMA quick_check")).toString() != QLatin1String("ok"))
        throw DbError(QStringLiteral("The backup file %1 is damaged.").arg(file));
    QStringList missing;
    for (const QString& table : DatabaseTables())
        if (!db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                      "name = ? COLLATE NOCASE"),
                       {table})
                 .isValid())
            missing << table;
    if (!missing.isEmpty())
        throw DbError(QStringLiteral("The backup file %1 is not a database of this program: "
                                     "it lacks the table(s) %2.")
                          .arg(file, missing.join(QStringLiteral(", "))));
}

namespace {
QString pendingTargetFile()
{
    return PendingRestoreFile() + QStringLiteral(".target");
}

// A whole copy of `from` at `to`, written beside it first.
void copyWhole(const QString& from, const QString& to)
{
    const QString part = to + QStringLiteral(".part");
    removeWithCompanions(part);
    if (!QFile::copy(from, part))
        throw DbError(QStringLiteral("Cannot copy %1 to %2.").arg(from, to));
    replaceFile(part, to);
}

// Puts the checked copy `source` in place of the database file, keeping the replaced file.
void replaceDatabase(const QString& source)
{
    const QString database = DatabaseFile();
    const QString part = database + QStringLiteral(".restore");
    removeWithCompanions(part);
    if (!QFile::copy(source, part))
        throw DbError(QStringLiteral("Cannot copy %1 to the database folder.").arg(source));
    if (QFileInfo::exists(database)) {
        const QString kept =
            ExtractFolder(database) +
            QStringLiteral("KOV-replaced-%1.mdb")
                .arg(Clock::instance().now().toString(QStringLiteral("yyyyMMdd-hhmmss")));
        // A consistent copy of what is replaced; a file that cannot be read (the reason
        // for many restores) is moved aside as it is.
        try {
            BackupDatabaseTo(kept);
        } catch (const DbError&) {
            CloseSharedConnection();
            if (!QFile::rename(database, kept)) {
                QFile::remove(part);
                throw DbError(QStringLiteral("Cannot keep the replaced database file."));
            }
            for (const char* companion : {"-wal", "-shm"})
                QFile::rename(database + QLatin1String(companion), kept + QLatin1String(companion));
        }
    }
    CloseSharedConnection();
    replaceFile(part, database);
}
} // namespace

QString PendingRestoreFile()
{
    return GetDataPath() + QStringLiteral("Restore.mdb");
}

RestoreOutcome RestoreDatabaseFrom(const QString& backup, bool databaseInUse)
{
    CheckBackupFile(backup);
    if (databaseInUse) {
        copyWhole(backup, PendingRestoreFile());
        QFile target(pendingTargetFile());
        if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            target.write(DatabaseFile().toUtf8()) < 0) {
            QFile::remove(PendingRestoreFile());
            throw DbError(QStringLiteral("Cannot note the restore for the next start."));
        }
        return RestoreOutcome::AtNextStart;
    }
    replaceDatabase(backup);
    return RestoreOutcome::Restored;
}

bool ApplyPendingRestore()
{
    const QString pending = PendingRestoreFile();
    if (!QFileInfo::exists(pending))
        return false;
    bool applied = false;
    try {
        QFile target(pendingTargetFile());
        const QString meant =
            target.open(QIODevice::ReadOnly) ? QString::fromUtf8(target.readAll()) : QString();
        target.close();
        // Only the database it was asked for: a database folder changed since then is left
        // alone.
        if (meant != DatabaseFile())
            throw DbError(QStringLiteral("The restore asked for %1 was not done: the database "
                                         "is now %2.")
                              .arg(meant, DatabaseFile()));
        CheckBackupFile(pending);
        replaceDatabase(pending);
        applied = true;
    } catch (const DbError& e) {
        AgentSay(e.text(), QStringLiteral("Database Error"), QStringLiteral("Alert"), false, true,
                 false, true);
    } catch (const std::exception& e) {
        AgentSay(QString::fromLocal8Bit(e.what()), QStringLiteral("Database Error"),
                 QStringLiteral("Alert"), false, true, false, true);
    }
    removeWithCompanions(pending);
    QFile::remove(pendingTargetFile());
    return applied;
}
