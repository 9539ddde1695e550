#pragma once

#include <QString>
#include <functional>

// Backups of the live database: the scheduled one, one asked for by hand, and the copy made
// on the calling thread.

// The automatic backup: when AutoBackup is 1 and BackupPeriod days have passed since
// LastBackup (or LastBackup lies in the future), starts a backup of the live database to
// Backup.mdb in the backup folder (StartBackup), compacted when that is worth it, and
// returns at once; LastBackup becomes today once the copy is in place. The first check that
// finds the backup switched on only records the day. A failure is reported ("Backup Error",
// or "Compact Result" for the copy's compaction) when the backup ends. False when it could
// not be started.
bool CheckAutoBackup();

// A consistent copy of the live database file (the online backup, under the same key) to
// `target`, written beside it first and moved into place once complete, so an older copy
// is replaced only by a whole one. On the calling thread, through the shared connection.
// Throws DbError.
void BackupDatabaseTo(const QString& target);

// How a backup made by StartBackup ended.
struct BackupOutcome
{
    bool made = false;    // the copy is in place
    bool stopped = false; // stopped before it was whole: the older backup stays
    QString error;        // why no copy was made
    QString compactError; // the copy is in place, but its compaction failed
};

// A backup of the live database to `target` made on a thread of its own, while the stations
// are answered and the windows drawn, with the status bar's progress bar: a connection of
// its own copies the file with the engine's online backup in one step over its read
// snapshot, so the stations write on meanwhile and what they write is wholly in the copy or
// wholly after it. The copy is written beside `target` and moved into place only when whole
// (and compacted first, with `compact`, when that is worth it). `finished` is called on this
// (the window's) thread when it ends, unless StopBackup ended it. One at a time: throws
// DbError when one is under way, or when `target` is the database file itself.
void StartBackup(const QString& target, bool compact,
                 std::function<void(const BackupOutcome&)> finished = {});
bool BackupRunning();
// Stops a backup under way at once and waits until its thread has let go of every file;
// the older backup stays as it was, and `finished` is not called. Nothing when none runs.
void StopBackup();
// From any thread, without waiting: the backup under way stops at its next read or write
// and ends as stopped (`finished` hears so); the older backup stays as it was.
void RequestBackupStop();
