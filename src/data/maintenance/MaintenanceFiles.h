#pragma once

#include "platform/PrivateFiles.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The file work that the compaction, the backup and the restore share. None of it touches a
// file a connection of ours may hold: the engine's locks go with any handle of ours closed.

class DbError;

// Which file a path named when it was looked at, and as it was then: a file replaced or
// written since differs.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modified = 0; // nanoseconds
    bool operator==(const FileIdentity&) const = default;
};
// The identity of the file at `file` now (the default when there is none).
FileIdentity FileIdentityOf(const QString& file);

// Removes the file with the journal files the engine keeps beside it.
void RemoveWithCompanions(const QString& file);
// The same file on disk, however each path reaches it (links, "..").
bool SameFile(const QString& a, const QString& b);
// A file the engine may hold now: the database file itself, or any file a connection of
// ours has open. Nothing but the engine may open, copy, rename or delete it (closing any
// other handle drops the engine's locks).
bool FileInUse(const QString& file, const QString& database);
// Replaces `to` by `from` in one step (a reader sees the old file or the new one, never
// half of either). Throws DbError.
void ReplaceFile(const QString& from, const QString& to);
// Renames the file with its journal files; false when the file itself was not moved.
bool MoveWithCompanions(const QString& from, const QString& to);

// Writes `bytes` as the whole of a new file readable by its owner only, on the disk when it
// returns. False (and no file) when that failed.
bool WriteSyncedFile(const QString& file, const QByteArray& bytes);

// An error's text to go inside a sentence.
QString WithoutFullStop(QString text);
// What the user is told of a restore refused or failed with the database as it was: `why`,
// then that it was not restored and is as it was. Every such refusal ends so.
QString RestoreRefusal(const QString& why);
// The engine found the file damaged or not a database of ours: it cannot be copied as it
// is, and the restore moves it aside whole.
bool UnreadableFile(const DbError& e);
