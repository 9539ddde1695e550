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
#include "platform/ProcessResources.h"
#include "server/RunningBooking.h"
#include "server/ServerSettings.h"
#include "server/StationFrame.h"
#include "server/StationNotifier.h"
#include "server/StationStatus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <sqlcipher/sqlite3.h>

namespace {
// After an error of the listener (out of open files) it accepts again after this pause.
constexpr int kAcceptRetryMs = 250;
constexpr int kListenRetryMs = 5000;
// Memory let go of by a drain of held work or by answers' queues goes back to the system this
// long after the first of it, once there is this much.
constexpr int kGiveBackMs = 1000;
constexpr qint64 kGiveBackBytes = 4 * 1024 * 1024;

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
    m_giveBack.setSingleShot(true);
    m_giveBack.setInterval(kGiveBackMs);
    // Handing back tens of megabytes takes the system a good part of a tick: a worker does it,
    // while the loop goes on.
    m_givingBack.setMaxThreadCount(1);
    connect(&m_giveBack, &QTimer::timeout, this, [this] {
        m_letGo = 0;
        if (m_givingBack.activeThreadCount() == 0)
            m_givingBack.start([] { ReturnFreeMemoryToSystem(); });
    });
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
    m_connections.reset();
    m_unread.clear();
    m_untaken.clear();
    // Who started each session without a station number, as kept for this file.
    LoadSessionAddresses();
    const QString own = GetLocalIP();
    m_connections[0].remoteIP = own.isEmpty() ? QStringLiteral("127.0.0.1") : own;
    m_connections[0].userName = m_connections[0].remoteIP;
    m_connections.setFilesLimit(RaiseOpenFilesLimit());
    // The start-up's writes take the lock without waiting for it: while another program holds
    // it they wait as held work, ahead of every station's, and the server listens meanwhile.
    const TickBatch::OwnWork access(m_batch);
    m_batch.open();
    // Nobody is connected yet, whatever the rows said when the program last ran.
    m_held.hold(
        {.at = Clock::instance().now(), .work = [] { SetAllComStatus(kStatusDisconnect); }});
    // Sessions keep their start day in the file. A file of an older program that did not get
    // the column at start-up (a backup restored since) gets it before any station logs in;
    // a file that has it is only looked at.
    m_held.hold({.at = Clock::instance().now(), .work = [this] {
                     try {
                         AddSessionStartDay(SharedConnection());
                     } catch (const DbError& e) {
                         AddInfoLog(QStringLiteral(
                                        "Database error [%1] while preparing the file for sessions")
                                        .arg(e.text()));
                     }
                 }});
    // Before any station is served: the ends an earlier run could not write.
    m_batch.loadWaiting();
    m_batch.endAgain();
    m_batch.commit();
    m_port = port;
    m_listenError.clear();
    m_started = true;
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
    ForgetSessionAddresses();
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
    // Once for each start: the program's end asks for it from more than one place.
    if (!std::exchange(m_started, false))
        return;
    // A last try for the session ends not yet on the disk, and the work waiting for a tick.
    m_leaving.keepNow();
    m_batch.endAgain();
    m_held.runHeld();
    m_batch.commit();
    m_giveBack.stop();
    // A connection whose end still waits behind its work ends, at its moment, whatever that
    // work made it run by now: kept for the next start.
    QList<SessionEndMade> leaving;
    for (int k = 1; k < m_connections.size(); ++k)
        if (m_connections[k].gone)
            for (const QString& key : m_connections.runsOf(k))
                leaving.append({m_connections[k].remoteIP, key, m_connections[k].leftAt});
    m_batch.keepOnDisk(leaving);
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
    m_held.stopLockProbe();
    m_idleCheck.stop();
    m_listenRetry.stop();
    for (int i = 1; i < m_connections.size(); ++i)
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

QString StationServer::remoteIP(int index) const
{
    return index >= 0 && index < m_connections.size() ? m_connections[index].remoteIP : QString();
}

QString StationServer::userName(int index) const
{
    return index >= 0 && index < m_connections.size() ? m_connections[index].userName : QString();
}

QString StationServer::sessionKey(int index) const
{
    return index >= 0 && index < m_connections.size() ? m_connections[index].sessionKey : QString();
}

int StationServer::queuedFrames(int index) const
{
    return index >= 0 && index < m_connections.size() ? int(m_connections[index].queue.size()) : 0;
}

int StationServer::queueRoom(int index) const
{
    return index >= 0 && index < m_connections.size() ? int(m_connections[index].queue.capacity())
                                                      : 0;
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
        if (m_connections.countOf(ip) >= maxConnectionsPerAddress()) {
            replaced = m_connections.quietestOf(ip);
            if (replaced < 0) {
                refuse(socket, ip,
                       QStringLiteral("%1 connections from that address")
                           .arg(m_connections.countOf(ip)));
                continue;
            }
        }
        // Limits keep the server below the open-files limit and one address from taking
        // every connection; a refused connection is closed at once.
        if (replaced < 0 && m_activeCount >= maxConnections()) {
            refuse(socket, ip, QStringLiteral("%1 connections in all").arg(m_activeCount));
            continue;
        }
        // A slot taken by a new connection starts afresh: no key, user or reply of the
        // connection that had it before.
        const int i = m_connections.take(socket, ip, m_monotonic.elapsed());
        Slot& slot = m_connections[i];
        // The socket takes in one byte more than a frame at most: what a station sends
        // beyond that while its data waits unread stays with the system, whose flow control
        // holds the station back, not in the counter's memory.
        socket->setReadBufferSize(kMaxFrameLength + 1);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // The system keeps little for a station that stops reading: what it does not take soon
        // waits in the counter, where it is counted and the station is found.
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBufferBytes);
        // A station switched off hard sends no close: keep-alive finds it.
        socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        SetShortKeepAlive(socket->socketDescriptor(), kKeepAliveIdleSecs, kKeepAliveIntervalSecs,
                          kKeepAliveProbes);

        if (!IsAllowedIP(slot.remoteIP)) {
            // Written with the tick's work, which never waits for another program's lock: a
            // refused station holds up no other. However often it comes back meanwhile, the
            // write of its status replaces the one before it.
            m_held.hold({.ip = ip, .work = [ip] { SetComStatus(ip, kStatusDisconnect); }});
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
            m_connections.untake(i);
            continue;
        }
        const quint64 serial = slot.serial;
        Piece join{.index = i,
                   .serial = serial,
                   .ip = ip,
                   .work =
                       [this, i, serial, ip] {
                           if (i >= m_connections.size() || m_connections[i].serial != serial ||
                               m_connections.slotFree(i))
                               return;
                           // A station whose session still runs (it restarted, or the counter
                           // did) stays "Occupied", and this connection ends that session if it
                           // drops.
                           const QString running = RunningSessionKey(ip);
                           SetComStatus(ip, running.isEmpty() ? kStatusFree : kStatusOccupied);
                           adoptRunningSession(i, running);
                       },
                   .join = true};
        // Its join waits for the write lock with the rest of the address's held work, within
        // the same bound.
        if (!m_batch.isOpen() && !m_held.work().fits(join)) {
            refuse(socket, ip, QStringLiteral("more than %1 bytes waiting").arg(kMaxHeldBytes));
            m_connections.untake(i);
            continue;
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this,
                [this, socket] { onDisconnected(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this,
                [this, socket](QAbstractSocket::SocketError e) { onSocketError(socket, int(e)); });
        ++m_activeCount;
        m_connections.admit(i);
        m_held.hold(std::move(join));
        AddSessionLog(ip + QStringLiteral(" just joined in the server."));
        if (replaced >= 0) {
            AddInfoLog(QStringLiteral("Socket #%1 on %2 closed [a new connection from that "
                                      "address took its place]")
                           .arg(replaced)
                           .arg(ip));
            m_leaving.endConnection(replaced, ip + QStringLiteral(" just left."));
        }
        emit connectionsChanged();
        // Data that came with the connection is read at once.
        if (socket->bytesAvailable() > 0)
            readFrom(i);
    }
}

void StationServer::onReadyRead(QTcpSocket* socket)
{
    const int i = m_connections.indexOf(socket);
    if (i < 0)
        return;
    // While a run of held work goes on in slices, what comes meanwhile is read right after the
    // next slice: the answers it sends are not held back behind the frames that the answers of
    // the slice before drew.
    if (m_held.slicePending()) {
        markUnread(i);
        return;
    }
    NonBlockingMessages guard;
    readFrom(i);
}

void StationServer::markUnread(int i)
{
    Slot& slot = m_connections[i];
    // Read as soon as the busy flag clears.
    const bool listed = slot.unread;
    slot.unread = true;
    if (!listed)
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
    // One that stopped reading goes: what it sends meanwhile is not its work any more.
    if (m_connections[i].stoppedReading)
        return;
    QTcpSocket* socket = m_connections[i].socket;
    // Nor is anything read from one that has not taken its answers yet: what it sends meanwhile
    // waits with the system, whose flow control holds it back, and is read once it took them.
    if (socket && socket->bytesToWrite() > 0) {
        m_connections[i].readWaits = true;
        return;
    }
    const auto tooLong = [&](qint64 bytes) {
        AddInfoLog(QStringLiteral("Socket #%1 error on %2 [frame of %3 bytes is too long]")
                       .arg(i)
                       .arg(m_connections[i].remoteIP)
                       .arg(bytes));
        kick(i);
    };
    // During a login or logout the data waits; it is read as soon as that is over. More
    // than a frame's length waiting would be read as one frame too long: the station goes
    // now rather than when the wait ends.
    if (mustWait(i)) {
        if (socket && socket->bytesAvailable() > kMaxFrameLength) {
            const TickBatch::OwnWork access(m_batch);
            tooLong(socket->bytesAvailable());
            return;
        }
        markUnread(i);
        return;
    }
    m_connections[i].unread = false;
    const TickBatch::OwnWork access(m_batch);
    QElapsedTimer timer;
    timer.start();
    m_connections[i].lastHeard = m_monotonic.elapsed();
    if (!IsAllowedIP(m_connections[i].remoteIP)) {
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
    m_connections[i].spoke = true;
    m_connections.spoke(i);
    AddSessionLog(m_connections[i].remoteIP + QStringLiteral("::") +
                  MaskFrameForLog(QString::fromLatin1(data), false));
    HandleMessage(data, i);
    emit frameHandled(timer.nsecsElapsed());
}

void StationServer::readUnreadData()
{
    m_drainQueued = false;
    NonBlockingMessages guard;
    // Only the connections that had data left unread, in the order it came.
    const QList<int> pending = std::exchange(m_unread, {});
    for (int i : pending) {
        if (i >= m_connections.size() || !m_connections[i].unread)
            continue;
        m_connections[i].unread = false;
        if (mustWait(i)) {
            markUnread(i);
            continue;
        }
        if (m_connections[i].socket && m_connections[i].socket->bytesAvailable() > 0)
            readFrom(i);
    }
}

bool StationServer::mustWait(int i) const
{
    // Frames are read as they come, also while earlier ones wait (behind the write lock or
    // a supervisor check): data left in the socket would run into the next frame.
    return m_busy;
}

void StationServer::kick(int i)
{
    if (!isConnected(i) || m_connections.slotFree(i))
        return;
    // The server ends the connection as a drop would: the sessions it runs end now.
    m_leaving.endConnection(i, m_connections[i].remoteIP +
                                   QStringLiteral(" just kicked out by the server."));
}

void StationServer::onDisconnected(QTcpSocket* socket)
{
    const int i = m_connections.indexOf(socket);
    if (i < 0)
        return;
    NonBlockingMessages guard;
    m_leaving.endConnection(i, m_connections[i].remoteIP + QStringLiteral(" just left."));
}

void StationServer::onSocketError(QTcpSocket* socket, int error)
{
    const int i = m_connections.indexOf(socket);
    if (i < 0)
        return;
    NonBlockingMessages guard;
    // A station that closes its end is a close, not an error: the close handler ends it.
    if (QAbstractSocket::SocketError(error) == QAbstractSocket::RemoteHostClosedError) {
        if (socket->state() == QAbstractSocket::UnconnectedState)
            m_leaving.endConnection(i, m_connections[i].remoteIP + QStringLiteral(" just left."));
        return;
    }
    AddInfoLog(QStringLiteral("Socket #%1 error on %2 [%3]")
                   .arg(i)
                   .arg(m_connections[i].remoteIP, socket->errorString()));
    switch (QAbstractSocket::SocketError(error)) {
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::TemporaryError:
        m_leaving.endConnection(i, m_connections[i].remoteIP +
                                       QStringLiteral(" just left due to Error #%1.").arg(error));
        return;
    default:
        if (!m_connections.slotFree(i)) {
            const QString ip = m_connections[i].remoteIP;
            m_held.hold({.ip = ip, .work = [ip] { SetComStatus(ip, kStatusProblem); }});
        }
        return;
    }
}

void StationServer::claim(int i, const QString& key)
{
    m_connections.claim(i, key);
    // A connection that went runs it until its end, waiting behind its work, is made: that end
    // keeps it on the disk before the work that made the connection run it is committed.
    Slot& slot = m_connections[i];
    const QString userType = key.section(QLatin1Char('%'), 1, 1);
    if (!slot.gone || (userType != QLatin1String("Mem") && userType != QLatin1String("Cust")))
        return;
    const SessionEndMade end{slot.remoteIP, key, slot.leftAt};
    if (slot.keptSince.contains(end))
        return;
    slot.keptSince << end;
    m_batch.keepOnDisk({end});
}

void StationServer::connectionClosed(int i, bool endWaits)
{
    --m_activeCount;
    if (endWaits)
        closeSocket(i);
    else
        releaseSocket(i);
    emit connectionsChanged();
}

void StationServer::releaseSocket(int i)
{
    if (!m_connections[i].socket)
        return;
    m_held.forgetHeld(i);
    closeSocket(i);
}

void StationServer::closeSocket(int i)
{
    QTcpSocket* s = m_connections[i].socket;
    if (!s)
        return;
    m_connections[i].socket = nullptr;
    s->disconnect(this);
    s->abort();
    s->deleteLater();
}

bool StationServer::queueReply(int i, const QString& action, const QString& msg, Needs needs)
{
    if (m_connections[i].stoppedReading)
        return false;
    QList<Outbound>& queue = m_connections[i].queue;
    const auto sendable = [](const Outbound& out) { return out.heldFrame == 0; };
    if (std::count_if(queue.cbegin(), queue.cend(), sendable) >= kMaxQueuedFrames) {
        // A station that reads nothing must not hold the counter's memory: the oldest goes,
        // never the place kept for a held frame's answers (those go in the frames' order).
        const auto oldest = std::find_if(queue.begin(), queue.end(), sendable);
        AddInfoLog(QStringLiteral("Socket #%1 error on %2 [send queue full, %3 dropped]")
                       .arg(i)
                       .arg(m_connections[i].remoteIP, oldest->action));
        queue.erase(oldest);
    }
    const bool held = needs != Needs::Nothing && m_batch.isOpen();
    queue.append({action, msg, held ? needs : Needs::Nothing, held ? m_batch.number() : 0});
    checkUnsent(i);
    return true;
}

qint64 StationServer::unsentBytes(int i) const
{
    const Slot& slot = m_connections[i];
    qint64 bytes = slot.socket ? slot.socket->bytesToWrite() : 0;
    // As each leaves: its action, the address, its text (a time is a short one).
    for (const Outbound& out : slot.queue)
        if (out.heldFrame == 0)
            bytes += out.action.size() + slot.remoteIP.size() + out.msg.size() + 2;
    return bytes;
}

void StationServer::checkUnsent(int i)
{
    const Slot& slot = m_connections[i];
    if (i < 1 || slot.stoppedReading || !slot.socket || m_connections.slotFree(i) || slot.gone)
        return;
    if (const qint64 unsent = unsentBytes(i); unsent > kMaxUnsentBytes)
        letGoUnread(i, unsent);
}

void StationServer::checkUntaken()
{
    if (m_untaken.isEmpty())
        return;
    const QList<QPair<int, quint64>> untaken = std::exchange(m_untaken, {});
    for (const auto& [i, serial] : untaken) {
        if (i >= m_connections.size() || m_connections[i].serial != serial)
            continue;
        Slot& slot = m_connections[i];
        if (!slot.socket || slot.stoppedReading || m_connections.slotFree(i) || slot.gone)
            continue;
        const qint64 bytes = slot.socket->bytesToWrite();
        if (bytes == 0) {
            // All taken: it is answered again, and what it sent meanwhile is read.
            slot.untaken = 0;
            if (std::exchange(slot.readWaits, false))
                markUnread(i);
            continue;
        }
        m_untaken.append({i, serial});
        if (bytes < slot.untaken) {
            slot.untaken = bytes;
            slot.untakenTicks = 0;
        } else if (++slot.untakenTicks >= kUntakenTicks) {
            letGoUnread(i, unsentBytes(i));
        }
    }
    scheduleDrain();
}

void StationServer::letGoUnread(int i, qint64 unsent)
{
    // A station that takes nothing must not make the counter hold its answers: it goes as
    // one that stopped reading, its sessions ended at this moment.
    Slot& slot = m_connections[i];
    slot.stoppedReading = true;
    AddInfoLog(QStringLiteral("Socket #%1 error on %2 [%3 bytes not taken: it stopped reading]")
                   .arg(i)
                   .arg(slot.remoteIP)
                   .arg(unsent));
    const QString line = slot.remoteIP + QStringLiteral(" just kicked out by the server.");
    if (m_leaving.walking()) {
        // Noted, and made once the walk is over.
        m_leaving.endConnection(i, line);
        return;
    }
    // Queued from inside a frame's work or a check's answer: made once that is over.
    const quint64 serial = slot.serial;
    QMetaObject::invokeMethod(
        this,
        [this, i, serial, line] {
            // Not after a stop, which ends no session.
            if (m_started && i < m_connections.size() && m_connections[i].serial == serial &&
                m_connections[i].socket) {
                NonBlockingMessages guard;
                m_leaving.endConnection(i, line);
            }
        },
        Qt::QueuedConnection);
}

void StationServer::replyTime(int i)
{
    if (queueReply(i, QStringLiteral("DATETIME"), QString()))
        m_connections[i].queue.last().timeAtSend = true;
}

void StationServer::checkSupervisor(int i, const QString& name, const QString& password)
{
    const QString ip = m_connections[i].remoteIP;
    if (!m_supervisor.mayTry(ip)) {
        queueReply(i, QStringLiteral("DONE"), kDoneNamePassFailed);
        return;
    }
    const SupervisorLogin login = ReadSupervisorLogin(name);
    const QString reply = NamePassReply(QStringLiteral("Admin"), name, password, kAdminTimeLeft);
    // A try waiting for its turn holds the connection's later frames back with it; its
    // answer takes the place kept for it.
    m_connections[i].checkOf = m_connections[i].checksRun;
    if (m_supervisor.check({i, m_connections[i].serial, ip, name, password, reply}, login)) {
        const quint64 place = ++m_heldFrames;
        Slot& slot = m_connections[i];
        slot.waiting = true;
        slot.checkPlace = place;
        // Unless frames read after it changed it, the user it may pass, once it has.
        if (slot.checksRead == slot.checksRun) {
            slot.heldCheck = QStringLiteral("Admin_") + name;
            slot.heldCheckPending = true;
        }
        slot.queue.append({QString(), QString(), Needs::Nothing, 0, place});
    }
}

void StationServer::answerSupervisorCheck(int i, quint64 serial, const QString& name,
                                          const QString& reply, bool matched)
{
    NonBlockingMessages guard;
    // The connection may have gone meanwhile, and its slot be another's.
    if (i < 1 || i >= m_connections.size() || m_connections[i].serial != serial ||
        m_connections.slotFree(i))
        return;
    Slot& slot = m_connections[i];
    slot.waiting = false;
    // What of its work waited for the answer may run again.
    m_held.work().answered(i, serial);
    if (matched)
        slot.checkedUser = QStringLiteral("Admin_") + name;
    // The logins held behind it: those it passed keep their ends on the disk from now on, those
    // it refused keep none.
    m_held.checkAnswered(i, serial, slot.checkOf, matched);
    if (slot.heldCheck && slot.heldCheckPending && slot.checksRead == slot.checkOf) {
        slot.heldCheckPending = false;
        if (!matched)
            slot.heldCheck = QString();
    }
    const Outbound answer = matched ? Outbound{QStringLiteral("NAMEPASS"), reply}
                                    : Outbound{QStringLiteral("DONE"), kDoneNamePassFailed};
    const quint64 place = std::exchange(slot.checkPlace, 0);
    const auto kept = std::find_if(slot.queue.begin(), slot.queue.end(), [&](const Outbound& out) {
        return place != 0 && out.heldFrame == place;
    });
    if (kept != slot.queue.end()) {
        *kept = answer;
        checkUnsent(i);
    } else {
        queueReply(i, answer.action, answer.msg);
    }
    m_held.settleHeldCheck(i);
    // The frames the station sent meanwhile are held: they run at the next tick, after it.
}

void StationServer::HandleMessage(const QString& frame, int i)
{
    HandleMessage(frame.toLatin1(), i);
}

void StationServer::HandleMessage(const QByteArray& data, int i)
{
    if (i < 1 || i >= m_connections.size())
        return;
    NonBlockingMessages guard;
    const TickBatch::OwnWork access(m_batch);
    QString action, stationIP, msg;
    ParseMessage(QString::fromLatin1(data), action, stationIP, msg);
    // A status the column refuses anyway changes nothing: it is answered at once, after
    // what the connection waits for (its answer follows their places in the queue).
    const bool refusedAnyway =
        action == QLatin1String("COMSTATE") && msg.size() > kMaxComStatusLength;
    if (!action.isEmpty() && !stationIP.isEmpty()) {
        const bool changesCheck = action == QLatin1String("NAMEPASS") ||
                                  action == QLatin1String("LOGIN") ||
                                  action == QLatin1String("LOGOUT");
        // A frame whose work writes waits for the tick, and so does one behind work held
        // for its station or for what it reads, to be answered in order; the others are
        // answered at once.
        const QString ip = m_connections[i].remoteIP;
        if (!m_batch.isOpen() && !refusedAnyway &&
            (m_held.mustFollow(i, action, msg) || m_handlers.frameWrites(i, action, msg))) {
            // It changes every session it may end: reads of them wait behind it.
            bool afterCheck = false;
            QList<SessionEndMade> kept =
                m_held.mayEnd(i, action, msg, Clock::instance().now(), &afterCheck);
            HeldWork::Touches changes = m_handlers.changes(i, action, msg);
            for (const SessionEndMade& end : kept)
                changes.addKey(end.sessionKey);
            Piece piece{.index = i,
                        .serial = m_connections[i].serial,
                        .ip = ip,
                        .frame = data,
                        .id = m_heldFrames + 1,
                        .kept = afterCheck ? QList<SessionEndMade>() : kept,
                        .changes = std::move(changes),
                        .reads = m_handlers.reads(i, action, msg)};
            // The answers the connection has not yet taken count with what it holds.
            const qsizetype answers =
                std::max<qsizetype>(0, m_connections[i].queue.size() - m_connections[i].held);
            if (!m_held.work().fits(ip, HeldWork::bytesOf(piece) + kQueuedAnswerBytes * answers)) {
                // What the station has held is bounded in the memory it takes, whatever its
                // frames.
                AddInfoLog(QStringLiteral("Socket #%1 error on %2 [more than %3 bytes waiting]")
                               .arg(i)
                               .arg(ip)
                               .arg(kMaxHeldBytes));
                kick(i);
            } else {
                if (afterCheck && !kept.isEmpty())
                    m_held.waitForCheck(piece.id, {i, piece.serial, m_connections[i].checksRead,
                                                   false, std::move(kept)});
                m_connections[i].checksRead += changesCheck ? 1 : 0;
                m_held.noteHeld(i, action, msg);
                ++m_connections[i].held;
                const quint64 id = ++m_heldFrames;
                m_connections[i].queue.append({QString(), QString(), Needs::Nothing, 0, id});
                m_held.work().hold(std::move(piece));
            }
        } else {
            m_connections[i].checksRead += changesCheck ? 1 : 0;
            handleFrame(i, action, msg);
        }
    }
    m_busy = false;
    scheduleDrain();
}

void StationServer::handleFrame(int i, const QString& action, const QString& msg)
{
    if (action == QLatin1String("NAMEPASS") || action == QLatin1String("LOGIN") ||
        action == QLatin1String("LOGOUT"))
        ++m_connections[i].checksRun;
    const SessionState before = sessionState(i);
    const quint64 serial = m_connections[i].serial;
    const qsizetype queued = m_connections[i].queue.size();
    if (!m_batch.run([&] { m_handlers.dispatch(i, action, msg); }) && i < m_connections.size() &&
        m_connections[i].serial == serial && (m_connections[i].socket || m_connections[i].gone)) {
        // The frame's work was undone: so is what it changed of the connection and what it
        // answered; the station gets its action's refusal.
        setSessionState(i, before);
        QList<Outbound>& queue = m_connections[i].queue;
        while (queue.size() > queued)
            queue.removeLast();
        if (const auto refusal = FrameHandlers::refusal(action))
            queueReply(i, refusal->first, refusal->second);
    }
}

QString StationServer::presentStatus(const QString& ip) const
{
    bool connected = false;
    for (int k = 1; k < m_connections.size() && !connected; ++k)
        connected = isConnected(k) && !m_connections.slotFree(k) && m_connections[k].remoteIP == ip;
    return !connected                        ? kStatusDisconnect
           : RunningSessionKey(ip).isEmpty() ? kStatusFree
                                             : kStatusOccupied;
}

void StationServer::sessionChanging(int i)
{
    // The connection's later data waits until it is over.
    m_busy = true;
    if (m_batch.isOpen())
        m_batchFrames.append({i, m_connections[i].serial, sessionState(i)});
}

void StationServer::adoptRunningSession(int i, const QString& runningKey)
{
    // A session that no connection of the station runs (the station or the counter
    // restarted) is taken by this one, whose drop then ends it; while another connection
    // runs it, this one takes nothing. A connection keeps the session its own LOGIN
    // started; one without takes the running session's key.
    Slot& slot = m_connections[i];
    if (runningKey.isEmpty())
        return;
    if (m_connections.isRun(slot.remoteIP, runningKey))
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
    const Slot& s = m_connections[i];
    return {s.sessionKey,    s.userName,  s.checkedUser,          s.member,
            s.sessionMember, s.ownBookNo, m_connections.runsOf(i)};
}

void StationServer::setSessionState(int i, const SessionState& state)
{
    Slot& s = m_connections[i];
    s.sessionKey = state.sessionKey;
    s.userName = state.userName;
    s.checkedUser = state.checkedUser;
    s.member = state.member;
    s.sessionMember = state.sessionMember;
    s.ownBookNo = state.ownBookNo;
    m_connections.dropRuns(i);
    for (const QString& key : state.runs)
        claim(i, key);
}

void StationServer::undoBatch(quint64 batch)
{
    for (auto it = m_batchFrames.crbegin(); it != m_batchFrames.crend(); ++it)
        if (it->index < m_connections.size() && m_connections[it->index].serial == it->serial &&
            (m_connections[it->index].socket || m_connections[it->index].gone))
            setSessionState(it->index, it->before);
    // A LOGIN not on the disk is refused after all; a LOGOUT not on the disk failed.
    for (int i = 0; i < m_connections.size(); ++i) {
        QList<Outbound>& queue = m_connections[i].queue;
        for (qsizetype k = queue.size() - 1; k >= 0; --k) {
            Outbound& out = queue[k];
            if (out.batch != batch)
                continue;
            if (out.needs == Needs::LogoutCommitted) {
                queue.removeAt(k);
            } else if (out.needs == Needs::LoginCommitted) {
                out = {QStringLiteral("DONE"), kDoneLoginFailed};
            }
        }
    }
}

void StationServer::settleEndMadeAgain(const SessionEndMade& end)
{
    const int bookNo = end.sessionKey.section(QLatin1Char('%'), 0, 0).trimmed().toInt();
    release(end.ip, end.sessionKey);
    for (int k = 1; k < m_connections.size(); ++k) {
        Slot& slot = m_connections[k];
        if (!isConnected(k) || m_connections.slotFree(k) || slot.remoteIP != end.ip)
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
    for (int i = 1; i < m_connections.size(); ++i) {
        const Slot& slot = m_connections[i];
        if (!isConnected(i) || m_connections.slotFree(i) || slot.waiting ||
            now - slot.lastHeard < m_idleLimitMs)
            continue;
        // A station that spoke on its newest connection is left to the keep-alive: it may
        // sit at its login screen for hours. A newer connection that never spoke is not the
        // station come back.
        if (!slot.spoke || m_connections.hasNewerSpeaker(i))
            quiet << i;
    }
    for (int i : quiet) {
        if (!isConnected(i) || m_connections.slotFree(i))
            continue;
        const QString ip = m_connections[i].remoteIP;
        AddInfoLog(QStringLiteral("Socket #%1 on %2 closed [nothing sent for %3 s]")
                       .arg(i)
                       .arg(ip)
                       .arg((now - m_connections[i].lastHeard) / 1000));
        m_leaving.endConnection(i, ip + QStringLiteral(" just left."));
    }
}

void StationServer::tickNow()
{
    m_timer.start();
    onTick();
}

void StationServer::onTick()
{
    NonBlockingMessages guard;
    // Supervisor tries waiting for a turn: one may have been earned, or waited too long.
    m_supervisor.takeTurns();
    // A slice of held work that ran just before, in this turn of the loop, was this tick's.
    sendPending(!m_held.ranThisTurn());
    emit ticked();
}

void StationServer::SendPending()
{
    sendPending(true);
}

void StationServer::sendPending(bool runHeldWork)
{
    // Nothing is answered before its work is on the disk: the writing work of this tick is
    // done and committed together first, with the session ends an earlier tick could not
    // keep.
    m_batch.endAgain();
    QElapsedTimer timer;
    timer.start();
    // A long run of held work (the first tick after a long lock) goes in slices: reads and
    // other stations' answers come between them.
    if (runHeldWork)
        m_held.runHeld(m_held.sliceNs());
    const qint64 heldNs = timer.nsecsElapsed();
    m_batch.commit();
    if (!m_batch.isOpen())
        StationNotifier::instance().release();
    timer.start();
    ++m_turn;
    if (const int sent = sendFrames(true); sent > 0)
        emit framesSent(sent, heldNs + timer.nsecsElapsed());
    // What a drain of held work or the slots freed let go of goes back to the system soon.
    m_letGo += m_held.work().takeDrainedBytes() + m_connections.takeFreedBytes();
    if (m_letGo >= kGiveBackBytes && !m_giveBack.isActive())
        m_giveBack.start();
    if (runHeldWork)
        m_held.ranUntilNow();
    if (!m_held.lockProbing())
        m_held.scheduleHeldSlice();
}

void StationServer::sliceCommitted(qint64 heldNs)
{
    QElapsedTimer timer;
    timer.start();
    if (const int sent = sendFrames(false); sent > 0)
        emit framesSent(sent, heldNs + timer.nsecsElapsed());
}

int StationServer::sendFrames(bool tick)
{
    // One frame per connection and period: a station reads each frame on its own. A frame
    // sent after a slice of held work, between two ticks, is its connection's frame of the
    // next tick.
    const quint64 turn = tick ? m_turn : m_turn + 1;
    int sent = 0;
    // A station that reset its connection is found inside the write or the flush: its end
    // waits until every connection had its turn.
    const ConnectionLeaving::Walk walk(m_leaving);
    if (tick)
        checkUntaken();
    const int count = connectionCount();
    for (int i = 1; i <= count && i < m_connections.size(); ++i) {
        Slot& slot = m_connections[i];
        // A frame whose work waits for the file's lock holds back what follows it, and so do
        // bytes of its answers the system has not taken yet.
        if (slot.queue.isEmpty() || slot.sentTurn >= m_turn || !isConnected(i) ||
            slot.stoppedReading || slot.queue.first().heldFrame != 0 || slot.untaken > 0)
            continue;
        const Outbound& out = slot.queue.first();
        const QString frame = out.action + QLatin1Char('?') + slot.remoteIP + QLatin1Char('?') +
                              (out.timeAtSend ? DateTimeReply(Clock::instance().now()) : out.msg);
        QTcpSocket* socket = slot.socket;
        if (socket->write(frame.toLatin1()) < 0) {
            // The frame stays queued for the next tick.
            AddInfoLog(QStringLiteral("Socket error [") + socket->errorString() + QLatin1Char(']'));
            break;
        }
        // Out now, not at a later turn of the event loop (what the system cannot take yet
        // stays in the socket's buffer).
        socket->flush();
        AddSessionLog(ownAddress() + QStringLiteral("::") + MaskFrameForLog(frame, true));
        QList<Outbound>& queue = m_connections[i].queue;
        queue.removeFirst();
        // A queue that held a long run of answers keeps none of its room once they are out.
        if (queue.isEmpty() && queue.capacity() > kMaxQueuedFrames) {
            m_letGo += queue.capacity() * qint64(sizeof(Outbound));
            queue = {};
        }
        m_connections[i].sentTurn = turn;
        ++sent;
        // What the system could not take stays with the socket, looked at from the next tick
        // on.
        if (const qint64 untaken = socket->bytesToWrite(); untaken > 0) {
            m_connections[i].untaken = untaken;
            m_connections[i].untakenTicks = 0;
            m_untaken.append({i, m_connections[i].serial});
        }
    }
    return sent;
}

void StationServer::AskRemote(const QString& ip, const QString& action, const QString& msg)
{
    if (ip.toUpper() == QLatin1String("ALL")) {
        for (int i = 1; i < m_connections.size(); ++i)
            if (isConnected(i))
                queueReply(i, action, msg);
        return;
    }
    // The connection that runs the station's session, else the one that spoke last: not
    // a stray one of the same address.
    const int target = m_connections.commandTarget(ip);
    if (target >= 0)
        queueReply(target, action, msg);
}

bool StationServer::ChkExistIP(const QString& ip) const
{
    for (int i = 1; i < m_connections.size(); ++i)
        if (isConnected(i) && m_connections[i].remoteIP == ip)
            return true;
    return false;
}

bool StationServer::ChkExistUser(const QString& user, const QString& exceptIP) const
{
    const QString u = user.trimmed(), ex = exceptIP.trimmed();
    for (int i = 1; i < m_connections.size(); ++i)
        if (isConnected(i) && m_connections[i].userName.trimmed() == u &&
            m_connections[i].remoteIP.trimmed() != ex)
            return true;
    return false;
}

void StationServer::SetUserName(const QString& user, int connection)
{
    if (connection >= 0 && connection < m_connections.size())
        m_connections[connection].userName = user;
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
