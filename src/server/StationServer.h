#pragma once

#include "server/ServerLog.h"
#include "server/Sessions.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

class QTcpServer;
class QTcpSocket;

// The station server: the listener, the table of station connections, the one-slot
// outbound queue per connection sent by a 100 ms timer, and the dispatcher of the frames
// stations send. Everything runs on the thread that owns it, inside socket and timer
// events, and nothing in it waits for the user.
class StationServer : public QObject, public StationUsers
{
    Q_OBJECT
public:
    explicit StationServer(QObject* parent = nullptr);
    ~StationServer() override;

    // Starts listening on the port; false (with the reason in the information log) when it
    // cannot.
    bool start(int port);
    // Stops the timer and closes every connection; no session is ended, no status changed.
    void stop();
    bool isListening() const;
    int port() const;

    void AskRemote(const QString& ip, const QString& action, const QString& msg);
    bool ChkExistIP(const QString& ip) const;
    bool ChkExistUser(const QString& user, const QString& exceptIP) const override;
    void SetUserName(const QString& user, int connection) override;

    // Handles one frame read from connection `index`.
    void HandleMessage(const QString& frame, int index);
    // Sends every queued frame of a connected station (the timer's work).
    void SendPending();
    // The debug send: queues a hand-typed frame ("ALL" accepted as the address).
    void DebugSend(const QString& text);

    void AddSessionLog(const QString& text);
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
    int connectionCount() const { return int(m_slots.size()) - 1; }
    bool isBusy() const { return m_busy; }
    QString remoteIP(int index) const;
    QString userName(int index) const;
    QString sessionKey(int index) const;
    bool isConnected(int index) const;
    // The address the counter's own frames carry (slot 0).
    QString ownAddress() const { return remoteIP(0); }

    // The sender's period; tests and the benchmark keep the default.
    void setTickInterval(int ms) { m_timer.setInterval(ms); }

    // Lines the logs keep; older lines go.
    static constexpr int kSessionLogLines = 500;
    static constexpr int kInfoLogLines = 200;

signals:
    // Once per tick, after sending: views refresh the logs and the connection count.
    void ticked();
    // A station joined or left.
    void connectionsChanged();
    // A frame was read and handled, taking this long (the debug view's and the load
    // test's measure of the server's own cost).
    void frameHandled(qint64 nanoseconds);

private:
    struct Slot
    {
        QTcpSocket* socket = nullptr;
        QString sessionKey;
        QString remoteIP;
        bool replySent = true;
        QString replyMsg;
        QString replyAction;
        QString userName;
        // The user of the last successful NAMEPASS since the last LOGIN or LOGOUT.
        QString checkedUser;
        // The member logged in on this connection.
        std::optional<int> member;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void onDisconnected(QTcpSocket* socket);
    void onSocketError(QTcpSocket* socket, int error);
    void onTick();
    void readFrom(int index);
    void readUnreadData();
    void queueReply(int index, const QString& action, const QString& msg);
    void endConnection(int index, const QString& line);
    void kick(int index);
    void freeSlot(int index);
    void releaseSocket(int index);
    int indexOf(QTcpSocket* socket) const;
    bool slotFree(int index) const;
    bool memberMayAsk(int index, const QString& memNoText) const;

    QTcpServer* m_listener = nullptr;
    QList<Slot> m_slots;
    QTimer m_timer;
    int m_activeCount = 0;
    bool m_busy = false;
    bool m_drainQueued = false;
    ServerLog m_sessionLog{kSessionLogLines};
    ServerLog m_infoLog{kInfoLogLines};
};
