#pragma once

#include "server/HeldWork.h"
#include "server/Sessions.h"
#include "server/StationConnection.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class ConnectionLeaving;
class FrameHandlers;
class StationConnections;
class TickBatch;

// The station server's work that writes, held for the tick (HeldWork) while another program
// holds the file's write lock or behind a supervisor check: what may be held, what a held frame
// will find and may end, and the runs of it. While another program holds the lock, the work
// waits for a later tick, and the lock is looked for between ticks; the other stations' reads
// are answered meanwhile. Work that waited runs with the moment it arrived, and a station's
// later frames, on any of its connections, wait behind it and behind a session end of the
// station still to be made, as does a frame of any station that reads what held work changes:
// the lock changes when answers leave, never what they say, who runs a session, or their order.
// Every held piece that ends or may end a session is kept on the disk while it waits, so that
// the counter's end loses none; what held work that ran changes of it is worked out again as
// that work is committed. A long run goes in slices, with the loop's turn and the reads that came
// meanwhile between them, and the answers of each leave at its commit; a station with little
// held goes ahead of the others' backlog. Each held frame runs as its connection, and its
// answers take the place kept for them.
class HeldFrames : public QObject
{
public:
    // What the held frames ask of the station server.
    class Server
    {
    public:
        virtual ~Server() = default;
        // The tick runs (between start and stop).
        virtual bool ticking() const = 0;
        // The tick comes now, and the ticks after it a period apart.
        virtual void tickNow() = 0;
        // A login or logout is under way: the connections' later data waits.
        virtual bool isBusy() const = 0;
        virtual void endBusy() = 0;
        // A frame's work, run as its connection.
        virtual void handleFrame(int index, const QString& action, const QString& msg) = 0;
        // Over the bound of bytes not taken, the connection goes.
        virtual void checkUnsent(int index) = 0;
        // The data left unread is read once the loop has its turn.
        virtual void scheduleDrain() = 0;
        // A slice's work is on the disk: its answers, and the others queued, leave now to the
        // connections that had no frame this period (the slice's work took `heldNs`).
        virtual void sliceCommitted(qint64 heldNs) = 0;
    };
    using Piece = HeldWork::Piece;
    static constexpr qint64 kSliceNs = 60'000'000;

    HeldFrames(Server& server, StationConnections& connections, TickBatch& batch,
               FrameHandlers& handlers, ConnectionLeaving& leaving, const StationUsers& users);

    // The writing work since the last tick, in the order it came.
    HeldWork& work() { return m_heldWork; }
    const HeldWork& work() const { return m_heldWork; }
    // Nothing held, no login waiting behind a check: a new start.
    void clear();
    // How long one run may keep the loop before it lets reads in and goes on in another slice.
    void setSliceNs(qint64 ns) { m_heldSliceNs = ns; }
    qint64 sliceNs() const { return m_heldSliceNs; }
    // The lock is looked for between ticks.
    bool lockProbing() const { return m_lockProbe.isActive(); }
    void stopLockProbe() { m_lockProbe.stop(); }

    // Work that writes: in the open batch, else kept for the tick.
    void hold(Piece work);
    // The held work of a connection that went: nothing of it can be answered any more.
    void forgetHeld(int index);
    // The connection's frame waits behind earlier work of its station, or behind held work
    // of any station that changes what it reads.
    bool mustFollow(int index, const QString& action, const QString& msg);
    // A held frame that ends or may end a session: those ends, at this moment, on the state it
    // will find. `afterCheck` is set for a login behind a supervisor check that has not passed
    // yet: the ends are those it makes once the check passes.
    QList<SessionEndMade> mayEnd(int index, const QString& action, const QString& msg,
                                 const QDateTime& at, bool* afterCheck) const;
    // A held frame that changes who the connection's NAMEPASS passes or what it runs, as far
    // as can be told before it runs; or all of it ran.
    void noteHeld(int index, const QString& action, const QString& msg);
    void settleHeldCheck(int index);
    // The held join of a connection that goes would have taken the station's running
    // session over: that session's end at this moment.
    QList<SessionEndMade> joinWouldEnd(int index) const;
    // The running session of the station that no connection runs and no held work ends: what
    // a join or a DATETIME of the connection takes over.
    QString adoptable(int index) const;
    // The sessions the connection runs once its held work has run, as far as can be told: those
    // it runs, and those its held join and frames take over.
    QStringList heldRuns(int index) const;
    // The tick's writing work, in one batch when the write lock is free at once: what can run
    // of it, within the budget (none: all of it).
    void runHeld(qint64 budgetNs = -1);
    // Held work that can run is left after a slice: the next slice comes once the loop had
    // its turn. Its answers leave at its commit.
    void scheduleHeldSlice();
    // A slice is to come: what stations send meanwhile is read right after it.
    bool slicePending() const { return m_slice.isActive(); }
    // A run of held work (its commit and sends included) ended in this turn of the loop: one
    // that comes now waits for the next turn, so that timers and sockets come between two.
    bool ranThisTurn() const;
    void ranUntilNow() { m_ranAt.start(); }

    // The ends of held logins behind a supervisor check, by the frame's place: kept on the
    // disk once the check passes, dropped when it fails.
    struct AfterCheck
    {
        int index = 0;
        quint64 serial = 0;
        quint64 check = 0;
        bool kept = false;
        QList<SessionEndMade> ends;
    };
    void waitForCheck(quint64 id, AfterCheck after) { m_afterCheck.insert(id, std::move(after)); }
    // The connection's supervisor check `check` was answered: the logins held behind it keep
    // their ends on the disk from now on when it passed, none when it failed.
    void checkAnswered(int index, quint64 serial, quint64 check, bool matched);
    // The batch the held work ran in is over: what the frames still held no longer end is kept no
    // longer; undone, they end what they did before it, worked out again.
    void batchClosed(bool committed);

private:
    using Outbound = StationConnection::Outbound;
    using Slot = StationConnection;

    void runHeldSlice();
    // A held frame, run as its connection, its answers in the place kept for them.
    HeldWork::Ran runHeldFrame(const Piece& work);
    // The answers of the held frames that ran, each in the place kept for it.
    void placeHeldAnswers();
    void probeLock();
    // Held work that ran may change what the work still held ends: noted as it runs, and the
    // ends of the frames it may change worked out again from the file once the run is over, by
    // the same function that worked them out when they were held.
    void noteRan(const Piece& work);
    void reworkKept();
    void reworkHeldOf(int index);

    Server& m_server;
    StationConnections& m_connections;
    TickBatch& m_batch;
    FrameHandlers& m_handlers;
    ConnectionLeaving& m_leaving;
    const StationUsers& m_users;
    HeldWork m_heldWork;
    // While held work waits for another program's lock: looks for its end between ticks.
    QTimer m_lockProbe;
    // Since the probe found the lock held.
    QElapsedTimer m_lockSeen;
    // The next slice, once the loop had its turn.
    QTimer m_slice;
    bool m_sliceDeferred = false;
    // Since the last run of held work ended.
    QElapsedTimer m_ranAt;
    qint64 m_heldSliceNs = kSliceNs;
    // The answers of held frames that ran in this run of the held work, to be put in place.
    struct Placed
    {
        int index = 0;
        quint64 serial = 0;
        quint64 id = 0;
        QList<Outbound> answers;
    };
    QList<Placed> m_placed;
    QHash<quint64, AfterCheck> m_afterCheck;
    // What the held work that ran changed, and the connections it ran for.
    struct Ran
    {
        QSet<QPair<int, quint64>> connections;
        QSet<QString> stations;
        QSet<int> members;
        QSet<QString> cards;
    };
    Ran m_ran;
    // Held frames whose ends were worked out again in the open batch: those added are kept on
    // the disk at once, those dropped once it commits.
    struct Rekept
    {
        int index = 0;
        quint64 serial = 0;
        quint64 id = 0;
        QList<SessionEndMade> before;
        QList<SessionEndMade> after;
    };
    QList<Rekept> m_rekept;
};
