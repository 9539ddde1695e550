#pragma once

#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// A port nothing listens on at the moment.
inline quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    return probe.serverPort();
}

// A small station for loopback tests: connects from its own 127.0.0.x address, sends one
// frame and waits for the counter's answer.
class TestStation
{
public:
    explicit TestStation(const QString& address) : m_address(address) {}

    bool connectTo(quint16 port)
    {
        m_socket.bind(QHostAddress(m_address), 0);
        m_socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
        return m_socket.waitForConnected(5000);
    }
    void send(const QString& frame)
    {
        m_socket.write(frame.toLatin1());
        m_socket.flush();
    }
    // The next frame the counter sends, "" when none comes within the wait.
    QString next(int waitMs = 3000)
    {
        if (m_received.isEmpty())
            (void)QTest::qWaitFor([&] { return readSome(); }, waitMs);
        return m_received.isEmpty() ? QString() : m_received.takeFirst();
    }
    QString ask(const QString& frame, int waitMs = 3000)
    {
        send(frame);
        return next(waitMs);
    }
    // Everything received during the wait.
    QStringList drain(int waitMs)
    {
        QTest::qWait(waitMs);
        readSome();
        QStringList all = m_received;
        m_received.clear();
        return all;
    }
    bool waitForClose(int waitMs = 3000)
    {
        return QTest::qWaitFor(
            [&] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, waitMs);
    }
    void close()
    {
        m_socket.disconnectFromHost();
        if (m_socket.state() != QAbstractSocket::UnconnectedState)
            m_socket.waitForDisconnected(1000);
    }
    QTcpSocket& socket() { return m_socket; }

private:
    bool readSome()
    {
        const QByteArray data = m_socket.readAll();
        if (!data.isEmpty())
            m_received << QString::fromLatin1(data);
        return !m_received.isEmpty();
    }

    QString m_address;
    QTcpSocket m_socket;
    QStringList m_received;
};
