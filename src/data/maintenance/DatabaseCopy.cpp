#include "data/maintenance/DatabaseCopy.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/maintenance/MaintenanceFiles.h"
#include "data/maintenance/PageCopy.h"

#include <QFile>
#include <sqlcipher/sqlite3.h>

void CopyPages(Connection& from, Connection& to, const QString& failure,
               const std::function<void()>& beforeCommit)
{
    PageCopy copy(from, to, failure);
    if (beforeCommit) {
        copy.lock();
        copy.copyAllButLast();
        beforeCommit(); // what it throws drops the copy
    }
    copy.commit();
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
