#include "data/maintenance/Compaction.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/maintenance/MaintenanceFiles.h"
#include "platform/HelpAgent.h"
#include "platform/Paths.h"
#include "platform/ProcessResources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlcipher/sqlite3.h>

void ReportCompact(const QString& text)
{
    AgentSay(text, QStringLiteral("Compact Result"), QStringLiteral("Alert"), false, true, false,
             true);
}

void SettleCompactionWorkFile()
{
    const QString work = CompactionWorkFile();
    if (!QFileInfo::exists(work))
        return;
    const QString database = DatabaseFile();
    if (QFileInfo::exists(database)) {
        RemoveWithCompanions(work);
        return;
    }
    CloseSharedConnection(); // it may still hold the file that went missing
    ReplaceFile(work, database);
}

namespace {
// What the compaction reads and writes, per byte of the file in use: VACUUM reads the file
// and writes its copy, then reads the copy back and writes it to the log, which the
// checkpoint reads into the file; with the pages read again that the engine's cache cannot
// hold, about 6 for a small file and 7 for a large one. The bar follows it to its end.
constexpr qint64 kCompactionIoPerByte = 7;

} // namespace

void PointTemporaryFilesTo(const QString& folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    if (path.isEmpty() || (sqlite3_temp_directory && path == sqlite3_temp_directory))
        return;
    char* before = sqlite3_temp_directory;
    sqlite3_temp_directory = sqlite3_mprintf("%s", path.constData());
    sqlite3_free(before);
}

void UseFilesForTemporaryWork(Connection& db)
{
    db.exec(QStringLiteral("PRAGMA temp_store=FILE"));
}

namespace {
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

} // namespace

bool CompactWith(Connection& db, const QByteArray& key, bool always,
                 const std::function<void(qint64)>& starting)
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
    UseFilesForTemporaryWork(db);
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

namespace {
void compactFile(const QString& file)
{
    PointTemporaryFilesTo(GetDataPath());
    {
        // A connection of its own, whose caches and temporary files end with it.
        const QByteArray key = DatabaseKey();
        Connection db(file, key);
        CompactWith(db, key, false);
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
        SettleCompactionWorkFile();
        const QString file = which == 1 ? GetDBFolder(index) + kDatabaseFileName
                                        : GetBackupFolder(index) + kBackupFileName;
        if (!QFileInfo::exists(file))
            throw DbError(QStringLiteral("The file %1 was not found.").arg(file));
        compactFile(file);
        return true;
    } catch (const DbError& e) {
        ReportCompact(e.text());
    } catch (const std::exception& e) {
        ReportCompact(QString::fromLocal8Bit(e.what()));
    }
    return false;
}
