#include "data/DatabaseCopy.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/MaintenanceFiles.h"

#include <QFile>
#include <sqlcipher/sqlite3.h>

void CopyPages(Connection& from, Connection& to, const QString& failure,
               const std::function<void()>& beforeCommit)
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

void CopyDatabase(Connection& source, const QString& target, const QString& failure,
                  const CopyWork& work)
{
    const QString part = target + QStringLiteral(".part");
    RemoveWithCompanions(part);
    try {
        {
            Connection copy(part, work.key.isEmpty() ? DatabaseKey() : work.key,
                            Connection::Mode::Create, work.layer);
            // Written straight into the file: through a log the copy would need its size
            // twice on the disk. A copy left half-written is thrown away anyway.
            copy.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            CopyPages(source, copy, QStringLiteral("%1"));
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
            ReplaceFile(part, target);
    } catch (const DbError& e) {
        // A copy that did not finish is not kept.
        RemoveWithCompanions(part);
        throw DbError(failure.arg(WithoutFullStop(e.text())), e.code());
    } catch (...) {
        RemoveWithCompanions(part);
        throw;
    }
}
