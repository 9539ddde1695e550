#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;

// One running copy per café and user: the first copy holds a lock file and listens on a
// local socket that only its own user may reach; a second copy sends it the activation
// message and ends. The channel accepts nothing but that message, and only from the same
// user. Each café (its own settings) has its own lock and socket, so cafés kept apart on one
// machine never answer for one another.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // The key names the lock and the socket; tests pass their own.
    explicit SingleInstance(const QString& key = QStringLiteral("KOV"), QObject* parent = nullptr);
    ~SingleInstance() override;

    // The key of the café whose settings are kept at `settingsIdentity` (a settings file's
    // path: spellings of the same file give the same key).
    static QString keyFor(const QString& settingsIdentity);

    // True when this copy is the first (it now owns the lock and listens). False when
    // another copy runs; reachedRunning() then tells whether it was asked to come forward.
    bool claim();
    bool isPrimary() const { return m_primary; }
    // After a claim that found a running copy: false when that copy could not be reached.
    bool reachedRunning() const { return m_reached; }

    // The one message of the channel: the Shift key press of a second copy.
    static QByteArray activationMessage() { return QByteArrayLiteral("+"); }
    // Sends the activation message to the running copy; true when it was delivered.
    bool activateRunning(int timeoutMs = 1000) const;

    QString serverName() const;
    QString lockPath() const;
    // Where the lock file is kept (the user's runtime folder unless set).
    void setLockFolder(const QString& folder) { m_lockFolder = folder; }

signals:
    // A second copy of the same user asked this one to come to the front.
    void activationRequested();

private:
    void onNewConnection();
    void onReadable(QLocalSocket* socket);
    bool listen();

    QString m_key;
    QString m_lockFolder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_primary = false;
    bool m_reached = false;
};
