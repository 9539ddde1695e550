#include "data/DatabaseMaintenance.h"

#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "platform/Clock.h"
#include "platform/HelpAgent.h"
#include "platform/Paths.h"
#include "platform/ProcessResources.h"
#include "platform/Registry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>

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

// What the compaction reads and writes, per byte of the file in use: the check reads every
// page; VACUUM reads the file and writes its copy, then reads the copy and the pages it
// replaces and writes them to the log, which the checkpoint reads back into the file.
constexpr qint64 kCompactionIoPerByte = 8;

// The engine's temporary files (the copy a VACUUM builds, sorts that outgrow the cache) go
// to the data folder: it is writable and beside the data, where a memory-backed /tmp is not.
// The engine reads this setting whenever it makes such a file, so it is changed only while
// no other thread uses the engine.
void pointTemporaryFilesTo(const QString& folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    if (path.isEmpty() || (sqlite3_temp_directory && path == sqlite3_temp_directory))
        return;
    char* before = sqlite3_temp_directory;
    sqlite3_temp_directory = sqlite3_mprintf("%s", path.constData());
    sqlite3_free(before);
}

// The work's temporary data in files rather than in memory: a VACUUM otherwise builds the
// whole copy of the file in memory.
void useFilesForTemporaryWork(Connection& db)
{
    db.exec(QStringLiteral("PRAGMA temp_store=FILE"));
}

// A damaged file is not rewritten: the copy would carry the damage on and hide it. This is
// the one place where a file is checked whole before it is compacted. The quick check reads
// every page and record once; the full check's matching of every index entry to its row
// takes longer than the compaction itself.
void refuseDamagedFile(Connection& db)
{
    const QString result = db.scalar(QStringLiteral("PRAGMA quick_check(1)")).toString();
    if (result != QLatin1String("ok"))
        throw DbError(QStringLiteral("The database file %1 is damaged and was not compacted: %2")
                          .arg(QFileInfo(db.path()).fileName(), result));
}

// Compacts the file of `db` when that is worth it (with `always`: whenever a page is free);
// `starting` hears first how many bytes the work will read and write. True when the file
// was rewritten.
bool compactWith(Connection& db, bool always, const std::function<void(qint64)>& starting = {})
{
    const qint64 pages = db.scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
    const qint64 freePages = db.scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong();
    // Nothing to give back: the file is left as it is.
    if (freePages <= 0 || (!always && !CompactionWorthIt(pages, freePages)))
        return false;
    if (starting) {
        const qint64 pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        starting((pages - freePages) * pageSize * kCompactionIoPerByte);
    }
    useFilesForTemporaryWork(db);
    refuseDamagedFile(db);
    // VACUUM rewrites the file inside one transaction: an interruption keeps the old file.
    db.exec(QStringLiteral("VACUUM"));
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return true;
}

void compactFile(const QString& file)
{
    pointTemporaryFilesTo(GetDataPath());
    {
        // A connection of its own, whose caches and temporary files end with it.
        Connection db(file, DatabaseKey());
        compactWith(db, false);
    }
    ReturnFreeMemoryToSystem();
}
} // namespace

bool CompactionWorthIt(qint64 pages, qint64 freePages)
{
    return pages > 0 && freePages > 0 && freePages * 4 >= pages;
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

StartupMaintenance::StartupMaintenance(Policy policy) : m_policy(policy)
{
    try {
        settleWorkFile();
    } catch (const DbError& e) {
        m_settleError = e.text();
    } catch (const std::exception& e) {
        m_settleError = QString::fromLocal8Bit(e.what());
    }
    m_file = DatabaseFile();
    m_key = DatabaseKey();
    pointTemporaryFilesTo(GetDataPath());
    // The shared-memory index of a file is kept while any connection of the process holds
    // it, so the work's is given back only if its connection is the last one.
    CloseSharedConnection();
}

void StartupMaintenance::setStage(Stage stage, qint64 total)
{
    m_done = 0;
    m_total = total;
    m_stage = int(stage);
    if (m_stageChanged)
        m_stageChanged(stage);
}

StartupMaintenance::Progress StartupMaintenance::progress() const
{
    Progress p;
    p.stage = Stage(m_stage.load());
    p.total = m_total;
    p.done = m_done;
    if (p.stage == Stage::Compacting) {
        const qint64 io = ThreadIoBytes(m_ioThread);
        if (io < 0)
            p.total = 0;
        else
            p.done = std::clamp<qint64>(io - m_ioStart, 0, p.total);
    }
    return p;
}

void StartupMaintenance::run(const std::function<void(Stage)>& stageChanged)
{
    m_stageChanged = stageChanged;
    if (!m_settleError.isEmpty()) {
        m_compactError = m_settleError;
        setStage(Stage::Finished, 0);
        return;
    }
    try {
        if (!QFileInfo::exists(m_file))
            throw DbError(QStringLiteral("The file %1 was not found.").arg(m_file));
        Connection db(m_file, m_key);
        try {
            m_compacted = compactWith(db, m_policy == Policy::Always, [this](qint64 expectedBytes) {
                m_ioThread = CurrentThreadIoId();
                m_ioStart = ThreadIoBytes(m_ioThread);
                setStage(Stage::Compacting, expectedBytes);
            });
        } catch (const DbError& e) {
            m_compactError = e.text();
        }
        // Files made before the search's indexes existed get them once, here; nothing is
        // written into a file the compaction refused.
        try {
            useFilesForTemporaryWork(db);
            if (const int missing = m_compactError.isEmpty() ? MissingSearchIndexes(db) : 0;
                missing > 0) {
                setStage(Stage::Indexing, missing);
                AddSearchIndexes(db, [this](int built, int) { m_done = built; });
            }
        } catch (const DbError& e) {
            m_indexError = e.text();
        }
    } catch (const DbError& e) {
        m_compactError = e.text();
    } catch (const std::exception& e) {
        m_compactError = QString::fromLocal8Bit(e.what());
    }
    setStage(Stage::Finished, 0);
}

bool StartupMaintenance::finish()
{
    ReturnFreeMemoryToSystem();
    if (!m_indexError.isEmpty())
        qWarning("start-up: the search indexes were not added: %s", qPrintable(m_indexError));
    if (!m_compactError.isEmpty()) {
        reportCompact(m_compactError);
        return false;
    }
    return m_indexError.isEmpty();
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
