#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <functional>

// What a station sees of a counter started by a benchmark: a port of the run's own, and when
// the counter is ready, that is when a station's frame is answered (the kernel accepts
// connections as soon as the port listens, whether the program's loop runs or not).

// A port nothing listens on now: fixed ports collide when two runs share a machine.
inline quint16 FreeBenchPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    return probe.serverPort();
}

// A station at 127.0.0.1 (the café must allow that address) asking the counter's date and
// time, as a station does first.
class StationProbe
{
public:
    explicit StationProbe(quint16 port) : m_port(port) {}

    // Milliseconds since `since` at which the port first accepted and the frame was first
    // answered, -1 when not (yet).
    double listening = -1;
    double answered = -1;

    // Tries until a frame is answered, while `alive` and for at most `limitMs` since `since`.
    bool waitForReply(const QElapsedTimer& since, qint64 limitMs,
                      const std::function<bool()>& alive = {})
    {
        while (since.elapsed() < limitMs && (!alive || alive())) {
            if (m_socket.state() != QAbstractSocket::ConnectedState) {
                m_socket.abort();
                m_socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), m_port);
                if (!m_socket.waitForConnected(20)) {
                    QThread::usleep(500);
                    continue;
                }
                if (listening < 0)
                    listening = msSince(since);
                m_socket.write("DATETIME?127.0.0.1?");
                m_socket.flush();
            }
            if (m_socket.waitForReadyRead(20) && m_socket.readAll().startsWith("DATETIME?")) {
                answered = msSince(since);
                return true;
            }
        }
        return false;
    }

    // One more frame on the open connection: the milliseconds to its answer, -1 without one
    // within `waitMs`.
    double ask(int waitMs)
    {
        QElapsedTimer t;
        t.start();
        m_socket.readAll();
        m_socket.write("DATETIME?127.0.0.1?");
        m_socket.flush();
        while (t.elapsed() < waitMs)
            if (m_socket.waitForReadyRead(10) && m_socket.readAll().startsWith("DATETIME?"))
                return msSince(t);
        return -1;
    }

private:
    static double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

    quint16 m_port;
    QTcpSocket m_socket;
};
