// The station's wait while the counter checks or hashes a password of its own: a station
// with a running session polls USAGE every 100 ms over loopback from a thread of its own,
// while this program's window thread (which serves the stations) logs an operator on, opens
// the idle lock again, changes a password and saves a new operator with both passwords, each
// by pressing the window's own button, several rounds of each. Prints, for each, the longest
// time a USAGE waited for its answer while the button's work ran (the median and the worst
// of the rounds), the longest time the window thread's loop did not turn meanwhile (a 5 ms
// timer's longest gap), the button's own time, and the longest answer outside all of them.
// The server sends its answers on its 100 ms tick, so an answer within about 100 ms is the
// most it can do.
//   bench_passwords [rounds (5)]
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "app/ui/frmLogin.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/PasswordHash.h"
#include "operators/CurrentOperator.h"
#include "operators/ui/frmIdleLog.h"
#include "operators/ui/frmOperator.h"
#include "operators/ui/frmSetPass.h"
#include "server/StationServer.h"

#include <QApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
const QString kStation = QStringLiteral("127.0.0.2");
const QString kCust = QStringLiteral("880101-01-1234");

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    return probe.serverPort();
}

// The station: logs a customer in, then asks USAGE every 100 ms, each time waiting for the
// answer before the next, and keeps when each was sent and answered.
class PollingStation
{
public:
    struct Poll
    {
        Clock::time_point sent, answered;
    };

    explicit PollingStation(quint16 port) : m_port(port) {}
    ~PollingStation() { join(); }

    void start()
    {
        m_thread = std::thread([this] {
            run();
            m_finished = true;
        });
    }
    // Asks the station to stop after its poll under way, whose answer the window's thread
    // must still give.
    void stop() { m_stop = true; }
    bool finished() const { return m_finished; }
    void join()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool polling() const { return m_polling; }
    bool failed() const { return m_failed; }
    std::vector<Poll> polls()
    {
        std::lock_guard lock(m_mutex);
        return m_polls;
    }

private:
    // The next whole frame the counter sends, empty after 10 s without one.
    static QByteArray answer(QTcpSocket& s)
    {
        QByteArray got;
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < until) {
            if (s.bytesAvailable() > 0 || s.waitForReadyRead(50)) {
                got += s.readAll();
                return got;
            }
        }
        return {};
    }

    void run()
    {
        QTcpSocket s;
        s.bind(QHostAddress(kStation), 0);
        s.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), m_port);
        if (!s.waitForConnected(5000)) {
            m_failed = true;
            return;
        }
        const QString day = QString::number(ToDayNumber(QDate::currentDate()));
        const auto ask = [&s](const QString& frame) {
            s.write(frame.toLatin1());
            s.flush();
            return QString::fromLatin1(answer(s));
        };
        ask(QStringLiteral("NAMEPASS?%1?Cust%%2%%%3").arg(kStation, kCust, day));
        const QString login = ask(QStringLiteral("LOGIN?%1?Cust%%2%%3").arg(kStation, kCust, day));
        if (!login.startsWith(QLatin1String("LOGIN?"))) {
            std::printf("the station could not log in: %s\n", qPrintable(login));
            m_failed = true;
            return;
        }
        const QString key = login.section(QLatin1Char('?'), 2) + QStringLiteral("%Cust%") + kCust +
                            QLatin1Char('%') + day;
        const QByteArray usage = QStringLiteral("USAGE?%1?%2").arg(kStation, key).toLatin1();
        m_polling = true;
        auto next = Clock::now();
        while (!m_stop) {
            std::this_thread::sleep_until(next);
            Poll p;
            p.sent = Clock::now();
            s.write(usage);
            s.flush();
            const QByteArray got = answer(s);
            p.answered = Clock::now();
            if (!got.startsWith("USAGE?")) {
                std::printf("USAGE answered: %s\n", got.constData());
                m_failed = true;
                return;
            }
            {
                std::lock_guard lock(m_mutex);
                m_polls.push_back(p);
            }
            next = std::max(p.sent + std::chrono::milliseconds(100), p.answered);
        }
    }

    quint16 m_port;
    std::thread m_thread;
    std::atomic<bool> m_stop{false}, m_polling{false}, m_failed{false}, m_finished{false};
    std::mutex m_mutex;
    std::vector<Poll> m_polls;
};

// The window thread's own loop for a while.
void serve(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Phase
{
    Clock::time_point from, to;
};

struct Scenario
{
    const char* name;
    std::function<void()> prepare; // before the press, not measured
    std::function<void()> press;   // the button's work, measured
    std::function<bool()> done;    // it did what it should
    std::vector<Phase> phases;
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The longest gap between the loop's turns within the phase.
double longestStall(const std::vector<Clock::time_point>& turns, const Phase& ph)
{
    double most = 0;
    for (std::size_t i = 1; i < turns.size(); ++i)
        if (turns[i] > ph.from && turns[i - 1] < ph.to)
            most = std::max(most,
                            msBetween(std::max(turns[i - 1], ph.from), std::min(turns[i], ph.to)));
    return most;
}

// The longest wait of a USAGE sent or waiting within the phase.
double longestDuring(const std::vector<PollingStation::Poll>& polls, const Phase& ph)
{
    double most = 0;
    for (const auto& p : polls)
        if (p.sent < ph.to && p.answered > ph.from)
            most = std::max(most, msBetween(p.sent, p.answered));
    return most;
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    TestDatabase fx;
    ScriptedPrompter prompter;
    Connection& db = fx.db();
    const int today = ToDayNumber(QDate::currentDate());
    db.execute(QStringLiteral("INSERT INTO IP (IPAddr) VALUES (?)"), {kStation});
    db.execute(QStringLiteral("INSERT INTO Computer (ComNo, IPAddr, ComStatus, Pay, OPay) VALUES "
                              "(1, ?, 'Free', 1.5, 2)"),
               {kStation});
    db.execute(QStringLiteral("INSERT INTO Booking (CustIC, BDate, BDur) VALUES (?, ?, 6000)"),
               {kCust, today});
    // The operator who logs on, opens the lock and changes the login password; the supervisor
    // saves new operators.
    const QString passwords[2] = {QStringLiteral("Login-one1"), QStringLiteral("Login-two2")};
    db.execute(QStringLiteral("INSERT INTO Operator (OpName, OICNum, LoginName, LoginPass, "
                              "IdlePass) VALUES ('Amy', '111111-11-1111', 'amy', ?, ?)"),
               {HashPassword(passwords[0]), HashPassword(QStringLiteral("Idle-amy1"))});
    const int amy = int(db.lastInsertRowId());

    StationServer server;
    const quint16 port = freePort();
    if (!server.start(port)) {
        std::printf("the server does not listen\n");
        return 1;
    }
    PollingStation station(port);
    station.start();
    for (int i = 0; i < 500 && !station.polling() && !station.failed(); ++i)
        serve(20);
    if (!station.polling()) {
        std::printf("the station does not poll\n");
        return 1;
    }
    serve(1000);

    int current = 0; // which of the two login passwords is Amy's now
    int saved = 0;
    std::unique_ptr<frmLogin> login;
    std::unique_ptr<frmIdleLog> relogin;
    std::unique_ptr<frmSetPass> change;
    std::unique_ptr<frmOperator> window;
    std::vector<Scenario> scenarios;
    scenarios.push_back({"log-on",
                         [&] {
                             login = std::make_unique<frmLogin>();
                             login->Load();
                             login->show();
                             login->txtUserName->setText(QStringLiteral("amy"));
                             login->txtPassword->setText(passwords[current]);
                         },
                         [&] { login->cmdOK->click(); },
                         [&] {
                             const bool ok = login->OK && CurrentOpCode == amy;
                             login.reset();
                             return ok;
                         },
                         {}});
    scenarios.push_back({"idle re-login",
                         [&] {
                             CurrentOpCode = amy;
                             relogin = std::make_unique<frmIdleLog>();
                             relogin->Load();
                             relogin->show();
                             relogin->txtUserName->setText(QStringLiteral("amy"));
                             relogin->txtPassword->setText(QStringLiteral("Idle-amy1"));
                         },
                         [&] { relogin->cmdOK->click(); },
                         [&] {
                             const bool ok = relogin->accepted();
                             relogin.reset();
                             return ok;
                         },
                         {}});
    scenarios.push_back({"password change",
                         [&] {
                             CurrentOpCode = amy;
                             frmSetPass::SetPassType = 1;
                             change = std::make_unique<frmSetPass>();
                             change->Load();
                             change->show();
                             change->Text1->setText(passwords[current]);
                             change->Text2->setText(passwords[1 - current]);
                             change->Text3->setText(passwords[1 - current]);
                         },
                         [&] { change->OKButton->click(); },
                         [&] {
                             const bool ok = !change->isVisible();
                             change.reset();
                             if (ok)
                                 current = 1 - current;
                             return ok;
                         },
                         {}});
    scenarios.push_back(
        {"operator's save",
         [&] {
             CurrentOpCode = 0;
             window = std::make_unique<frmOperator>();
             window->show();
             window->cmdAdd_Click();
             const auto box = [&](int i) {
                 return window->findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(i));
             };
             box(0)->setText(QStringLiteral("New %1").arg(saved));
             box(2)->setText(QStringLiteral("222222"));
             box(3)->setText(QStringLiteral("22"));
             box(4)->setText(QStringLiteral("%1").arg(1000 + saved));
             box(9)->setText(QStringLiteral("new%1").arg(saved));
             box(10)->setText(QStringLiteral("Login-new1"));
             box(11)->setText(QStringLiteral("Idle-new1"));
         },
         [&] { window->cmdUpdate_Click(); },
         [&] {
             const int count =
                 db.scalar(QStringLiteral("SELECT count(*) FROM Operator WHERE LoginName=?"),
                           {QStringLiteral("new%1").arg(saved)})
                     .toInt();
             ++saved;
             window.reset();
             return count == 1;
         },
         {}});

    // The window thread's loop: when it turned.
    std::vector<Clock::time_point> turns;
    QTimer turning;
    QObject::connect(&turning, &QTimer::timeout, [&turns] { turns.push_back(Clock::now()); });
    turning.start(5);
    std::vector<double> pressMs[4];
    bool allDone = true;
    for (int r = 0; r < rounds; ++r)
        for (std::size_t k = 0; k < scenarios.size(); ++k) {
            Scenario& s = scenarios[k];
            s.prepare();
            serve(300);
            Phase ph;
            ph.from = Clock::now();
            s.press();
            ph.to = Clock::now();
            s.phases.push_back(ph);
            pressMs[k].push_back(msBetween(ph.from, ph.to));
            if (!s.done()) {
                std::printf("%s, round %d: not done\n", s.name, r + 1);
                allDone = false;
            }
            serve(300);
        }
    serve(500);
    station.stop();
    while (!station.finished())
        serve(20);
    station.join();
    const std::vector<PollingStation::Poll> polls = station.polls();
    if (station.failed())
        std::printf("the station stopped early\n");

    double outside = 0;
    for (const auto& p : polls) {
        bool during = false;
        for (const Scenario& s : scenarios)
            for (const Phase& ph : s.phases)
                during = during || (p.sent < ph.to && p.answered > ph.from);
        if (!during)
            outside = std::max(outside, msBetween(p.sent, p.answered));
    }
    std::printf("%d rounds, %zu USAGE polls; longest answer outside the presses: %.0f ms\n", rounds,
                polls.size(), outside);
    std::printf("%-16s %14s %14s %14s %14s\n", "press", "answer median", "answer worst",
                "loop stall", "press median");
    for (std::size_t k = 0; k < scenarios.size(); ++k) {
        std::vector<double> worst;
        double stall = 0;
        for (const Phase& ph : scenarios[k].phases) {
            worst.push_back(longestDuring(polls, ph));
            stall = std::max(stall, longestStall(turns, ph));
        }
        std::printf("%-16s %11.0f ms %11.0f ms %11.0f ms %11.0f ms\n", scenarios[k].name,
                    median(worst), *std::max_element(worst.begin(), worst.end()), stall,
                    median(pressMs[k]));
    }
    return allDone && !station.failed() ? 0 : 1;
}
