#pragma once

#include "data/maintenance/MaintenanceFiles.h"

#include <QByteArray>
#include <QString>
#include <memory>

// The check of a backup before a restore from it: whether it can take the database's place,
// and what the restore will write for it. The backup is held as checked until the restore.

class Connection;
class StopSwitch;

// What a restore writes for a backup, read from the backup once, when it is checked: its
// pages, and what bringing it up to date adds (see the restore's plan).
struct BackupFigures
{
    qint64 backupPages = 0;
    qint64 backupPageSize = 0;
    qint64 checkpointFrames = 0;
    qint64 moneyPages = 0;
    qint64 columnPages = 0;
    qint64 indexFrames = 0;
    qint64 indexPages = 0;
};

// The engine's connection that checked a backup, in the read transaction its check began:
// while it lives the engine's read lock keeps any writer of the engine (ours or another
// program's) from changing the file, and what it reads is what was checked.
struct HeldBackup
{
    std::shared_ptr<StopSwitch> stop; // declared first: its file layer outlives the connection
    std::unique_ptr<Connection> db;
    // The private copy read in place of a backup whose reader would write beside it (empty:
    // the backup itself is read); it goes with the connection.
    QString copy;

    HeldBackup() = default;
    HeldBackup(const HeldBackup&) = delete;
    HeldBackup& operator=(const HeldBackup&) = delete;
    ~HeldBackup();
    // Ends the read and lets go of the file (a private copy is removed): other programs may
    // write into the backup again, and a restore from it is refused.
    void release();
};

// A backup file that passed its check, as the check found it, held so until the last copy
// of it goes.
struct CheckedBackup
{
    QString file;
    // The file the engine reads and the restore copies: the backup itself, or a private copy
    // of it beside the database; and that file's identity once checked.
    QString read;
    FileIdentity identity;
    BackupFigures figures;
    std::shared_ptr<HeldBackup> held;
};

// Checks that a file can take the database's place: it opens with the database key and
// holds every table of the database. The backup as checked; throws DbError with the reason
// (and that the database was not restored). The backup is only read, from any medium, and
// nothing is made beside it: a backup whose reader would keep the engine's log beside it (one
// an older version made) is copied first into a private file beside the database, and that
// copy is what is checked and restored.
CheckedBackup CheckBackupFile(const QString& file);
// The same for the database file `database` and its key, reading the backup through the
// file layer of `stop` (null: the engine's default), which lives as long as the backup is
// held. Reads neither the settings nor the shared connection, so that it may run on a thread
// of its own.
CheckedBackup CheckBackupFile(const QString& file, const QString& database, const QByteArray& key,
                              std::shared_ptr<StopSwitch> stop = {});

// Whether the engine reads `file` only with its log and the log's index beside it (the
// header of a backup an older version made says so). Found without making either.
bool BackupReaderKeepsALog(const QString& file, const QByteArray& key);

// The restore's figures of the backup behind `backup`: what bringRestoredFileUpToDate will
// write for it (see RestorePlan).
BackupFigures BackupFiguresOf(Connection& backup);
