#pragma once

#include "server/StationConnection.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class QTcpSocket;

// The server's table of station connections and their limits. Slot 0 is the counter
// itself; a station's connection keeps its slot while it lives, and a serial tells a later
// connection in the same slot apart. It knows which connection runs each running session of
// an address: the one that started it or last claimed it; that connection's end ends the
// session, and commands for the station go to it.
class StationConnections
{
public:
    StationConnections();

    int size() const { return int(m_slots.size()); }
    StationConnection& operator[](int index) { return m_slots[index]; }
    const StationConnection& operator[](int index) const { return m_slots[index]; }
    // Every slot but the counter's own goes.
    void reset();

    // Connections allowed from one address and in all; 0 keeps the default (the total
    // stays below the open-files limit).
    void setLimits(int perAddress, int total);
    void setFilesLimit(int files) { m_filesLimit = files; }
    int maxConnectionsPerAddress() const;
    int maxConnections() const;
    int countOf(const QString& ip) const { return m_perAddress.value(ip); }
    // The connection of the address that has been quiet longest, of those that wait for no
    // held answer; -1 when it has none.
    int quietestOf(const QString& ip) const;

    // A slot for a new connection, afresh: no key, user or reply of the connection that had
    // it before. It counts for its address once admitted; one not admitted is given back
    // (before the next is taken).
    int take(QTcpSocket* socket, const QString& ip, qint64 now);
    void admit(int index);
    void untake(int index);
    // The connection went: its slot is free for the next.
    void free(int index);
    // The bytes the queues of freed slots took since the last call.
    qint64 takeFreedBytes() { return std::exchange(m_freedBytes, 0); }
    // The connection went, but its slot is kept, with what the connection was, for its
    // frames still to run: no longer counted among its address's connections, not taken by a
    // new one until free.
    void leave(int index);

    bool isConnected(int index) const;
    bool slotFree(int index) const;
    int indexOf(QTcpSocket* socket) const;
    // The connection sent a frame: the last of all that spoke.
    void spoke(int index);
    // A newer connection of the same address has spoken (the station came back on it).
    bool hasNewerSpeaker(int index) const;
    // The connection commands for the station go to: the one that runs its session, else the
    // one that spoke last; -1 when none.
    int commandTarget(const QString& ip) const;

    // The connection runs the session from now on; or no connection does any more.
    void claim(int index, const QString& key);
    void release(const QString& ip, const QString& key);
    // A connection of the address runs the session.
    bool isRun(const QString& ip, const QString& key) const;
    // The keys of the sessions the connection runs, in the order it claimed them.
    QStringList runsOf(int index) const;
    void dropRuns(int index);
    int runnerOf(const QString& ip) const;

    static constexpr int kMaxPerAddress = 8;

private:
    // A running session and the connection that runs it.
    struct Run
    {
        QString ip;
        QString key;
        int index = 0;
        quint64 serial = 0;
        quint64 order = 0; // which was claimed last
    };
    bool runValid(const Run& run) const;

    QList<StationConnection> m_slots;
    quint64 m_nextSerial = 1;
    // The last slot taken was added for it.
    bool m_tookNew = false;
    quint64 m_spokeCount = 0;
    QHash<QString, int> m_perAddress;
    // Per address and booking number of a running session, the connection that runs it.
    QHash<QString, QHash<QString, Run>> m_runs;
    quint64 m_runOrder = 0;
    qint64 m_freedBytes = 0;
    int m_capPerAddress = 0;
    int m_capTotal = 0;
    int m_filesLimit = 0;
};
