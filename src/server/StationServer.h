#pragma once

#include "server/ConnectionLeaving.h"
#include "server/FrameHandlers.h"
#include "server/HeldFrames.h"
#include "server/HeldWork.h"
#include "server/ServerLog.h"
#include "server/Sessions.h"
#include "server/StationConnections.h"
#include "server/StationFrame.h"
#include "server/SupervisorTurns.h"
#include "server/TickBatch.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

// The station server: the listener, the reading of frames, their answers and the 100 ms tick
// that sends each connection's queued frames, one frame per connection. Its parts: the table
// of connections and their limits (StationConnections), the handlers of the frames
// (FrameHandlers), the tick's transaction and the session ends made again (TickBatch), the
// supervisor's turns (SupervisorTurns), the work held for the tick and its runs (HeldFrames),
// and the ends of a connection that goes (ConnectionLeaving). Everything runs on the thread
// that owns it, inside socket and timer events, and nothing in it waits for the user; only the
// supervisor's slow password check runs on a worker thread, while that connection's later
// frames wait for its answer.
//
// A frame that only reads is answered without the file's write lock. The work that writes
// (frames, joins and drops) waits for the tick, which takes the write lock without waiting
// for it, does all of it in one transaction, each piece in a savepoint of its own (a frame
// that fails is undone alone), and commits just before the tick's frames leave: nothing is
// answered before it is on the disk, many stations joining or leaving together cost one
// disk sync a tick, and the lock is held only while that work runs. While another program
// holds the lock, the work waits (HeldFrames says how); the other stations' reads are answered
// meanwhile.
class StationServer : public QObject,
                      public FrameHandlers::Server,
                      private HeldFrames::Server,
                      private ConnectionLeaving::Server
{
    Q_OBJECT
public:
    explicit StationServer(QObject* parent = nullptr);
    ~StationServer() override;

    // Starts listening on the port; false (with the reason in the information log and in
    // listenError()) when it cannot, and it then tries again every few seconds. Every
    // station is "Disconnect" until it connects. Session ends that an earlier run could not
    // write into this file are made first, each at its own time. It waits for no lock: while
    // another program holds the file, these writes wait as held work.
    bool start(int port);
    // Stops the timer and closes every connection; no session is ended, no status changed.
    // The database work already done for frames is committed first, and the session ends
    // still waiting get a last try; those left are kept for the next start (and logged). It
    // waits for no lock; a stop after a stop does nothing.
    void stop();
    // Lets every station go and stops listening (the database work of the frames so far
    // committed first), for a restore of the database; resume() listens again on the same
    // port. No session is ended. Session ends still waiting to be made stay with the file
    // they belong to: a restored file never gets them.
    void releaseAll();
    bool resume();
    bool isListening() const;
    int port() const;
    // The port asked for at start.
    int requestedPort() const { return m_port; }
    // Why the server does not listen; empty while it listens.
    QString listenError() const { return m_listenError; }

    void AskRemote(const QString& ip, const QString& action, const QString& msg);
    bool ChkExistIP(const QString& ip) const;
    bool ChkExistUser(const QString& user, const QString& exceptIP) const override;
    void SetUserName(const QString& user, int connection) override;

    // Handles one frame read from connection `index`.
    void HandleMessage(const QString& frame, int index);
    void HandleMessage(const QByteArray& frame, int index);
    // Commits the frames handled so far, then sends every queued frame of a connected
    // station (the timer's work).
    void SendPending();
    // The debug send: queues a hand-typed frame ("ALL" accepted as the address).
    void DebugSend(const QString& text);

    void AddSessionLog(const QString& text) override;
    void AddInfoLog(const QString& text);
    // The two logs, newest line first: station traffic, and the listener's state and socket
    // errors. Views read them while shown, when their changeCount() moved.
    const ServerLog& sessionLines() const { return m_sessionLog; }
    const ServerLog& infoLines() const { return m_infoLog; }
    // The same as text, each line followed by a carriage return and line feed.
    QString sessionLog() const { return m_sessionLog.text(); }
    QString infoLog() const { return m_infoLog.text(); }

    int activeCount() const { return m_activeCount; }
    // The highest slot index in use (0 while only the listener exists).
    int connectionCount() const { return m_connections.size() - 1; }
    bool isBusy() const override { return m_busy; }
    QString remoteIP(int index) const;
    QString userName(int index) const;
    QString sessionKey(int index) const;
    bool isConnected(int index) const { return m_connections.isConnected(index); }
    // The address the counter's own frames carry (slot 0).
    QString ownAddress() const { return remoteIP(0); }

    // Frames queued for connection `index` and not yet sent, with the answers to come of the
    // frames whose work waits for the tick.
    int queuedFrames(int index) const;
    // The places its queue keeps: one that was long keeps none once it is sent.
    int queueRoom(int index) const;
    // Pieces of work (frames, joins, drops, status) waiting for the tick's write lock.
    int heldWork() const { return m_held.work().size(); }

    // The sender's period; tests and the benchmark keep the default.
    void setTickInterval(int ms) { m_timer.setInterval(ms); }
    // How long one run of held work may keep the loop before it lets reads in and goes on in
    // another slice (at least one piece runs in each).
    void setHeldSliceNs(qint64 ns) { m_held.setSliceNs(ns); }
    static constexpr qint64 kHeldSliceNs = HeldFrames::kSliceNs;
    // How often a server that could not listen tries again.
    void setListenRetryInterval(int ms) { m_listenRetry.setInterval(ms); }
    // Connections allowed from one address and in all; 0 keeps the default (the total
    // stays below the open-files limit).
    // At an address's limit, a new connection takes the place of that address's connection
    // that has been quiet longest.
    void setConnectionLimits(int perAddress, int total)
    {
        m_connections.setLimits(perAddress, total);
    }
    int maxConnectionsPerAddress() const { return m_connections.maxConnectionsPerAddress(); }
    int maxConnections() const { return m_connections.maxConnections(); }
    // A connection that has sent nothing for this long goes, when it never sent a frame or
    // when its address has a newer connection that has spoken (the station came back on
    // that one).
    void setIdleLimit(int ms);
    int idleLimit() const { return m_idleLimitMs; }
    // Tests put a verification of their own in place of the password hash's.
    using SupervisorVerifier = SupervisorTurns::Verifier;
    void setSupervisorVerifier(SupervisorVerifier verifier)
    {
        m_supervisor.setVerifier(std::move(verifier));
    }

    // Answers and commands a connection's queue keeps (the places kept for held frames'
    // answers are not counted: those are bounded with what the station holds).
    static constexpr int kMaxQueuedFrames = 64;
    // What a station's connections may have waiting for the write lock, in the memory it
    // takes (its frames, its pieces, what they name, the answers not yet taken, the slots of
    // connections gone): the connection whose frame would pass it goes, as one sending an
    // overlong frame does (the frames held before still run), and a new connection that would
    // pass it is refused.
    static constexpr qint64 kMaxHeldBytes = HeldWork::kMaxBytesPerStation;
    // The longest answer on the wire: one that echoes the longest frame, with its action, the
    // address and a time left in place of the day.
    static constexpr qint64 kMaxAnswerBytes = kMaxFrameLength + 64;
    // A connection that takes none of the bytes left in its socket for this many ticks in a row
    // (some seconds) has stopped reading: it goes as a drop does (its sessions end at that
    // moment), whatever it sends meanwhile. One that takes some is never let go for it.
    static constexpr int kUntakenTicks = 50;
    // What may wait for a connection, in bytes on the wire: its queued answers and what its
    // socket holds. Answers released together stay below it: those of all the frames its
    // station may have held, a full queue of the longest answers, the one its socket holds and
    // a supervisor check's. One that has more goes as one that stopped reading does.
    static constexpr qint64 kMaxUnsentBytes =
        kMaxHeldBytes + (kMaxQueuedFrames + 2) * kMaxAnswerBytes;
    // What the system keeps of a connection's answers besides the counter: the longest fits
    // whole; past that they wait in the counter, where they are counted.
    static constexpr int kSendBufferBytes = 48 * 1024;
    // What an answer waiting in a connection's queue costs, counted with what it holds.
    static constexpr qint64 kQueuedAnswerBytes = 160;
    static constexpr int kMaxPerAddress = StationConnections::kMaxPerAddress;
    // Far longer than a station's USAGE period (a second).
    static constexpr int kIdleLimitMs = 5 * 60 * 1000;
    // A station switched off hard is found within 20 + 5 * 3 seconds.
    static constexpr int kKeepAliveIdleSecs = 20;
    static constexpr int kKeepAliveIntervalSecs = 5;
    static constexpr int kKeepAliveProbes = 3;
    // Supervisor checks of all addresses together: one at a time, and at most this many in
    // a burst, earned back at this many a second.
    static constexpr int kSupervisorChecksBurst = SupervisorTurns::kChecksBurst;
    static constexpr int kSupervisorChecksPerSecond = SupervisorTurns::kChecksPerSecond;
    // A try waits this long at most for its turn; then it is refused unchecked.
    static constexpr int kSupervisorTurnWaitSecs = SupervisorTurns::kTurnWaitSecs;
    // How long an address's failed or unchecked tries put it behind the others.
    static constexpr int kSupervisorStrikeMemorySecs = SupervisorTurns::kStrikeMemorySecs;

    // Lines the logs keep; older lines go.
    static constexpr int kSessionLogLines = 500;
    static constexpr int kInfoLogLines = 200;

signals:
    // Once per tick, after sending: views refresh the logs and the connection count.
    void ticked();
    // The listener started or failed (listenError() tells why).
    void listeningChanged(bool listening);
    // A station joined or left.
    void connectionsChanged();
    // A frame was read and handled, taking this long (the debug view's and the load
    // test's measure of the server's own cost).
    void frameHandled(qint64 nanoseconds);
    // A tick, or a slice of held work, sent this many frames, taking this long (with the work
    // of the held frames it ran first, but not its commit).
    void framesSent(int count, qint64 nanoseconds);

private:
    using Needs = StationConnection::Needs;
    using Outbound = StationConnection::Outbound;
    using Slot = StationConnection;
    // The part of a slot a frame's work changes.
    struct SessionState
    {
        QString sessionKey;
        QString userName;
        QString checkedUser;
        std::optional<int> member;
        std::optional<int> sessionMember;
        int ownBookNo = 0;
        QStringList runs; // keys of the sessions the connection runs
    };
    // A LOGIN or LOGOUT of the open batch, to be undone when its commit fails.
    struct BatchFrame
    {
        int index = 0;
        quint64 serial = 0;
        SessionState before;
    };
    using Piece = HeldWork::Piece;

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void onDisconnected(QTcpSocket* socket);
    void onSocketError(QTcpSocket* socket, int error);
    void onTick();
    // SendPending's work; the held work run first unless a slice of it just did.
    void sendPending(bool runHeldWork);
    // Sends each connection that had no frame this period its first queued frame, at the tick
    // or after a slice of held work; the count sent.
    int sendFrames(bool tick);
    // What the held frames ask of the server.
    bool ticking() const override { return m_timer.isActive(); }
    void tickNow() override;
    void endBusy() override { m_busy = false; }
    bool listenNow();
    void refuse(QTcpSocket* socket, const QString& ip, const QString& why);
    void readFrom(int index);
    void markUnread(int index);
    void scheduleDrain() override;
    void sliceCommitted(qint64 heldNs) override;
    void readUnreadData();
    // What the frame handlers ask of the server.
    StationConnection& connection(int index) override { return m_connections[index]; }
    void reply(int index, const QString& action, const QString& msg, Needs needs) override
    {
        queueReply(index, action, msg, needs);
    }
    void replyTime(int index) override;
    void sessionChanging(int index) override;
    void checkSupervisor(int index, const QString& name, const QString& password) override;
    void answerSupervisorCheck(int index, quint64 serial, const QString& name, const QString& reply,
                               bool matched);
    // False when nothing is queued: the connection stopped reading and goes.
    bool queueReply(int index, const QString& action, const QString& msg,
                    Needs needs = Needs::Nothing);
    // The bytes of its answers the connection has not taken yet.
    qint64 unsentBytes(int index) const;
    // Over the bound, it goes: at once inside a walk's end, else as soon as the code that
    // queued the answer is over.
    void checkUnsent(int index) override;
    // The connections whose sockets hold bytes the system has not taken, once a tick: those
    // that took them all are read and answered again, one that took none for too long goes.
    void checkUntaken();
    // It goes as one that stopped reading, with this many bytes not taken.
    void letGoUnread(int index, qint64 unsent);
    SessionState sessionState(int index) const;
    void setSessionState(int index, const SessionState& state);
    void handleFrame(int index, const QString& action, const QString& msg) override;
    bool mustWait(int index) const;
    // What a station's status reads when nothing else is known: "Disconnect" without a
    // connection, else whether a session runs there.
    QString presentStatus(const QString& ip) const override;
    // A batch whose commit failed: the logins and logouts in it are taken back.
    void undoBatch(quint64 batch);
    // After such an end is on its way: the station's status and its connections as the
    // end would have left them.
    void settleEndMadeAgain(const SessionEndMade& end);
    void checkIdle();
    void claim(int index, const QString& key) override;
    void release(const QString& ip, const QString& key) override { m_connections.release(ip, key); }
    QStringList runs(int index) const override { return m_connections.runsOf(index); }
    void adoptRunningSession(int index, const QString& runningKey) override;
    // The server lets a station go (a frame too long, its address no longer allowed).
    void kick(int index);
    // What the leaving of a connection asks of the server.
    void connectionClosed(int index, bool endWaits) override;
    void releaseSocket(int index);
    void closeSocket(int index);

    QTcpServer* m_listener = nullptr;
    int m_port = 0;
    QString m_listenError;
    // Between start() and stop().
    bool m_started = false;
    StationConnections m_connections;
    QTimer m_timer;
    QTimer m_listenRetry;
    int m_activeCount = 0;
    bool m_busy = false;
    bool m_drainQueued = false;
    QList<int> m_unread;
    // The ticks so far: a connection sent a frame in this one gets no other before the next.
    quint64 m_turn = 1;
    // Memory let go of since it was last given back to the system.
    qint64 m_letGo = 0;
    QTimer m_giveBack;
    QThreadPool m_givingBack;
    // The connections whose sockets hold bytes not yet taken, with their serials: only these
    // are looked at by the tick for it.
    QList<QPair<int, quint64>> m_untaken;
    // The transaction of the tick's writing work, and the session ends made again.
    TickBatch m_batch{{[this](quint64 batch, bool committed) {
                           if (!committed)
                               undoBatch(batch);
                           m_batchFrames.clear();
                           m_held.batchClosed(committed);
                       },
                       [this](const SessionEndMade& end) { settleEndMadeAgain(end); },
                       [this](const QString& line) { AddInfoLog(line); }}};
    // The logins and logouts of the open batch.
    QList<BatchFrame> m_batchFrames;
    FrameHandlers m_handlers{*this};
    // The writing work held for the tick, and the ends of the connections that go.
    HeldFrames m_held{*this, m_connections, m_batch, m_handlers, m_leaving, *this};
    ConnectionLeaving m_leaving{*this, m_connections, m_batch, m_held};
    quint64 m_heldFrames = 0;
    QElapsedTimer m_monotonic;
    QTimer m_idleCheck;
    int m_idleLimitMs = kIdleLimitMs;
    ServerLog m_sessionLog{kSessionLogLines};
    ServerLog m_infoLog{kInfoLogLines};
    // Last, so that it is the first to go: its checks finish before the rest does.
    SupervisorTurns m_supervisor{
        [this](const SupervisorTurns::Try& t, bool matched) {
            answerSupervisorCheck(t.index, t.serial, t.name, t.reply, matched);
        },
        [this](const SupervisorTurns::Try& t) {
            return t.index >= m_connections.size() || m_connections[t.index].serial != t.serial ||
                   m_connections.slotFree(t.index);
        }};
};
