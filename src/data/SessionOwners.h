#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// Who started each running session that has no station number in its booking: the address
// it was started from, by booking number. The file has no column for it, and a restart must
// not hand such a session to another station, so it is kept beside the settings, in an
// owner-only file of its own next to the session ends waiting to be made, and written
// whenever it changes. Like those ends, it belongs to one database file, told by its path
// and the salt the engine reads from it, and is never handed to a file that replaced it. A
// file that cannot be read, or that holds more than this program writes, is moved aside and
// told (see KeptFile), never dropped in silence nor read past its bound.

// Running sessions without a station number kept with their address, at most; past it the
// oldest bookings' go (their sessions are then their first station's, as after an older
// program).
constexpr int kMaxSessionOwners = 1024;

// The file they are kept in: beside the file of waiting ends.
QString SessionOwnersFile();

// The owners kept for the database file at `database` whose salt is `salt`; those kept for
// the same path under another salt belonged to a file replaced since and are dropped. A
// file that cannot be read or moved aside keeps nothing (the sessions are then their first
// station's).
QHash<int, QString> LoadSessionOwners(const QString& database, const QByteArray& salt);
// Keeps exactly `owners` for that file, the other files' as they were; false when it could
// not be written.
bool SaveSessionOwners(const QString& database, const QByteArray& salt,
                       const QHash<int, QString>& owners);
// The file at this path was replaced by a restore: its owners are not the new file's.
bool ForgetSessionOwners(const QString& database);
