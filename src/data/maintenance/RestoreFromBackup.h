#pragma once

#include "data/maintenance/BackupCheck.h"

#include <QString>
#include <functional>

// Restoring the database from a backup file.

// Everything that can refuse a restore from `backup`, settled while nothing is let go yet
// (the stations are served, the windows open): the backup is still the one checked, the
// disk of the database has room for the restore, and the database's write lock can be had
// (no other program holds it; without `waitForLock` another program's lock refuses at once,
// with DbError::lockHeldElsewhere(), so that the caller may try again between its events).
// Throws DbError with the reason; nothing is changed.
void SettleRestore(const CheckedBackup& backup, bool waitForLock = true);

// Refused while a backup of the database is being made: the restore would read the older
// backup the running one is to replace.
extern const QString kRestoreDuringBackup;

// Replaces the database by the backup's copy at once, after checking it (refused before
// that while a backup is being made). The backup is only read. The replaced database is
// kept beside it (KOV-replaced-<date>-<time>.mdb). Every connection of ours to the database
// must be closed first (the shared one is closed here); while another is open nothing is
// done. A restore the disk has no room for is refused before anything is written (the steps
// that bring an older backup up to date counted). A backup made before whole cents and the
// search's indexes gets them at once, as the start-up gives them to an older file; when
// that (or moving the restored data into the file) fails, `unfinished` receives what the
// user is to be told, with what to do. The kept file's path (empty when there was no
// database file). Throws DbError with the cause; the database file is then exactly as it
// was.
QString RestoreDatabaseFrom(const QString& backup, QString* unfinished = nullptr);
// The same from a backup checked already (off the window's thread): it is not read again
// for a check, and what is copied is what was checked (its read transaction is held to the
// restore's commit, and let go then, or when the restore is refused: the backup is spent); a
// file written or replaced since its check is refused, before the restored data is
// committed. SettleRestore refuses first. From the copy kept of the database as it is now to
// the commit, the database's write lock is the restore's: another program's commit is in the
// kept copy or comes after the restore. The kept copy gets its name only once the restore has
// committed; after a kill before that, the next start tells from the mark left beside it
// whether the restore happened (FinishInterruptedRestores). The restore's copies stop at
// their next read or write once `stopWhen` says so (asked from the engine's file calls, on
// this thread): before the restored data is in the database's log, the database stays as
// it was and DbError is thrown; after, the database is the restored one and what is left
// waits, as `unfinished` says: moving it from the log into the file, for the close of the
// database's last connection (the program's end; after a kill, the next start); bringing an
// older backup up to date, for the next start.
QString RestoreDatabaseFrom(const CheckedBackup& backup, QString* unfinished = nullptr,
                            const std::function<bool()>& stopWhen = {});
