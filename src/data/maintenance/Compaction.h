#pragma once

#include "data/DbError.h"

#include <QByteArray>
#include <QString>
#include <functional>

// Compaction of a database file: the engine's VACUUM, in place, only when it gives enough
// back, with its temporary work in files of the data folder.

class Connection;

// Whether a file of `pages` pages, `freePages` of them free, is worth rewriting: when at
// least a quarter of it is free. Below that the engine fills the free pages again before the
// file grows, so the file never holds much more than a third beyond its rows.
bool CompactionWorthIt(qint64 pages, qint64 freePages);

// Compacts the database file (which = 1) or the backup file (any other value) of folder
// index `index`, in place: the file is rewritten only when compacting is worth it, and a
// failed or interrupted compaction (a damaged file among them) leaves the old file as it
// was. The engine's temporary work goes to files in the data folder, not to memory. A
// Temp.mdb left in the data folder by an older run is put back as the database file when
// that file is missing, and removed only while the database file exists. False after an
// error, reported as "Compact Result".
bool CompactDatabaseFile(int which, int index);

// The work file of an older compaction, in the data folder.
QString CompactionWorkFile();

// The work that the start-up, the backup and the compaction by hand share.

// A file the engine's check finds damaged.
class DamagedFile : public DbError
{
public:
    using DbError::DbError;
};

// Compacts the file of `db` (opened with `key`) when that is worth it (with `always`:
// whenever a page is free); `starting` hears first how many bytes the work will read and
// write. True when the file was rewritten. Throws DamagedFile for a file the engine finds
// damaged and DbError for any other failure; the file is then as it was.
bool CompactWith(Connection& db, const QByteArray& key, bool always,
                 const std::function<void(qint64)>& starting = {});
// A leftover work file holds the data of a compaction that never finished: it is only
// thrown away while the database file itself exists, else it becomes the database file.
// Throws DbError.
void SettleCompactionWorkFile();
// The engine's temporary files (the copy a VACUUM builds, sorts that outgrow the cache) go
// to the data folder: it is writable and beside the data, where a memory-backed /tmp is not.
// The engine reads this setting whenever it makes such a file, so it is changed only while
// no other thread uses the engine.
void PointTemporaryFilesTo(const QString& folder);
// The work's temporary data in files rather than in memory: a VACUUM otherwise builds the
// whole copy of the file in memory.
void UseFilesForTemporaryWork(Connection& db);
// Tells the user how a compaction failed ("Compact Result").
void ReportCompact(const QString& text);
