#pragma once

#include "server/Sessions.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QTcpSocket;

// One station connection of the server: its socket, what it is known to be (address, user,
// checked member, session), its answers waiting to be sent, and how it was heard from.
struct StationConnection
{
    // What a reply depends on: a LOGIN or LOGOUT answered before its work was committed
    // is taken back if the commit fails.
    enum class Needs
    {
        Nothing,
        LoginCommitted,
        LogoutCommitted
    };
    struct Outbound
    {
        QString action;
        QString msg;
        Needs needs = Needs::Nothing;
        quint64 batch = 0;
        // The place of the answers to a frame whose work waits for the tick: they leave in
        // the order the frames and the counter's commands came.
        quint64 heldFrame = 0;
        // DATETIME's answer: its day and time are those of the moment it leaves.
        bool timeAtSend = false;
    };
    QTcpSocket* socket = nullptr;
    quint64 serial = 0; // tells a later connection in the same slot apart
    // The tick its last frame went in (or, sent between two ticks, the next one's).
    quint64 sentTurn = 0;
    QString sessionKey;
    QString remoteIP;
    QList<Outbound> queue;
    // It took none of its answers for too long, or more of them wait than a station that reads
    // can leave: it goes as soon as that can be made, and nothing more is read from it or queued
    // for it meanwhile.
    bool stoppedReading = false;
    // Bytes of its answers are left in its socket, the system not taking them (as many as when
    // last looked at, at a tick): its next answer and the reading of its frames wait until they
    // are taken. For how many ticks in a row it took none, and whether data came meanwhile.
    qint64 untaken = 0;
    int untakenTicks = 0;
    bool readWaits = false;
    QString userName;
    // The user of the last successful NAMEPASS since the last LOGIN or LOGOUT.
    QString checkedUser;
    // The member verified by the last successful NAMEPASS or LOGIN, whose bonus this
    // connection may ask for.
    std::optional<int> member;
    // The member whose session this connection's LOGIN started and no LOGOUT ended:
    // whose password it may read and change.
    std::optional<int> sessionMember;
    // When the connection last sent something (or connected), on the monotonic clock.
    qint64 lastHeard = 0;
    // It has sent at least one frame.
    bool spoke = false;
    // Rises with every frame read on any connection: which one spoke last.
    quint64 spokeOrder = 0;
    // The booking this connection's own LOGIN started: its own, whatever its station.
    int ownBookNo = 0;
    // A supervisor try waits for its turn or is being verified; later frames wait for
    // its answer, which takes the place kept for it in the queue.
    bool waiting = false;
    quint64 checkPlace = 0;
    // Data arrived that could not be read yet.
    bool unread = false;
    // Frames read whose work waits for the tick's write lock.
    int held = 0;
    // What checkedUser is once the connection's held frames and supervisor check have run, as
    // far as can be told before: the user its last NAMEPASS among them passes, its password read
    // as it is held (empty when it fails, and after a LOGIN or LOGOUT among them); nothing when
    // none of them changes it.
    std::optional<QString> heldCheck;
    // That user is the supervisor, whose check has not passed yet (it is out, or its NAMEPASS
    // is held): a login it would pass keeps its ends on the disk only once it has.
    bool heldCheckPending = false;
    // Running sessions its held frames take over (a USAGE with a session's key, a DATETIME of a
    // station whose session no connection runs), as far as can be told before they run.
    QStringList heldTakes;
    // The frames that change what its NAMEPASS passed (NAMEPASS, LOGIN, LOGOUT), counted as
    // they are read and as they run; the supervisor check out is that of the one run as
    // `checkOf`.
    quint64 checksRead = 0;
    quint64 checksRun = 0;
    quint64 checkOf = 0;
    // The moment it went, when its end waits behind its work (gone), and the ends kept on the
    // disk for what that work made it run since.
    QDateTime leftAt;
    QList<SessionEndMade> keptSince;
    // The connection went while frames of it waited for the write lock: the slot keeps what
    // the connection was (its session, user and runs) until they and its end have run.
    bool gone = false;
};
