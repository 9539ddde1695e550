#include "data/BackupCheck.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "data/StopSwitch.h"
#include "data/StoredMoney.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>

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
    if (FileInUse(file, database))
        throw DbError(QStringLiteral("The backup file %1 is the database file itself.").arg(file));
    // A backup is only read: nothing is written into it or beside it. Changes still in a
    // journal beside it would not be read, so such a file is not taken for whole.
    if (const QFileInfo log(file + QStringLiteral("-wal")); log.isFile() && log.size() > 0)
        throw DbError(QStringLiteral("The backup file %1 has changes in %2 that are not in the "
                                     "file itself: it is not a whole backup.")
                          .arg(file, log.fileName()));
}
} // namespace

CheckedBackup CheckBackupFile(const QString& file, const QString& database, const QByteArray& key,
                              std::shared_ptr<StopSwitch> stop)
{
    requireWholeFile(file, database);
    CheckedBackup checked;
    checked.file = file;
    const FileIdentity opened = FileIdentityOf(file);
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
    checked.identity = FileIdentityOf(file);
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
    checked.figures = BackupFiguresOf(db);
    // A program that writes the file without the engine's locks changes its times.
    if (FileIdentityOf(file) != checked.identity)
        throw DbError(
            QStringLiteral("The backup file %1 changed while it was being checked.").arg(file));
    checked.held = std::move(held);
    return checked;
}

// RoundStoredMoney writes each page of rows it rounds once (a page at most per row), and the
// mark that the file is done.
BackupFigures BackupFiguresOf(Connection& backup)
{
    BackupFigures plan;
    plan.backupPages = backup.scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
    plan.backupPageSize = backup.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    plan.checkpointFrames = backup.scalar(QStringLiteral("PRAGMA wal_autocheckpoint")).toLongLong();
    if (!StoredMoneyInCents(backup))
        plan.moneyPages = std::min(MoneyRowsToRound(backup), plan.backupPages) + 1;
    if (!HasSessionStartDay(backup))
        plan.columnPages = 2;
    if (const int missing = MissingSearchIndexes(backup); missing > 0) {
        plan.indexPages = MissingSearchIndexPages(backup);
        // The schema's table and the file's first page, besides the indexes' own.
        plan.indexFrames = plan.indexPages + missing + 1;
    }
    return plan;
}
