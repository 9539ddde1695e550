#include "data/maintenance/RestoreRoom.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>
#include <algorithm>

namespace {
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

} // namespace

qint64 RestorePlan::upToDate() const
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

qint64 RestorePlan::needed() const
{
    const qint64 live = livePages * pageSize;
    // A private copy of the backup goes at the commit, before the file grows by what the
    // log brings into it.
    const qint64 copying = livePages > 0 ? live + logBytes(backupPages, backupPageSize) +
                                               std::max<qint64>(copyBytes, restored() - live)
                                         : restored() + copyBytes;
    const qint64 bytes = std::max(copying, restored() + upToDate());
    return bytes + kRestoreSlack + bytes / kRestoreSlackShare;
}

DatabaseSize SizeOf(Connection& db)
{
    DatabaseSize size;
    size.pages = db.scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
    size.pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    return size;
}

void RequireRestoreRoom(const QString& folder, const RestorePlan& plan)
{
    QStorageInfo disk(folder);
    disk.refresh();
    if (!disk.isValid())
        return;
    const qint64 needed = plan.needed();
    const qint64 free = disk.bytesAvailable();
    if (free >= needed)
        return;
    throw DbError(RestoreRefusal(
        QStringLiteral("The disk of %1 has %2 free, and the restore needs %3 (%4) there. %5 "
                       "more must be made free first.")
            .arg(QDir::toNativeSeparators(QDir::cleanPath(folder)), sizeText(free),
                 sizeText(needed),
                 (plan.livePages > 0 ? QStringLiteral("a copy of the database as it is now, kept "
                                                      "beside it, and the backup written into it")
                                     : QStringLiteral("the backup copied in place of the "
                                                      "unreadable database file")) +
                     (plan.upToDate() > 0 ? QStringLiteral(", then brought up to date (%1)")
                                                .arg(sizeText(plan.upToDate()))
                                          : QString()),
                 sizeText(needed - free))));
}

namespace {
// The plan of a restore from `backup` over the database of the size given.
RestorePlan planOver(const QString& backup, const QByteArray& key, const DatabaseSize& live,
                     const char* layer = nullptr)
{
    // A backup whose reader keeps a log beside it is copied privately beside the database for
    // the restore: read here without a byte made beside it, and its copy counted.
    const bool copied = BackupReaderKeepsALog(backup, key);
    Connection source(backup, key,
                      copied ? Connection::Mode::Immutable : Connection::Mode::ReadOnly, layer);
    RestorePlan plan(BackupFiguresOf(source));
    if (copied)
        plan.copyBytes = QFileInfo(backup).size();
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
        size = SizeOf(SharedConnection());
    } catch (const DbError& e) {
        if (!UnreadableFile(e))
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
    RequireRestoreRoom(ExtractFolder(database), planOver(backup, key, live, layer));
}

void CheckRestoreRoom(const CheckedBackup& backup, const QString& database,
                      const DatabaseSize& live)
{
    RestorePlan plan(backup.figures);
    plan.livePages = live.pages;
    plan.pageSize = live.pageSize;
    RequireRestoreRoom(ExtractFolder(database), plan);
}

qint64 RestoreRoomNeeded(const QString& backup)
{
    return planOver(backup, DatabaseKey(), CurrentDatabaseSize()).needed();
}
