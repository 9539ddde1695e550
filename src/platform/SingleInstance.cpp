#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {
// Per-user folder for the lock (the runtime folder is private to the user).
QString runtimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

QString userTag()
{
#ifdef Q_OS_UNIX
    return QString::number(uint(::getuid()));
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

// True when the peer of a local connection runs as this program's own user.
bool peerIsSameUser(QLocalSocket* socket)
{
#if defined(Q_OS_LINUX)
    struct ucred cred;
    socklen_t len = sizeof(cred);
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
#else
    // Elsewhere the socket's own access rights (user only) keep other users out.
    Q_UNUSED(socket);
    return true;
#endif
}
} // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent), m_key(key) {}

QString SingleInstance::keyFor(const QString& settingsIdentity)
{
    if (settingsIdentity.isEmpty())
        return QStringLiteral("KOV");
    // The file may not exist yet: its folder's real path, then its name.
    const QFileInfo file(settingsIdentity);
    QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(file.absolutePath());
    return QStringLiteral("KOV|") + folder + QLatin1Char('/') + file.fileName();
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::serverName() const
{
    // The name carries the user, so two users of one machine each get their own copy.
    const QByteArray id = (m_key + QLatin1Char('|') + userTag()).toUtf8();
    return QStringLiteral("kov-") +
           QString::fromLatin1(
               QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex().left(16));
}

QString SingleInstance::lockPath() const
{
    const QString folder = m_lockFolder.isEmpty() ? runtimeFolder() : m_lockFolder;
    return folder + QLatin1Char('/') + serverName() + QStringLiteral(".lock");
}

bool SingleInstance::claim()
{
    m_lock = std::make_unique<QLockFile>(lockPath());
    m_lock->setStaleLockTime(0);
    // A lock left by a copy that died is taken over by tryLock itself (its process is gone);
    // the age of a live copy's lock never makes it stale.
    m_reached = false;
    if (!m_lock->tryLock(100)) {
        if (m_lock->error() == QLockFile::LockFailedError) {
            m_reached = activateRunning();
            m_lock.reset();
            return false;
        }
        // No lock can be made here (a folder without write access): better one copy too
        // many than none at all.
        m_lock.reset();
    }
    m_primary = listen();
    return m_primary;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A copy that answers keeps its line (one whose lock lies elsewhere); a socket file
    // left by a copy that died is cleared.
    QLocalSocket probe;
    probe.connectToServer(serverName());
    if (probe.waitForConnected(100)) {
        probe.abort();
        return true;
    }
    QLocalServer::removeServer(serverName());
    if (!m_server->listen(serverName()))
        return true; // still the only copy; it just cannot be activated
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return true;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadable(socket); });
        if (socket->bytesAvailable() > 0)
            onReadable(socket);
    }
}

void SingleInstance::onReadable(QLocalSocket* socket)
{
    // Only the exact activation message counts; anything else (or more) closes the line.
    const QByteArray data = socket->read(16);
    if (data == activationMessage())
        emit activationRequested();
    socket->disconnectFromServer();
}

bool SingleInstance::activateRunning(int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(activationMessage());
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.waitForDisconnected(timeoutMs);
    return sent;
}
