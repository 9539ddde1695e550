#include "data/maintenance/BackupCheck.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/FileLayer.h"
#include "data/Schema.h"
#include "data/StoredMoney.h"
#include "data/maintenance/StopSwitch.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>
#include <algorithm>
#include <atomic>
#include <sqlcipher/sqlite3.h>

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

HeldBackup::~HeldBackup()
{
    release();
}

void HeldBackup::release()
{
    db.reset();
    if (!copy.isEmpty())
        RemoveWithCompanions(copy);
    copy.clear();
}

namespace {
// Refuses to open the engine's log of any file opened through it, so that nothing is made
// beside the file: a reader of a file whose header keeps a log (a backup an older version
// made) opens it first, and then fails.
class NoLog : public FileLayer::Watcher
{
public:
    const char* layer() const { return m_layer.name(); }
    bool refused() const { return m_refused; }
    int opening(const char*, int flags) override
    {
        if (!(flags & SQLITE_OPEN_WAL))
            return SQLITE_OK;
        m_refused = true;
        return SQLITE_CANTOPEN;
    }

private:
    static inline std::atomic<int> s_made{0};
    std::atomic<bool> m_refused{false};
    FileLayer m_layer{QByteArray("kov-no-log-") + QByteArray::number(++s_made), *this}; // last
};

QString changedWhileChecked(const QString& file)
{
    return QStringLiteral("The backup file %1 changed while it was being checked.").arg(file);
}

// A private copy of `file` beside the database (owner-only, named as a restore's work file,
// so that the next start removes it after a kill), for a reader that keeps its log beside
// what it reads. Only read, the backup stays as it was; one written meanwhile is refused.
void copyPrivately(const QString& file, const QString& database, const StopSwitch* stop,
                   HeldBackup& held)
{
    QTemporaryFile copy(QFileInfo(database).absolutePath() +
                        QStringLiteral("/KOV-backup-XXXXXX.mdb.part"));
    copy.setAutoRemove(false);
    if (!copy.open())
        throw DbError(QStringLiteral("The backup file %1 could not be copied beside the database "
                                     "to be read there: %2.")
                          .arg(file, copy.errorString()));
    held.copy = copy.fileName();
    const FileIdentity before = FileIdentityOf(file);
    QFile from(file);
    if (!from.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("The backup file %1 could not be read: %2.")
                          .arg(file, from.errorString()));
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        if (stop && stop->stopped())
            throw DbError(QStringLiteral("stopped"));
        const qint64 n = from.read(block.data(), block.size());
        if (n < 0)
            throw DbError(QStringLiteral("The backup file %1 could not be read: %2.")
                              .arg(file, from.errorString()));
        if (n == 0)
            break;
        if (copy.write(block.constData(), n) != n)
            throw DbError(QStringLiteral("The backup file %1 could not be copied beside the "
                                         "database to be read there: %2.")
                              .arg(file, copy.errorString()));
    }
    from.close();
    if (!copy.flush())
        throw DbError(QStringLiteral("The backup file %1 could not be copied beside the database "
                                     "to be read there: %2.")
                          .arg(file, copy.errorString()));
    copy.close();
    // What another program wrote meanwhile, into the file or into a log beside it, is not
    // in the copy.
    if (FileIdentityOf(file) != before || QFileInfo(file + QStringLiteral("-wal")).size() > 0)
        throw DbError(changedWhileChecked(file));
}

CheckedBackup checkBackup(const QString& file, const QString& database, const QByteArray& key,
                          std::shared_ptr<StopSwitch> stop)
{
    requireWholeFile(file, database);
    CheckedBackup checked;
    checked.file = file;
    auto held = std::make_shared<HeldBackup>();
    held->stop = stop;
    if (BackupReaderKeepsALog(file, key))
        copyPrivately(file, database, stop.get(), *held);
    checked.read = held->copy.isEmpty() ? file : held->copy;
    const FileIdentity opened = FileIdentityOf(checked.read);
    // A reader of the engine's, which takes the engine's locks as any other program's
    // connection does; the file is opened only for reading.
    try {
        held->db = std::make_unique<Connection>(checked.read, key, Connection::Mode::ReadOnly,
                                                stop ? stop->layer() : nullptr);
    } catch (const DbError& e) {
        if (held->copy.isEmpty())
            throw;
        QString why = e.text();
        throw DbError(why.replace(held->copy, file), e.code());
    }
    Connection& db = *held->db;
    // The read transaction, held until the restore has committed what it read: no writer of
    // the engine changes the file meanwhile.
    db.exec(QStringLiteral("BEGIN"));
    db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    // The file the connection reads is the one the path named when it was opened.
    checked.identity = FileIdentityOf(checked.read);
    if (checked.identity != opened)
        throw DbError(changedWhileChecked(file));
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
    if (FileIdentityOf(checked.read) != checked.identity)
        throw DbError(changedWhileChecked(file));
    checked.held = std::move(held);
    return checked;
}
} // namespace

bool BackupReaderKeepsALog(const QString& file, const QByteArray& key)
{
    // The log is refused; other failures are the check's to tell.
    NoLog noLog;
    try {
        Connection probe(file, key, Connection::Mode::ReadOnly, noLog.layer());
    } catch (const DbError&) {
    }
    return noLog.refused();
}

CheckedBackup CheckBackupFile(const QString& file, const QString& database, const QByteArray& key,
                              std::shared_ptr<StopSwitch> stop)
{
    try {
        return checkBackup(file, database, key, std::move(stop));
    } catch (const DbError& e) {
        // Nothing was let go or written yet.
        throw DbError(RestoreRefusal(e.text()), e.code());
    }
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
