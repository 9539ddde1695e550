#include "server/ConnectionLeaving.h"

#include "platform/Clock.h"
#include "server/HeldFrames.h"
#include "server/StationConnections.h"
#include "server/StationStatus.h"
#include "server/TickBatch.h"

#include <algorithm>

ConnectionLeaving::ConnectionLeaving(Server& server, StationConnections& connections,
                                     TickBatch& batch, HeldFrames& held)
    : m_server(server), m_connections(connections), m_batch(batch), m_held(held)
{
}

void ConnectionLeaving::endConnection(int i, const QString& line)
{
    if (m_connections.slotFree(i) || m_connections[i].gone)
        return;
    if (m_walks > 0) {
        // Inside a walk over connections, queues or held work (a socket's call that found its
        // peer gone): noted, and made once the walk is over.
        const quint64 serial = m_connections[i].serial;
        if (std::none_of(m_notedEnds.cbegin(), m_notedEnds.cend(),
                         [&](const NotedEnd& e) { return e.index == i && e.serial == serial; }))
            m_notedEnds.append({i, serial, line});
        return;
    }
    const TickBatch::OwnWork access(m_batch);
    const QString ip = m_connections[i].remoteIP;
    // Work of it still waits (frames it sent, its join), or it runs a session: the slot is kept
    // with what the connection was, and its end waits behind that work, in its place, then
    // ends what the connection runs by then, at this moment. Its sessions stay its own until
    // then: no other connection of the station takes them over meanwhile. What it runs or
    // would run by then is kept on the disk while its end waits: a kill loses the frames,
    // never answered, not the ends.
    // A station that goes is not there to ask again: its end is on the disk at once, not at the
    // next tick.
    const QDateTime now = Clock::instance().now();
    QList<SessionEndMade> kept;
    for (const QString& key : m_held.heldRuns(i))
        kept.append({ip, key, now});
    if (m_connections[i].held > 0 || (!m_batch.isOpen() && !kept.isEmpty())) {
        HeldWork::Touches changes;
        for (const SessionEndMade& end : kept)
            changes.addKey(end.sessionKey);
        m_held.work().hold({.index = i,
                            .serial = m_connections[i].serial,
                            .ip = ip,
                            .at = now,
                            .leaving = true,
                            .kept = kept,
                            .changes = changes,
                            .endsKept = true});
        keepSoon(kept);
        m_connections[i].leftAt = now;
        m_server.AddSessionLog(line);
        m_connections.leave(i);
        m_connections[i].queue = {};
        m_server.connectionClosed(i, true);
        return;
    }
    m_held.forgetHeld(i);
    const bool last = m_connections.countOf(ip) <= 1;
    // The sessions this connection runs end with it, charged now, whatever the station's
    // status says; an end the file does not take is made again later at this time.
    const QList<SessionEndMade> ends = releaseRuns(i);
    if (!ends.isEmpty() || last) {
        // Another connection of the station may stay: it shows what still runs there.
        m_held.hold({.ip = ip, .ends = ends, .work = [this, ip] {
                         SetComStatus(ip, m_server.presentStatus(ip));
                     }});
    }
    // Otherwise the station is still connected on another connection and this one ran no
    // session (a stray, or one the station left): it ends nothing and the status stays.
    m_server.AddSessionLog(line);
    m_connections.free(i);
    m_server.connectionClosed(i, false);
}

ConnectionLeaving::Walk::~Walk()
{
    if (--m_leaving.m_walks > 0)
        return;
    const QList<NotedEnd> noted = std::exchange(m_leaving.m_notedEnds, {});
    for (const NotedEnd& end : noted)
        if (end.index < m_leaving.m_connections.size() &&
            m_leaving.m_connections[end.index].serial == end.serial)
            m_leaving.endConnection(end.index, end.line);
}

void ConnectionLeaving::keepSoon(const QList<SessionEndMade>& ends)
{
    if (ends.isEmpty())
        return;
    m_keepSoon += ends;
    if (std::exchange(m_keepQueued, true))
        return;
    QMetaObject::invokeMethod(this, &ConnectionLeaving::keepNow, Qt::QueuedConnection);
}

void ConnectionLeaving::keepNow()
{
    m_keepQueued = false;
    if (!m_keepSoon.isEmpty())
        m_batch.keepOnDisk(std::exchange(m_keepSoon, {}));
}

QList<SessionEndMade> ConnectionLeaving::endsOf(int i) const
{
    QList<SessionEndMade> ends;
    for (const QString& key : m_connections.runsOf(i))
        ends.append({m_connections[i].remoteIP, key, Clock::instance().now()});
    return ends;
}

QList<SessionEndMade> ConnectionLeaving::releaseRuns(int i)
{
    const QList<SessionEndMade> ends = endsOf(i);
    for (const SessionEndMade& end : ends)
        m_connections.release(end.ip, end.sessionKey);
    return ends;
}

void ConnectionLeaving::finishLeaving(const Piece& work)
{
    const int i = work.index;
    QList<SessionEndMade> kept = work.kept;
    if (i < m_connections.size() && m_connections[i].serial == work.serial &&
        m_connections[i].gone) {
        kept += std::exchange(m_connections[i].keptSince, {});
        // As the connection's end would have been with nothing held: a session its frames
        // ended is not ended again, one they started ends now.
        const QList<SessionEndMade> ends = releaseRuns(i);
        m_connections.free(i);
        m_batch.makeEnds(ends);
        const QString ip = work.ip;
        if (!ends.isEmpty() || m_connections.countOf(ip) == 0)
            m_batch.run([this, ip] { SetComStatus(ip, m_server.presentStatus(ip)); });
    }
    m_batch.keptSettled(kept);
}
