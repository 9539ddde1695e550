#include "data/maintenance/RestoreFromBackup.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "data/SessionOwners.h"
#include "data/StoredMoney.h"
#include "data/Transaction.h"
#include "data/WaitingEnds.h"
#include "data/maintenance/DatabaseBackup.h"
#include "data/maintenance/DatabaseCopy.h"
#include "data/maintenance/MaintenanceFiles.h"
#include "data/maintenance/PageCopy.h"
#include "data/maintenance/RestoreRoom.h"
#include "data/maintenance/StopSwitch.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {
QString keptFileName(const QString& database)
{
    return ExtractFolder(database) +
           QStringLiteral("KOV-replaced-%1.mdb")
               .arg(Clock::instance().now().toString(QStringLiteral("yyyyMMdd-hhmmss")));
}

// The mark of a restore about to commit, beside the copy kept of what it replaces.
QString commitMarkFor(const QString& kept)
{
    return kept + QStringLiteral(".restoring");
}

// Refuses a backup that is no longer the one checked: replaced since, or written by a
// program that does not take the engine's locks (the engine's writers wait for its check's
// read transaction to end).
void requireAsChecked(const CheckedBackup& source, bool inSentence = false)
{
    if (source.held && source.held->db && source.held->db->inTransaction() &&
        FileIdentityOf(source.read) == source.identity)
        return;
    const QString why =
        QStringLiteral("the backup file %1 has changed since it was checked").arg(source.file);
    if (inSentence) // inside another failure's sentence
        throw DbError(why);
    throw DbError(RestoreRefusal(QStringLiteral("The backup file %1 has changed since it was "
                                                "checked. Restore it again to have it checked "
                                                "anew.")
                                     .arg(source.file)));
}

// Puts a copy of `backup` in place of a database file that cannot be read: that file is
// moved aside whole, the copy written beside and moved in; whatever fails, the moved file
// goes back, so the database file is afterwards the backup's copy or the file as it was.
QString replaceUnreadable(const CheckedBackup& source, const QString& database, const char* layer)
{
    const QString kept = keptFileName(database);
    if (!MoveWithCompanions(database, kept))
        throw DbError(
            RestoreRefusal(QStringLiteral("The database file %1 cannot be read and "
                                          "could not be moved aside (%2).")
                               .arg(database, QString::fromLocal8Bit(std::strerror(errno)))));
    try {
        CopyDatabase(*source.held->db, database,
                     QStringLiteral("The backup could not be copied in place of the database "
                                    "file: %1"),
                     {{}, layer, [&source](Connection&) { requireAsChecked(source, true); }});
    } catch (const DbError& e) {
        if (!QFileInfo::exists(database) && MoveWithCompanions(kept, database))
            throw DbError(RestoreRefusal(e.text()), e.code());
        throw DbError(QStringLiteral("The database was not restored: %1. The database file "
                                     "was kept as %2: move it back to %3 before the program "
                                     "is started again.")
                          .arg(WithoutFullStop(e.text()), kept, database),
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
        RequireRestoreRoom(folder, plan);
        CopyDatabase(
            backup, database,
            RestoreRefusal(QStringLiteral("The backup could not be copied in place of the "
                                          "missing database file: %1")),
            {{}, stop.layer(), [&source](Connection&) { requireAsChecked(source, true); }});
        done.moved = true;
        return done;
    }
    std::unique_ptr<Connection> live;
    try {
        live = std::make_unique<Connection>(database, DatabaseKey(), Connection::Mode::ReadWrite,
                                            stop.layer());
        const DatabaseSize size = SizeOf(*live);
        plan.livePages = size.pages;
        plan.pageSize = size.pageSize;
    } catch (const DbError& e) {
        if (!UnreadableFile(e))
            throw DbError(RestoreRefusal(e.text()), e.code());
        live.reset();
        plan.livePages = 0;
    }
    RequireRestoreRoom(folder, plan);
    if (!live) {
        done.kept = replaceUnreadable(source, database, stop.layer());
        done.moved = true;
        return done;
    }

    // The backup's pages are written into the file through the engine, in one transaction:
    // the file stays the engine's throughout, a program outside that has it open sees the old
    // database or the restored one, and a write that fails (a full disk) leaves the old one.
    // The write lock is the restore's first, and the copy kept of the database as it is now
    // is read under it: another program's commit is in the kept copy, or waits for the
    // restored file.
    const QString kept = keptFileName(database);
    const QString keptPart = kept + QStringLiteral(".part");
    const QString mark = commitMarkFor(kept);
    auto restore = std::make_unique<PageCopy>(
        backup, *live,
        RestoreRefusal(
            QStringLiteral("The backup could not be written into the database file: %1")));
    restore->lock();
    const QString keptFailure =
        RestoreRefusal(QStringLiteral("The copy of the database as it is now (to be kept as %1) "
                                      "could not be written: %2")
                           .arg(QFileInfo(kept).fileName(), QStringLiteral("%1")));
    qint64 schemaBefore = 0;
    bool copying = false;
    try {
        // A reader of the last commit, which no writer changes while the lock is held.
        Connection reader(database, DatabaseKey(), Connection::Mode::ReadOnly, stop.layer());
        schemaBefore = reader.scalar(QStringLiteral("PRAGMA schema_version")).toLongLong();
        CopyWork work{{}, stop.layer()};
        work.leaveAsPart = true;
        copying = true;
        CopyDatabase(reader, kept, keptFailure, work);
    } catch (const DbError& e) {
        restore.reset();
        if (!UnreadableFile(e)) {
            if (copying)
                throw;
            throw DbError(keptFailure.arg(WithoutFullStop(e.text())), e.code());
        }
        // Pages that cannot be read: the file is moved aside whole instead.
        live.reset();
        done.kept = replaceUnreadable(source, database, stop.layer());
        done.moved = true;
        return done;
    }
    try {
        // Whether the restore committed is told by the database itself after a kill: the
        // engine's copy changes its schema version. The mark says what it was before.
        if (!WriteSyncedFile(mark, QByteArray::number(schemaBefore)))
            throw DbError(RestoreRefusal(QStringLiteral("The mark of the restore under way (%1) "
                                                        "could not be written.")
                                             .arg(QFileInfo(mark).fileName())));
        restore->copyAllButLast();
        requireAsChecked(source);
        restore->commit();
    } catch (const DbError&) {
        // Nothing was replaced.
        restore.reset();
        RemoveWithCompanions(keptPart);
        QFile::remove(mark);
        throw;
    }
    restore.reset();
    // The backup's read is let go at once: other programs may write into it again.
    source.held->release();
    // Named for keeping only now that the restore happened; a kill before this leaves the
    // mark, and the next start names it the same way.
    if (std::rename(QFile::encodeName(keptPart).constData(), QFile::encodeName(kept).constData()) ==
        0) {
        SyncFolder(folder);
        QFile::remove(mark);
        done.kept = kept;
    } else {
        qWarning("restore: the copy of the replaced database could not be named %s (%s); the "
                 "next start names it",
                 qPrintable(QFileInfo(kept).fileName()), std::strerror(errno));
        done.kept = keptPart;
    }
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

} // namespace

const QString kRestoreDuringBackup = RestoreRefusal(
    QStringLiteral("A backup of the database is being made. Restore it when the backup has "
                   "finished."));

namespace {
// What is refused before a backup is read.
void refuseRestoreAtOnce(const QString& backup, const QString& database)
{
    if (BackupRunning())
        throw DbError(kRestoreDuringBackup);
    if (SameFile(backup, database))
        throw DbError(RestoreRefusal(
            QStringLiteral("The backup file %1 is the database file itself.").arg(backup)));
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
// program is waited for a while, or not at all without `wait`) and given back at once.
void requireWriteLock(const QString& database, bool wait)
{
    if (!QFileInfo::exists(database))
        return;
    std::unique_ptr<Connection> live;
    try {
        live = std::make_unique<Connection>(database, DatabaseKey());
    } catch (const DbError& e) {
        // A file that cannot be read is moved aside whole: no lock of it is needed.
        if (UnreadableFile(e))
            return;
        throw DbError(RestoreRefusal(e.text()), e.code());
    }
    try {
        if (wait) {
            Transaction writing(*live);
        } else {
            try {
                live->execWithoutWaiting(QStringLiteral("BEGIN IMMEDIATE"));
            } catch (const DbError& e) {
                if (!e.lockHeldElsewhere())
                    throw;
                // Writes this program holds open are committed first where their owner can.
                Connection::releaseHeldWrites(live->handle(), true);
                live->execWithoutWaiting(QStringLiteral("BEGIN IMMEDIATE"));
            }
            live->exec(QStringLiteral("ROLLBACK"));
        }
    } catch (const DbError& e) {
        throw DbError(RestoreRefusal(QStringLiteral("The database's write lock could not be had "
                                                    "(%1); another program may be writing into "
                                                    "it.")
                                         .arg(WithoutFullStop(e.text()))),
                      e.code());
    }
}
} // namespace

void SettleRestore(const CheckedBackup& backup, bool waitForLock)
{
    const QString database = DatabaseFile();
    refuseRestoreAtOnce(backup.file, database);
    // What its check read, it still reads: what another program added since in a log beside
    // it is not in the reader's view, nor copied.
    requireAsChecked(backup);
    CheckRestoreRoom(backup, database, CurrentDatabaseSize());
    requireWriteLock(database, waitForLock);
}

QString RestoreDatabaseFrom(const CheckedBackup& backup, QString* unfinished,
                            const std::function<bool()>& stopWhen)
{
    const QString database = DatabaseFile();
    // Everything that can refuse, before the shared connection is let go.
    SettleRestore(backup);
    CloseSharedConnection();
    if (const int open = OpenConnectionCount(database); open > 0)
        throw DbError(RestoreRefusal(
            QStringLiteral("The database is still in use (%1 connection(s) open).").arg(open)));
    StopSwitch stop;
    if (stopWhen)
        stop.stopWhen(stopWhen);
    Replaced done;
    try {
        done = replaceDatabase(backup, stop);
    } catch (const DbError&) {
        if (backup.held)
            backup.held->release(); // refused: it is checked anew for another try
        throw;
    }
    backup.held->release();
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
                      .arg(WithoutFullStop(done.checkpointFailure));
    if (!upToDate.isEmpty())
        failed << QStringLiteral("the backup, made by an older version, could not be brought up "
                                 "to date (%1)")
                      .arg(WithoutFullStop(upToDate));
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
