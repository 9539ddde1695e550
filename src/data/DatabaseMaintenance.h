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

// How far the engine's own check of a database file goes.
enum class IntegrityCheck
{
    Quick, // every page read and its structure checked
    Full,  // also every index against its table
    // Full when the compaction is going to rewrite the file (it has free pages to give
    // back), none otherwise: on a large file the full check takes as long as the rewrite.
    BeforeCompaction
};

// Checks `file` with the engine's own check through a connection that never writes it.
// Throws DbError saying what is wrong (the file cannot be opened, is empty, not ours,
// or damaged).
void CheckDatabaseFile(const QString& file, IntegrityCheck depth);

// The database file of this run, before anyone works on it: true when it may be used.
// Otherwise the user is told what is wrong and how to restore the last backup ("Database
// Error"), nothing has been written into the file, and the program must stop.
bool CheckDatabaseIntegrity(IntegrityCheck depth = IntegrityCheck::Full);

// The work file of an older compaction, in the data folder.
QString CompactionWorkFile();

// Restoring the database from a backup file.

// Checks that a file can take the database's place: it opens with the database key and
// holds every table of the database. Throws DbError with the reason.
void CheckBackupFile(const QString& file);

// Replaces the database by the backup's copy at once, after checking it. The replaced
// database is kept beside it (KOV-replaced-<date>-<time>.mdb). Every connection of ours
// to the database must be closed first (the shared one is closed here); while another is
// open nothing is done. The kept file's path (empty when there was no database file).
// Throws DbError; the database is then as it was.
QString RestoreDatabaseFrom(const QString& backup);

// Start-up: a restore that an older version left waiting for the next start (Restore.mdb in
// the data folder) is done only when the user, asked with the time it was asked for, says
// Yes; either way the waiting copy goes. True when it was put in place; a failure is
// reported ("Database Error").
bool ApplyPendingRestore();
// The waiting copy, in the data folder.
QString PendingRestoreFile();
