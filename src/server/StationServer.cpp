#include "server/StationServer.h"

#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Options.h"
#include "data/Schema.h"
#include "data/WaitingEnds.h"
#include "platform/Clock.h"
#include "platform/HelpAgent.h"
#include "platform/KeepAlive.h"
#include "platform/OpenFiles.h"
#include "server/RunningBooking.h"
#include "server/ServerSettings.h"
#include "server/StationFrame.h"
#include "server/StationNotifier.h"
#include "server/StationStatus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <sqlcipher/sqlite3.h>

namespace {
const QString kUnknown = QStringLiteral("Unknown");
const char* kSlotProperty = "kovSlot";
// Files kept free for the database, logs and windows when the connections are counted.
constexpr int kReservedFiles = 64;
// Without a known open-files limit.
constexpr int kDefaultMaxConnections = 1000;
// After an error of the listener (out of open files) it accepts again after this pause.
constexpr int kAcceptRetryMs = 250;
constexpr int kListenRetryMs = 5000;

// Stations are addressed as plain dotted IPv4 text, also when the socket reports the
// mapped form.
QString dottedAddress(const QHostAddress& address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
}
} // namespace

StationServer::StationServer(QObject* parent) : QObject(parent)
{
    Slot listener;
    listener.remoteIP = QStringLiteral("127.0.0.1");
    listener.userName = listener.remoteIP;
    m_slots.append(listener);
    m_timer.setInterval(100);
    // On time to the millisecond: every reply waits for this tick.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &StationServer::onTick);
    m_listenRetry.setInterval(kListenRetryMs);
    connect(&m_listenRetry, &QTimer::timeout, this, [this] {
        if (!isListening())
            listenNow();
    });
    m_monotonic.start();
    connect(&m_idleCheck, &QTimer::timeout, this, &StationServer::checkIdle);
    setIdleLimit(kIdleLimitMs);
}

StationServer::~StationServer()
{
    stop();
}

void StationServer::setIdleLimit(int ms)
{
    m_idleLimitMs = std::max(1, ms);
    m_idleCheck.setInterval(std::clamp(m_idleLimitMs / 4, 20, 30000));
}

bool StationServer::start(int port)
{
    stop();
    // What the file did not take before is kept with the ends waiting to be made.
    m_held.clear();
    m_activeCount = 0;
    m_slots.resize(1);
    m_unread.clear();
    m_perAddress.clear();
    m_runs.clear();
    const QString own = GetLocalIP();
    m_slots[0].remoteIP = own.isEmpty() ? QStringLiteral("127.0.0.1") : own;
    m_slots[0].userName = m_slots[0].remoteIP;
    m_filesLimit = RaiseOpenFilesLimit();
    // Nobody is connected yet, whatever the rows said when the program last ran.
    SetAllComStatus(kStatusDisconnect);
    // Sessions keep their start day in the file. A file of an older program that did not get
    // the column at start-up (a backup restored since) gets it before any station logs in;
    // a file that has it is only looked at.
    try {
        AddSessionStartDay(SharedConnection());
    } catch (const DbError& e) {
        AddInfoLog(QStringLiteral("Database error [%1] while preparing the file for sessions")
                       .arg(e.text()));
    }
    // Before any station is served: the ends an earlier run could not write.
    m_batch.loadWaiting();
    m_batch.endAgain();
    m_batch.commit();
    m_port = port;
    m_listenError.clear();
    const bool listening = listenNow();
    m_timer.start();
    m_idleCheck.start();
    return listening;
}

void StationServer::releaseAll()
{
    stop();
    // The file is about to be replaced: what it did not keep is not to be written into
    // another. The file of waiting ends keeps them for their own file (a restore that fails
    // leaves it in place).
    m_batch.forget();
}

bool StationServer::resume()
{
    return start(m_port);
}

bool StationServer::listenNow()
{
    const QString before = m_listenError;
    QString why;
    if (!IsValidPort(m_port)) {
        why = QStringLiteral("the port must be a number from 1 to 65535");
    } else {
        if (!m_listener) {
            m_listener = new QTcpServer(this);
            // A café's stations are often switched on together.
            m_listener->setMaxPendingConnections(1000);
            m_listener->setListenBacklogSize(512);
            connect(m_listener, &QTcpServer::newConnection, this, &StationServer::onNewConnection);
            connect(
                m_listener, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
                    AddInfoLog(QStringLiteral("Socket #0 error on ") + ownAddress() +
                               QStringLiteral(" [") + m_listener->errorString() + QLatin1Char(']'));
                    // The listener stops after such an error (out of open files, for
                    // one); it accepts again after a short pause.
                    QTimer::singleShot(kAcceptRetryMs, this, [this] {
                        if (m_listener && m_listener->isListening())
                            m_listener->resumeAccepting();
                    });
                });
        }
        if (m_listener->listen(QHostAddress::AnyIPv4, quint16(m_port))) {
            m_listenError.clear();
            m_listenRetry.stop();
            AddInfoLog(QStringLiteral("Server is listening on port %1...").arg(m_port));
            emit listeningChanged(true);
            return true;
        }
        why = m_listener->errorString();
    }
    m_listenError = why;
    // Told once per reason, not at every try.
    if (why != before) {
        AddInfoLog(QStringLiteral("Server cannot listen on port %1 [%2]").arg(m_port).arg(why));
        emit listeningChanged(false);
    }
    if (IsValidPort(m_port) && !m_listenRetry.isActive())
        m_listenRetry.start();
    return false;
}

void StationServer::stop()
{
    // A last try for the session ends not yet on the disk, and the work waiting for a tick.
    m_batch.endAgain();
    runHeld();
    m_batch.commit();
    if (const int waiting = m_batch.waitingCount(); waiting > 0) {
        const QString line =
            QStringLiteral("%1 session end(s) could not be written into the database; they "
                           "are kept in %2 and made, each at its own time, at the next start")
                .arg(waiting)
                .arg(QDir::toNativeSeparators(WaitingEndsFile()));
        AddInfoLog(line);
        qWarning("%s", qPrintable(line));
    }
    StationNotifier::instance().release();
    m_timer.stop();
    m_idleCheck.stop();
    m_listenRetry.stop();
    for (int i = 1; i < m_slots.size(); ++i)
        releaseSocket(i);
    if (m_listener) {
        m_listener->close();
        delete m_listener;
        m_listener = nullptr;
    }
}

bool StationServer::isListening() const
{
    return m_listener && m_listener->isListening();
}

int StationServer::port() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

void StationServer::setConnectionLimits(int perAddress, int total)
{
    m_capPerAddress = std::max(0, perAddress);
    m_capTotal = std::max(0, total);
}

int StationServer::maxConnectionsPerAddress() const
{
    return m_capPerAddress > 0 ? m_capPerAddress : kMaxPerAddress;
}

int StationServer::maxConnections() const
{
    if (m_capTotal > 0)
        return m_capTotal;
    return m_filesLimit > 0 ? std::max(16, m_filesLimit - kReservedFiles) : kDefaultMaxConnections;
}

QString StationServer::remoteIP(int index) const
{
    return index >= 0 && index < m_slots.size() ? m_slots[index].remoteIP : QString();
}

QString StationServer::userName(int index) const
{
    return index >= 0 && index < m_slots.size() ? m_slots[index].userName : QString();
}

QString StationServer::sessionKey(int index) const
{
    return index >= 0 && index < m_slots.size() ? m_slots[index].sessionKey : QString();
}

int StationServer::queuedFrames(int index) const
{
    return index >= 0 && index < m_slots.size() ? int(m_slots[index].queue.size()) : 0;
}

bool StationServer::isConnected(int index) const
{
    if (index < 1 || index >= m_slots.size())
        return false;
    const QTcpSocket* s = m_slots[index].socket;
    return s && s->state() == QAbstractSocket::ConnectedState;
}

bool StationServer::slotFree(int index) const
{
    return m_slots[index].remoteIP == kUnknown && m_slots[index].userName == kNoUserName;
}

int StationServer::indexOf(QTcpSocket* socket) const
{
    const QVariant v = socket->property(kSlotProperty);
    const int i = v.isValid() ? v.toInt() : -1;
    return i >= 1 && i < m_slots.size() && m_slots[i].socket == socket ? i : -1;
}

void StationServer::AddSessionLog(const QString& text)
{
    m_sessionLog.add(text);
}

void StationServer::AddInfoLog(const QString& text)
{
    m_infoLog.add(text);
}

void StationServer::refuse(QTcpSocket* socket, const QString& ip, const QString& why)
{
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    AddInfoLog(QStringLiteral("Connection from %1 refused [%2]").arg(ip, why));
}

void StationServer::onNewConnection()
{
    NonBlockingMessages guard;
    const TickBatch::OwnWork access(m_batch);
    while (m_listener && m_listener->hasPendingConnections()) {
        QTcpSocket* socket = m_listener->nextPendingConnection();
        if (!socket)
            break;
        const QString ip = dottedAddress(socket->peerAddress());
        // At its address's limit a station that comes back is still served: its new
        // connection takes the place of the one of that address that has been quiet longest
        // (a dead or forgotten one), not of the station's own.
        int replaced = -1;
        if (m_perAddress.value(ip) >= maxConnectionsPerAddress()) {
            for (int k = 1; k < m_slots.size(); ++k)
                if (isConnected(k) && !slotFree(k) && m_slots[k].remoteIP == ip &&
                    (replaced < 0 || m_slots[k].lastHeard < m_slots[replaced].lastHeard))
                    replaced = k;
            if (replaced < 0) {
                refuse(
                    socket, ip,
                    QStringLiteral("%1 connections from that address").arg(m_perAddress.value(ip)));
                continue;
            }
        }
        // Limits keep the server below the open-files limit and one address from taking
        // every connection; a refused connection is closed at once.
        if (replaced < 0 && m_activeCount >= maxConnections()) {
            refuse(socket, ip, QStringLiteral("%1 connections in all").arg(m_activeCount));
            continue;
        }
        int i = -1;
        for (int k = 1; k < m_slots.size(); ++k)
            if (!m_slots[k].socket) {
                i = k;
                break;
            }
        const bool grown = i < 0;
        if (grown) {
            m_slots.append(Slot());
            i = int(m_slots.size()) - 1;
        }
        // A slot taken by a new connection starts afresh: no key, user or reply of the
        // connection that had it before.
        Slot& slot = m_slots[i];
        slot = Slot();
        slot.socket = socket;
        slot.serial = m_nextSerial++;
        slot.remoteIP = ip;
        slot.userName = kNoUserName;
        slot.lastHeard = m_monotonic.elapsed();
        socket->setProperty(kSlotProperty, i);
        // The socket takes in one byte more than a frame at most: what a station sends
        // beyond that while its data waits unread stays with the system, whose flow control
        // holds the station back, not in the counter's memory.
        socket->setReadBufferSize(kMaxFrameLength + 1);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // A station switched off hard sends no close: keep-alive finds it.
        socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        SetShortKeepAlive(socket->socketDescriptor(), kKeepAliveIdleSecs, kKeepAliveIntervalSecs,
                          kKeepAliveProbes);

        if (!IsAllowedIP(slot.remoteIP)) {
            SetComStatus(slot.remoteIP, kStatusDisconnect);
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
            slot = Slot();
            slot.remoteIP = kUnknown;
            slot.userName = kNoUserName;
            if (grown)
                m_slots.removeLast();
            continue;
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this,
                [this, socket] { onDisconnected(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this,
                [this, socket](QAbstractSocket::SocketError e) { onSocketError(socket, int(e)); });
        ++m_activeCount;
        ++m_perAddress[ip];
        const quint64 serial = slot.serial;
        holdWork([this, i, serial, ip] {
            if (i >= m_slots.size() || m_slots[i].serial != serial || slotFree(i))
                return;
            // A station whose session still runs (it restarted, or the counter did) stays
            // "Occupied", and this connection ends that session if it drops.
            const QString running = RunningSessionKey(ip);
            SetComStatus(ip, running.isEmpty() ? kStatusFree : kStatusOccupied);
            adoptRunningSession(i, running);
        });
        AddSessionLog(ip + QStringLiteral(" just joined in the server."));
        if (replaced >= 0) {
            AddInfoLog(QStringLiteral("Socket #%1 on %2 closed [a new connection from that "
                                      "address took its place]")
                           .arg(replaced)
                           .arg(ip));
            endConnection(replaced, ip + QStringLiteral(" just left."));
        }
        emit connectionsChanged();
        // Data that came with the connection is read at once.
        if (socket->bytesAvailable() > 0)
            readFrom(i);
    }
}

void StationServer::onReadyRead(QTcpSocket* socket)
{
    const int i = indexOf(socket);
    if (i < 0)
        return;
    NonBlockingMessages guard;
    readFrom(i);
}

void StationServer::markUnread(int i)
{
    Slot& slot = m_slots[i];
    // A connection waiting for its supervisor check is read when the check ends; the
    // others as soon as the busy flag clears.
    const bool listed = slot.unread;
    slot.unread = true;
    if (!listed && !slot.waiting)
        m_unread.append(i);
}

void StationServer::scheduleDrain()
{
    if (m_unread.isEmpty() || m_drainQueued)
        return;
    m_drainQueued = true;
    QMetaObject::invokeMethod(this, &StationServer::readUnreadData, Qt::QueuedConnection);
}

void StationServer::readFrom(int i)
{
    QTcpSocket* socket = m_slots[i].socket;
    const auto tooLong = [&](qint64 bytes) {
        AddInfoLog(QStringLiteral("Socket #%1 error on %2 [frame of %3 bytes is too long]")
                       .arg(i)
                       .arg(m_slots[i].remoteIP)
                       .arg(bytes));
        kick(i);
    };
    // During a login or logout, or while this connection's supervisor check runs, the data
    // waits; it is read as soon as that is over. More than a frame's length waiting would
    // be read as one frame too long: the station goes now rather than when the wait ends.
    if (mustWait(i)) {
        if (socket && socket->bytesAvailable() > kMaxFrameLength) {
            const TickBatch::OwnWork access(m_batch);
            tooLong(socket->bytesAvailable());
            return;
        }
        markUnread(i);
        return;
    }
    m_slots[i].unread = false;
    const TickBatch::OwnWork access(m_batch);
    QElapsedTimer timer;
    timer.start();
    m_slots[i].lastHeard = m_monotonic.elapsed();
    if (!IsAllowedIP(m_slots[i].remoteIP)) {
        kick(i);
        return;
    }
    if (!socket)
        return;
    const QByteArray data = socket->readAll();
    if (data.isEmpty())
        return;
    if (data.size() > kMaxFrameLength) {
        tooLong(data.size());
        return;
    }
    m_slots[i].spoke = true;
    m_slots[i].spokeOrder = ++m_spokeCount;
    const QString frame = QString::fromLatin1(data);
    AddSessionLog(m_slots[i].remoteIP + QStringLiteral("::") + MaskFrameForLog(frame, false));
    HandleMessage(frame, i);
    emit frameHandled(timer.nsecsElapsed());
}

void StationServer::readUnreadData()
{
    m_drainQueued = false;
    NonBlockingMessages guard;
    // Only the connections that had data left unread, in the order it came.
    const QList<int> pending = std::exchange(m_unread, {});
    for (int i : pending) {
        if (i >= m_slots.size() || !m_slots[i].unread)
            continue;
        m_slots[i].unread = false;
        if (mustWait(i)) {
            markUnread(i);
            continue;
        }
        if (m_slots[i].socket && m_slots[i].socket->bytesAvailable() > 0)
            readFrom(i);
    }
}

bool StationServer::mustWait(int i) const
{
    // A connection with many frames waiting for the write lock is read when they are done.
    return m_busy || m_slots[i].waiting || m_slots[i].held >= kMaxQueuedFrames;
}

void StationServer::kick(int i)
{
    if (!isConnected(i) || slotFree(i))
        return;
    const TickBatch::OwnWork access(m_batch);
    const QString ip = m_slots[i].remoteIP;
    holdWork([ip] { SetComStatus(ip, kStatusDisconnect); });
    AddSessionLog(ip + QStringLiteral(" just kicked out by the server."));
    freeSlot(i);
    --m_activeCount;
    releaseSocket(i);
    emit connectionsChanged();
}

void StationServer::onDisconnected(QTcpSocket* socket)
{
    const int i = indexOf(socket);
    if (i < 0)
        return;
    NonBlockingMessages guard;
    endConnection(i, m_slots[i].remoteIP + QStringLiteral(" just left."));
}

void StationServer::onSocketError(QTcpSocket* socket, int error)
{
    const int i = indexOf(socket);
    if (i < 0)
        return;
    NonBlockingMessages guard;
    // A station that closes its end is a close, not an error: the close handler ends it.
    if (QAbstractSocket::SocketError(error) == QAbstractSocket::RemoteHostClosedError) {
        if (socket->state() == QAbstractSocket::UnconnectedState)
            endConnection(i, m_slots[i].remoteIP + QStringLiteral(" just left."));
        return;
    }
    AddInfoLog(QStringLiteral("Socket #%1 error on %2 [%3]")
                   .arg(i)
                   .arg(m_slots[i].remoteIP, socket->errorString()));
    switch (QAbstractSocket::SocketError(error)) {
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::TemporaryError:
        endConnection(i, m_slots[i].remoteIP +
                             QStringLiteral(" just left due to Error #%1.").arg(error));
        return;
    default:
        if (!slotFree(i)) {
            const QString ip = m_slots[i].remoteIP;
            holdWork([ip] { SetComStatus(ip, kStatusProblem); });
        }
        return;
    }
}

void StationServer::endConnection(int i, const QString& line)
{
    if (slotFree(i))
        return;
    const TickBatch::OwnWork access(m_batch);
    const QString ip = m_slots[i].remoteIP;
    const QStringList runs = runsOf(i);
    const bool last = m_perAddress.value(ip) <= 1;
    if (!runs.isEmpty() || last) {
        // The sessions this connection runs end with it, charged now, whatever the station's
        // status says; an end the file does not take is made again later at this time.
        QList<SessionEndMade> ends;
        for (const QString& key : runs) {
            ends.append({ip, key, Clock::instance().now()});
            release(ip, key);
        }
        // Another connection of the station may stay: it shows what still runs there.
        holdWork([this, ip] { SetComStatus(ip, presentStatus(ip)); }, ends);
    }
    // Otherwise the station is still connected on another connection and this one ran no
    // session (a stray, or one the station left): it ends nothing and the status stays.
    AddSessionLog(line);
    freeSlot(i);
    --m_activeCount;
    releaseSocket(i);
    emit connectionsChanged();
}

void StationServer::freeSlot(int i)
{
    Slot& slot = m_slots[i];
    if (slot.remoteIP != kUnknown) {
        auto it = m_perAddress.find(slot.remoteIP);
        if (it != m_perAddress.end() && --*it <= 0)
            m_perAddress.erase(it);
    }
    dropRuns(i);
    slot.remoteIP = kUnknown;
    slot.userName = kNoUserName;
    slot.checkedUser.clear();
    slot.member.reset();
    slot.sessionMember.reset();
    slot.ownBookNo = 0;
    slot.waiting = false;
    slot.unread = false;
    slot.spoke = false;
    slot.spokeOrder = 0;
    slot.held = 0;
}

void StationServer::releaseSocket(int i)
{
    QTcpSocket* s = m_slots[i].socket;
    if (!s)
        return;
    m_slots[i].socket = nullptr;
    s->disconnect(this);
    s->abort();
    s->deleteLater();
}

void StationServer::queueReply(int i, const QString& action, const QString& msg, Needs needs)
{
    QList<Outbound>& queue = m_slots[i].queue;
    if (queue.size() >= kMaxQueuedFrames) {
        // A station that reads nothing must not hold the counter's memory: the oldest goes.
        const Outbound dropped = queue.takeFirst();
        AddInfoLog(QStringLiteral("Socket #%1 error on %2 [send queue full, %3 dropped]")
                       .arg(i)
                       .arg(m_slots[i].remoteIP, dropped.action));
    }
    const bool held = needs != Needs::Nothing && m_batch.isOpen();
    queue.append({action, msg, held ? needs : Needs::Nothing, held ? m_batch.number() : 0});
}

void StationServer::checkSupervisor(int i, const QString& name, const QString& password)
{
    const QString ip = m_slots[i].remoteIP;
    if (!m_supervisor.mayTry(ip)) {
        queueReply(i, QStringLiteral("DONE"), kDoneNamePassFailed);
        return;
    }
    const SupervisorLogin login = ReadSupervisorLogin(name);
    const QString reply = NamePassReply(QStringLiteral("Admin"), name, password, kAdminTimeLeft);
    // A try waiting for its turn holds the connection's later frames back with it.
    if (m_supervisor.check({i, m_slots[i].serial, ip, name, password, reply}, login))
        m_slots[i].waiting = true;
}

void StationServer::answerSupervisorCheck(int i, quint64 serial, const QString& name,
                                          const QString& reply, bool matched)
{
    NonBlockingMessages guard;
    // The connection may have gone meanwhile, and its slot be another's.
    if (i < 1 || i >= m_slots.size() || m_slots[i].serial != serial || slotFree(i))
        return;
    const bool waited = m_slots[i].waiting;
    m_slots[i].waiting = false;
    if (matched) {
        m_slots[i].checkedUser = QStringLiteral("Admin_") + name;
        queueReply(i, QStringLiteral("NAMEPASS"), reply);
    } else {
        queueReply(i, QStringLiteral("DONE"), kDoneNamePassFailed);
    }
    // What the station sent meanwhile is read now, after the answer.
    if (waited && m_slots[i].socket &&
        (m_slots[i].unread || m_slots[i].socket->bytesAvailable() > 0))
        readFrom(i);
}

void StationServer::HandleMessage(const QString& frame, int i)
{
    if (i < 1 || i >= m_slots.size())
        return;
    NonBlockingMessages guard;
    const TickBatch::OwnWork access(m_batch);
    QString action, stationIP, msg;
    ParseMessage(frame, action, stationIP, msg);
    if (!action.isEmpty() && !stationIP.isEmpty()) {
        // A frame whose work writes waits for the tick, and the later frames of its
        // connection with it, to be answered in order; the others are answered at once.
        if (!m_batch.isOpen() && (m_slots[i].held > 0 || m_handlers.frameWrites(i, action, msg))) {
            ++m_slots[i].held;
            const quint64 id = ++m_heldFrames;
            m_slots[i].queue.append({QString(), QString(), Needs::Nothing, 0, id});
            m_held.append({i, m_slots[i].serial, frame, {}, {}, id});
        } else {
            handleFrame(i, action, msg);
        }
    }
    m_busy = false;
    scheduleDrain();
}

void StationServer::handleFrame(int i, const QString& action, const QString& msg)
{
    const SessionState before = sessionState(i);
    const quint64 serial = m_slots[i].serial;
    const qsizetype queued = m_slots[i].queue.size();
    if (!m_batch.run([&] { m_handlers.dispatch(i, action, msg); }) && i < m_slots.size() &&
        m_slots[i].serial == serial && m_slots[i].socket) {
        // The frame's work was undone: so is what it changed of the connection and what it
        // answered; the station gets its action's refusal.
        setSessionState(i, before);
        QList<Outbound>& queue = m_slots[i].queue;
        while (queue.size() > queued)
            queue.removeLast();
        if (const auto refusal = FrameHandlers::refusal(action))
            queueReply(i, refusal->first, refusal->second);
    }
}

void StationServer::holdWork(std::function<void()> work, const QList<SessionEndMade>& ends)
{
    if (m_batch.isOpen()) {
        m_batch.makeEnds(ends);
        m_batch.run(work);
        return;
    }
    m_held.append({0, 0, QString(), ends, std::move(work)});
}

void StationServer::runHeld()
{
    if (m_held.isEmpty())
        return;
    NonBlockingMessages guard;
    const TickBatch::OwnWork access(m_batch);
    m_batch.open();
    if (!m_batch.isOpen() && m_batch.fileLocked()) {
        // Another program holds the file: the work waits for a later tick, and the session
        // ends among it are kept on the disk meanwhile, each with its own time.
        for (HeldWork& work : m_held)
            if (!work.ends.isEmpty())
                m_batch.endsUndone(std::exchange(work.ends, {}));
        return;
    }
    // Without a batch (the file refused it for another reason) each write commits on its own.
    const QList<HeldWork> held = std::exchange(m_held, {});
    for (const HeldWork& work : held) {
        if (work.frame.isEmpty()) {
            m_batch.makeEnds(work.ends);
            if (work.work)
                m_batch.run(work.work);
            continue;
        }
        const int i = work.index;
        if (i >= m_slots.size() || m_slots[i].serial != work.serial || !m_slots[i].socket ||
            slotFree(i))
            continue;
        --m_slots[i].held;
        QString action, stationIP, msg;
        ParseMessage(work.frame, action, stationIP, msg);
        // Its answers take the place kept for them.
        const QList<Outbound> queued = std::exchange(m_slots[i].queue, {});
        handleFrame(i, action, msg);
        const QList<Outbound> answers = std::exchange(m_slots[i].queue, queued);
        QList<Outbound>& queue = m_slots[i].queue;
        const auto place = std::find_if(queue.begin(), queue.end(), [&](const Outbound& out) {
            return out.heldFrame == work.id;
        });
        const qsizetype at = place == queue.end() ? queue.size() : place - queue.begin();
        if (place != queue.end())
            queue.removeAt(at);
        for (qsizetype k = 0; k < answers.size(); ++k)
            queue.insert(at + k, answers[k]);
        m_busy = false;
    }
    scheduleDrain();
}

QString StationServer::presentStatus(const QString& ip) const
{
    bool connected = false;
    for (int k = 1; k < m_slots.size() && !connected; ++k)
        connected = isConnected(k) && !slotFree(k) && m_slots[k].remoteIP == ip;
    return !connected                        ? kStatusDisconnect
           : RunningSessionKey(ip).isEmpty() ? kStatusFree
                                             : kStatusOccupied;
}

void StationServer::sessionChanging(int i)
{
    // The connection's later data waits until it is over.
    m_busy = true;
    if (m_batch.isOpen())
        m_batchFrames.append({i, m_slots[i].serial, sessionState(i)});
}

void StationServer::adoptRunningSession(int i, const QString& runningKey)
{
    // A session that no connection of the station runs (the station or the counter
    // restarted) is taken by this one, whose drop then ends it; while another connection
    // runs it, this one takes nothing. A connection keeps the session its own LOGIN
    // started; one without takes the running session's key.
    Slot& slot = m_slots[i];
    if (runningKey.isEmpty())
        return;
    const QHash<QString, Run> station = m_runs.value(slot.remoteIP);
    const auto run = station.constFind(runningKey.section(QLatin1Char('%'), 0, 0).trimmed());
    if (run != station.cend() && runValid(*run))
        return;
    claim(i, runningKey);
    if (slot.ownBookNo != 0)
        return;
    if (slot.sessionKey.section(QLatin1Char('%'), 0, 0) !=
        runningKey.section(QLatin1Char('%'), 0, 0))
        slot.sessionKey = runningKey;
}

StationServer::SessionState StationServer::sessionState(int i) const
{
    const Slot& s = m_slots[i];
    return {s.sessionKey,    s.userName,  s.checkedUser, s.member,
            s.sessionMember, s.ownBookNo, runsOf(i)};
}

void StationServer::setSessionState(int i, const SessionState& state)
{
    Slot& s = m_slots[i];
    s.sessionKey = state.sessionKey;
    s.userName = state.userName;
    s.checkedUser = state.checkedUser;
    s.member = state.member;
    s.sessionMember = state.sessionMember;
    s.ownBookNo = state.ownBookNo;
    dropRuns(i);
    for (const QString& key : state.runs)
        claim(i, key);
}

void StationServer::undoBatch(quint64 batch)
{
    for (auto it = m_batchFrames.crbegin(); it != m_batchFrames.crend(); ++it)
        if (it->index < m_slots.size() && m_slots[it->index].serial == it->serial &&
            m_slots[it->index].socket)
            setSessionState(it->index, it->before);
    // A LOGIN not on the disk is refused after all; a LOGOUT not on the disk failed.
    for (Slot& slot : m_slots)
        for (qsizetype k = slot.queue.size() - 1; k >= 0; --k) {
            Outbound& out = slot.queue[k];
            if (out.batch != batch)
                continue;
            if (out.needs == Needs::LogoutCommitted) {
                slot.queue.removeAt(k);
            } else if (out.needs == Needs::LoginCommitted) {
                out = {QStringLiteral("DONE"), kDoneLoginFailed};
            }
        }
}

void StationServer::settleEndMadeAgain(const SessionEndMade& end)
{
    const int bookNo = end.sessionKey.section(QLatin1Char('%'), 0, 0).trimmed().toInt();
    release(end.ip, end.sessionKey);
    for (int k = 1; k < m_slots.size(); ++k) {
        Slot& slot = m_slots[k];
        if (!isConnected(k) || slotFree(k) || slot.remoteIP != end.ip)
            continue;
        // A connection whose LOGOUT this was (it got no answer) no longer runs the session.
        if (bookNo != 0 && slot.ownBookNo == bookNo) {
            slot.ownBookNo = 0;
            slot.sessionMember.reset();
            slot.userName = kNoUserName;
        }
    }
    SetComStatus(end.ip, presentStatus(end.ip));
}

void StationServer::checkIdle()
{
    const qint64 now = m_monotonic.elapsed();
    QList<int> quiet;
    for (int i = 1; i < m_slots.size(); ++i) {
        const Slot& slot = m_slots[i];
        if (!isConnected(i) || slotFree(i) || slot.waiting || now - slot.lastHeard < m_idleLimitMs)
            continue;
        // A station that spoke on its newest connection is left to the keep-alive: it may
        // sit at its login screen for hours. A newer connection that never spoke is not the
        // station come back.
        if (!slot.spoke || hasNewerSpeaker(i))
            quiet << i;
    }
    for (int i : quiet) {
        if (!isConnected(i) || slotFree(i))
            continue;
        const QString ip = m_slots[i].remoteIP;
        AddInfoLog(QStringLiteral("Socket #%1 on %2 closed [nothing sent for %3 s]")
                       .arg(i)
                       .arg(ip)
                       .arg((now - m_slots[i].lastHeard) / 1000));
        endConnection(i, ip + QStringLiteral(" just left."));
    }
}

bool StationServer::hasNewerSpeaker(int i) const
{
    for (int k = 1; k < m_slots.size(); ++k)
        if (k != i && isConnected(k) && !slotFree(k) && m_slots[k].spoke &&
            m_slots[k].remoteIP == m_slots[i].remoteIP && m_slots[k].serial > m_slots[i].serial)
            return true;
    return false;
}

int StationServer::commandTarget(const QString& ip) const
{
    const int runner = runnerOf(ip);
    if (runner >= 0 && isConnected(runner))
        return runner;
    // The connection that spoke last, else the newest (an older one may be dead).
    int best = -1;
    for (int k = 1; k < m_slots.size(); ++k) {
        const Slot& s = m_slots[k];
        if (!isConnected(k) || slotFree(k) || s.remoteIP != ip)
            continue;
        if (best < 0 || s.spokeOrder > m_slots[best].spokeOrder ||
            (s.spokeOrder == m_slots[best].spokeOrder && s.serial > m_slots[best].serial))
            best = k;
    }
    return best;
}

bool StationServer::runValid(const Run& run) const
{
    return run.index >= 1 && run.index < m_slots.size() &&
           m_slots[run.index].serial == run.serial && !slotFree(run.index) &&
           m_slots[run.index].remoteIP == run.ip;
}

int StationServer::runnerOf(const QString& ip) const
{
    // Of the station's running sessions, the connection that claimed one last.
    const auto station = m_runs.constFind(ip);
    if (station == m_runs.cend())
        return -1;
    const Run* latest = nullptr;
    for (const Run& run : *station)
        if (runValid(run) && (!latest || run.order > latest->order))
            latest = &run;
    return latest ? latest->index : -1;
}

QStringList StationServer::runsOf(int i) const
{
    QList<const Run*> own;
    const auto station = m_runs.constFind(m_slots[i].remoteIP);
    if (station == m_runs.cend())
        return {};
    for (const Run& run : *station)
        if (run.index == i && runValid(run))
            own << &run;
    std::sort(own.begin(), own.end(),
              [](const Run* a, const Run* b) { return a->order < b->order; });
    QStringList keys;
    for (const Run* run : own)
        keys << run->key;
    return keys;
}

void StationServer::claim(int i, const QString& key)
{
    const QString bookNo = key.section(QLatin1Char('%'), 0, 0).trimmed();
    if (bookNo.isEmpty())
        return;
    m_runs[m_slots[i].remoteIP].insert(
        bookNo, {m_slots[i].remoteIP, key, i, m_slots[i].serial, ++m_runOrder});
}

void StationServer::release(const QString& ip, const QString& key)
{
    const auto station = m_runs.find(ip);
    if (station == m_runs.end())
        return;
    station->remove(key.section(QLatin1Char('%'), 0, 0).trimmed());
    if (station->isEmpty())
        m_runs.erase(station);
}

void StationServer::dropRuns(int i)
{
    const auto station = m_runs.find(m_slots[i].remoteIP);
    if (station == m_runs.end())
        return;
    station->removeIf([&](const QHash<QString, Run>::iterator it) {
        return it->index == i && it->serial == m_slots[i].serial;
    });
    if (station->isEmpty())
        m_runs.erase(station);
}

void StationServer::onTick()
{
    NonBlockingMessages guard;
    // Supervisor tries waiting for a turn: one may have been earned, or waited too long.
    m_supervisor.takeTurns();
    SendPending();
    emit ticked();
}

void StationServer::SendPending()
{
    // Nothing is answered before its work is on the disk: the writing work of this tick is
    // done and committed together first, with the session ends an earlier tick could not
    // keep.
    m_batch.endAgain();
    QElapsedTimer timer;
    timer.start();
    runHeld();
    const qint64 heldNs = timer.nsecsElapsed();
    m_batch.commit();
    if (!m_batch.isOpen())
        StationNotifier::instance().release();
    timer.start();
    int sent = 0;
    const int count = connectionCount();
    for (int i = 1; i <= count && i < m_slots.size(); ++i) {
        Slot& slot = m_slots[i];
        // A frame whose work waits for the file's lock holds back what follows it.
        if (slot.queue.isEmpty() || !isConnected(i) || slot.queue.first().heldFrame != 0)
            continue;
        // One frame per connection and tick: a station reads each frame on its own.
        const Outbound& out = slot.queue.first();
        const QString frame =
            out.action + QLatin1Char('?') + slot.remoteIP + QLatin1Char('?') + out.msg;
        if (slot.socket->write(frame.toLatin1()) < 0) {
            // The frame stays queued for the next tick.
            AddInfoLog(QStringLiteral("Socket error [") + slot.socket->errorString() +
                       QLatin1Char(']'));
            break;
        }
        // Out now, not at a later turn of the event loop (what the system cannot take yet
        // stays in the socket's buffer).
        slot.socket->flush();
        AddSessionLog(ownAddress() + QStringLiteral("::") + MaskFrameForLog(frame, true));
        slot.queue.removeFirst();
        ++sent;
    }
    if (sent > 0)
        emit framesSent(sent, heldNs + timer.nsecsElapsed());
}

void StationServer::AskRemote(const QString& ip, const QString& action, const QString& msg)
{
    if (ip.toUpper() == QLatin1String("ALL")) {
        for (int i = 1; i < m_slots.size(); ++i)
            if (isConnected(i))
                queueReply(i, action, msg);
        return;
    }
    // The connection that runs the station's session, else the one that spoke last: not
    // a stray one of the same address.
    const int target = commandTarget(ip);
    if (target >= 0)
        queueReply(target, action, msg);
}

bool StationServer::ChkExistIP(const QString& ip) const
{
    for (int i = 1; i < m_slots.size(); ++i)
        if (isConnected(i) && m_slots[i].remoteIP == ip)
            return true;
    return false;
}

bool StationServer::ChkExistUser(const QString& user, const QString& exceptIP) const
{
    const QString u = user.trimmed(), ex = exceptIP.trimmed();
    for (int i = 1; i < m_slots.size(); ++i)
        if (isConnected(i) && m_slots[i].userName.trimmed() == u &&
            m_slots[i].remoteIP.trimmed() != ex)
            return true;
    return false;
}

void StationServer::SetUserName(const QString& user, int connection)
{
    if (connection >= 0 && connection < m_slots.size())
        m_slots[connection].userName = user;
}

void StationServer::DebugSend(const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    // Like a station frame, but "ALL" is accepted as the address.
    QString action, ip, msg;
    const int p = int(text.indexOf(QLatin1Char('?')));
    const int q = p > 0 ? int(text.indexOf(QLatin1Char('?'), p + 1)) : -1;
    if (q > 0 && text.mid(p + 1, q - p - 1).toUpper() == QLatin1String("ALL")) {
        action = text.left(p).toUpper();
        ip = QStringLiteral("ALL");
        msg = text.mid(q + 1);
    } else {
        ParseMessage(text, action, ip, msg);
    }
    if (action.isEmpty() || ip.isEmpty())
        return;
    AskRemote(ip, action, msg);
}
