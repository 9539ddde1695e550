#pragma once

#include "data/maintenance/BackupCheck.h"

#include <QByteArray>
#include <QString>

// The room a restore takes on the disk of the database, reckoned before anything of it
// begins.

class Connection;

// Whether the disk of the database has room for a restore from `backup`; throws DbError
// saying how much is missing. Asked before anything of the restore begins.
void CheckRestoreRoom(const QString& backup);
// The size of the database file, as the room of a restore is reckoned from it: read through
// the shared connection (cheap: the engine's figures). Nothing when the file is missing or
// cannot be read. Throws DbError for any other failure.
struct DatabaseSize
{
    qint64 pages = 0;
    qint64 pageSize = 0;
};
DatabaseSize CurrentDatabaseSize();
// CheckRestoreRoom over the database file `database` of size `live`; as CheckBackupFile's
// second form, for a thread of its own.
void CheckRestoreRoom(const QString& backup, const QString& database, const QByteArray& key,
                      const DatabaseSize& live, const char* layer = nullptr);
// The same for a backup checked already, from its figures: nothing is read.
void CheckRestoreRoom(const CheckedBackup& backup, const QString& database,
                      const DatabaseSize& live);
// The room, in bytes, that CheckRestoreRoom asks for on the disk of the database: the most
// the restore from `backup` holds there at once beyond what the disk holds now. Throws
// DbError.
qint64 RestoreRoomNeeded(const QString& backup);

// The size of the file of `db`, from the engine's figures.
DatabaseSize SizeOf(Connection& db);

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
    // The private copy of a backup whose reader keeps a log beside it, while it is still to
    // be made (see CheckBackupFile): it lies beside the database until the restore commits.
    qint64 copyBytes = 0;

    RestorePlan() = default;
    explicit RestorePlan(const BackupFigures& backup) : BackupFigures(backup) {}

    qint64 restored() const { return backupPages * backupPageSize; }
    // What bringing the restored file up to date adds to it at its height: its log, as long
    // as it gets between two checkpoints, while the new pages of the indexes move into the
    // file.
    qint64 upToDate() const;
    // Beyond what the disk holds now. In place: the copy of the database as it is, kept
    // beside it, while the backup's pages are written into the database's log and then into
    // the file, which grows when the backup is the larger. A file that cannot be read is
    // moved aside instead and the backup copied in its place. Either way the disk then holds
    // the restored file's size more than before (the kept copy is the database's old size),
    // and bringing the file up to date adds to that; a private copy still to be made of the
    // backup adds to the first part.
    qint64 needed() const;
};

// Refuses a restore the disk of `folder` has no room for, before anything is written: how
// much is needed, how much is free, how much is missing. Throws DbError.
void RequireRestoreRoom(const QString& folder, const RestorePlan& plan);
