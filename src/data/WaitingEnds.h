#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// Session ends that did not reach the database file and are to be made again at their own
// time. They are kept on the disk, so that a quit or a kill does not lose them: one
// owner-only file beside the settings, written and synced whenever the list changes. Each
// end belongs to one database file, told by its path and the salt the engine reads from
// it; an end is only ever handed back for that file. A file that cannot be read or parsed
// is never written over (see KeptFile): it is moved aside, the ends that could be read are
// kept in a new file, and new ends go there.
struct WaitingEnd
{
    QString ip;
    QString sessionKey;
    QDateTime at;
    // The station's own logout: made with its rights (the booking its connection started).
    bool byStation = false;
    int ownBookNo = 0;

    bool operator==(const WaitingEnd&) const = default;
};

// The file the ends are kept in: beside the settings file, or in the data folder for a
// store without a file.
QString WaitingEndsFile();

// The ends kept for the database file at `database` whose salt is `salt`. Ends kept for
// the same path under another salt belonged to a file that has been replaced since: they
// are dropped, and `dropped` (when given) receives their number.
QList<WaitingEnd> LoadWaitingEnds(const QString& database, const QByteArray& salt,
                                  int* dropped = nullptr);
// Keeps exactly `ends` for that file, the other files' ends as they were; the file is on
// the disk when this returns true.
bool SaveWaitingEnds(const QString& database, const QByteArray& salt,
                     const QList<WaitingEnd>& ends);
// The file at this path was replaced by a restore: its waiting ends are not to be made into
// what took its place.
bool ForgetWaitingEnds(const QString& database);
