#pragma once

#include <QString>

// Keeps the database file small and safe: the compaction at start-up and the scheduled
// backup.

class Connection;

// Rounds the money an older file holds as the rate arithmetic left it (0.125, 1.0999999) to
// whole cents, once per file and in one transaction, so that what is stored is what every
// window shows and adds up. Rates are left as they are; rows already in whole cents are not
// written; the file is marked done (bit 0 of its user version). Part of the compaction at
// start-up. Throws DbError; the file is then as it was.
void RoundStoredMoney(Connection& db);

// Compacts the database file (which = 1) or the backup file (any other value) of folder
// index `index`, in place: the file is rewritten only when it has free pages to give back,
// and an interrupted compaction leaves the old file as it was. A Temp.mdb left in the data
// folder by an older run is put back as the database file when that file is missing, and
// removed only while the database file exists. False after an error, reported as
// "Compact Result".
bool CompactDatabaseFile(int which, int index);

// The automatic backup: when AutoBackup is 1 and BackupPeriod days have passed since
// LastBackup (or LastBackup lies in the future), writes a consistent copy of the live
// database to Backup.mdb in the backup folder and compacts it. The first check that finds
// the backup switched on only records the day. True unless an error occurred ("Backup
// Error") or the backup's compaction failed.
bool CheckAutoBackup();

// A consistent copy of the live database file (the online backup, under the same key) to
// `target`, written beside it first and moved into place once complete, so an older copy
// is replaced only by a whole one. Throws DbError.
void BackupDatabaseTo(const QString& target);

// The work file of an older compaction, in the data folder.
QString CompactionWorkFile();

// Restoring the database from a backup file.

// Checks that a file can take the database's place: it opens with the database key and
// holds every table of the database. Throws DbError with the reason.
void CheckBackupFile(const QString& file);

enum class RestoreOutcome
{
    Restored,   // the database file is now the backup's copy
    AtNextStart // the database is in use; the copy waits for the next start
};
// Replaces the database file by a copy of `backup` after checking it. The replaced file is
// kept beside it (KOV-replaced-<date>-<time>.mdb). While `databaseInUse` (a window or a
// station holds the database) the checked copy is kept in the data folder and put in place
// at the next start. Throws DbError; the database is then as it was.
RestoreOutcome RestoreDatabaseFrom(const QString& backup, bool databaseInUse);

// Start-up: puts a restore that waited for the next start in place. True when one was put
// in place; a failure is reported ("Database Error") and the waiting copy is dropped.
bool ApplyPendingRestore();
// The waiting copy, in the data folder.
QString PendingRestoreFile();
