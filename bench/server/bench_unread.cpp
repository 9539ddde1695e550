// What stations that never read cost the counter. The server runs here over a small database
// in a temporary folder; a thread of this program plays the stations with plain sockets that
// never read: each sends a booked customer's NAMEPASS with a long password (the answer echoes
// it) every period, and connects again when the counter lets it go.
//
// Prints the server's resident memory each few seconds over what it had before the stations
// came, its peak, and how many connections the counter let go.
//
//   bench_unread [--stations 40] [--seconds 45] [--period-ms 150] [--password 30000]
#include "BenchDatabase.h"
#include "ProcessMemory.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "server/StationServer.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
struct Options
{
    int stations = 40;
    int seconds = 45;
    int periodMs = 150;
    int password = 30000;
};

QString address(int k)
{
    return QStringLiteral("127.0.1.%1").arg(k + 1);
}

int connectFrom(const QString& from, quint16 port)
{
    // The socket stays blocking until the connect below has finished, so the handshake completes
    // before any send.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.toLatin1().constData(), &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    // Binding to the station's address before connecting makes the server see the connection come
    // from that station; the kernel picks the local port. If either step fails, the descriptor is
    // closed and -1 returned, and the caller tries again next period.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// The stations: every period each sends its frame whole, or nothing when the system would
// not take it whole; a connection the counter closed is made again.
void playStations(const Options& o, quint16 port, const QString& day, std::atomic<bool>& stop,
                  std::atomic<int>& reconnects)
{
    std::vector<int> fds(size_t(o.stations), -1);
    std::vector<QByteArray> frames;
    for (int k = 0; k < o.stations; ++k)
        frames.push_back((QStringLiteral("NAMEPASS?") + address(k) + QStringLiteral("?Cust%C1%") +
                          QString(o.password, QLatin1Char('p')) + QLatin1Char('%') + day)
                             .toLatin1());
    while (!stop) {
        for (int k = 0; k < o.stations; ++k) {
            if (fds[size_t(k)] < 0) {
                fds[size_t(k)] = connectFrom(address(k), port);
                if (fds[size_t(k)] < 0)
                    continue;
            }
            const QByteArray& f = frames[size_t(k)];
            // MSG_NOSIGNAL turns a send on a connection the server closed into an error return
            // instead of SIGPIPE ending the process.
            const ssize_t n = ::send(fds[size_t(k)], f.constData(), size_t(f.size()),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            // A full buffer (EAGAIN or EWOULDBLOCK) keeps the connection for the next period. Any
            // other error counts as a connection let go, and the -1 makes the next pass reconnect.
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                ::close(fds[size_t(k)]);
                fds[size_t(k)] = -1;
                ++reconnects;
            }
        }
        // The sleep follows a whole pass, so each station's interval is the period plus the time
        // the pass took.
        std::this_thread::sleep_for(std::chrono::milliseconds(o.periodMs));
    }
    for (int fd : fds)
        if (fd >= 0)
            ::close(fd);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments();
    // Arguments are read as flag and value pairs. An unknown flag skips its value, and a lone
    // trailing argument is ignored. A non-number reads as 0, which the clamps raise to 1.
    for (int k = 1; k + 1 < args.size(); k += 2) {
        const QString a = args[k];
        const int v = args[k + 1].toInt();
        if (a == "--stations")
            o.stations = std::clamp(v, 1, 250);
        else if (a == "--seconds")
            o.seconds = std::max(1, v);
        else if (a == "--period-ms")
            o.periodMs = std::max(1, v);
        else if (a == "--password")
            o.password = std::clamp(v, 1, 32000);
    }
    QTemporaryDir dir;
    MemorySettingsStore settings;
    UseBenchDatabase(settings, dir.path() + QLatin1Char('/'));
    const int today = ToDayNumber(QDate::currentDate());
    {
        // The scope closes this connection before the server starts.
        Connection db(DatabaseFile(), DatabaseKey());
        for (int k = 0; k < o.stations; ++k) {
            db.execute("INSERT INTO IP (IPAddr) VALUES (?)", {address(k)});
            db.execute("INSERT INTO Computer (ComNo, IPAddr, ComStatus, Pay, OPay) VALUES (?, ?, "
                       "'Disconnect', 1.5, 2)",
                       {k + 1, address(k)});
        }
        // This booking is what the stations' NAMEPASS frames name: customer C1 on today's day
        // number.
        db.execute("INSERT INTO Booking (CustIC, BDate, BDur) VALUES ('C1', ?, 600)", {today});
    }
    quint16 port = 0;
    {
        // Listening on port 0 makes the kernel choose a free port; the probe closes at the end of
        // the block, leaving the port for the server.
        QTcpServer probe;
        probe.listen(QHostAddress::AnyIPv4, 0);
        port = probe.serverPort();
    }
    StationServer server;
    if (!server.start(port)) {
        std::fprintf(stderr, "cannot listen on %u\n", unsigned(port));
        return 1;
    }
    QElapsedTimer settle;
    settle.start();
    // Half a second of event processing lets the server settle before the baseline memory is read.
    while (settle.elapsed() < 500)
        app.processEvents(QEventLoop::AllEvents, 50);
    const qint64 before = ProcessMemory::resident();
    // Resetting the peak makes the reported peak cover only the run with stations.
    ProcessMemory::resetPeak();
    std::printf("%d stations that never read, a %d-character password every %d ms, %d s\n",
                o.stations, o.password, o.periodMs, o.seconds);
    std::printf("resident before: %.1f MB\n", ProcessMemory::megabytes(before));
    std::atomic<bool> stop{false};
    std::atomic<int> reconnects{0};
    std::thread stations(playStations, std::cref(o), port, QString::number(today), std::ref(stop),
                         std::ref(reconnects));
    QElapsedTimer run;
    run.start();
    qint64 nextReport = 5000;
    int mostConnected = 0;
    // Events are processed in 20 ms slices so the server keeps serving while the main thread
    // samples it.
    while (run.elapsed() < qint64(o.seconds) * 1000) {
        app.processEvents(QEventLoop::AllEvents, 20);
        mostConnected = std::max(mostConnected, server.activeCount());
        // A report every 5,000 ms prints as 5 s, 10 s and so on.
        if (run.elapsed() >= nextReport) {
            std::printf("%3lld s: resident %+.1f MB, connected %d, let go %d\n", nextReport / 1000,
                        ProcessMemory::megabytes(ProcessMemory::resident() - before),
                        server.activeCount(), reconnects.load());
            std::fflush(stdout);
            nextReport += 5000;
        }
    }
    stop = true;
    // Joining first makes the reconnect count final and closes every station socket before the
    // server stops.
    stations.join();
    std::printf("peak over before: %.1f MB (%.0f KB a station); connections let go: %d\n",
                ProcessMemory::megabytes(ProcessMemory::peak() - before),
                double(ProcessMemory::peak() - before) / 1024.0 / o.stations, reconnects.load());
    server.stop();
    return 0;
}
