// Work held while another program holds the file's write lock: over the real socket and the
// real tick, each row's station script runs once with the file free and once under another
// connection's write lock, with the same moments on a fake clock. The lock may change when
// answers leave, never what they say, what is charged or their order.
#include "OutsideWriteLock.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "TestStation.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/PasswordHash.h"
#include "data/Statement.h"
#include "platform/Clock.h"
#include "server/HeldWork.h"
#include "server/ServerErrors.h"
#include "server/StationFrame.h"
#include "server/StationServer.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {
const int D = ToDayNumber(QDate(2026, 1, 1));
const QString kIP = QStringLiteral("127.0.0.2");
// Further stations of the café, by the last part of their address.
const QStringList kStations{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3"),
                            QStringLiteral("127.0.0.4")};
const QString kCust = QStringLiteral("880101-01-1234");
// How long the other program keeps the lock, from the script's first step.
constexpr int kLockMs = 1500;
// A short tick keeps the rows quick; the order of the work does not depend on it.
constexpr int kTickMs = 25;

// What a run left: each connection's answers in the order they came (and whether the
// counter closed it), the same of the connections still open at the end, and the stored
// bookings.
struct Outcome
{
    QStringList answers;
    QStringList openAnswers;
    QStringList bookings;
};

// One station connection of a script, with everything it received.
struct Link
{
    std::unique_ptr<TestStation> station;
    QString address;
    QByteArray received;
    // The frames received so far; the counter sends no separator, so they are told apart by
    // where each one's action and address start.
    QStringList frames() const
    {
        static const QRegularExpression start(QStringLiteral("[A-Z]+\\?127\\.0\\.0\\.\\d+\\?"));
        const QString text = QString::fromLatin1(received);
        QStringList out;
        qsizetype from = -1;
        for (auto it = start.globalMatch(text); it.hasNext();) {
            const qsizetype at = it.next().capturedStart();
            if (from >= 0)
                out << text.mid(from, at - from);
            from = at;
        }
        if (from >= 0)
            out << text.mid(from);
        return out;
    }
    bool closed() const { return station->socket().state() == QAbstractSocket::UnconnectedState; }
};

QStringList repeated(int count, const QStringList& frames)
{
    QStringList out;
    for (int k = 0; k < count; ++k)
        out << frames[k % frames.size()];
    return out;
}
} // namespace

class TestHeldWork : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void sameOutcomeUnderLock_data();
    void sameOutcomeUnderLock();
    void sameOutcomeInSlices_data();
    void sameOutcomeInSlices();
    void pollingDuringALockIsNotDropped();
    void answersLeaveAtTheirSlicesCommit();
    void stationWithNothingHeldGoesAheadOfTheBacklog();
    void joiningAndLeavingInALoopHoldsLittle();
    void churnDuringALockIsBoundedAndLeavesNoSlot();
    void workWaitsOutAnotherTransaction();

private:
    // A fresh file and a server listening, the station's rows in place.
    bool begin();
    // Another station of the café, at 127.0.0.N.
    void addStation(int n);
    // Runs setup, then the script (under the other program's lock when `locked`), then what
    // comes after, on a fresh file and server.
    Outcome run(const QStringList& setup, const QStringList& script, const QStringList& after,
                bool locked);
    bool startServer();
    void step(const QString& what, bool locked);
    void send(Link& link, const QString& frame, bool locked);
    void connectStation(const QString& address = kIP);
    // Until every held answer has left and was read: nothing is held or queued for any
    // connection, and a few ticks came since the last answer arrived.
    void settle();
    // Until `done`, or until the server is so settled for `ticks` ticks; false when neither
    // came within a long while. Counted in ticks, not time: a loaded machine is only slower.
    bool untilSettled(const std::function<bool()>& done, int ticks);
    int answersSoFar() const;

    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<StationServer> m_server;
    FakeClock m_clock;
    quint16 m_port = 0;
    std::deque<Link> m_links; // stays in place as it grows: the readers point into it
    int m_handled = 0;
    QString m_key;
    // The budget of a run of held work; none: the server's own.
    std::optional<qint64> m_heldSliceNs;
};

void TestHeldWork::cleanup()
{
    m_heldSliceNs.reset();
    m_links.clear();
    m_server.reset();
    Clock::setInstance(nullptr);
    m_prompter.reset();
    m_fx.reset();
}

// Steps: "connect" (a new connection of the station), "drop" (its newest connection
// closes), "drop N" (its Nth connection closes), "wait N" (N minutes pass), "counter ACTION"
// (a command of the counter to the station), "disallow" (the station's address leaves the allowed
// list), else a frame sent on the newest connection; "{key}" stands for the key of the customer's
// session, "{d}" for the day.
void TestHeldWork::sameOutcomeUnderLock_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("after");
    // What the script does under the lock, as a script run with the file free; the script
    // itself when empty.
    QTest::addColumn<QStringList>("asUnderLock");
    // The station closes a connection before the lock goes: what that connection was sent
    // meanwhile goes nowhere, and only the answers of the connections still open are
    // compared (with what was made).
    QTest::addColumn<bool>("leavesUnanswered");

    const QString login = QStringLiteral("LOGIN?{ip}?Cust%") + kCust + QStringLiteral("%{d}");
    QTest::newRow("logout") << QStringList{"connect", login}
                            << QStringList{"wait 40", "LOGOUT?{ip}?{key}", "wait 2"}
                            << QStringList{} << QStringList{} << false;
    QTest::newRow("login") << QStringList{"connect"} << QStringList{"wait 5", login, "wait 3"}
                           << QStringList{"wait 10", "USAGE?{ip}?{key}", "LOGOUT?{ip}?{key}"}
                           << QStringList{} << false;
    QTest::newRow("drop and come back with usage")
        << QStringList{"connect", login}
        << QStringList{"wait 20", "drop", "connect", "wait 20", "USAGE?{ip}?{key}", "wait 1"}
        << QStringList{"USAGE?{ip}?{key}"} << QStringList{} << false;
    QTest::newRow("status, supervisor's namepass, then login")
        << QStringList{"connect"}
        << QStringList{"COMSTATE?{ip}?Busy", "NAMEPASS?{ip}?Admin%Admin%boss%{d}",
                       "LOGIN?{ip}?Admin%Admin%{d}", "wait 1"}
        << QStringList{} << QStringList{} << false;
    // However many small frames a station sends during the lock, each is answered once, in
    // order, none merged with another.
    QTest::newRow("70 frames") << QStringList{"connect"}
                               << repeated(70, {"COMSTATE?{ip}?Busy", "COMSTATE?{ip}?Free"})
                               << QStringList{} << QStringList{} << false;
    // Held frames keep their places in a full send queue; the command goes after them.
    QTest::newRow("64 frames, then a command of the counter")
        << QStringList{"connect"}
        << repeated(64, {"COMSTATE?{ip}?Busy", "COMSTATE?{ip}?Free"}) + QStringList{"counter LOCK"}
        << QStringList{} << QStringList{} << false;
    // The answers of the longest frames, each echoing its frame, leave one a tick when the
    // lock goes, all of them to the station that reads them.
    const int fields =
        int(QString("NAMEPASS?" + kIP + "?Cust%" + kCust + "%%" + QString::number(D)).size());
    const QString longest = "NAMEPASS?{ip}?Cust%" + kCust + "%" +
                            QString(kMaxFrameLength - fields, QLatin1Char('p')) + "%{d}";
    QTest::newRow("status, then two of the longest frames")
        << QStringList{"connect"} << QStringList{"COMSTATE?{ip}?Busy", longest, longest}
        << QStringList{} << QStringList{} << false;
    QTest::newRow("status, then three of the longest frames")
        << QStringList{"connect"} << QStringList{"COMSTATE?{ip}?Busy", longest, longest, longest}
        << QStringList{} << QStringList{} << false;
    // A status the column refuses is answered without waiting for the lock, and does not
    // count toward the held frames.
    const QString overlong = QStringLiteral("COMSTATE?{ip}?") + QString(60, QLatin1Char('s'));
    QTest::newRow("64 frames, then refused statuses")
        << QStringList{"connect"}
        << repeated(64, {"COMSTATE?{ip}?Busy", "COMSTATE?{ip}?Free"}) +
               QStringList{overlong, overlong}
        << QStringList{} << QStringList{} << false;
    // Frames held for a connection that goes run all the same, each at its moment, before
    // the connection's end: a session its LOGOUT ended is not ended again at the drop, and
    // one its LOGIN started is ended there.
    const QStringList comeBack{"connect", "USAGE?{ip}?{key}"};
    QTest::newRow("logout, then drop")
        << QStringList{"connect", login}
        << QStringList{"wait 40", "LOGOUT?{ip}?{key}", "wait 1", "drop"} << comeBack
        << QStringList{} << true;
    QTest::newRow("login, then drop")
        << QStringList{"connect"} << QStringList{"wait 5", login, "wait 3", "drop"} << comeBack
        << QStringList{} << true;
    // The station comes back while its frames wait: they run as the connection that sent them,
    // not as the new one.
    // The session's end by another connection of the station comes before the drop of the
    // connection that ran it, as it came.
    QTest::newRow("logout on another connection, then the first drops")
        << QStringList{"connect", login}
        << QStringList{"connect", "wait 40", "LOGOUT?{ip}?{key}", "wait 1", "drop 1"}
        << QStringList{"USAGE?{ip}?{key}"} << QStringList{} << true;
    QTest::newRow("logout, drop, and come back")
        << QStringList{"connect", login}
        << QStringList{"wait 40", "LOGOUT?{ip}?{key}", "wait 1", "drop", "connect",
                       "wait 1",  "USAGE?{ip}?{key}"}
        << QStringList{} << QStringList{} << true;
    // Let go at the frame that would pass what a station may have held, the station had the
    // frames before it run all the same, as with the file free, up to its end there.
    const QString large = QStringLiteral("GETBONUS?{ip}?") + QString(32700, '1');
    // The frames that fit beside the login, each counted with what its piece costs.
    const int fit = int((StationServer::kMaxHeldBytes - 4096) /
                        (large.size() + HeldWork::kPieceBytes + HeldWork::kNamedBytes));
    QTest::newRow("login, then past the held bytes")
        << QStringList{"connect"}
        << QStringList{"wait 5", login, "wait 3"} + repeated(fit + 1, {large}) << comeBack
        << QStringList{"wait 5", login, "wait 3"} + repeated(fit, {large}) + QStringList{"drop"}
        << true;
    // The server lets the station go: its session ends at that moment.
    QTest::newRow("a kick by an overlong frame")
        << QStringList{"connect", login}
        << QStringList{"wait 10", QStringLiteral("COMSTATE?{ip}?") + QString(40000, 'x'), "wait 5"}
        << comeBack << QStringList{} << false;
    QTest::newRow("its address removed from the allowed list, then a frame")
        << QStringList{"connect", login, "disallow"}
        << QStringList{"wait 10", "USAGE?{ip}?{key}", "wait 5"} << QStringList{} << QStringList{}
        << false;
    // A member's LOGIN on a connection that runs another member's session ends that session,
    // charged up to then.
    QTest::newRow("a second member's login on the same connection")
        << QStringList{"connect", "NAMEPASS?{ip}?Mem%15%secret%{d}", "LOGIN?{ip}?Mem%15%{d}"}
        << QStringList{"wait 10", "NAMEPASS?{ip}?Mem%16%other%{d}", "LOGIN?{ip}?Mem%16%{d}",
                       "wait 5"}
        << QStringList{"drop"} << QStringList{} << false;
    // A second connection of the station takes the member's session over with its USAGE and
    // logs another member in: that ends the session it took, charged up to then, and a login
    // its NAMEPASS did not pass ends nothing.
    QTest::newRow("a second connection takes a member's session over and logs another in")
        << QStringList{"connect", "NAMEPASS?{ip}?Mem%15%secret%{d}", "LOGIN?{ip}?Mem%15%{d}"}
        << QStringList{"wait 30",
                       "connect",
                       "NAMEPASS?{ip}?Mem%16%wrong%{d}",
                       "USAGE?{ip}?{mkey}",
                       "LOGIN?{ip}?Mem%16%{d}",
                       "wait 5",
                       "NAMEPASS?{ip}?Mem%16%other%{d}",
                       "LOGIN?{ip}?Mem%16%{d}",
                       "wait 5"}
        << QStringList{"drop", "drop 1"} << QStringList{} << false;
    // Another station reads the member and the customer whose sessions' ends are held: it
    // waits for them and reads what they leave.
    QTest::newRow("another station reads what held logouts change")
        << QStringList{"connect",
                       login,
                       "@3 connect",
                       "@3 NAMEPASS?{ip}?Mem%15%secret%{d}",
                       "@3 LOGIN?{ip}?Mem%15%{d}",
                       "@4 connect"}
        << QStringList{"wait 5",
                       "LOGOUT?{ip}?{key}",
                       "@3 LOGOUT?{ip}?{mkey}",
                       "@4 NAMEPASS?{ip}?Cust%" + kCust + "%%{d}",
                       "@4 NAMEPASS?{ip}?Mem%15%secret%{d}",
                       "@4 GETBONUS?{ip}?15",
                       "wait 1"}
        << QStringList{} << QStringList{} << false;
    // A member's login on the station's second connection ends the customer's session the first
    // one runs: another station's read of the card waits for it, and reads what it leaves.
    QTest::newRow("another station reads the card around a held login of another connection")
        << QStringList{"connect", login, "connect", "@3 connect"}
        << QStringList{"wait 30", "NAMEPASS?{ip}?Mem%15%secret%{d}", "LOGIN?{ip}?Mem%15%{d}",
                       "@3 NAMEPASS?{ip}?Cust%" + kCust + "%%{d}", "wait 1"}
        << QStringList{} << QStringList{} << false;
    // After the counter's restart the station's new connection takes the member's running
    // session over with its join; its login of another member ends that session: another
    // station's read of the first member waits for it.
    QTest::newRow("another station reads the member around a held join and login")
        << QStringList{"connect",
                       "NAMEPASS?{ip}?Mem%16%other%{d}",
                       "LOGIN?{ip}?Mem%16%{d}",
                       "wait 1",
                       "restart",
                       "@3 connect"}
        << QStringList{"wait 20",
                       "connect",
                       "NAMEPASS?{ip}?Mem%15%secret%{d}",
                       "LOGIN?{ip}?Mem%15%{d}",
                       "@3 NAMEPASS?{ip}?Mem%16%other%{d}",
                       "wait 1"}
        << QStringList{} << QStringList{} << false;
    // A second connection of the station that comes, speaks and goes takes nothing over: the
    // session ends when the connection that runs it goes.
    QTest::newRow("a second connection comes and goes before the one running the session")
        << QStringList{"connect", login}
        << QStringList{"wait 5",  "connect", "COMSTATE?{ip}?Occupied", "wait 1", "drop",
                       "wait 10", "drop 1"}
        << QStringList{"connect", "USAGE?{ip}?{key}"} << QStringList{} << true;
    // After the counter's restart the station's new connection takes its running session over,
    // and its end ends it, whether it goes or is let go.
    QTest::newRow("after a restart, a connection comes and goes silently")
        << QStringList{"connect", login, "wait 1", "restart"}
        << QStringList{"wait 5", "connect", "wait 5", "drop"}
        << QStringList{"connect", "USAGE?{ip}?{key}"} << QStringList{} << true;
    QTest::newRow("after a restart, a connection comes and is let go")
        << QStringList{"connect", login, "wait 1", "restart"}
        << QStringList{"wait 5", "connect", "wait 5",
                       QStringLiteral("COMSTATE?{ip}?") + QString(40000, 'x'), "wait 1"}
        << QStringList{"connect", "USAGE?{ip}?{key}"} << QStringList{} << true;
    // However many of the station's connections went with frames held, the session's own
    // connection's logout and drop are made.
    QStringList nineGo{"wait 5"};
    for (int k = 0; k < 9; ++k)
        nineGo << "connect"
               << "COMSTATE?{ip}?Busy"
               << "wait 1"
               << "drop";
    QTest::newRow("nine connections go with frames held, then the logout and the drop")
        << QStringList{"connect", login}
        << nineGo + QStringList{"wait 1", "#1 LOGOUT?{ip}?{key}", "wait 1", "drop 1"}
        << QStringList{"connect", "USAGE?{ip}?{key}"} << QStringList{} << true;
}

void TestHeldWork::sameOutcomeUnderLock()
{
    QFETCH(QStringList, setup);
    QFETCH(QStringList, script);
    QFETCH(QStringList, after);
    QFETCH(QStringList, asUnderLock);
    QFETCH(bool, leavesUnanswered);
    const Outcome free = run(setup, asUnderLock.isEmpty() ? script : asUnderLock, after, false);
    cleanup();
    const Outcome underLock = run(setup, script, after, true);
    if (leavesUnanswered)
        QCOMPARE(underLock.openAnswers, free.openAnswers);
    else
        QCOMPARE(underLock.answers, free.answers);
    QCOMPARE(underLock.bookings, free.bookings);
}

void TestHeldWork::sameOutcomeInSlices_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("leavesUnanswered");
    const QString login = QStringLiteral("LOGIN?{ip}?Cust%") + kCust + QStringLiteral("%{d}");
    // The held work runs one piece at a time, the loop turning between pieces: each piece keeps
    // its order among what touches the same and its moment, and no two frames merge.
    QTest::newRow("70 frames") << QStringList{"connect"}
                               << repeated(70, {"COMSTATE?{ip}?Busy", "COMSTATE?{ip}?Free"})
                               << QStringList{} << false;
    QTest::newRow("status, supervisor's namepass, then login")
        << QStringList{"connect"}
        << QStringList{"COMSTATE?{ip}?Busy", "NAMEPASS?{ip}?Admin%Admin%boss%{d}",
                       "LOGIN?{ip}?Admin%Admin%{d}", "wait 1"}
        << QStringList{} << false;
    QTest::newRow("another station reads what held logouts change")
        << QStringList{"connect",
                       login,
                       "@3 connect",
                       "@3 NAMEPASS?{ip}?Mem%15%secret%{d}",
                       "@3 LOGIN?{ip}?Mem%15%{d}",
                       "@4 connect"}
        << QStringList{"wait 5",
                       "LOGOUT?{ip}?{key}",
                       "@3 LOGOUT?{ip}?{mkey}",
                       "@4 NAMEPASS?{ip}?Cust%" + kCust + "%%{d}",
                       "@4 NAMEPASS?{ip}?Mem%15%secret%{d}",
                       "@4 GETBONUS?{ip}?15",
                       "wait 1"}
        << QStringList{} << false;
    QStringList nineGo{"wait 5"};
    for (int k = 0; k < 9; ++k)
        nineGo << "connect"
               << "COMSTATE?{ip}?Busy"
               << "wait 1"
               << "drop";
    QTest::newRow("nine connections go with frames held, then the logout and the drop")
        << QStringList{"connect", login}
        << nineGo + QStringList{"wait 1", "#1 LOGOUT?{ip}?{key}", "wait 1", "drop 1"}
        << QStringList{"connect", "USAGE?{ip}?{key}"} << true;
}

void TestHeldWork::sameOutcomeInSlices()
{
    QFETCH(QStringList, setup);
    QFETCH(QStringList, script);
    QFETCH(QStringList, after);
    QFETCH(bool, leavesUnanswered);
    const Outcome whole = run(setup, script, after, false);
    cleanup();
    // Under the lock, so that all of it waits for one run, cut in slices of one piece.
    m_heldSliceNs = 0;
    const Outcome sliced = run(setup, script, after, true);
    if (leavesUnanswered)
        QCOMPARE(sliced.openAnswers, whole.openAnswers);
    else
        QCOMPARE(sliced.answers, whole.answers);
    QCOMPARE(sliced.bookings, whole.bookings);
}

void TestHeldWork::pollingDuringALockIsNotDropped()
{
    // A station whose status waits for the lock asks for its time left every second: what it
    // has held is small, however many frames.
    QVERIFY(begin());
    step("connect", false);
    step(QStringLiteral("LOGIN?{ip}?Cust%") + kCust + QStringLiteral("%{d}"), false);
    settle();
    OutsideWriteLock lock(m_fx->file());
    QVERIFY(lock.held());
    constexpr int kPolls = 220;
    step("COMSTATE?{ip}?Busy", true);
    for (int k = 0; k < kPolls; ++k)
        step("USAGE?{ip}?{key}", true);
    QVERIFY(!m_links.back().closed());
    lock.release();
    QTRY_COMPARE_WITH_TIMEOUT(m_links.back().frames().size(), 2 + kPolls, 30000);
    QVERIFY(!m_links.back().closed());
    QCOMPARE(m_links.back().frames().filter("USAGE?").size(), kPolls);
    // Its queue, once all of it left, keeps none of the room it took.
    QCOMPARE(m_server->queuedFrames(1), 0);
    QCOMPARE(m_server->queueRoom(1), 0);
}

void TestHeldWork::answersLeaveAtTheirSlicesCommit()
{
    // Twelve stations' statuses wait for the lock; once it goes, they run one a slice. The tick
    // is an hour: only the one that finds the lock gone comes, and every slice's answer leaves
    // at its commit, not at a later tick. A station gets one frame a period all the same.
    QVERIFY(begin());
    constexpr int kStations = 12;
    for (int k = 0; k < kStations; ++k) {
        addStation(10 + k);
        step(QStringLiteral("@%1 connect").arg(10 + k), false);
    }
    settle();
    m_server->setTickInterval(3600 * 1000);
    m_server->setHeldSliceNs(0);
    int ticks = 0;
    connect(m_server.get(), &StationServer::ticked, this, [&] { ++ticks; });
    OutsideWriteLock lock(m_fx->file());
    QVERIFY(lock.held());
    for (int k = 0; k < kStations; ++k)
        step(QStringLiteral("@%1 COMSTATE?{ip}?Busy").arg(10 + k), true);
    step("@10 COMSTATE?{ip}?Free", true);
    QCOMPARE(m_server->heldWork(), kStations + 1);
    // The tick that finds the lock held, and looks for its end from then on.
    m_server->SendPending();
    lock.release();
    for (Link& link : m_links)
        QTRY_COMPARE_WITH_TIMEOUT(link.frames(), QStringList{"DONE?" + link.address + "?0"}, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->heldWork(), 0, 30000);
    QCOMPARE(ticks, 1);
    // The first station's second answer waits for the next tick.
    QCOMPARE(m_server->queuedFrames(1), 1);
    m_server->SendPending();
    QTRY_COMPARE(m_links.front().frames().size(), 2);
}

void TestHeldWork::stationWithNothingHeldGoesAheadOfTheBacklog()
{
    // Three stations fill the lock with frames behind their statuses; a station with nothing
    // held comes and asks the time. Once the lock goes, the held work runs one piece a slice:
    // the new station's join and its frame go ahead of the others' backlog, and its answer
    // leaves while most of the backlog still waits.
    QVERIFY(begin());
    const QStringList busy{"@2", "@3", "@4"};
    for (const QString& station : busy)
        step(station + " connect", false);
    addStation(20);
    settle();
    m_heldSliceNs = 0;
    m_server->setHeldSliceNs(0);
    OutsideWriteLock lock(m_fx->file());
    QVERIFY(lock.held());
    constexpr int kFrames = 60;
    for (const QString& station : busy) {
        step(station + " COMSTATE?{ip}?Busy", true);
        for (int k = 0; k < kFrames; ++k)
            step(station + " A?1.1.1.10?", true);
    }
    const int backlog = m_server->heldWork();
    QCOMPARE(backlog, 3 * (kFrames + 1));
    connectStation(QStringLiteral("127.0.0.20"));
    Link& fresh = m_links.back();
    int heldWhenAnswered = -1;
    connect(&fresh.station->socket(), &QTcpSocket::readyRead, this, [&] {
        if (heldWhenAnswered < 0)
            heldWhenAnswered = m_server->heldWork();
    });
    step("@20 DATETIME?{ip}?", true);
    lock.release();
    QTRY_VERIFY_WITH_TIMEOUT(fresh.frames().size() == 1, 30000);
    QVERIFY(fresh.frames().first().startsWith("DATETIME?127.0.0.20?"));
    QVERIFY2(heldWhenAnswered > backlog / 2, qPrintable(QString::number(heldWhenAnswered)));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->heldWork(), 0, 60000);
}

void TestHeldWork::joiningAndLeavingInALoopHoldsLittle()
{
    QVERIFY(begin());
    connectStation();
    OutsideWriteLock lock(m_fx->file());
    QVERIFY(lock.held());
    // The station's own status waits for the lock, whatever the number of its comings and
    // goings.
    for (int k = 0; k < 30; ++k) {
        connectStation();
        step("drop", true);
    }
    QVERIFY2(m_server->heldWork() <= 2, qPrintable(QString::number(m_server->heldWork())));
    lock.release();
    QTRY_COMPARE(m_server->heldWork(), 0);
    QTRY_COMPARE(m_fx->db().scalar("SELECT ComStatus FROM Computer WHERE ComNo=1").toString(),
                 "Free");
}

void TestHeldWork::churnDuringALockIsBoundedAndLeavesNoSlot()
{
    QVERIFY(begin());
    connectStation();
    settle();
    OutsideWriteLock lock(m_fx->file());
    QVERIFY(lock.held());
    step("COMSTATE?{ip}?Busy", true);
    // Connections that each send one frame behind the held status and go: each leaves its
    // join, its frame and its end held, and its slot kept until they run. They are counted with
    // the rest of what the address holds, and a connection that would pass it is refused.
    const qint64 each = 3 * HeldWork::kPieceBytes + HeldWork::kGoneSlotBytes;
    const int most = int(StationServer::kMaxHeldBytes / each) + 1;
    int refused = -1;
    for (int k = 0; k <= 2 * most && refused < 0; ++k) {
        TestStation churn(kIP);
        QVERIFY(churn.connectTo(m_port));
        QVERIFY(QTest::qWaitFor([&] {
            return m_server->activeCount() == 2 ||
                   churn.socket().state() == QAbstractSocket::UnconnectedState;
        }));
        if (churn.socket().state() == QAbstractSocket::UnconnectedState) {
            refused = k;
            break;
        }
        const int handled = m_handled;
        churn.send("A?1.1.1.10?");
        QVERIFY(QTest::qWaitFor([&] { return m_handled > handled; }));
        churn.close();
        QVERIFY(QTest::qWaitFor([&] { return m_server->activeCount() == 1; }));
    }
    QVERIFY2(refused > 0 && refused <= most, qPrintable(QString::number(refused)));
    QVERIFY(!m_links.back().closed());
    lock.release();
    // Once the work ran, the connections that went keep nothing, not even their slots.
    QTRY_COMPARE(m_server->heldWork(), 0);
    QCOMPARE(m_server->connectionCount(), 1);
    QCOMPARE(m_server->activeCount(), 1);
    QCOMPARE(m_server->queuedFrames(1), 0);
    connectStation();
    QCOMPARE(m_server->connectionCount(), 2);
}

void TestHeldWork::workWaitsOutAnotherTransaction()
{
    QVERIFY(begin());
    connectStation();
    settle();
    // Work of the counter's own on the shared connection, not yet committed: the station's
    // write is not made inside it (it would be undone with it), it waits for its end.
    SharedConnection().exec(QStringLiteral("BEGIN"));
    SharedConnection().execute(QStringLiteral("UPDATE Computer SET Pay=3"));
    m_links.back().station->send("COMSTATE?127.0.0.2?Busy");
    QTest::qWait(10 * kTickMs);
    QCOMPARE(m_links.back().frames(), QStringList());
    SharedConnection().exec(QStringLiteral("ROLLBACK"));
    QTRY_COMPARE(m_links.back().frames(), QStringList{"DONE?127.0.0.2?0"});
    QCOMPARE(m_fx->db().scalar("SELECT ComStatus FROM Computer WHERE ComNo=1").toString(), "Busy");
}

bool TestHeldWork::begin()
{
    m_fx = std::make_unique<TestDatabase>();
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_clock.set(QDateTime(FromDayNumber(D), QTime(12, 0)));
    Clock::setInstance(&m_clock);
    ResetServerErrorReports();
    Connection& c = m_fx->db();
    for (int k = 0; k < kStations.size(); ++k) {
        c.execute("INSERT INTO IP (IPAddr) VALUES (?)", {kStations[k]});
        c.execute("INSERT INTO Computer (ComNo, IPAddr, ComStatus, Pay, OPay) VALUES "
                  "(?, ?, 'Disconnect', 1.5, 2)",
                  {k + 1, kStations[k]});
    }
    c.execute("INSERT INTO Member (MemNo, MPass, MaxUsage, CurUsage, MEDate, BonusPoint) VALUES "
              "(15, 'secret', 10, 0, ?, 12), (16, 'other', 10, 0, ?, 5)",
              {D + 30, D + 30});
    c.execute("INSERT INTO Booking (CustIC, BDate, BDur) VALUES (?, ?, 60)", {kCust, D});
    c.execute("UPDATE Options SET SuperPass=?", {HashPassword("boss")});
    m_key = c.scalar("SELECT BookNo FROM Booking").toString() + "%Cust%" + kCust + "%" +
            QString::number(D);
    m_handled = 0;
    m_port = FreePort();
    return startServer();
}

void TestHeldWork::addStation(int n)
{
    const QString ip = QStringLiteral("127.0.0.%1").arg(n);
    m_fx->db().execute("INSERT INTO IP (IPAddr) VALUES (?)", {ip});
    m_fx->db().execute("INSERT INTO Computer (ComNo, IPAddr, ComStatus, Pay, OPay) VALUES "
                       "(?, ?, 'Disconnect', 1.5, 2)",
                       {n, ip});
}

bool TestHeldWork::startServer()
{
    m_server = std::make_unique<StationServer>();
    m_server->setSupervisorVerifier(
        [](const SupervisorLogin&, const QString& password) { return password == "boss"; });
    connect(m_server.get(), &StationServer::frameHandled, this, [this] { ++m_handled; });
    if (!m_server->start(m_port))
        return false;
    m_server->setTickInterval(kTickMs);
    if (m_heldSliceNs)
        m_server->setHeldSliceNs(*m_heldSliceNs);
    return true;
}

Outcome TestHeldWork::run(const QStringList& setup, const QStringList& script,
                          const QStringList& after, bool locked)
{
    if (!begin())
        return {};
    for (const QString& s : setup)
        step(s, false);
    settle();
    QElapsedTimer held;
    held.start();
    std::unique_ptr<OutsideWriteLock> lock;
    if (locked) {
        lock = std::make_unique<OutsideWriteLock>(m_fx->file());
        if (!lock->held())
            return {};
    }
    for (const QString& s : script)
        step(s, locked);
    if (lock) {
        QTest::qWait(std::max(0, kLockMs - int(held.elapsed())));
        lock->release();
    }
    settle();
    for (const QString& s : after)
        step(s, false);
    settle();

    Outcome outcome;
    for (size_t k = 0; k < m_links.size(); ++k) {
        const Link& link = m_links[k];
        const QStringList heard =
            QStringList{QStringLiteral("connection %1:").arg(k + 1)} + link.frames();
        outcome.answers << heard;
        if (link.closed())
            outcome.answers << QStringLiteral("(closed)");
        else
            outcome.openAnswers << heard;
    }
    Statement rows(m_fx->db(), QStringLiteral("SELECT * FROM Booking ORDER BY BookNo"));
    while (rows.step()) {
        QStringList values;
        for (int f = 0; f < rows.columnCount(); ++f)
            values << rows.columnName(f) + "=" + rows.value(f).toString();
        outcome.bookings << values.join(' ');
    }
    return outcome;
}

void TestHeldWork::step(const QString& what, bool locked)
{
    // "@N " names the station at 127.0.0.N, "#K " the script's Kth connection.
    QString address = kIP;
    int linkNo = 0;
    QString rest = what;
    if (rest.startsWith('@') || rest.startsWith('#')) {
        const int n = rest.section(' ', 0, 0).mid(1).toInt();
        if (rest.startsWith('@'))
            address = QStringLiteral("127.0.0.%1").arg(n);
        else
            linkNo = n;
        rest = rest.section(' ', 1);
    }
    const auto newest = [&]() -> Link* {
        if (linkNo > 0)
            return &m_links[linkNo - 1];
        for (auto it = m_links.rbegin(); it != m_links.rend(); ++it)
            if (it->address == address)
                return &*it;
        return nullptr;
    };
    // The work of a join or a drop is done at the next tick, when the file is free.
    const auto twoTicks = [&] {
        int ticks = 0;
        const auto counter =
            connect(m_server.get(), &StationServer::ticked, this, [&] { ++ticks; });
        QTRY_VERIFY(ticks >= 2);
        disconnect(counter);
    };
    if (rest == "connect") {
        connectStation(address);
        twoTicks();
    } else if (rest.startsWith("drop")) {
        const int before = m_server->activeCount();
        Link* link = rest == "drop" ? newest() : &m_links[rest.mid(5).toInt() - 1];
        QVERIFY(link);
        link->station->close();
        QTRY_VERIFY(m_server->activeCount() < before);
        twoTicks();
    } else if (rest == "restart") {
        // The counter ends and starts again; the sessions run on in the file.
        m_server.reset();
        QVERIFY(startServer());
    } else if (rest == "disallow") {
        m_fx->db().execute("DELETE FROM IP WHERE IPAddr=?", {kIP});
    } else if (rest.startsWith("counter ")) {
        m_server->AskRemote(kIP, rest.mid(8), QString());
    } else if (rest.startsWith("wait ")) {
        m_clock.advanceSecs(rest.mid(5).toInt() * 60);
    } else {
        Link* link = newest();
        QVERIFY(link);
        QString frame = rest;
        frame.replace("{ip}", link->address)
            .replace("{d}", QString::number(D))
            .replace("{key}", m_key);
        if (frame.contains("{mkey}")) {
            const QString bookNo =
                m_fx->db()
                    .scalar("SELECT BookNo FROM Booking WHERE MemNo=15 ORDER BY BookNo DESC")
                    .toString();
            frame.replace("{mkey}", bookNo + "%Mem%15%" + QString::number(D));
        }
        send(*link, frame, locked);
    }
}

void TestHeldWork::connectStation(const QString& address)
{
    Link link;
    link.station = std::make_unique<TestStation>(address);
    link.address = address;
    const int before = m_server->activeCount();
    QVERIFY(link.station->connectTo(m_port));
    m_links.push_back(std::move(link));
    Link& added = m_links.back();
    connect(&added.station->socket(), &QTcpSocket::readyRead, this,
            [&added] { added.received += added.station->socket().readAll(); });
    QTRY_VERIFY(m_server->activeCount() > before);
}

void TestHeldWork::send(Link& link, const QString& frame, bool locked)
{
    if (link.closed())
        return;
    const int handled = m_handled;
    const qsizetype answered = link.frames().size();
    link.station->send(frame);
    // Each frame is read before the next is sent, so that none joins another on the way.
    QVERIFY(QTest::qWaitFor([&] { return m_handled > handled || link.closed(); }, 60000));
    // A station sends its next frame once it has the answer to the last (or the counter has
    // nothing more for it); under the lock none comes, and it sends on.
    if (!locked)
        QVERIFY(untilSettled([&] { return link.frames().size() > answered || link.closed(); }, 2));
}

int TestHeldWork::answersSoFar() const
{
    int count = 0;
    for (const Link& link : m_links)
        count += int(link.received.size());
    return count;
}

void TestHeldWork::settle()
{
    QVERIFY(untilSettled({}, 3));
}

bool TestHeldWork::untilSettled(const std::function<bool()>& done, int ticks)
{
    int settled = 0;
    int last = answersSoFar();
    const auto counter = connect(m_server.get(), &StationServer::ticked, this, [&] {
        bool idle = m_server->heldWork() == 0;
        for (int i = 1; i <= m_server->connectionCount() && idle; ++i)
            idle = m_server->queuedFrames(i) == 0;
        const int now = answersSoFar();
        settled = idle && now == last ? settled + 1 : 0;
        last = now;
    });
    const bool ok = QTest::qWaitFor([&] { return (done && done()) || settled >= ticks; }, 60000);
    disconnect(counter);
    return ok;
}

QTEST_GUILESS_MAIN(TestHeldWork)
#include "tst_heldwork.moc"
