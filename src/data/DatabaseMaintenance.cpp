#include "data/DatabaseMaintenance.h"

#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/FileLayer.h"
#include "data/Schema.h"
#include "data/SessionOwners.h"
#include "data/StopSwitch.h"
#include "data/Transaction.h"
#include "data/WaitingEnds.h"
#include "platform/Clock.h"
#include "platform/HelpAgent.h"
#include "platform/Paths.h"
#include "platform/ProcessResources.h"
#include "platform/Progress.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include <cstdio>
#include <memory>
#include <mutex>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>

namespace {
void reportUnusableDatabase(const QString& database, const QString& why);
BackupFigures planFor(Connection& backup);

FileIdentity identityOf(const QString& file)
{
    FileIdentity id;
    struct stat st = {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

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

// The same file on disk, however each path reaches it (links, "..").
bool sameFile(const QString& a, const QString& b)
{
    struct stat sa = {}, sb = {};
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
        ::stat(QFile::encodeName(b).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// A file the engine may hold now: the database file itself, or any file a connection of
// ours has open. Nothing but the engine may open, copy, rename or delete it (closing any
// other handle drops the engine's locks).
bool fileInUse(const QString& file, const QString& database)
{
    return sameFile(file, database) || OpenConnectionCount(file) > 0;
}

// Replaces `to` by `from` in one step (a reader sees the old file or the new one, never
// half of either).
void replaceFile(const QString& from, const QString& to)
{
    if (QFileInfo::exists(to) && OpenConnectionCount(to) > 0)
        throw DbError(QStringLiteral("Cannot replace %1: it is in use.").arg(to));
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

// What the compaction reads and writes, per byte of the file in use: VACUUM reads the file
// and writes its copy, then reads the copy back and writes it to the log, which the
// checkpoint reads into the file; with the pages read again that the engine's cache cannot
// hold, about 6 for a small file and 7 for a large one. The bar follows it to its end.
constexpr qint64 kCompactionIoPerByte = 7;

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

// A file the engine's check finds damaged.
class DamagedFile : public DbError
{
public:
    using DbError::DbError;
};

// After a failed VACUUM, which left the file as it was: the engine's quick check, on a
// connection of its own that only reads, tells a damaged file (the program must not go on
// with it) from a failure of the work alone, such as a full disk.
void refuseIfDamaged(const QString& file, const QByteArray& key)
{
    QString found;
    try {
        Connection check(file, key, Connection::Mode::ReadOnly);
        found = check.scalar(QStringLiteral("PRAGMA quick_check(1)")).toString();
    } catch (const DbError& e) {
        found = e.text();
    }
    if (found != QLatin1String("ok"))
        throw DamagedFile(QStringLiteral("The database file %1 is damaged: the database engine's "
                                         "check found \"%2\".")
                              .arg(file, found));
}

// Compacts the file of `db` (opened with `key`) when that is worth it (with `always`:
// whenever a page is free); `starting` hears first how many bytes the work will read and
// write. True when the file was rewritten. Throws DamagedFile for a file the engine finds
// damaged and DbError for any other failure; the file is then as it was.
bool compactWith(Connection& db, const QByteArray& key, bool always,
                 const std::function<void(qint64)>& starting = {})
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
    // No check of the whole file first, which took several times the compaction itself: the
    // copy reads every row and index entry, and the engine stops at the first page that does
    // not read back (each page carries the cipher's own check) or a tree that does not hold
    // together. VACUUM rewrites the file inside one transaction: a failure or an interruption
    // keeps the old file.
    try {
        db.exec(QStringLiteral("VACUUM"));
    } catch (const DbError&) {
        refuseIfDamaged(db.path(), key);
        throw;
    }
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return true;
}

void compactFile(const QString& file)
{
    pointTemporaryFilesTo(GetDataPath());
    {
        // A connection of its own, whose caches and temporary files end with it.
        const QByteArray key = DatabaseKey();
        Connection db(file, key);
        compactWith(db, key, false);
    }
    ReturnFreeMemoryToSystem();
}
// An error's text to go inside a sentence.
QString withoutFullStop(QString text)
{
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// Copies every page of `from` into `to` with the engine's online backup, in one step: the
// source's read snapshot is held for the whole copy, so writes meanwhile land either
// wholly before or wholly after it. The destination is written through the engine too,
// under its own locks.
//
// With `beforeCommit`, every page but the last is copied first, under the destination's
// write lock; then `beforeCommit` runs, and what it throws rolls the copy back whole (the
// destination as it was); else the last page is copied and the copy committed.
void copyPages(Connection& from, Connection& to,
               const QString& failure = QStringLiteral("The copy could not be written: %1"),
               const std::function<void()>& beforeCommit = {})
{
    sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!backup)
        throw DbError(to.lastErrorText(), sqlite3_extended_errcode(to.handle()));
    int rc = SQLITE_OK;
    if (beforeCommit) {
        // No page yet: the destination's lock, and the source's page count.
        rc = sqlite3_backup_step(backup, 0);
        if (rc == SQLITE_OK && sqlite3_backup_remaining(backup) > 1)
            rc = sqlite3_backup_step(backup, sqlite3_backup_remaining(backup) - 1);
        if (rc == SQLITE_OK) {
            try {
                beforeCommit();
            } catch (...) {
                sqlite3_backup_finish(backup);
                throw;
            }
        }
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        // The failing side's own words: the file written ("database or disk is full") or
        // the file read.
        QString why = sqlite3_errcode(to.handle()) != SQLITE_OK ? to.lastErrorText()
                      : sqlite3_errcode(from.handle()) != SQLITE_OK
                          ? from.lastErrorText()
                          : QString::fromUtf8(sqlite3_errstr(rc));
        throw DbError(failure.arg(why), rc);
    }
}

// How a copy is written: under which key, through which file layer, and what is done to it
// once it is whole, before it is moved into place.
struct CopyWork
{
    QByteArray key;              // empty: the database key
    const char* layer = nullptr; // the engine's default
    std::function<void(Connection& copy)> finishing = {};
    // The whole copy stays at the target's name with ".part" added: the caller moves it.
    bool leaveAsPart = false;
};

// A whole copy of the database behind `source` at `target`, written beside it first and
// moved into place once complete.
void copyDatabase(Connection& source, const QString& target,
                  const QString& failure = QStringLiteral("The copy could not be written: %1"),
                  const CopyWork& work = {})
{
    const QString part = target + QStringLiteral(".part");
    removeWithCompanions(part);
    try {
        {
            Connection copy(part, work.key.isEmpty() ? DatabaseKey() : work.key,
                            Connection::Mode::Create, work.layer);
            // Written straight into the file: through a log the copy would need its size
            // twice on the disk. A copy left half-written is thrown away anyway.
            copy.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            copyPages(source, copy, QStringLiteral("%1"));
            // The copied first page says the file keeps a log, as the database does: the
            // copy says otherwise, so that a reader of it (a restore from a backup) needs no
            // log or shared index of it, and makes none beside it.
            // (Read first: the engine takes the file's own word for its mode only then.)
            copy.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            copy.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            if (work.finishing)
                work.finishing(copy);
        }
        QFile::remove(part + QStringLiteral("-wal"));
        QFile::remove(part + QStringLiteral("-shm"));
        if (!work.leaveAsPart)
            replaceFile(part, target);
    } catch (const DbError& e) {
        // A copy that did not finish is not kept.
        removeWithCompanions(part);
        throw DbError(failure.arg(withoutFullStop(e.text())), e.code());
    } catch (...) {
        removeWithCompanions(part);
        throw;
    }
}

const QString kBackupFailure = QStringLiteral("The backup could not be written: %1");

// One backup, run on a thread of its own: a connection of its own reads the database in one
// step of the online backup, so its read snapshot holds for the whole copy while the
// stations write on in the log.
class BackupJob
{
public:
    BackupJob(const QString& target, bool compact)
        : m_database(DatabaseFile()), m_key(DatabaseKey()), m_target(target), m_compact(compact)
    {
    }

    void run()
    {
        try {
            Connection source(m_database, m_key);
            if (m_switch.stopped())
                throw DbError(QStringLiteral("stopped"));
            const qint64 bytes = source.scalar(QStringLiteral("PRAGMA page_count")).toLongLong() *
                                 source.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
            m_total = bytes;
            CopyWork work;
            work.key = m_key;
            work.layer = m_switch.layer();
            if (m_compact)
                work.finishing = [this](Connection& copy) {
                    // A copy that cannot be compacted is still a whole backup.
                    try {
                        compactWith(copy, m_key, false, [this](qint64 more) { m_total += more; });
                    } catch (const DbError& e) {
                        if (m_switch.stopped())
                            throw;
                        m_outcome.compactError = e.text();
                    }
                };
            copyDatabase(source, m_target, kBackupFailure, work);
            m_outcome.made = true;
        } catch (const DbError& e) {
            if (m_switch.stopped())
                m_outcome.stopped = true;
            else
                m_outcome.error = e.text();
        } catch (const std::exception& e) {
            m_outcome.error = QString::fromLocal8Bit(e.what());
        }
    }

    void stop() { m_switch.stop(); }
    int percent() const
    {
        const qint64 total = m_total;
        return total > 0 ? int(std::min<qint64>(99, m_switch.bytes() * 100 / total)) : 0;
    }
    const BackupOutcome& outcome() const { return m_outcome; }

private:
    QString m_database;
    QByteArray m_key;
    QString m_target;
    bool m_compact;
    StopSwitch m_switch;
    std::atomic<qint64> m_total{0};
    BackupOutcome m_outcome;
};

// The backup under way, on the window's thread.
struct RunningBackup
{
    std::shared_ptr<BackupJob> job;
    std::unique_ptr<QThread> thread;
    std::unique_ptr<QTimer> tick; // the bar; also the context of the end's call
    std::unique_ptr<ProgressScope> bar;
    std::function<void(const BackupOutcome&)> finished;
};

std::unique_ptr<RunningBackup>& runningBackup()
{
    static std::unique_ptr<RunningBackup> running;
    return running;
}

// The job a stop may be asked of, from any thread.
struct StoppableBackup
{
    std::mutex mutex;
    std::shared_ptr<BackupJob> job;
};

StoppableBackup& stoppableBackup()
{
    static StoppableBackup current;
    return current;
}

void setStoppableBackup(std::shared_ptr<BackupJob> job)
{
    std::lock_guard lock(stoppableBackup().mutex);
    stoppableBackup().job = std::move(job);
}

// The backup under way ends here: its thread has let go of every file, and the bar goes.
std::unique_ptr<RunningBackup> takeRunningBackup()
{
    std::unique_ptr<RunningBackup> run = std::move(runningBackup());
    if (run) {
        run->thread->wait();
        setStoppableBackup(nullptr);
        run->bar->finish();
        // Its end may be the timer's own call.
        QTimer* tick = run->tick.release();
        tick->stop();
        tick->deleteLater();
    }
    return run;
}

} // namespace

namespace {
// The money columns (rates per hour are not money amounts and keep their value).
const char* const kMoneyColumns[][3] = {{"Booking", "Pay", "OPay"},
                                        {"Member", "CurUsage", "MaxUsage"},
                                        {"Hardware", "HUCost", nullptr},
                                        {"Software", "SUCost", nullptr}};
// A file whose money was rounded says so in a bit of its user version: every later start
// is spared reading every booking again (about a second for a million).
constexpr qint64 kMoneyInCents = 1;

// The rows of a money table whose amounts are not whole cents.
QString notInCents(const char* const (&c)[3])
{
    QStringList differs;
    for (int i = 1; i < 3 && c[i]; ++i)
        differs << QStringLiteral("%1<>RoundToCent(%1)").arg(QLatin1String(c[i]));
    return differs.join(QStringLiteral(" OR "));
}

// How many rows RoundStoredMoney would write.
qint64 moneyRowsToRound(Connection& db)
{
    if (db.scalar(QStringLiteral("PRAGMA user_version")).toLongLong() & kMoneyInCents)
        return 0;
    qint64 rows = 0;
    for (const auto& c : kMoneyColumns)
        rows += db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2")
                              .arg(QLatin1String(c[0]), notInCents(c)))
                    .toLongLong();
    return rows;
}
} // namespace

void RoundStoredMoney(Connection& db)
{
    // A file rounded before is only looked at: its start does not wait for another program
    // that holds the write lock.
    if (db.scalar(QStringLiteral("PRAGMA user_version")).toLongLong() & kMoneyInCents)
        return;
    Transaction t(db);
    const qint64 version = db.scalar(QStringLiteral("PRAGMA user_version")).toLongLong();
    if (version & kMoneyInCents)
        return;
    for (const auto& c : kMoneyColumns) {
        QStringList sets;
        for (int i = 1; i < 3 && c[i]; ++i)
            sets << QStringLiteral("%1=RoundToCent(%1)").arg(QLatin1String(c[i]));
        db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                       .arg(QLatin1String(c[0]), sets.join(QLatin1Char(',')), notInCents(c)));
    }
    db.exec(QStringLiteral("PRAGMA user_version=%1").arg(version | kMoneyInCents));
    t.commit();
}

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
    // What a restore ended by a kill left beside the database goes before anything opens it.
    for (const QString& name : RemoveUnfinishedRestoreFiles(m_file))
        qWarning("start-up: removed %s, left by a restore that never finished", qPrintable(name));
    try {
        if (!QFileInfo::exists(m_file))
            throw DbError(QStringLiteral("The file %1 was not found.").arg(m_file));
        Connection db(m_file, m_key);
        try {
            m_compacted =
                compactWith(db, m_key, m_policy == Policy::Always, [this](qint64 expectedBytes) {
                    m_ioThread = CurrentThreadIoId();
                    m_ioStart = ThreadIoBytes(m_ioThread);
                    setStage(Stage::Compacting, expectedBytes);
                });
        } catch (const DamagedFile& e) {
            m_damage = e.text();
            m_compactError = e.text();
        } catch (const DbError& e) {
            m_compactError = e.text();
        }
        // Files made before the search's indexes existed get them once, here; nothing is
        // written into a file the compaction refused.
        try {
            useFilesForTemporaryWork(db);
            if (m_compactError.isEmpty()) {
                RoundStoredMoney(db);
                AddSessionStartDay(db);
            }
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
    if (!m_damage.isEmpty()) {
        reportUnusableDatabase(m_file, m_damage);
        return false;
    }
    if (!m_compactError.isEmpty()) {
        reportCompact(m_compactError);
        return false;
    }
    return m_indexError.isEmpty();
}

namespace {
void refuseBackupOntoDatabase(const QString& target)
{
    if (fileInUse(target, DatabaseFile()))
        throw DbError(QStringLiteral("The backup cannot be written to %1: it is the database "
                                     "file itself.")
                          .arg(target));
}
} // namespace

void BackupDatabaseTo(const QString& target)
{
    refuseBackupOntoDatabase(target);
    // The stations' writes meanwhile land either wholly before or wholly after the copy.
    copyDatabase(SharedConnection(), target, kBackupFailure);
}

void StartBackup(const QString& target, bool compact,
                 std::function<void(const BackupOutcome&)> finished)
{
    if (runningBackup())
        throw DbError(QStringLiteral("A backup of the database is being made already; try again "
                                     "when it has finished."));
    refuseBackupOntoDatabase(target);
    // Set while no other thread works with the engine's temporary files.
    pointTemporaryFilesTo(GetDataPath());
    auto run = std::make_unique<RunningBackup>();
    run->job = std::make_shared<BackupJob>(target, compact);
    run->finished = std::move(finished);
    run->bar = std::make_unique<ProgressScope>(QStringLiteral("Backing up"));
    run->tick = std::make_unique<QTimer>();
    run->tick->setInterval(100);
    BackupJob* job = run->job.get();
    QObject::connect(run->tick.get(), &QTimer::timeout, [job] {
        if (auto& r = runningBackup())
            r->bar->set(job->percent());
    });
    run->thread.reset(QThread::create([keep = run->job] { keep->run(); }));
    QObject::connect(run->thread.get(), &QThread::finished, run->tick.get(), [job] {
        // Not when StopBackup has ended it already.
        if (!runningBackup() || runningBackup()->job.get() != job)
            return;
        std::unique_ptr<RunningBackup> ended = takeRunningBackup();
        if (ended->finished)
            ended->finished(job->outcome());
    });
    setStoppableBackup(run->job);
    run->tick->start();
    run->thread->start();
    runningBackup() = std::move(run);
}

bool BackupRunning()
{
    return bool(runningBackup());
}

void RequestBackupStop()
{
    std::lock_guard lock(stoppableBackup().mutex);
    if (stoppableBackup().job)
        stoppableBackup().job->stop();
}

void StopBackup()
{
    RequestBackupStop();
    takeRunningBackup();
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
        // The copy goes on while the stations are answered and the operator logs in; a
        // backup stopped by the program's end is made again at the next start.
        StartBackup(GetBackupFolder(1) + kBackupFileName, true, [today](const BackupOutcome& o) {
            if (o.made)
                SetRegValue(kRegDatabase, QStringLiteral("LastBackup"), today, REG_DWORD);
            if (!o.error.isEmpty())
                AgentSay(o.error, QStringLiteral("Backup Error"), QStringLiteral("Alert"), false,
                         true, false, true);
            else if (!o.compactError.isEmpty())
                reportCompact(o.compactError);
        });
        return true;
    } catch (const DbError& e) {
        AgentSay(e.text(), QStringLiteral("Backup Error"), QStringLiteral("Alert"), false, true,
                 false, true);
    } catch (const std::exception& e) {
        AgentSay(QString::fromLocal8Bit(e.what()), QStringLiteral("Backup Error"),
                 QStringLiteral("Alert"), false, true, false, true);
    }
    return false;
}

CheckedBackup CheckBackupFile(const QString& file)
{
    return CheckBackupFile(file, DatabaseFile(), DatabaseKey());
}

namespace {
// What can be seen of a backup without reading it: it is there, it is not the database
// file, and nothing waits beside it in a journal.
void requireWholeFile(const QString& file, const QString& database)
{
    if (!QFileInfo(file).isFile())
        throw DbError(QStringLiteral("The backup file %1 was not found.").arg(file));
    if (fileInUse(file, database))
        throw DbError(QStringLiteral("The backup file %1 is the database file itself.").arg(file));
    // A backup is only read: nothing is written into it or beside it. Changes still in a
    // journal beside it would not be read, so such a file is not taken for whole.
    if (const QFileInfo log(file + QStringLiteral("-wal")); log.isFile() && log.size() > 0)
        throw DbError(QStringLiteral("The backup file %1 has changes in %2 that are not in the "
                                     "file itself: it is not a whole backup.")
                          .arg(file, log.fileName()));
}
} // namespace

struct HeldBackup
{
    std::shared_ptr<StopSwitch> stop; // declared first: its file layer outlives the connection
    std::unique_ptr<Connection> db;
};

CheckedBackup CheckBackupFile(const QString& file, const QString& database, const QByteArray& key,
                              std::shared_ptr<StopSwitch> stop)
{
    requireWholeFile(file, database);
    CheckedBackup checked;
    checked.file = file;
    const FileIdentity opened = identityOf(file);
    auto held = std::make_shared<HeldBackup>();
    held->stop = stop;
    // A reader of the engine's, which takes the engine's locks as any other program's
    // connection does; the file is opened only for reading.
    held->db = std::make_unique<Connection>(file, key, Connection::Mode::ReadOnly,
                                            stop ? stop->layer() : nullptr);
    Connection& db = *held->db;
    // The read transaction, held until the restore has committed what it read: no writer of
    // the engine changes the file meanwhile.
    db.exec(QStringLiteral("BEGIN"));
    db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    // The file the connection reads is the one the path named when it was opened.
    checked.identity = identityOf(file);
    if (checked.identity != opened)
        throw DbError(
            QStringLiteral("The backup file %1 changed while it was being checked.").arg(file));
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
    checked.figures = planFor(db);
    // A program that writes the file without the engine's locks changes its times.
    if (identityOf(file) != checked.identity)
        throw DbError(
            QStringLiteral("The backup file %1 changed while it was being checked.").arg(file));
    checked.held = std::move(held);
    return checked;
}

QString RestoreAdvice(const QString& database)
{
    const QString backup = GetBackupFolder(1) + kBackupFileName;
    const QFileInfo info(backup);
    const QString folder = QFileInfo(database).absolutePath();
    if (!info.isFile()) {
        // The database tool is installed beside the program.
        const auto quoted = [](const QString& path) {
            return path.contains(QLatin1Char(' ')) ? QLatin1Char('\'') + path + QLatin1Char('\'')
                                                   : path;
        };
        const QString command =
            quoted(QCoreApplication::applicationDirPath() + QStringLiteral("/kov-newdb")) +
            QLatin1Char(' ') + quoted(QFileInfo(database).absoluteFilePath());
        const QString make =
            QStringLiteral(
                "make a new, empty database file with the command %1 (then type the "
                "supervisor's first password and press Enter), and start the program again.")
                .arg(command);
        if (!QFileInfo::exists(database))
            return QStringLiteral("No backup was found at %1. To start with a new database, ")
                       .arg(backup) +
                   make;
        return QStringLiteral("No backup was found at %1. To start with a new database (the "
                              "records of this one are lost): move %2 and any %2-wal and %2-shm "
                              "out of %3, ")
                   .arg(backup, kDatabaseFileName, folder) +
               make;
    }
    const QString made = info.lastModified().toString(QStringLiteral("dd-MM-yyyy hh:mm"));
    if (!QFileInfo::exists(database))
        return QStringLiteral("To restore the last backup (%1, made %2): copy it into %3 as %4, "
                              "and start the program again.")
            .arg(backup, made, folder, kDatabaseFileName);
    return QStringLiteral("To restore the last backup (%1, made %2): move %3 and any %3-wal "
                          "and %3-shm out of %4, copy the backup into that folder as %3, and "
                          "start the program again.")
        .arg(backup, made, kDatabaseFileName, folder);
}

namespace {
// Tells the user that the database file cannot be used, why, and how to restore the last
// backup by hand.
void reportUnusableDatabase(const QString& database, const QString& why)
{
    const QString stops =
        QFileInfo::exists(database)
            ? QStringLiteral("The program stops; nothing has been written into the file.")
            : QStringLiteral("The program stops.");
    AgentSay(why + QStringLiteral("\n\n") + stops + QStringLiteral("\n\n") +
                 RestoreAdvice(database),
             QStringLiteral("Database Error"), QStringLiteral("Alert"), false, true, false, true);
}
} // namespace

namespace {
QString pendingTargetFile()
{
    return PendingRestoreFile() + QStringLiteral(".target");
}

// Room on the disk, in words.
QString sizeText(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(
        QLocale::c().toString(double(bytes) / (1024 * 1024), 'f', bytes < 1024 * 1024 ? 2 : 1));
}

// Beyond the bytes of the files: a file system allocates whole blocks, keeps maps of each
// file's extents and may reserve room ahead of a growing file, all growing with what is
// written; a fixed part and a small share of the bytes cover them.
constexpr qint64 kRestoreSlack = 2 * 1024 * 1024;
constexpr qint64 kRestoreSlackShare = 64; // 1/64 of the bytes

// The log (write-ahead log) that the engine keeps beside a file while it writes, as the
// engine lays it out: a header, then a frame per page written, each with a header of its
// own; and the shared index of those frames, grown in blocks.
qint64 logBytes(qint64 frames, qint64 pageSize)
{
    constexpr qint64 kLogHeader = 32, kFrameHeader = 24;
    constexpr qint64 kIndexBlock = 32 * 1024, kFramesPerIndexBlock = 4096;
    return kLogHeader + frames * (pageSize + kFrameHeader) +
           (frames / kFramesPerIndexBlock + 1) * kIndexBlock;
}

// What a restore holds on the disk at its height, measured from the figures of the
// backup and of the database as they are. Two moments are the highest: while the backup's
// pages move from the database's log into the file, and while the indexes an older backup
// lacks move from the log into the restored file.
//
// The backup's figures: what bringing an older backup up to date writes into the restored
// file's log, in pages, each step in a transaction of its own and in this order: the pages
// of the rows rounded to the cent (moneyPages), the table's definition that gets the
// start-day column (columnPages), the new pages of the search's indexes with the schema's
// (indexFrames; the file grows by indexPages). The log is moved into the file at the end of
// a transaction that leaves it checkpointFrames long (the engine's automatic checkpoint;
// never at 0), and written again from its start.
struct RestorePlan : BackupFigures
{
    qint64 livePages = 0; // 0: the database file is missing or cannot be read
    qint64 pageSize = 0;

    RestorePlan() = default;
    explicit RestorePlan(const BackupFigures& backup) : BackupFigures(backup) {}

    qint64 restored() const { return backupPages * backupPageSize; }
    // What bringing the restored file up to date adds to it at its height: its log, as long
    // as it gets between two checkpoints, while the new pages of the indexes move into the
    // file.
    qint64 upToDate() const
    {
        qint64 run = 0, longest = 0;
        for (const qint64 step : {moneyPages, columnPages, indexFrames}) {
            if (step <= 0)
                continue;
            run += step;
            longest = std::max(longest, run);
            if (checkpointFrames > 0 && run >= checkpointFrames)
                run = 0;
        }
        if (longest == 0)
            return 0;
        return logBytes(longest, backupPageSize) + indexPages * backupPageSize;
    }
    // Beyond what the disk holds now. In place: the copy of the database as it is, kept
    // beside it, while the backup's pages are written into the database's log and then into
    // the file, which grows when the backup is the larger. A file that cannot be read is
    // moved aside instead and the backup copied in its place. Either way the disk then holds
    // the restored file's size more than before (the kept copy is the database's old size),
    // and bringing the file up to date adds to that.
    qint64 needed() const
    {
        const qint64 live = livePages * pageSize;
        const qint64 copying = livePages > 0 ? live + logBytes(backupPages, backupPageSize) +
                                                   std::max<qint64>(0, restored() - live)
                                             : restored();
        const qint64 bytes = std::max(copying, restored() + upToDate());
        return bytes + kRestoreSlack + bytes / kRestoreSlackShare;
    }
};

qint64 pageCount(Connection& db)
{
    return db.scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
}
qint64 pageSize(Connection& db)
{
    return db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
}

// The plan's part that only the backup decides: what bringRestoredFileUpToDate will write
// for it (see RestorePlan). RoundStoredMoney writes each page of rows it rounds once (a
// page at most per row), and the mark that the file is done.
BackupFigures planFor(Connection& backup)
{
    BackupFigures plan;
    plan.backupPages = pageCount(backup);
    plan.backupPageSize = pageSize(backup);
    plan.checkpointFrames = backup.scalar(QStringLiteral("PRAGMA wal_autocheckpoint")).toLongLong();
    if (!(backup.scalar(QStringLiteral("PRAGMA user_version")).toLongLong() & kMoneyInCents))
        plan.moneyPages = std::min(moneyRowsToRound(backup), plan.backupPages) + 1;
    if (!HasSessionStartDay(backup))
        plan.columnPages = 2;
    if (const int missing = MissingSearchIndexes(backup); missing > 0) {
        plan.indexPages = MissingSearchIndexPages(backup);
        // The schema's table and the file's first page, besides the indexes' own.
        plan.indexFrames = plan.indexPages + missing + 1;
    }
    return plan;
}

// The engine found the file damaged or not a database of ours: it cannot be copied as it
// is, and the restore moves it aside whole.
bool unreadable(const DbError& e)
{
    const int primary = e.code() & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Refuses a restore the disk has no room for, before anything is written: how much is
// needed, how much is free, how much is missing.
void requireRoom(const QString& folder, const RestorePlan& plan)
{
    QStorageInfo disk(folder);
    disk.refresh();
    if (!disk.isValid())
        return;
    const qint64 needed = plan.needed();
    const qint64 free = disk.bytesAvailable();
    if (free >= needed)
        return;
    throw DbError(
        QStringLiteral("The database was not restored: the disk of %1 has %2 free, and the "
                       "restore needs %3 (%4) there. %5 more must be made free first. The "
                       "database is as it was.")
            .arg(QDir::toNativeSeparators(QDir::cleanPath(folder)), sizeText(free),
                 sizeText(needed),
                 (plan.livePages > 0 ? QStringLiteral("a copy of the database as it is now, kept "
                                                      "beside it, and the backup written into it")
                                     : QStringLiteral("the backup copied in place of the "
                                                      "unreadable database file")) +
                     (plan.upToDate() > 0 ? QStringLiteral(", then brought up to date (%1)")
                                                .arg(sizeText(plan.upToDate()))
                                          : QString()),
                 sizeText(needed - free)));
}

QString keptFileName(const QString& database)
{
    return ExtractFolder(database) +
           QStringLiteral("KOV-replaced-%1.mdb")
               .arg(Clock::instance().now().toString(QStringLiteral("yyyyMMdd-hhmmss")));
}

// Renames the file with its journal files; false when the file itself was not moved.
bool moveWithCompanions(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    for (const char* companion : {"-wal", "-shm"})
        if (QFileInfo::exists(from + QLatin1String(companion)))
            std::rename(QFile::encodeName(from + QLatin1String(companion)).constData(),
                        QFile::encodeName(to + QLatin1String(companion)).constData());
    return true;
}

// Refuses a backup that is no longer the one checked: replaced since, or written by a
// program that does not take the engine's locks (the engine's writers wait for its check's
// read transaction to end).
void requireAsChecked(const CheckedBackup& source, bool inSentence = false)
{
    if (source.held && source.held->db && source.held->db->inTransaction() &&
        identityOf(source.file) == source.identity)
        return;
    const QString why =
        QStringLiteral("the backup file %1 has changed since it was checked").arg(source.file);
    if (inSentence) // inside another failure's sentence
        throw DbError(why);
    throw DbError(QStringLiteral("The database was not restored: %1. Restore it again to have it "
                                 "checked anew.")
                      .arg(why));
}

// Puts a copy of `backup` in place of a database file that cannot be read: that file is
// moved aside whole, the copy written beside and moved in; whatever fails, the moved file
// goes back, so the database file is afterwards the backup's copy or the file as it was.
QString replaceUnreadable(const CheckedBackup& source, const QString& database, const char* layer)
{
    const QString kept = keptFileName(database);
    if (!moveWithCompanions(database, kept))
        throw DbError(QStringLiteral("The database was not restored: the database file %1 "
                                     "cannot be read and could not be moved aside (%2).")
                          .arg(database, QString::fromLocal8Bit(std::strerror(errno))));
    try {
        copyDatabase(*source.held->db, database,
                     QStringLiteral("The backup could not be copied in place of the database "
                                    "file: %1"),
                     {{}, layer, [&source](Connection&) { requireAsChecked(source, true); }});
    } catch (const DbError& e) {
        if (!QFileInfo::exists(database) && moveWithCompanions(kept, database))
            throw DbError(QStringLiteral("The database was not restored: %1. The database "
                                         "file is as it was.")
                              .arg(withoutFullStop(e.text())),
                          e.code());
        throw DbError(QStringLiteral("The database was not restored: %1. The database file "
                                     "was kept as %2: move it back to %3 before the program "
                                     "is started again.")
                          .arg(withoutFullStop(e.text()), kept, database),
                      e.code());
    }
    return kept;
}

// What replaceDatabase did.
struct Replaced
{
    QString kept;              // the replaced file's copy (empty: there was no database file)
    bool moved = false;        // the restored data is in the file itself, not only in its log
    QString checkpointFailure; // why it is not, when that failed
};

// Puts the checked copy `source` in place of the database file, keeping the replaced file.
// No connection of ours has the database file open. Every file of the work is reached
// through `stop`'s layer. Whatever fails, the database file is afterwards either the
// backup's copy or exactly as it was; the restored copy is what the backup's check read.
Replaced replaceDatabase(const CheckedBackup& source, const StopSwitch& stop)
{
    const QString database = DatabaseFile();
    const QString folder = ExtractFolder(database);
    requireAsChecked(source);
    Connection& backup = *source.held->db;
    Replaced done;
    RestorePlan plan(source.figures);
    if (!QFileInfo::exists(database)) {
        requireRoom(folder, plan);
        copyDatabase(
            backup, database,
            QStringLiteral("The database was not restored: the backup could not be "
                           "copied in place: %1"),
            {{}, stop.layer(), [&source](Connection&) { requireAsChecked(source, true); }});
        done.moved = true;
        return done;
    }
    std::unique_ptr<Connection> live;
    try {
        live = std::make_unique<Connection>(database, DatabaseKey(), Connection::Mode::ReadWrite,
                                            stop.layer());
        plan.livePages = pageCount(*live);
        plan.pageSize = pageSize(*live);
    } catch (const DbError& e) {
        if (!unreadable(e))
            throw DbError(QStringLiteral("The database was not restored: %1").arg(e.text()),
                          e.code());
        live.reset();
        plan.livePages = 0;
    }
    requireRoom(folder, plan);
    if (!live) {
        done.kept = replaceUnreadable(source, database, stop.layer());
        done.moved = true;
        return done;
    }

    // A consistent copy of what is replaced, then the backup's pages written into the file
    // through the engine, in one transaction: the file stays the engine's throughout, a
    // program outside that has it open sees the old database or the restored one, and a
    // write that fails (a full disk) leaves the old one. The copy kept is named as such only
    // once the restore is about to commit: a kill before leaves only a ".part" file, which
    // the next start removes.
    const QString kept = keptFileName(database);
    const QString keptPart = kept + QStringLiteral(".part");
    try {
        CopyWork work{{}, stop.layer()};
        work.leaveAsPart = true;
        copyDatabase(*live, kept,
                     QStringLiteral("The database was not restored: the copy of the database "
                                    "as it is now (to be kept as %1) could not be written: %2. "
                                    "The database is as it was.")
                         .arg(QFileInfo(kept).fileName(), QStringLiteral("%1")),
                     work);
    } catch (const DbError& e) {
        if (!unreadable(e))
            throw;
        // Pages that cannot be read: the file is moved aside whole instead.
        live.reset();
        done.kept = replaceUnreadable(source, database, stop.layer());
        done.moved = true;
        return done;
    }
    bool named = false;
    try {
        copyPages(backup, *live,
                  QStringLiteral("The database was not restored: the backup could not be "
                                 "written into the database file: %1. The database is as it "
                                 "was."),
                  [&] {
                      requireAsChecked(source);
                      if (std::rename(QFile::encodeName(keptPart).constData(),
                                      QFile::encodeName(kept).constData()) != 0)
                          throw DbError(QStringLiteral("The database was not restored: the copy "
                                                       "of the database as it is now could not "
                                                       "be named %1 (%2). The database is as it "
                                                       "was.")
                                            .arg(QFileInfo(kept).fileName(),
                                                 QString::fromLocal8Bit(std::strerror(errno))));
                      named = true;
                  });
    } catch (const DbError&) {
        // Nothing was replaced.
        removeWithCompanions(named ? kept : keptPart);
        throw;
    }
    done.kept = kept;
    // The restored pages are in the file's log already; moving them into the file itself
    // can wait for a later checkpoint when it fails now, or when the work is to stop.
    try {
        if (!stop.stopped()) {
            // Its first column: whether a reader kept part of the log from being moved.
            done.moved =
                live->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).toInt() == 0;
        }
    } catch (const DbError& e) {
        if (!stop.stopped())
            done.checkpointFailure = e.text();
    }
    return done;
}

// What the start-up does once for a file made before whole cents and the search's indexes:
// a restored older backup gets it at once. A failure leaves the restored file as it came
// and the next start tries again; the engine's words, or empty.
QString bringRestoredFileUpToDate(const QString& database)
{
    try {
        Connection db(database, DatabaseKey());
        RoundStoredMoney(db);
        AddSessionStartDay(db);
        AddSearchIndexes(db);
        return {};
    } catch (const DbError& e) {
        return e.text();
    }
}

void reportDatabaseError(const QString& text)
{
    AgentSay(text, QStringLiteral("Database Error"), QStringLiteral("Alert"), false, true, false,
             true);
}
} // namespace

QString PendingRestoreFile()
{
    return GetDataPath() + QStringLiteral("Restore.mdb");
}

const QString kRestoreDuringBackup =
    QStringLiteral("A backup of the database is being made; the database was not restored. "
                   "Restore it when the backup has finished.");

namespace {
// What is refused before a backup is read.
void refuseRestoreAtOnce(const QString& backup, const QString& database)
{
    if (BackupRunning())
        throw DbError(kRestoreDuringBackup);
    if (sameFile(backup, database))
        throw DbError(
            QStringLiteral("The backup file %1 is the database file itself.").arg(backup));
}
} // namespace

QString RestoreDatabaseFrom(const QString& backup, QString* unfinished)
{
    refuseRestoreAtOnce(backup, DatabaseFile());
    return RestoreDatabaseFrom(CheckBackupFile(backup), unfinished);
}

namespace {
// Whether another program holds the database's write lock: it is taken as the restore will
// take it (the writes this program holds open are committed first, and a writer of another
// program is waited for a while) and given back at once.
void requireWriteLock(const QString& database)
{
    if (!QFileInfo::exists(database))
        return;
    std::unique_ptr<Connection> live;
    try {
        live = std::make_unique<Connection>(database, DatabaseKey());
    } catch (const DbError& e) {
        // A file that cannot be read is moved aside whole: no lock of it is needed.
        if (unreadable(e))
            return;
        throw DbError(QStringLiteral("The database was not restored: %1").arg(e.text()), e.code());
    }
    try {
        Transaction writing(*live);
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("The database was not restored: its write lock could not "
                                     "be had (%1); another program may be writing into it. The "
                                     "database is as it was.")
                          .arg(withoutFullStop(e.text())),
                      e.code());
    }
}
} // namespace

void SettleRestore(const CheckedBackup& backup)
{
    const QString database = DatabaseFile();
    refuseRestoreAtOnce(backup.file, database);
    // What its check read, it still reads: what another program added since in a log beside
    // it is not in the reader's view, nor copied.
    requireAsChecked(backup);
    CheckRestoreRoom(backup, database, CurrentDatabaseSize());
    requireWriteLock(database);
}

QString RestoreDatabaseFrom(const CheckedBackup& backup, QString* unfinished,
                            const std::function<bool()>& stopWhen)
{
    const QString database = DatabaseFile();
    // Everything that can refuse, before the shared connection is let go.
    SettleRestore(backup);
    CloseSharedConnection();
    if (const int open = OpenConnectionCount(database); open > 0)
        throw DbError(QStringLiteral("The database is still in use (%1 connection(s) open); it "
                                     "was not restored.")
                          .arg(open));
    StopSwitch stop;
    if (stopWhen)
        stop.stopWhen(stopWhen);
    const Replaced done = replaceDatabase(backup, stop);
    // The ends waiting for the replaced file are not the restored file's.
    if (!ForgetWaitingEnds(database))
        qWarning("restore: the session ends waiting for the replaced file could not be dropped");
    if (!ForgetSessionOwners(database))
        qWarning("restore: the stations that started sessions in the replaced file could not be "
                 "forgotten");
    const RestorePlan plan(backup.figures);
    const bool olderBackup = plan.moneyPages > 0 || plan.columnPages > 0 || plan.indexFrames > 0;
    // Stopped, the start-up brings the file up to date as it does any older file.
    const bool stopped = stop.stopped();
    const QString upToDate = stopped ? QString() : bringRestoredFileUpToDate(database);
    QStringList failed;
    if (!done.checkpointFailure.isEmpty())
        failed << QStringLiteral("the restored data could not be moved from the database's log "
                                 "into the file itself (%1)")
                      .arg(withoutFullStop(done.checkpointFailure));
    if (!upToDate.isEmpty())
        failed << QStringLiteral("the backup, made by an older version, could not be brought up "
                                 "to date (%1)")
                      .arg(withoutFullStop(upToDate));
    QString text;
    if (stopped && !done.moved)
        text = QStringLiteral("The database has been restored from the backup; the program's "
                              "end came before the restored data was moved from the database's "
                              "log into the file itself: its end moves it there (after a kill, "
                              "the next start does).");
    else if (stopped && olderBackup)
        text = QStringLiteral("The database has been restored from the backup; the program ended "
                              "before the backup, made by an older version, was brought up to "
                              "date. The next start finishes this work.");
    else if (!failed.isEmpty())
        text = QStringLiteral("The database has been restored from the backup, but %1. Make room "
                              "on the disk of %2 (or end what holds the database), then end the "
                              "program and start it again: the start-up finishes this work.")
                   .arg(failed.join(QStringLiteral(", and ")),
                        QDir::toNativeSeparators(QDir::cleanPath(ExtractFolder(database))));
    if (!text.isEmpty())
        qWarning("restore: %s", qPrintable(text));
    else if (stopped)
        qInfo("restore: the database has been restored from the backup.");
    if (unfinished)
        *unfinished = text;
    return done.kept;
}

QStringList RemoveUnfinishedRestoreFiles(const QString& database)
{
    const QFileInfo live(database);
    const QDir folder = live.absoluteDir();
    // The restore's copies: of the database as it was, named for keeping once the restore
    // commits; of the backup in place of a database that could not be read.
    const QStringList parts{QStringLiteral("KOV-replaced-*.mdb.part"),
                            live.fileName() + QStringLiteral(".part")};
    QStringList patterns;
    for (const QString& part : parts)
        for (const char* companion : {"", "-journal", "-wal", "-shm"})
            patterns << part + QLatin1String(companion);
    const QStringList own{live.fileName(), live.fileName() + QStringLiteral("-wal"),
                          live.fileName() + QStringLiteral("-shm"),
                          live.fileName() + QStringLiteral("-journal")};
    QStringList removed;
    for (const QString& name : folder.entryList(patterns, QDir::Files | QDir::Hidden)) {
        if (own.contains(name))
            continue; // never the database's own files, whatever the patterns match
        if (QFile::remove(folder.filePath(name)))
            removed << name;
    }
    return removed;
}

namespace {
// The plan of a restore from `backup` over the database of the size given.
RestorePlan planOver(const QString& backup, const QByteArray& key, const DatabaseSize& live,
                     const char* layer = nullptr)
{
    Connection source(backup, key, Connection::Mode::ReadOnly, layer);
    RestorePlan plan(planFor(source));
    plan.livePages = live.pages;
    plan.pageSize = live.pageSize;
    return plan;
}
} // namespace

DatabaseSize CurrentDatabaseSize()
{
    DatabaseSize size;
    if (!QFileInfo::exists(DatabaseFile()))
        return size;
    try {
        Connection& live = SharedConnection();
        size.pages = pageCount(live);
        size.pageSize = pageSize(live);
    } catch (const DbError& e) {
        if (!unreadable(e))
            throw;
        size = {};
    }
    return size;
}

void CheckRestoreRoom(const QString& backup)
{
    CheckRestoreRoom(backup, DatabaseFile(), DatabaseKey(), CurrentDatabaseSize());
}

void CheckRestoreRoom(const QString& backup, const QString& database, const QByteArray& key,
                      const DatabaseSize& live, const char* layer)
{
    requireRoom(ExtractFolder(database), planOver(backup, key, live, layer));
}

void CheckRestoreRoom(const CheckedBackup& backup, const QString& database,
                      const DatabaseSize& live)
{
    RestorePlan plan(backup.figures);
    plan.livePages = live.pages;
    plan.pageSize = live.pageSize;
    requireRoom(ExtractFolder(database), plan);
}

qint64 RestoreRoomNeeded(const QString& backup)
{
    return planOver(backup, DatabaseKey(), CurrentDatabaseSize()).needed();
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
        // What was recorded since it was asked for would be replaced: only on the user's word.
        QFileInfo asked(pendingTargetFile());
        if (!asked.exists())
            asked = QFileInfo(pending);
        const QDateTime when = asked.lastModified();
        const QString question =
            QStringLiteral("A restore of the database from its backup was asked for on %1 at "
                           "%2 and has not been done. Restore the database from that backup "
                           "now? Everything recorded since then will be replaced. No keeps the "
                           "database as it is and drops the waiting restore.")
                .arg(FormatDayNumber(ToDayNumber(when.date())),
                     FormatTimeOfDay(ToTimeOfDay(when.time())));
        if (AskYesNo(question, QStringLiteral("Restore Confirmation")) == Prompter::Yes) {
            QString unfinished;
            RestoreDatabaseFrom(pending, &unfinished);
            applied = true;
            if (!unfinished.isEmpty())
                reportDatabaseError(unfinished);
        }
    } catch (const DbError& e) {
        reportDatabaseError(e.text());
    } catch (const std::exception& e) {
        reportDatabaseError(QString::fromLocal8Bit(e.what()));
    }
    removeWithCompanions(pending);
    QFile::remove(pendingTargetFile());
    return applied;
}
