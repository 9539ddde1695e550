// Load test of the station server: simulated stations on loopback (127.0.x.y), each on
// its own connection doing NAMEPASS, LOGIN, a USAGE per period and LOGOUT, against a
// database of one million bookings made here in a temporary folder. Prints frames per
// second, the time from a frame sent to its reply received, and the server's own cost
// per frame.
//
//   bench_stations [--stations 500] [--seconds 30] [--period-ms 1000] [--bookings 1000000]
#include "BenchDatabase.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/Statement.h"
#include "data/Transaction.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "server/StationServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {
using SteadyClock = std::chrono::steady_clock;

struct Options
{
    int stations = 500;
    int seconds = 30;
    int periodMs = 1000;
    int bookings = 1000000;
};

Options parseArgs(const QStringList& args)
{
    Options o;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const int v = args[i + 1].toInt();
        if (args[i] == "--stations")
            o.stations = std::clamp(v, 1, 2000);
        else if (args[i] == "--seconds")
            o.seconds = std::clamp(v, 5, 300);
        else if (args[i] == "--period-ms")
            o.periodMs = std::clamp(v, 100, 60000);
        else if (args[i] == "--bookings")
            o.bookings = std::clamp(v, 0, 5000000);
    }
    return o;
}

QString stationAddress(int n) // n from 0
{
    return QStringLiteral("127.0.%1.%2").arg(1 + n / 250).arg(2 + n % 250);
}

QString customerIC(int n)
{
    return QStringLiteral("%1-01-%2").arg(800000 + n).arg(n % 10000, 4, 10, QLatin1Char('0'));
}

// Stations 0, 2, 4, ... are members; the others customers with a booking for today.
bool isMember(int n)
{
    return n % 2 == 0;
}

void seedDatabase(const Options& o, int today)
{
    Connection& db = SharedConnection();
    Transaction t(db);
    Statement& computer = db.cached(
        "INSERT INTO Computer (ComNo, IPAddr, ComStatus, Pay, OPay) VALUES (?, ?, 'Free', 1.5, 2)");
    Statement& ip = db.cached("INSERT INTO IP (IPAddr) VALUES (?)");
    Statement& member = db.cached("INSERT INTO Member (MemNo, MPass, MaxUsage, CurUsage, "
                                  "Discount, MEDate, BonusPoint) VALUES (?, ?, 500, 0, 0, ?, 0)");
    for (int n = 0; n < o.stations; ++n) {
        computer.bind(1, n + 1).bind(2, stationAddress(n));
        while (computer.step()) {
        }
        computer.reset();
        ip.bind(1, stationAddress(n));
        while (ip.step()) {
        }
        ip.reset();
        member.bind(1, n + 1).bind(2, QStringLiteral("pw%1").arg(n)).bind(3, today + 365);
        while (member.step()) {
        }
        member.reset();
    }
    // A history of finished sessions over three years, and today's waiting bookings.
    Statement& booking =
        db.cached("INSERT INTO Booking (ComNo, MemNo, CustIC, BDate, BDur, BStart, BEnd, Pay, "
                  "OPay, BDone) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 1)");
    QRandomGenerator rng(42);
    for (int k = 0; k < o.bookings; ++k) {
        const int n = int(rng.bounded(o.stations));
        const bool mem = rng.bounded(2) == 0;
        const int dur = 15 + int(rng.bounded(180));
        const int start = 8 * 3600 + int(rng.bounded(12 * 3600));
        booking.bind(1, 1 + int(rng.bounded(o.stations)))
            .bind(2, mem ? QVariant(1 + n) : QVariant())
            .bind(3, mem ? kNoCustomerIC : customerIC(n))
            .bind(4, today - 1 - int(rng.bounded(3 * 365)))
            .bind(5, dur)
            .bind(6, start)
            .bind(7, start + dur * 60)
            .bind(8, dur / 60.0 * 1.5);
        while (booking.step()) {
        }
        booking.reset();
    }
    Statement& waiting =
        db.cached("INSERT INTO Booking (CustIC, BDate, BDur, OLog) VALUES (?, ?, 600, 0)");
    for (int n = 0; n < o.stations; ++n) {
        if (isMember(n))
            continue;
        waiting.bind(1, customerIC(n)).bind(2, today);
        while (waiting.step()) {
        }
        waiting.reset();
    }
    t.commit();
}

struct Results
{
    std::mutex lock;
    std::vector<double> replyMs;
    std::atomic<int> frames{0};
    std::atomic<int> unanswered{0};
    std::atomic<int> refused{0};
    std::atomic<int> loggedOut{0};
};

// One simulated station, living in the load generator's thread.
class SimStation : public QObject
{
public:
    SimStation(int n, quint16 port, const Options& o, Results& r, SteadyClock::time_point stopAt)
        : m_n(n), m_port(port), m_options(o), m_results(r), m_stopAt(stopAt), m_socket(this),
          m_timer(this)
    {
        m_ip = stationAddress(n);
        connect(&m_socket, &QTcpSocket::connected, this, [this] { sendNext(); });
        connect(&m_socket, &QTcpSocket::readyRead, this, [this] { onReply(); });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { sendNext(); });
    }
    void start()
    {
        m_socket.bind(QHostAddress(m_ip), 0);
        m_socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), m_port);
    }
    bool finished() const { return m_step == Step::Done; }

private:
    enum class Step
    {
        NamePass,
        Login,
        Usage,
        Logout,
        Done
    };

    void sendNext()
    {
        const QString day = QString::number(ToDayNumber(QDate::currentDate()));
        const QString user = isMember(m_n) ? QStringLiteral("Mem%%1").arg(m_n + 1)
                                           : QStringLiteral("Cust%") + customerIC(m_n);
        QString frame;
        if (m_step == Step::Usage && SteadyClock::now() >= m_stopAt)
            m_step = Step::Logout;
        switch (m_step) {
        case Step::NamePass:
            frame = QStringLiteral("NAMEPASS?") + m_ip + QLatin1Char('?') + user +
                    QStringLiteral("%pw") + QString::number(m_n) + QLatin1Char('%') + day;
            break;
        case Step::Login:
            frame =
                QStringLiteral("LOGIN?") + m_ip + QLatin1Char('?') + user + QLatin1Char('%') + day;
            break;
        case Step::Usage:
        case Step::Logout:
            frame = QStringLiteral("%1?%2?%3")
                        .arg(m_step == Step::Usage ? "USAGE" : "LOGOUT", m_ip, m_key);
            break;
        case Step::Done:
            return;
        }
        m_sentAt = SteadyClock::now();
        m_waiting = true;
        m_socket.write(frame.toLatin1());
    }

    void onReply()
    {
        const QString reply = QString::fromLatin1(m_socket.readAll());
        if (!m_waiting)
            return;
        m_waiting = false;
        const double ms =
            std::chrono::duration<double, std::milli>(SteadyClock::now() - m_sentAt).count();
        {
            std::lock_guard<std::mutex> g(m_results.lock);
            m_results.replyMs.push_back(ms);
        }
        ++m_results.frames;
        const QString msg = reply.section(QLatin1Char('?'), 2);
        switch (m_step) {
        case Step::NamePass:
            m_step = reply.startsWith("NAMEPASS?") ? Step::Login : Step::Done;
            if (m_step == Step::Done)
                std::printf("%s: NAMEPASS answered %s\n", qPrintable(m_ip), qPrintable(reply));
            break;
        case Step::Login:
            if (reply.startsWith("LOGIN?")) {
                const QString day = QString::number(ToDayNumber(QDate::currentDate()));
                m_key = msg + QLatin1Char('%') +
                        (isMember(m_n) ? QStringLiteral("Mem%%1").arg(m_n + 1)
                                       : QStringLiteral("Cust%") + customerIC(m_n)) +
                        QLatin1Char('%') + day;
                m_step = Step::Usage;
            } else {
                ++m_results.refused;
                m_step = Step::Done;
            }
            break;
        case Step::Usage:
            break;
        case Step::Logout:
            if (reply.endsWith(QLatin1String("?4")))
                ++m_results.loggedOut;
            else
                std::printf("logout of %s answered %s\n", qPrintable(m_key), qPrintable(reply));
            m_step = Step::Done;
            m_socket.disconnectFromHost();
            return;
        case Step::Done:
            return;
        }
        if (m_step == Step::Done)
            return;
        // The next frame one period after this one was sent.
        const auto next = m_sentAt + std::chrono::milliseconds(m_options.periodMs);
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(next - SteadyClock::now());
        m_timer.start(int(std::max<qint64>(0, wait.count())));
    }

    int m_n;
    quint16 m_port;
    const Options& m_options;
    Results& m_results;
    SteadyClock::time_point m_stopAt;
    QString m_ip;
    QString m_key;
    QTcpSocket m_socket;
    QTimer m_timer;
    Step m_step = Step::NamePass;
    bool m_waiting = false;
    SteadyClock::time_point m_sentAt;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options o = parseArgs(app.arguments());
    QTemporaryDir dir;
    MemorySettingsStore settings;
    LogPrompter prompter;
    Prompter::setInstance(&prompter);
    UseBenchDatabase(settings, dir.path());

    QElapsedTimer seedTimer;
    seedTimer.start();
    const int today = ToDayNumber(QDate::currentDate());
    seedDatabase(o, today);
    const qint64 bookings = SharedConnection().scalar("SELECT count(*) FROM Booking").toLongLong();
    std::printf("database: %lld bookings, %d stations, made in %.1f s\n", bookings, o.stations,
                seedTimer.elapsed() / 1000.0);

    StationServer server;
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    if (!server.start(port)) {
        std::printf("cannot listen: %s\n", qPrintable(server.infoLog()));
        return 1;
    }
    std::vector<double> handlingUs;
    QObject::connect(&server, &StationServer::frameHandled,
                     [&](qint64 ns) { handlingUs.push_back(ns / 1000.0); });

    Results results;
    QThread generator;
    generator.start();
    const auto begin = SteadyClock::now();
    const auto stopAt = begin + std::chrono::seconds(o.seconds);
    std::vector<SimStation*> stations;
    for (int n = 0; n < o.stations; ++n) {
        auto* s = new SimStation(n, port, o, results, stopAt);
        s->moveToThread(&generator);
        stations.push_back(s);
    }
    // Stations join in waves, as a café's machines are switched on.
    for (int n = 0; n < o.stations; ++n) {
        SimStation* s = stations[size_t(n)];
        QTimer::singleShot(n * 4, s, [s] { s->start(); });
    }

    // Count steady-state frames after everyone joined and logged in.
    const auto warmEnd = begin + std::chrono::milliseconds(o.stations * 4 + 3 * o.periodMs);
    int warmFrames = -1;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const auto now = SteadyClock::now();
        if (warmFrames < 0 && now >= warmEnd)
            warmFrames = results.frames;
        const bool allDone = std::all_of(stations.begin(), stations.end(),
                                         [](SimStation* s) { return s->finished(); });
        if (allDone || now > stopAt + std::chrono::seconds(15))
            app.quit();
    });
    poll.start();
    app.exec();
    const auto end = SteadyClock::now();

    for (SimStation* s : stations)
        QMetaObject::invokeMethod(
            s, [s] { delete s; }, Qt::BlockingQueuedConnection);
    generator.quit();
    generator.wait();

    const double steadySecs =
        std::chrono::duration<double>(std::min(end, stopAt) - warmEnd).count();
    const int steadyFrames = results.frames - std::max(0, warmFrames);
    std::lock_guard<std::mutex> g(results.lock);
    std::printf("frames answered: %d (refused logins %d)\n", int(results.frames),
                int(results.refused));
    std::printf("steady load: %.0f frames/s over %.1f s\n",
                steadySecs > 0 ? steadyFrames / steadySecs : 0.0, steadySecs);
    std::printf("reply time: median %.1f ms, p99 %.1f ms, max %.1f ms\n",
                percentile(results.replyMs, 0.5), percentile(results.replyMs, 0.99),
                percentile(results.replyMs, 1.0));
    std::printf("server cost per frame: median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                percentile(handlingUs, 0.5) / 1000.0, percentile(handlingUs, 0.99) / 1000.0,
                percentile(handlingUs, 1.0) / 1000.0);
    std::printf("sessions logged out: %d of %d\n", int(results.loggedOut), o.stations);
    return 0;
}
