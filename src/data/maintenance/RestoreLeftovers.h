#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What restores leave for the start-up: the files of one ended by a kill, and the restore an
// older version left waiting.

// Start-up, before anything opens the database: what a restore ended by a kill left beside
// the database file is removed (its copies not yet whole or never put to use, all named
// "*.part" with their journals); the database file, its journal files and the copies kept of
// restores that happened stay. The names removed, for the log. Reads the folder: off the
// window's thread.
QStringList RemoveUnfinishedRestoreFiles(const QString& database);
// Start-up, before RemoveUnfinishedRestoreFiles and before anything else opens the database:
// a restore that a kill ended between its copy of the database as it was and the naming of
// that copy left a mark beside it; the database (opened for reading with `key`) tells whether
// the restore committed. The copy is kept under its name when it did (or when that cannot be
// told), and removed when it did not, or when the mark never got its bytes (nothing was
// written then). A mark beside a copy named already is of a restore that committed. What was
// done, a line each, for the log. Off the window's thread.
QStringList FinishInterruptedRestores(const QString& database, const QByteArray& key);

// Start-up: a restore that an older version left waiting for the next start (Restore.mdb in
// the data folder) is done only when the user, asked with the time it was asked for, says
// Yes; either way the waiting copy goes. True when it was put in place; a failure is
// reported ("Database Error").
bool ApplyPendingRestore();
// The waiting copy, in the data folder.
QString PendingRestoreFile();
