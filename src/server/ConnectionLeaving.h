#pragma once

#include "server/HeldWork.h"
#include "server/Sessions.h"

#include <QList>
#include <QObject>
#include <QString>

class HeldFrames;
class StationConnections;
class TickBatch;

// A station server's connection that goes (a drop, a kick, or its place taken by a new one):
// the sessions it runs end with it, at this moment, and the station shows what still runs
// there. Its frames still waiting for the write lock run first, as that connection, each at its
// own moment, and its sessions stay its own until then: its end waits behind them, and what it
// runs or would run by then is kept on the disk meanwhile. An end found inside a walk over
// connections, queues or held work (a socket's call that found its peer gone) is noted, and
// made once the walk is over.
class ConnectionLeaving : public QObject
{
public:
    // What the leaving asks of the station server.
    class Server
    {
    public:
        virtual ~Server() = default;
        // The station's status as it truly is.
        virtual QString presentStatus(const QString& ip) const = 0;
        virtual void AddSessionLog(const QString& text) = 0;
        // The connection is served no longer: it leaves the count, its socket is closed (and
        // its held work forgotten, unless its end waits behind that work), and views are told.
        virtual void connectionClosed(int index, bool endWaits) = 0;
    };
    using Piece = HeldWork::Piece;

    ConnectionLeaving(Server& server, StationConnections& connections, TickBatch& batch,
                      HeldFrames& held);

    // The connection goes: the sessions it runs end with it, at this moment. Its frames still
    // waiting for the write lock run first, each at its own moment.
    void endConnection(int index, const QString& line);
    // Ends kept on the disk once the events in hand are handled, in one write; at once when a
    // tick or a stop comes first.
    void keepSoon(const QList<SessionEndMade>& ends);
    void keepNow();
    // The ends, at this moment, of the sessions the connection runs; released, it runs them
    // no longer.
    QList<SessionEndMade> endsOf(int index) const;
    QList<SessionEndMade> releaseRuns(int index);
    // The held end of a connection that went, once its frames have run.
    void finishLeaving(const Piece& work);

    // Inside a walk: a connection's end is noted, not made.
    bool walking() const { return m_walks > 0; }
    // While one lives, a connection's end (a socket's call that found its peer gone, inside a
    // walk over connections, queues or held work) is noted, and made when the last one goes.
    class Walk
    {
    public:
        explicit Walk(ConnectionLeaving& leaving) : m_leaving(leaving) { ++m_leaving.m_walks; }
        ~Walk();
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

    private:
        ConnectionLeaving& m_leaving;
    };

private:
    struct NotedEnd
    {
        int index = 0;
        quint64 serial = 0;
        QString line;
    };

    Server& m_server;
    StationConnections& m_connections;
    TickBatch& m_batch;
    HeldFrames& m_held;
    int m_walks = 0;
    QList<NotedEnd> m_notedEnds;
    QList<SessionEndMade> m_keepSoon;
    bool m_keepQueued = false;
};
