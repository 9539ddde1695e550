// Load test of the station server. The server runs here, on this program's main thread, over
// a database of a million bookings made in a temporary folder; the simulated stations run in
// a separate process (this program started again with --simulate), spread over several
// threads, each station on its own connection from its own loopback address (127.0.x.y)
// doing NAMEPASS, LOGIN, a USAGE per period and LOGOUT.
//
// Prints the time from a frame sent to its reply received (every station but the flooder),
// the server's whole cost per frame (reading, handling, sending), its share of one core,
// the same routine called bare on the same file for comparison, and the station process's
// own load and lateness to show that it keeps up. Before the stations start, LOGIN's own
// reads are timed with 3,000 bookings open beside the bare engine's same reads.
//
//   bench_stations [--stations 2000] [--seconds 40] [--period-ms 1000] [--bookings 1000000]
//                  [--flood 0..N] [--threads 4] [--sync full|normal] [--outside-writer]
//                  [--lock-held SECONDS] [--held-flood ADDRESSES] [--flood-count N]
//                  [--check-flood ADDRESSES] [--check-frames N] [--full-addresses N]
//                  [--probe-seconds S]
//
// --flood N: stations 0 to N-1 (each its own address) send wrong supervisor passwords as
// fast as the server answers, for the whole run. --sync normal: the database as it was before
// commits were synced (to measure what FULL costs). --outside-writer: another program's
// connection writes one row every 250 ms for the whole run, waiting at most 2 s for the lock.
// --lock-held S: another program's connection takes the write lock in the middle of the run
// and keeps it S seconds; every tenth frame of a logged-in station is then a status change,
// which waits for the lock. Prints how long after the lock went each frame held by it was
// answered (the answers are to leave within two ticks).
// --held-flood N: after the run, N addresses each send what the server may hold for one
// address, once with the file free and once during another program's lock: a status change,
// then frames of 32 KB up to the bound and one past it; or then the smallest frames (11 bytes);
// or connections that connect, send one frame and close. Prints the server's peak memory over
// what it had before, each time, what stayed once the lock went, and the connections let go
// for passing the bound. --flood-count N: the frames or connections each address sends (by
// default as many as an older bound let one address hold, within a total for many addresses).
// --check-flood N: after the run, N addresses each send a wrong supervisor password, then
// --check-frames status changes behind it (each waits for the try's answer, which comes at the
// pace of the supervisor's turns), with the file free. --full-addresses N: after the run, N
// addresses each send the smallest frames during another program's lock until what they may
// hold is full, then the lock goes. For both: the longest time the server's loop did not turn
// until all the held work ran, and what a fresh connection's DATETIME took meanwhile (asked
// every 200 ms from an address with nothing held); after --full-addresses, the resident memory
// before, with all of it held, and 1 and 3 s after the stations left. --probe-seconds S: the server
// thread's CPU while a station's work waits for another program's lock (the lock probe), beside the
// same with nothing held, and how soon after the lock goes the held answer comes.
#include "BenchDatabase.h"
#include "ProcessMemory.h"
#include "SyncCounter.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Statement.h"
#include "data/Transaction.h"
#include "platform/Clock.h"
#include "platform/OpenFiles.h"
#include "platform/Prompter.h"
#include "server/Sessions.h"
#include "server/StationServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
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
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <malloc.h>
#include <memory>
#include <sqlcipher/sqlite3.h>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {
using SteadyClock = std::chrono::steady_clock;

struct Options
{
    int stations = 2000;
    int seconds = 40;
    int periodMs = 1000;
    int bookings = 1000000;
    int threads = 4;
    int flood = 0; // flooding addresses
    bool syncNormal = false;
    bool outsideWriter = false;
    int lockHeld = 0;      // seconds
    int heldFlood = 0;     // addresses
    int floodCount = 0;    // frames or connections per address; 0 for the default
    int checkFlood = 0;    // addresses trying the supervisor's password with work behind
    int checkFrames = 300; // frames each of them sends behind its try
    int fullAddresses = 0; // addresses at their held bound when the lock goes
    int probeSeconds = 0;  // the lock probe's cost measured this long
    // The station process.
    bool simulate = false;
    int port = 0;
    QString out;
};

Options parseArgs(const QStringList& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        const QString v = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == "--simulate") {
            o.simulate = true;
            continue;
        }
        if (a == "--outside-writer") {
            o.outsideWriter = true;
            continue;
        }
        ++i;
        if (a == "--stations")
            o.stations = std::clamp(v.toInt(), 1, 4000);
        else if (a == "--seconds")
            o.seconds = std::clamp(v.toInt(), 5, 600);
        else if (a == "--period-ms")
            o.periodMs = std::clamp(v.toInt(), 100, 60000);
        else if (a == "--bookings")
            o.bookings = std::clamp(v.toInt(), 0, 5000000);
        else if (a == "--threads")
            o.threads = std::clamp(v.toInt(), 1, 16);
        else if (a == "--lock-held")
            o.lockHeld = std::clamp(v.toInt(), 0, 60);
        else if (a == "--held-flood")
            o.heldFlood = std::clamp(v.toInt(), 0, 4000);
        else if (a == "--flood-count")
            o.floodCount = std::clamp(v.toInt(), 0, 100000);
        else if (a == "--flood")
            o.flood = std::clamp(v.toInt(), 0, 64);
        else if (a == "--check-flood")
            o.checkFlood = std::clamp(v.toInt(), 0, 3999);
        else if (a == "--check-frames")
            o.checkFrames = std::clamp(v.toInt(), 1, 5000);
        else if (a == "--full-addresses")
            o.fullAddresses = std::clamp(v.toInt(), 0, 3999);
        else if (a == "--probe-seconds")
            o.probeSeconds = std::clamp(v.toInt(), 0, 60);
        else if (a == "--sync")
            o.syncNormal = v == "normal";
        else if (a == "--port")
            o.port = v.toInt();
        else if (a == "--out")
            o.out = v;
    }
    return o;
}

// Stations join 4 ms apart, as a café's machines are switched on.
constexpr int kJoinGapMs = 4;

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

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// ---- the station process ----

// What one generator thread measured.
struct ThreadResults
{
    std::vector<double> replyMs;       // every answered frame but the flooder's
    std::vector<double> steadyReplyMs; // USAGE after everyone joined, before anyone left
    std::vector<double> joinReplyMs;   // NAMEPASS and LOGIN
    std::vector<double> leaveReplyMs;  // LOGOUT
    std::vector<double> lateMs;        // how late each planned send left
    // Frames answered after more than a second: when they were answered, in milliseconds of
    // the steady clock (the same in both processes).
    std::vector<double> slowAnsweredAt;
    int floodFrames = 0;
    int refused = 0;
    int loggedOut = 0;
    std::atomic<int> finished{0}; // read by the process's main thread to stop
    std::atomic<int> inUsage{0};  // and to tell when everyone is in
};

class SimStation : public QObject
{
public:
    SimStation(int n, const Options& o, ThreadResults& r, const std::atomic<qint64>& warmEnd,
               SteadyClock::time_point stopAt)
        : m_n(n), m_options(o), m_results(r), m_warmEnd(warmEnd), m_steadyEnd(stopAt),
          m_stopAt(stopAt), m_socket(this), m_timer(this)
    {
        m_ip = stationAddress(n);
        m_flooder = n < o.flood;
        // Each station stops as long after the others as it joined: a café's stations are
        // not all logged out in the same instant.
        m_stopAt += std::chrono::milliseconds(n * kJoinGapMs);
        connect(&m_socket, &QTcpSocket::connected, this, [this] {
            m_planned = SteadyClock::now();
            sendNext();
        });
        connect(&m_socket, &QTcpSocket::readyRead, this, [this] { onReply(); });
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] { sendNext(); });
    }
    void start()
    {
        m_socket.bind(QHostAddress(m_ip), 0);
        m_socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), quint16(m_options.port));
    }

private:
    enum class Step
    {
        NamePass,
        Login,
        Usage,
        Logout,
        Done
    };

    QString user() const
    {
        return isMember(m_n) ? QStringLiteral("Mem%%1").arg(m_n + 1)
                             : QStringLiteral("Cust%") + customerIC(m_n);
    }

    void sendNext()
    {
        const auto now = SteadyClock::now();
        m_results.lateMs.push_back(
            std::chrono::duration<double, std::milli>(now - m_planned).count());
        const QString day = QString::number(ToDayNumber(QDate::currentDate()));
        QString frame;
        if (m_flooder) {
            if (now >= m_stopAt) {
                finish();
                return;
            }
            frame = QStringLiteral("NAMEPASS?%1?Admin%Admin%guess%2%%3")
                        .arg(m_ip)
                        .arg(m_floodGuess++)
                        .arg(day);
        } else {
            if (m_step == Step::Usage && now >= m_stopAt)
                m_step = Step::Logout;
            switch (m_step) {
            case Step::NamePass:
                frame = QStringLiteral("NAMEPASS?") + m_ip + QLatin1Char('?') + user() +
                        QStringLiteral("%pw") + QString::number(m_n) + QLatin1Char('%') + day;
                break;
            case Step::Login:
                frame = QStringLiteral("LOGIN?") + m_ip + QLatin1Char('?') + user() +
                        QLatin1Char('%') + day;
                break;
            case Step::Usage:
            case Step::Logout:
                // A status change now and then, which writes (the next USAGE writes back).
                if (m_step == Step::Usage && m_options.lockHeld > 0 && ++m_usages % 10 == 0)
                    frame = QStringLiteral("COMSTATE?%1?Busy").arg(m_ip);
                else
                    frame = QStringLiteral("%1?%2?%3")
                                .arg(m_step == Step::Usage ? "USAGE" : "LOGOUT", m_ip, m_key);
                break;
            case Step::Done:
                return;
            }
        }
        m_sentAt = now;
        m_waiting = true;
        m_socket.write(frame.toLatin1());
    }

    void finish()
    {
        m_step = Step::Done;
        ++m_results.finished;
        m_socket.disconnectFromHost();
    }

    void onReply()
    {
        const QString reply = QString::fromLatin1(m_socket.readAll());
        if (!m_waiting)
            return;
        m_waiting = false;
        const auto now = SteadyClock::now();
        if (m_flooder) {
            // As fast as the server answers.
            ++m_results.floodFrames;
            m_planned = now;
            sendNext();
            return;
        }
        const double ms = std::chrono::duration<double, std::milli>(now - m_sentAt).count();
        m_results.replyMs.push_back(ms);
        if (ms > 1000)
            m_results.slowAnsweredAt.push_back(
                std::chrono::duration<double, std::milli>(now.time_since_epoch()).count());
        if (m_step == Step::NamePass || m_step == Step::Login)
            m_results.joinReplyMs.push_back(ms);
        else if (m_step == Step::Logout)
            m_results.leaveReplyMs.push_back(ms);
        if (m_sentAt.time_since_epoch().count() >= m_warmEnd.load() && m_sentAt < m_steadyEnd &&
            m_step == Step::Usage)
            m_results.steadyReplyMs.push_back(ms);
        const QString msg = reply.section(QLatin1Char('?'), 2);
        switch (m_step) {
        case Step::NamePass:
            m_step = reply.startsWith("NAMEPASS?") ? Step::Login : Step::Done;
            if (m_step == Step::Done) {
                std::fprintf(stderr, "%s: NAMEPASS answered %s\n", qPrintable(m_ip),
                             qPrintable(reply));
                finish();
                return;
            }
            break;
        case Step::Login:
            if (reply.startsWith("LOGIN?")) {
                const QString day = QString::number(ToDayNumber(QDate::currentDate()));
                m_key = msg + QLatin1Char('%') + user() + QLatin1Char('%') + day;
                m_step = Step::Usage;
                ++m_results.inUsage;
            } else {
                ++m_results.refused;
                finish();
                return;
            }
            break;
        case Step::Usage:
            break;
        case Step::Logout:
            if (reply.endsWith(QLatin1String("?4")))
                ++m_results.loggedOut;
            else
                std::fprintf(stderr, "logout of %s answered %s\n", qPrintable(m_key),
                             qPrintable(reply));
            finish();
            return;
        case Step::Done:
            return;
        }
        // The next frame one period after this one was sent (at once when the answer came
        // later than that: the time waited for it is the server's, not this thread's).
        m_planned = std::max(now, m_sentAt + std::chrono::milliseconds(m_options.periodMs));
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(m_planned - now);
        m_timer.start(int(std::max<qint64>(0, wait.count())));
    }

    int m_n;
    const Options& m_options;
    ThreadResults& m_results;
    // Steady: everyone joined and nobody left yet.
    const std::atomic<qint64>& m_warmEnd;
    SteadyClock::time_point m_steadyEnd, m_stopAt;
    QString m_ip;
    QString m_key;
    QTcpSocket m_socket;
    QTimer m_timer;
    Step m_step = Step::NamePass;
    bool m_flooder = false;
    int m_floodGuess = 0;
    int m_usages = 0;
    bool m_waiting = false;
    SteadyClock::time_point m_sentAt, m_planned;
};

void writeVector(QFile& f, const std::vector<double>& v)
{
    const qint64 n = qint64(v.size());
    f.write(reinterpret_cast<const char*>(&n), sizeof n);
    f.write(reinterpret_cast<const char*>(v.data()), qint64(sizeof(double)) * n);
}

std::vector<double> readVector(QFile& f)
{
    qint64 n = 0;
    f.read(reinterpret_cast<char*>(&n), sizeof n);
    std::vector<double> v(size_t(std::max<qint64>(0, n)));
    f.read(reinterpret_cast<char*>(v.data()), qint64(sizeof(double)) * n);
    return v;
}

int simulate(QCoreApplication& app, const Options& o)
{
    RaiseOpenFilesLimit();
    const auto begin = SteadyClock::now();
    // Steady from two periods after every station logged in (the server has caught up
    // with the logins by then) until the first station logs out.
    std::atomic<qint64> warmEnd{std::numeric_limits<qint64>::max()};
    const auto stopAt = begin + std::chrono::seconds(o.seconds);
    const double cpuStart = processCpuSeconds();

    std::vector<std::unique_ptr<QThread>> threads;
    std::vector<std::unique_ptr<ThreadResults>> results;
    std::vector<SimStation*> stations;
    for (int t = 0; t < o.threads; ++t) {
        threads.push_back(std::make_unique<QThread>());
        results.push_back(std::make_unique<ThreadResults>());
        threads.back()->start();
    }
    std::vector<int> perThread(size_t(o.threads), 0);
    for (int n = 0; n < o.stations; ++n) {
        const int t = n % o.threads;
        ++perThread[size_t(t)];
        auto* s = new SimStation(n, o, *results[size_t(t)], warmEnd, stopAt);
        s->moveToThread(threads[size_t(t)].get());
        stations.push_back(s);
        QTimer::singleShot(n * kJoinGapMs, s, [s] { s->start(); });
    }
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Counted on the generator threads; read here only to stop.
        int finished = 0, inUsage = 0;
        for (const auto& r : results) {
            finished += r->finished;
            inUsage += r->inUsage;
        }
        if (inUsage >= o.stations - o.flood &&
            warmEnd.load() == std::numeric_limits<qint64>::max()) {
            const auto at = SteadyClock::now() + std::chrono::milliseconds(2 * o.periodMs);
            warmEnd = at.time_since_epoch().count();
            // The server measures the same window.
            std::printf("steady %d\n", 2 * o.periodMs);
            std::fflush(stdout);
        }
        if (finished >= o.stations || SteadyClock::now() > stopAt + std::chrono::seconds(90))
            app.quit();
    });
    poll.start();
    app.exec();
    const double wall = std::chrono::duration<double>(SteadyClock::now() - begin).count();
    const double cpu = processCpuSeconds() - cpuStart;
    for (size_t t = 0; t < threads.size(); ++t)
        for (size_t n = t; n < stations.size(); n += threads.size()) {
            SimStation* s = stations[n];
            QMetaObject::invokeMethod(
                s, [s] { delete s; }, Qt::BlockingQueuedConnection);
        }
    for (auto& t : threads) {
        t->quit();
        t->wait();
    }
    ThreadResults all;
    for (const auto& r : results) {
        all.replyMs.insert(all.replyMs.end(), r->replyMs.begin(), r->replyMs.end());
        all.steadyReplyMs.insert(all.steadyReplyMs.end(), r->steadyReplyMs.begin(),
                                 r->steadyReplyMs.end());
        all.lateMs.insert(all.lateMs.end(), r->lateMs.begin(), r->lateMs.end());
        all.joinReplyMs.insert(all.joinReplyMs.end(), r->joinReplyMs.begin(), r->joinReplyMs.end());
        all.leaveReplyMs.insert(all.leaveReplyMs.end(), r->leaveReplyMs.begin(),
                                r->leaveReplyMs.end());
        all.slowAnsweredAt.insert(all.slowAnsweredAt.end(), r->slowAnsweredAt.begin(),
                                  r->slowAnsweredAt.end());
        all.floodFrames += r->floodFrames;
        all.refused += r->refused;
        all.loggedOut += r->loggedOut;
    }
    QFile f(o.out);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    writeVector(f, all.replyMs);
    writeVector(f, all.steadyReplyMs);
    writeVector(f, all.lateMs);
    writeVector(f, all.joinReplyMs);
    writeVector(f, all.leaveReplyMs);
    const double figures[] = {double(all.floodFrames), double(all.refused), double(all.loggedOut),
                              cpu, wall};
    f.write(reinterpret_cast<const char*>(figures), sizeof figures);
    writeVector(f, all.slowAnsweredAt);
    return 0;
}

// ---- the server side ----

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

// The same time-left check the server runs for a USAGE, called directly on the same file:
// what a frame costs without sockets, queue or logs.
double bareUsageMicros(int today)
{
    Connection& db = SharedConnection();
    const QString ic = customerIC(1);
    db.execute("INSERT INTO Booking (ComNo, CustIC, BDate, BDur, BStart) VALUES (2, ?, ?, 600, ?)",
               {ic, today, 8 * 3600});
    const QString key =
        QStringLiteral("%1%Cust%%2%%3").arg(db.lastInsertRowId()).arg(ic).arg(today);
    std::vector<double> us;
    for (int k = 0; k < 2000; ++k) {
        QString msg = key;
        QElapsedTimer t;
        t.start();
        CheckUsage(stationAddress(1), msg);
        us.push_back(t.nsecsElapsed() / 1000.0);
    }
    return percentile(us, 0.5);
}
// LOGIN's own reads of the bookings, with this many bookings open in the café (the busiest
// moment of a run): the routine as the server calls it, and its read alone (its own prepared
// statement with the values it bound, stepped again), beside the bare engine's same read
// through the station's, member's or customer's own index, on the same file.
constexpr int kOpenBookings = 3000;

// Keeps the text, values in place, of the last read of the bookings the connection ran.
int traceBookingRead(unsigned, void* ctx, void* stmt, void*)
{
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt))) {
        if (std::strstr(sql, "FROM Booking"))
            *static_cast<QByteArray*>(ctx) = sql;
        sqlite3_free(sql);
    }
    return 0;
}

void loginReadsBesideBare(const Options& o, int today)
{
    Connection& db = SharedConnection();
    // Dropped at the end: the bookings added here go with it.
    Transaction t(db);
    qint64 open = db.scalar("SELECT count(*) FROM Booking WHERE BDone=0").toLongLong();
    for (int k = 0; open < kOpenBookings; ++k, ++open)
        db.execute("INSERT INTO Booking (CustIC, BDate, BDur, OLog) VALUES (?, ?, 600, 0)",
                   {customerIC(o.stations + k), today - k % 3});
    // Member 1's session runs on station 0: member 1 logging in at station 1 is refused once
    // the booking is read, writing nothing.
    db.execute("INSERT INTO Booking (ComNo, MemNo, CustIC, BDate, BDur, BStart, OLog) VALUES "
               "(1, 1, ?, ?, 0, ?, 0)",
               {kNoCustomerIC, today, 8 * 3600});
    const QString ip = stationAddress(1); // station number 2
    const QString day = QString::number(today);
    // Nobody has this card: the customer's read finds nothing.
    const QString nobody = customerIC(o.stations + kOpenBookings + 1);
    const QByteArray nobodyText = nobody.toLatin1();
    const QByteArray noCustomer = kNoCustomerIC.toLatin1();

    sqlite3* h = db.handle();
    struct Read
    {
        const char* name;
        std::function<void()> routine;
        const char* bareSql;
        std::function<void(sqlite3_stmt*)> bind;
    };
    const Read reads[] = {
        {"the station's open sessions", [&] { CloseOpenSessions(ip); },
         "SELECT BookNo, MemNo, CustIC, BDate FROM Booking INDEXED BY BookingByComNo WHERE "
         "ComNo=? AND BDate<=? AND BDur>0 AND BStart<>0 AND BEnd=0 AND Pay=0 AND BDone=0 ORDER "
         "BY BookNo",
         [&](sqlite3_stmt* st) {
             sqlite3_bind_int(st, 1, 2);
             sqlite3_bind_int(st, 2, today);
         }},
        {"the member's first open booking",
         [&] {
             QString msg = QStringLiteral("Mem%1%") + day, key;
             LoginStation(ip, 1, msg, key, nullptr);
         },
         "SELECT BookNo, ComNo, BStart FROM Booking INDEXED BY BookingByMemNo WHERE MemNo=? AND "
         "CustIC=? AND BDate<=? AND BEnd=0 AND Pay=0 AND BDone=0 ORDER BY MemNo, BookNo LIMIT 1",
         [&](sqlite3_stmt* st) {
             sqlite3_bind_int(st, 1, 1);
             sqlite3_bind_text(st, 2, noCustomer.constData(), int(noCustomer.size()),
                               SQLITE_STATIC);
             sqlite3_bind_int(st, 3, today);
         }},
        {"the customer's first open booking",
         [&] {
             QString msg = QStringLiteral("Cust%") + nobody + QLatin1Char('%') + day, key;
             LoginStation(ip, 1, msg, key, nullptr);
         },
         "SELECT BookNo, ComNo, BStart FROM Booking INDEXED BY BookingByCustIC WHERE CustIC=? "
         "AND BDate<=? AND BDur>0 AND BEnd=0 AND Pay=0 AND BDone=0 AND (MemNo IS NULL OR "
         "MemNo='') ORDER BY CustIC, BookNo LIMIT 1",
         [&](sqlite3_stmt* st) {
             sqlite3_bind_text(st, 1, nobodyText.constData(), int(nobodyText.size()),
                               SQLITE_STATIC);
             sqlite3_bind_int(st, 2, today);
         }},
    };
    const auto stepAll = [](sqlite3_stmt* st) {
        while (sqlite3_step(st) == SQLITE_ROW) {
        }
        sqlite3_reset(st);
    };
    const auto median = [](const std::function<void()>& work) {
        std::vector<double> us;
        for (int k = 0; k < 2000; ++k) {
            QElapsedTimer timer;
            timer.start();
            work();
            us.push_back(timer.nsecsElapsed() / 1000.0);
        }
        return percentile(us, 0.5) / 1000.0;
    };
    std::printf("LOGIN's reads with %lld bookings open:\n", open);
    for (const Read& r : reads) {
        QByteArray ownSql;
        sqlite3_trace_v2(h, SQLITE_TRACE_STMT, &traceBookingRead, &ownSql);
        r.routine();
        sqlite3_trace_v2(h, 0, nullptr, nullptr);
        // Its read: the routine's statement as it ran, its values in place (planned as the
        // routine's is, the file having no statistics of its values).
        sqlite3_stmt* own = nullptr;
        sqlite3_stmt* bare = nullptr;
        if (ownSql.isEmpty() || sqlite3_prepare_v2(h, ownSql.constData(), -1, &own, nullptr) ||
            sqlite3_prepare_v2(h, r.bareSql, -1, &bare, nullptr)) {
            std::printf("  %s: cannot compare (%s)\n", r.name, sqlite3_errmsg(h));
            sqlite3_finalize(own);
            continue;
        }
        r.bind(bare);
        const double routineMs = median(r.routine);
        const double ownMs = median([&] { stepAll(own); });
        const double bareMs = median([&] { stepAll(bare); });
        sqlite3_finalize(own);
        sqlite3_finalize(bare);
        std::printf("  %s: its read %.4f ms, the bare engine's through the own index %.4f ms "
                    "(%.1fx); the whole routine %.4f ms\n",
                    r.name, ownMs, bareMs, bareMs > 0 ? ownMs / bareMs : 0.0, routineMs);
    }
}

// Another program's one-row writes on the same file, each waiting at most 2 s for the lock,
// one every 250 ms until `until`: how long each took, and how many the lock refused.
struct OutsideWrites
{
    std::vector<double> ms;
    int failures = 0;
};

void writeOutside(const QString& file, SteadyClock::time_point until, OutsideWrites& result)
{
    Connection c(file, DatabaseKey());
    sqlite3_busy_timeout(c.handle(), 2000);
    while (SteadyClock::now() < until) {
        QElapsedTimer t;
        t.start();
        try {
            c.execute(QStringLiteral("UPDATE Computer SET Pay=1.5 WHERE ComNo=1"));
        } catch (const DbError&) {
            ++result.failures;
        }
        result.ms.push_back(t.nsecsElapsed() / 1e6);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

// What a held flood took: the peak resident memory over what was resident before, what stayed
// resident once the lock went and the held work ran, the connections let go (or refused) for
// passing what an address may have held, and the frames the server took in.
struct FloodFigures
{
    double peakMb = 0;
    double afterMb = 0;
    int dropped = 0;
    qint64 frames = 0;
    // The first tick after the lock went: it runs all the held work and sends.
    double firstTickMs = 0;
};

enum class FloodKind
{
    // A status change, then frames of 32 KB up to what the server holds for an address and one
    // past it.
    Large,
    // A status change, then the smallest frames a station can send (11 bytes), up to a count.
    Small,
    // Connections that each connect, send one small frame and close, up to a count.
    Churn
};

const char* floodName(FloodKind kind)
{
    switch (kind) {
    case FloodKind::Large:
        return "32 KB frames";
    case FloodKind::Small:
        return "11-byte frames";
    case FloodKind::Churn:
        return "connect-send-close";
    }
    return "";
}

// Each address floods as its kind says; each frame is read before the next is sent, and with
// the file free answered, as a station waits for its answer. Then the lock goes and the answers
// are let out.
FloodFigures heldFlood(StationServer& server, int addresses, bool locked, FloodKind kind, int count)
{
    FloodFigures figures;
    // What earlier work freed goes back to the system first: this flood's memory is its own.
    malloc_trim(0);
    ProcessMemory::resetPeak();
    const qint64 before = ProcessMemory::resident();
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    qint64 answered = 0;
    const auto waitFor = [](const std::function<bool()>& done, int ms = 10000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    const auto open = [&](int n) -> std::unique_ptr<QTcpSocket> {
        auto socket = std::make_unique<QTcpSocket>();
        socket->bind(QHostAddress(stationAddress(n)), 0);
        socket->connectToHost(QHostAddress::LocalHost, quint16(server.port()));
        if (!socket->waitForConnected(5000))
            return nullptr;
        QObject::connect(socket.get(), &QTcpSocket::readyRead,
                         [s = socket.get(), &answered] { answered += s->readAll().size(); });
        return socket;
    };
    for (int n = 0; n < addresses; ++n)
        if (auto socket = open(n))
            sockets.push_back(std::move(socket));
    waitFor([&] { return server.activeCount() >= int(sockets.size()); });
    // Every answer to the joins is out before the flood.
    QThread::msleep(300);
    QCoreApplication::processEvents();

    std::unique_ptr<Connection> outside;
    if (locked) {
        outside = std::make_unique<Connection>(SharedConnection().path(), DatabaseKey());
        outside->exec(QStringLiteral("BEGIN IMMEDIATE"));
        outside->execute(QStringLiteral("UPDATE Computer SET Pay=1.5 WHERE ComNo=1"));
    }
    int handled = 0;
    const auto counter =
        QObject::connect(&server, &StationServer::frameHandled, [&](qint64) { ++handled; });
    // The smallest frame names no action the server knows: it gets no answer.
    const auto send = [&](QTcpSocket& s, const QByteArray& frame, bool answer = true) {
        const int seen = handled;
        const qint64 heard = answered;
        s.write(frame);
        s.flush();
        waitFor([&] {
            return s.state() != QAbstractSocket::ConnectedState ||
                   (handled > seen && (locked || !answer || answered > heard));
        });
        if (handled > seen)
            ++figures.frames;
    };
    const QByteArray small("A?1.1.1.10?");
    const qsizetype large = 32700;
    for (size_t n = 0; n < sockets.size(); ++n) {
        QTcpSocket& s = *sockets[n];
        const QString ip = stationAddress(int(n));
        send(s, QStringLiteral("COMSTATE?%1?Busy%2").arg(ip).arg(locked ? 1 : 2).toLatin1());
        if (kind == FloodKind::Large) {
            const int perAddress = int(StationServer::kMaxHeldBytes / large) + 1;
            for (int k = 0; k < perAddress && s.state() == QAbstractSocket::ConnectedState; ++k)
                send(s, QStringLiteral("GETBONUS?%1?").arg(ip).toLatin1() + QByteArray(large, '1'));
        } else if (kind == FloodKind::Small) {
            for (int k = 0; k < count && s.state() == QAbstractSocket::ConnectedState; ++k)
                send(s, small, false);
        } else {
            // The address's first connection stays; the others come and go.
            for (int k = 0; k < count; ++k) {
                const int active = server.activeCount();
                auto c = open(int(n));
                if (!c)
                    break;
                waitFor([&] {
                    return server.activeCount() > active ||
                           c->state() != QAbstractSocket::ConnectedState;
                });
                if (c->state() != QAbstractSocket::ConnectedState) {
                    ++figures.dropped;
                    continue;
                }
                send(*c, small, false);
                const int now = server.activeCount();
                c->disconnectFromHost();
                waitFor([&] { return server.activeCount() < now; });
            }
        }
    }
    QCoreApplication::processEvents();
    figures.peakMb = ProcessMemory::megabytes(ProcessMemory::peak() - before);
    QObject::disconnect(counter);
    for (const auto& s : sockets)
        if (s->state() != QAbstractSocket::ConnectedState)
            ++figures.dropped;
    if (outside) {
        outside->exec(QStringLiteral("COMMIT"));
        // The tick's work, made here before the timer's: it runs everything held.
        QElapsedTimer tick;
        tick.start();
        server.SendPending();
        figures.firstTickMs = tick.nsecsElapsed() / 1e6;
    }
    waitFor([&] { return server.heldWork() == 0; }, 60000);
    for (const auto& s : sockets)
        s->abort();
    waitFor([&] { return server.activeCount() == 0 && server.heldWork() == 0; });
    figures.afterMb = ProcessMemory::megabytes(ProcessMemory::resident() - before);
    return figures;
}

// How the server's loop turns while held work runs: the longest gap between two turns of a
// 2 ms timer on its thread, and what a fresh connection's DATETIME took, asked every 200 ms
// from an address with nothing held (connect, ask, answer, close).
class LoopWatch
{
public:
    // Without an address, it only times the loop's turns.
    LoopWatch(quint16 port, const QString& ip) : m_port(port), m_ip(ip)
    {
        m_beat.setInterval(2);
        m_beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_beat, &QTimer::timeout, [this] { beat(); });
        m_ask.setInterval(200);
        QObject::connect(&m_ask, &QTimer::timeout, [this] { ask(); });
        m_beat.start();
        m_ask.start();
        m_since.start();
        // A stall that begins now counts.
        m_last = 0;
        ask();
    }
    ~LoopWatch() { stop(); }
    void stop()
    {
        m_beat.stop();
        m_ask.stop();
        if (m_socket) {
            // An ask still out counts with what it waited so far.
            m_askMs.push_back(m_asked.nsecsElapsed() / 1e6);
            m_socket->abort();
            m_socket.reset();
        }
    }
    // Also counts a gap that ends now (the caller blocked the loop itself).
    void beat()
    {
        const qint64 now = m_since.nsecsElapsed();
        if (m_last >= 0)
            m_longestMs = std::max(m_longestMs, (now - m_last) / 1e6);
        m_last = now;
    }
    double longestStallMs() const { return m_longestMs; }
    const std::vector<double>& askMs() const { return m_askMs; }

private:
    void ask()
    {
        if (m_socket || m_ip.isEmpty())
            return;
        m_socket = std::make_unique<QTcpSocket>();
        QTcpSocket* s = m_socket.get();
        m_asked.start();
        s->bind(QHostAddress(m_ip), 0);
        QObject::connect(s, &QTcpSocket::connected, [this, s] {
            s->write(QStringLiteral("DATETIME?%1?").arg(m_ip).toLatin1());
        });
        QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
            if (!s->readAll().startsWith("DATETIME?"))
                return;
            m_askMs.push_back(m_asked.nsecsElapsed() / 1e6);
            s->disconnect();
            s->abort();
            m_socket.release()->deleteLater();
        });
        s->connectToHost(QHostAddress::LocalHost, m_port);
    }

    quint16 m_port;
    QString m_ip;
    QTimer m_beat, m_ask;
    QElapsedTimer m_since, m_asked;
    qint64 m_last = -1;
    double m_longestMs = 0;
    std::vector<double> m_askMs;
    std::unique_ptr<QTcpSocket> m_socket;
};

void printWatch(const char* what, const LoopWatch& watch, double drainMs)
{
    const std::vector<double>& ask = watch.askMs();
    std::printf("%s: the loop's longest stall %.1f ms; all held work ran within %.1f s; a fresh "
                "connection's DATETIME (%zu asks) median %.1f ms, max %.1f ms, %zu over 500 ms\n",
                what, watch.longestStallMs(), drainMs / 1000.0, ask.size(), percentile(ask, 0.5),
                percentile(ask, 1.0),
                size_t(std::count_if(ask.begin(), ask.end(), [](double ms) { return ms > 500; })));
    std::fflush(stdout);
}

void waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Lets the loop run this long, sleeping while it has nothing to do.
void idleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Sends a frame and waits until the server read it (frames sent together would be read as one).
bool sendRead(QTcpSocket& s, const QByteArray& frame, int& handled)
{
    const int seen = handled;
    s.write(frame);
    s.flush();
    waitUntil([&] { return s.state() != QAbstractSocket::ConnectedState || handled > seen; },
              10000);
    return handled > seen;
}

std::unique_ptr<QTcpSocket> openStation(StationServer& server, int n)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(QHostAddress(stationAddress(n)), 0);
    socket->connectToHost(QHostAddress::LocalHost, quint16(server.port()));
    if (!socket->waitForConnected(5000))
        return nullptr;
    // Its answers are read and dropped.
    QObject::connect(socket.get(), &QTcpSocket::readyRead, [s = socket.get()] { s->readAll(); });
    return socket;
}

// Addresses each try the supervisor's password and send frames behind the try, with the file
// free: the frames wait for the try's answer, which comes at the pace of the turns.
void checkFlood(StationServer& server, int addresses, int frames)
{
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int n = 0; n < addresses; ++n)
        if (auto s = openStation(server, n))
            sockets.push_back(std::move(s));
    waitUntil([&] { return server.activeCount() >= int(sockets.size()) && server.heldWork() == 0; },
              20000);
    int handled = 0;
    const auto counter =
        QObject::connect(&server, &StationServer::frameHandled, [&](qint64) { ++handled; });
    const QString day = QString::number(ToDayNumber(QDate::currentDate()));
    QElapsedTimer all;
    all.start();
    LoopWatch watch(quint16(server.port()), stationAddress(addresses));
    int most = 0;
    for (size_t n = 0; n < sockets.size(); ++n) {
        const QString ip = stationAddress(int(n));
        sendRead(
            *sockets[n],
            QStringLiteral("NAMEPASS?%1?Admin%Admin%guess%2%%3").arg(ip).arg(n).arg(day).toLatin1(),
            handled);
        for (int k = 0; k < frames; ++k)
            sendRead(*sockets[n],
                     QStringLiteral("COMSTATE?%1?%2").arg(ip, k % 2 ? "Busy" : "Free").toLatin1(),
                     handled);
        most = std::max(most, server.heldWork());
    }
    const double sentMs = all.elapsed();
    waitUntil([&] { return server.heldWork() == 0; }, 120000);
    // A few asks after it all ran.
    idleFor(600);
    watch.stop();
    QObject::disconnect(counter);
    std::printf("supervisor tries of %d addresses, %d frames behind each (at most %d pieces held, "
                "sent in %.1f s): ",
                addresses, frames, most, sentMs / 1000.0);
    printWatch("file free", watch, all.elapsed());
    for (auto& s : sockets)
        s->abort();
    waitUntil([&] { return server.activeCount() == 0 && server.heldWork() == 0; }, 20000);
}

// Addresses each fill what they may hold with the smallest frames during another program's
// lock; then the lock goes.
void fullAddresses(StationServer& server, int addresses)
{
    // What earlier work freed goes back to the system first: the memory measured is this run's.
    malloc_trim(0);
    const qint64 residentBefore = ProcessMemory::resident();
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int n = 0; n < addresses; ++n)
        if (auto s = openStation(server, n))
            sockets.push_back(std::move(s));
    waitUntil([&] { return server.activeCount() >= int(sockets.size()) && server.heldWork() == 0; },
              20000);
    QThread::msleep(300);
    QCoreApplication::processEvents();
    Connection outside(SharedConnection().path(), DatabaseKey());
    outside.exec(QStringLiteral("BEGIN IMMEDIATE"));
    outside.execute(QStringLiteral("UPDATE Computer SET Pay=1.5 WHERE ComNo=1"));
    int handled = 0;
    const auto counter =
        QObject::connect(&server, &StationServer::frameHandled, [&](qint64) { ++handled; });
    const QByteArray small("A?1.1.1.10?");
    // One past what fits: each address is let go at its bound.
    const int each = int(StationServer::kMaxHeldBytes / (HeldWork::kPieceBytes + small.size())) + 1;
    for (size_t n = 0; n < sockets.size(); ++n) {
        QTcpSocket& s = *sockets[n];
        sendRead(s, QStringLiteral("COMSTATE?%1?Busy").arg(stationAddress(int(n))).toLatin1(),
                 handled);
        for (int k = 0; k < each && s.state() == QAbstractSocket::ConnectedState; ++k)
            sendRead(s, small, handled);
    }
    QObject::disconnect(counter);
    const int held = server.heldWork();
    const qint64 residentHeld = ProcessMemory::resident();
    QCoreApplication::processEvents();
    // The lock goes; the server's own probe finds it. The first ask goes at once.
    idleFor(400);
    QElapsedTimer drain;
    drain.start();
    outside.exec(QStringLiteral("COMMIT"));
    LoopWatch watch(quint16(server.port()), stationAddress(addresses));
    waitUntil([&] { return server.heldWork() == 0; }, 120000);
    const double drainMs = drain.elapsed();
    idleFor(600);
    watch.stop();
    std::printf("%d addresses at their bound during another program's lock (%d pieces held), once "
                "it went: ",
                int(sockets.size()), held);
    printWatch("", watch, drainMs);
    for (auto& s : sockets)
        s->abort();
    sockets.clear();
    waitUntil([&] { return server.activeCount() == 0 && server.heldWork() == 0; }, 20000);
    // The server's loop runs on meanwhile, as the counter's would.
    LoopWatch after(quint16(server.port()), QString());
    idleFor(1000);
    const qint64 residentSoon = ProcessMemory::resident();
    idleFor(2000);
    after.stop();
    std::printf("resident memory: %.1f MB before, %.1f MB with all of it held, %.1f MB 1 s and "
                "%.1f MB 3 s after the stations left (+%.1f MB over before); the loop's longest "
                "stall meanwhile %.1f ms\n",
                ProcessMemory::megabytes(residentBefore), ProcessMemory::megabytes(residentHeld),
                ProcessMemory::megabytes(residentSoon),
                ProcessMemory::megabytes(ProcessMemory::resident()),
                ProcessMemory::megabytes(ProcessMemory::resident() - residentBefore),
                after.longestStallMs());
    std::fflush(stdout);
}

// The server thread's CPU while a station's status change waits for another program's lock (the
// lock probe tries for it meanwhile), beside the same time with nothing held; and how long after
// the lock goes the held answer comes, over a few rounds.
void probeCost(StationServer& server, int seconds)
{
    const auto cpuOver = [&](int ms) {
        const double before = threadCpuSeconds();
        QElapsedTimer t;
        t.start();
        idleFor(ms);
        return (threadCpuSeconds() - before) * 1000.0 / (t.elapsed() / 1000.0);
    };
    auto s = openStation(server, 0);
    if (!s)
        return;
    QByteArray answers;
    QObject::disconnect(s.get(), &QTcpSocket::readyRead, nullptr, nullptr);
    QObject::connect(s.get(), &QTcpSocket::readyRead, [&] { answers += s->readAll(); });
    waitUntil([&] { return server.activeCount() >= 1 && server.heldWork() == 0; }, 5000);
    idleFor(300);
    const double idle = cpuOver(seconds * 1000);
    std::vector<double> cpu, afterMs;
    for (int round = 0; round < 5; ++round) {
        Connection outside(SharedConnection().path(), DatabaseKey());
        outside.exec(QStringLiteral("BEGIN IMMEDIATE"));
        outside.execute(QStringLiteral("UPDATE Computer SET Pay=1.5 WHERE ComNo=1"));
        answers.clear();
        s->write(QStringLiteral("COMSTATE?%1?Busy%2").arg(stationAddress(0)).arg(round).toLatin1());
        s->flush();
        waitUntil([&] { return server.heldWork() > 0; }, 5000);
        idleFor(300);
        if (round == 0)
            cpu.push_back(cpuOver(seconds * 1000));
        // The lock goes at a moment the probe cannot know.
        idleFor(37 * round);
        QElapsedTimer t;
        t.start();
        outside.exec(QStringLiteral("COMMIT"));
        waitUntil([&] { return !answers.isEmpty(); }, 5000);
        afterMs.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("lock probe: server thread CPU %.2f ms a second while a station's work waits for "
                "another program's lock, %.2f ms a second with nothing held; the held answer "
                "came %.1f ms (median), %.1f ms (max) after the lock went (5 rounds)\n",
                cpu.front(), idle, percentile(afterMs, 0.5), percentile(afterMs, 1.0));
    std::fflush(stdout);
    s->abort();
    waitUntil([&] { return server.activeCount() == 0 && server.heldWork() == 0; }, 5000);
}

// A commit of one changed row on the same file, as the server's own commits are made: what
// one fsync costs on this disk now, and how many syncs a commit takes.
void bareCommit(double& medianMs, double& p99Ms, double& syncsPerCommit)
{
    Connection& db = SharedConnection();
    std::vector<double> ms;
    const long long before = SyncCounter::count();
    const int n = 200;
    for (int k = 0; k < n; ++k) {
        QElapsedTimer t;
        t.start();
        Transaction tx(db);
        db.execute("UPDATE Computer SET ComStatus=? WHERE ComNo=1",
                   {k % 2 ? QStringLiteral("Free") : QStringLiteral("Disconnect")});
        tx.commit();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    syncsPerCommit = double(SyncCounter::count() - before) / n;
    medianMs = percentile(ms, 0.5);
    p99Ms = percentile(ms, 0.99);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o = parseArgs(app.arguments());
    if (o.simulate)
        return simulate(app, o);

    SyncCounter::install();
    QTemporaryDir dir;
    MemorySettingsStore settings;
    LogPrompter prompter;
    Prompter::setInstance(&prompter);
    UseBenchDatabase(settings, dir.path());
    if (o.syncNormal)
        SharedConnection().exec(QStringLiteral("PRAGMA synchronous=NORMAL"));

    QElapsedTimer seedTimer;
    seedTimer.start();
    const int today = ToDayNumber(QDate::currentDate());
    seedDatabase(o, today);
    const qint64 bookings = SharedConnection().scalar("SELECT count(*) FROM Booking").toLongLong();
    std::printf("database: %lld bookings, %d stations, made in %.1f s; synchronous=%s\n", bookings,
                o.stations, seedTimer.elapsed() / 1000.0, o.syncNormal ? "NORMAL" : "FULL");
    loginReadsBesideBare(o, today);

    StationServer server;
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    o.port = probe.serverPort();
    probe.close();
    if (!server.start(o.port)) {
        std::printf("cannot listen: %s\n", qPrintable(server.infoLog()));
        return 1;
    }
    qint64 steadyNs = 0;
    int steadyFrames = 0;
    bool steady = false;
    std::vector<double> handlingUs;
    QObject::connect(&server, &StationServer::frameHandled, [&](qint64 ns) {
        handlingUs.push_back(ns / 1000.0);
        if (steady) {
            steadyNs += ns;
            ++steadyFrames;
        }
    });
    QObject::connect(&server, &StationServer::framesSent, [&](int, qint64 ns) {
        if (steady)
            steadyNs += ns;
    });

    QTemporaryDir outDir;
    const QString out = outDir.filePath("stations.bin");
    QProcess stations;
    stations.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    stations.setReadChannel(QProcess::StandardOutput);
    stations.start(QCoreApplication::applicationFilePath(),
                   {"--simulate", "--stations", QString::number(o.stations), "--seconds",
                    QString::number(o.seconds), "--period-ms", QString::number(o.periodMs),
                    "--threads", QString::number(o.threads), "--flood", QString::number(o.flood),
                    "--lock-held", QString::number(o.lockHeld), "--port", QString::number(o.port),
                    "--out", out});
    if (!stations.waitForStarted()) {
        std::printf("cannot start the stations: %s\n", qPrintable(stations.errorString()));
        return 1;
    }
    const auto begin = SteadyClock::now();
    const auto stopAt = begin + std::chrono::seconds(o.seconds);
    const QString file = SharedConnection().path();
    OutsideWrites outside;
    std::thread outsideWriter;
    if (o.outsideWriter)
        outsideWriter = std::thread([&] { writeOutside(file, stopAt, outside); });
    // Another program's lock in the middle of the run.
    std::atomic<double> lockTakenMs{0}, lockGoneMs{0};
    std::thread outsideLock;
    if (o.lockHeld > 0)
        outsideLock = std::thread([&] {
            std::this_thread::sleep_until(
                begin + std::chrono::milliseconds(o.seconds * 500 - o.lockHeld * 500));
            const auto msNow = [] {
                return std::chrono::duration<double, std::milli>(
                           SteadyClock::now().time_since_epoch())
                    .count();
            };
            try {
                Connection c(file, DatabaseKey());
                sqlite3_busy_timeout(c.handle(), 2000);
                c.exec(QStringLiteral("BEGIN IMMEDIATE"));
                c.execute(QStringLiteral("UPDATE Computer SET Pay=1.5 WHERE ComNo=1"));
                lockTakenMs = msNow();
                std::this_thread::sleep_for(std::chrono::seconds(o.lockHeld));
                c.exec(QStringLiteral("COMMIT"));
                lockGoneMs = msNow();
            } catch (const DbError& e) {
                std::printf("the outside lock failed: %s\n", qPrintable(e.text()));
            }
        });
    const long long syncsAtBegin = SyncCounter::count();
    long long syncsAtWarm = 0, syncsAtStop = 0;
    double cpuAtWarm = 0, cpuAtStop = 0;
    SteadyClock::time_point warmSeen, stopSeen;
    // The stations tell when everyone is in; the steady window starts then.
    QObject::connect(&stations, &QProcess::readyReadStandardOutput, [&] {
        const QByteArray line = stations.readAllStandardOutput().trimmed();
        if (!line.startsWith("steady "))
            return;
        QTimer::singleShot(line.mid(7).toInt(), [&] {
            if (SteadyClock::now() >= stopAt)
                return;
            steady = true;
            syncsAtWarm = SyncCounter::count();
            cpuAtWarm = threadCpuSeconds();
            warmSeen = SteadyClock::now();
        });
    });
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (steady && SteadyClock::now() >= stopAt) {
            steady = false;
            syncsAtStop = SyncCounter::count();
            cpuAtStop = threadCpuSeconds();
            stopSeen = SteadyClock::now();
        }
    });
    QObject::connect(&stations, &QProcess::finished, &app, &QCoreApplication::quit);
    poll.start();
    app.exec();
    if (steady) {
        syncsAtStop = SyncCounter::count();
        cpuAtStop = threadCpuSeconds();
        stopSeen = SteadyClock::now();
    }
    const long long syncsAtEnd = SyncCounter::count();
    const auto endSeen = SteadyClock::now();
    if (outsideWriter.joinable())
        outsideWriter.join();
    if (outsideLock.joinable())
        outsideLock.join();

    QFile f(out);
    if (!f.open(QIODevice::ReadOnly)) {
        std::printf("the stations left no results\n");
        return 1;
    }
    const std::vector<double> replyMs = readVector(f);
    const std::vector<double> steadyReplyMs = readVector(f);
    const std::vector<double> lateMs = readVector(f);
    const std::vector<double> joinReplyMs = readVector(f);
    const std::vector<double> leaveReplyMs = readVector(f);
    double figures[5] = {};
    f.read(reinterpret_cast<char*>(figures), sizeof figures);
    const int floodFrames = int(figures[0]), refused = int(figures[1]), loggedOut = int(figures[2]);
    const double stationCpu = figures[3], stationWall = figures[4];
    const std::vector<double> slowAnsweredAt = readVector(f);

    const double steadySecs = std::chrono::duration<double>(stopSeen - warmSeen).count();
    const double serverCpu = cpuAtStop - cpuAtWarm;
    const double costMs = steadyFrames > 0 ? steadyNs / 1e6 / steadyFrames : 0;
    const double bareUs = bareUsageMicros(today);
    double commitMs = 0, commitP99Ms = 0, syncsPerCommit = 0;
    bareCommit(commitMs, commitP99Ms, syncsPerCommit);
    const auto secs = [](SteadyClock::time_point a, SteadyClock::time_point b) {
        return std::max(1e-3, std::chrono::duration<double>(b - a).count());
    };
    const int regular = o.stations - o.flood;
    std::printf("stations: %d, %d of them flooding wrong supervisor passwords; one frame per %d ms "
                "each\n",
                o.stations, o.flood, o.periodMs);
    std::printf("frames answered: %zu (refused logins %d); sessions logged out: %d of %d\n",
                replyMs.size(), refused, loggedOut, regular);
    if (o.flood)
        std::printf("flooders: %d supervisor tries answered (%.1f a second)\n", floodFrames,
                    floodFrames / std::max(1.0, stationWall));
    std::printf("steady load: %.0f frames/s over %.1f s\n",
                steadySecs > 0 ? steadyFrames / steadySecs : 0.0, steadySecs);
    std::printf("reply time, all frames: median %.1f ms, p99 %.1f ms, max %.1f ms\n",
                percentile(replyMs, 0.5), percentile(replyMs, 0.99), percentile(replyMs, 1.0));
    std::printf("reply time, NAMEPASS and LOGIN: median %.1f ms, p99 %.1f ms; LOGOUT: median "
                "%.1f ms, p99 %.1f ms\n",
                percentile(joinReplyMs, 0.5), percentile(joinReplyMs, 0.99),
                percentile(leaveReplyMs, 0.5), percentile(leaveReplyMs, 0.99));
    std::printf("reply time, steady USAGE: median %.1f ms, p99 %.1f ms, max %.1f ms\n",
                percentile(steadyReplyMs, 0.5), percentile(steadyReplyMs, 0.99),
                percentile(steadyReplyMs, 1.0));
    std::printf("server cost per frame (read, handle, send): %.3f ms; handling alone median "
                "%.3f ms, p99 %.3f ms\n",
                costMs, percentile(handlingUs, 0.5) / 1000.0,
                percentile(handlingUs, 0.99) / 1000.0);
    std::printf("server thread CPU: %.3f ms per frame, %.0f%% of one core\n",
                steadyFrames > 0 ? serverCpu * 1000.0 / steadyFrames : 0.0,
                steadySecs > 0 ? 100.0 * serverCpu / steadySecs : 0.0);
    std::printf("bare time-left check on the same file: %.3f ms; server cost per frame is "
                "%.1fx that\n",
                bareUs / 1000.0, bareUs > 0 ? costMs * 1000.0 / bareUs : 0.0);
    if (syncsAtWarm > 0) {
        std::printf("file syncs (fsync): joining %.1f/s over %.1f s, steady %.1f/s, leaving "
                    "%.1f/s over %.1f s; %lld in all\n",
                    (syncsAtWarm - syncsAtBegin) / secs(begin, warmSeen), secs(begin, warmSeen),
                    (syncsAtStop - syncsAtWarm) / secs(warmSeen, stopSeen),
                    (syncsAtEnd - syncsAtStop) / secs(stopSeen, endSeen), secs(stopSeen, endSeen),
                    syncsAtEnd - syncsAtBegin);
    } else {
        std::printf("file syncs (fsync): %.1f/s over the run; %lld in all\n",
                    (syncsAtEnd - syncsAtBegin) / secs(begin, endSeen), syncsAtEnd - syncsAtBegin);
    }
    std::printf("bare commit of one row on the same file: median %.2f ms, p99 %.2f ms, %.1f "
                "syncs each\n",
                commitMs, commitP99Ms, syncsPerCommit);
    if (o.outsideWriter) {
        // The same writes with no station on: what the engine itself takes.
        OutsideWrites bare;
        writeOutside(file, SteadyClock::now() + std::chrono::seconds(3), bare);
        const double bareMs = percentile(bare.ms, 0.5);
        std::printf("outside writer (2 s timeout): %zu one-row writes, %d refused for the lock; "
                    "median %.2f ms, p99 %.2f ms, max %.2f ms; the same write with no station on "
                    "median %.2f ms (%.1fx)\n",
                    outside.ms.size(), outside.failures, percentile(outside.ms, 0.5),
                    percentile(outside.ms, 0.99), percentile(outside.ms, 1.0), bareMs,
                    bareMs > 0 ? percentile(outside.ms, 0.5) / bareMs : 0.0);
    }
    if (o.lockHeld > 0 && lockGoneMs > 0) {
        // The frames the lock held: answered more than a second after they were sent, after
        // the lock went.
        std::vector<double> afterMs;
        for (double at : slowAnsweredAt)
            if (at >= lockGoneMs)
                afterMs.push_back(at - lockGoneMs);
        std::printf("outside lock held %.1f s in the middle: %zu frames waited for it; answered "
                    "after it went by median %.1f ms, p99 %.1f ms, max %.1f ms (a tick is 100 "
                    "ms)\n",
                    (lockGoneMs - lockTakenMs) / 1000.0, afterMs.size(), percentile(afterMs, 0.5),
                    percentile(afterMs, 0.99), percentile(afterMs, 1.0));
    }
    if (o.heldFlood > 0) {
        const int addresses = std::min(o.heldFlood, o.stations);
        // A first flood with the file free, not counted, for what the process keeps anyway.
        heldFlood(server, addresses, false, FloodKind::Large, 0);
        for (const FloodKind kind : {FloodKind::Large, FloodKind::Small, FloodKind::Churn}) {
            // As many as an old bound let one address hold, within a total for many addresses.
            const int count = o.floodCount > 0           ? o.floodCount
                              : kind == FloodKind::Small ? std::min(25000, 100000 / addresses)
                                                         : std::min(5000, 40000 / addresses);
            const FloodFigures free = heldFlood(server, addresses, false, kind, count);
            const FloodFigures held = heldFlood(server, addresses, true, kind, count);
            std::printf("held flood of %s, %d address(es)%s: during another program's lock peak "
                        "memory +%.1f MB (%.0f KB per address), +%.1f MB once it went, %lld "
                        "frames taken, %d connections let go or refused, the first tick after "
                        "it %.1f ms; with the file free: +%.1f MB, %d let go\n",
                        floodName(kind), addresses,
                        kind == FloodKind::Large
                            ? ""
                            : qPrintable(QStringLiteral(", up to %1 each").arg(count)),
                        held.peakMb, held.peakMb * 1024 / addresses, held.afterMb, held.frames,
                        held.dropped, held.firstTickMs, free.peakMb, free.dropped);
            std::fflush(stdout);
        }
    }
    if (o.probeSeconds > 0)
        probeCost(server, o.probeSeconds);
    if (o.checkFlood > 0)
        checkFlood(server, std::min(o.checkFlood, o.stations - 1), o.checkFrames);
    if (o.fullAddresses > 0)
        fullAddresses(server, std::min(o.fullAddresses, o.stations - 1));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("server process peak memory: %.0f MB\n", usage.ru_maxrss / 1024.0);
    std::printf("station process: %d threads, %.0f%% of one core on average; sends late by "
                "median %.1f ms, p99 %.1f ms\n",
                o.threads, stationWall > 0 ? 100.0 * stationCpu / stationWall : 0.0,
                percentile(lateMs, 0.5), percentile(lateMs, 0.99));
    return 0;
}
