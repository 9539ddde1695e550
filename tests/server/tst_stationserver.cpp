// The station server over loopback: real sockets from 127.0.0.x addresses, the allowed
// addresses, the frames and their answers, dropped connections and the send queue.
#include "OutsideWriteLock.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "TestStation.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/PasswordHash.h"
#include "data/SessionOwners.h"
#include "data/WaitingEnds.h"
#include "platform/Clock.h"
#include "server/ServerErrors.h"
#include "server/StationFrame.h"
#include "server/StationServer.h"
#include "server/StationStatus.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <sqlcipher/sqlite3.h>
#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
const int D = ToDayNumber(QDate(2026, 1, 1));
const QString kA = QStringLiteral("127.0.0.2");
const QString kB = QStringLiteral("127.0.0.3");
const QString kRefused = QStringLiteral("127.0.0.4");
const QString kNoRow = QStringLiteral("127.0.0.5"); // allowed, but no Computer row
const QString kCust = QStringLiteral("880101-01-1234");
} // namespace

class TestStationServer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void allowedAndRefused();
    void exchange();
    void droppedOccupiedStationIsCharged();
    void framesQueuedInOneTickArriveInOrder();
    void loginNeedsNamePass();
    void memberQueriesOnlyForTheLoggedInMember();
    void passwordsMaskedInLogs();
    void reusedSlotStartsWithoutKey();
    void kickEndsItsSessions_data();
    void kickEndsItsSessions();
    void refusedAddressHoldsUpNobody();
    void secondLoginEndsTheFirstSession();
    void listenFailures();
    void failuresReportedOnceWithoutBlocking();
    void stationWithoutComputerRow();
    void anotherStationsLogoutRefused_data();
    void anotherStationsLogoutRefused();
    void usageResumesAfterRestart();
    void startForgetsAddressesOfEndedSessions();
    void addressesPastTheBoundNotRewritten();
    void supervisorBackoff();
    void supervisorCheckLetsOthersOn();
    void connectionLimits();
    void connectionWaitingForHeldWorkNotQuiet();
    void quietConnectionsLetGo();
    void supervisorChecksBoundedForAllAddresses();
    void acceptsAgainAfterOpenFilesRanOut();
    void tickFramesCommitTogether();
    void failingFrameUndoneAlone();
    void endsMadeAgainAfterFailedCommit_data();
    void olderFileKeepsStartDays();
    void endsMadeAgainAfterFailedCommit();
    void datetimeDuringSessionKeepsOccupied();
    void strayConnectionEndsNothing_data();
    void strayConnectionEndsNothing();
    void commandsGoToTheSessionsConnection();
    void supervisorGetsInDuringFlood();
    void waitingTryHoldsAFrameAtMost();
    void statusLength_data();
    void statusLength();
    void noBookingLeftWithoutAStation_data();
    void noBookingLeftWithoutAStation();
    void outsideWriterGetsTheFile();
    void readsAnsweredWhileFileLocked();
    void heldWorkRunsWhenTheLockGoes();
    void startUnderAnotherProgramsLock();
    void stopUnderAnotherProgramsLock();
    void heldDatetimeSaysTheTimeItLeaves();
    void resetInsideTheSendLoop_data();
    void resetInsideTheSendLoop();
    void stationThatStopsReadingGoes_data();
    void stationThatStopsReadingGoes();
    void stationThatReadsStays_data();
    void stationThatReadsStays();

private:
    Connection& db() { return m_fx->db(); }
    int booking(const QString& column, int bookNo)
    {
        return db()
            .scalar(QStringLiteral("SELECT %1 FROM Booking WHERE BookNo=?").arg(column), {bookNo})
            .toInt();
    }
    QString status(const QString& ip)
    {
        return db().scalar("SELECT ComStatus FROM Computer WHERE IPAddr=?", {ip}).toString();
    }
    std::unique_ptr<TestStation> station(const QString& address)
    {
        auto s = std::make_unique<TestStation>(address);
        if (!s->connectTo(m_port))
            return nullptr;
        return s;
    }
    // The supervisor's password is "boss"; every check the server makes is counted.
    void countSupervisorChecks(std::atomic<int>& checks)
    {
        db().execute("UPDATE Options SET SuperPass=?", {HashPassword("boss")});
        m_server->setSupervisorVerifier([&checks](const SupervisorLogin&, const QString& password) {
            ++checks;
            return password == "boss";
        });
    }

    // Station `a` (127.0.0.2) sends the supervisor's password, "boss"; its check starts and
    // waits until m_checkRelease is released (10 s at most). False when it did not start.
    bool holdSupervisorCheck(TestStation& a)
    {
        db().execute("UPDATE Options SET SuperPass=?", {HashPassword("boss")});
        auto started = std::make_shared<QSemaphore>();
        m_server->setSupervisorVerifier(
            [this, started](const SupervisorLogin& login, const QString& password) {
                started->release();
                m_checkRelease.tryAcquire(1, 10000);
                return SupervisorPasswordMatches(login, password);
            });
        a.send("NAMEPASS?127.0.0.2?Admin%Admin%boss%" + QString::number(D));
        return QTest::qWaitFor([&] { return started->tryAcquire(); }, 5000);
    }

    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<StationServer> m_server;
    // Outlives the server's check workers (the server goes first at cleanup).
    QSemaphore m_checkRelease;
    FakeClock m_clock;
    quint16 m_port = 0;
};

void TestStationServer::init()
{
    m_fx = std::make_unique<TestDatabase>();
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_clock.set(QDateTime(FromDayNumber(D), QTime(12, 0)));
    Clock::setInstance(&m_clock);
    ResetServerErrorReports();
    Connection& c = db();
    c.execute("INSERT INTO IP (IPAddr) VALUES ('127.0.0.2'), ('127.0.0.3'), ('127.0.0.5')");
    c.execute("INSERT INTO Computer (ComNo, IPAddr, ComStatus, Pay, OPay) VALUES "
              "(1, '127.0.0.2', 'Disconnect', 1.5, 2), (2, '127.0.0.3', 'Disconnect', 1.5, 2), "
              "(3, '127.0.0.4', 'Free', 1.5, 2)");
    c.execute("INSERT INTO Member (MemNo, MPass, MaxUsage, CurUsage, MEDate, BonusPoint) VALUES "
              "(15, 'secret', 10, 0, ?, 12), (16, 'other', 10, 0, ?, 5)",
              {D + 30, D + 30});
    c.execute("INSERT INTO Booking (CustIC, BDate, BDur) VALUES (?, ?, 60)", {kCust, D});
    m_checkRelease.tryAcquire(m_checkRelease.available());
    m_server = std::make_unique<StationServer>();
    m_port = FreePort();
    QVERIFY(m_server->start(m_port));
}

void TestStationServer::cleanup()
{
    m_server.reset();
    Clock::setInstance(nullptr);
    m_prompter.reset();
    m_fx.reset();
}

void TestStationServer::allowedAndRefused()
{
    QVERIFY(
        m_server->infoLog().startsWith(QString("Server is listening on port %1...").arg(m_port)));
    auto a = station(kA);
    QVERIFY(a);
    QTRY_COMPARE(m_server->activeCount(), 1);
    QTRY_COMPARE(status(kA), "Free");
    QCOMPARE(m_server->remoteIP(1), kA); // plain dotted form
    QVERIFY(m_server->ChkExistIP(kA));
    QVERIFY(m_server->sessionLog().startsWith(kA + " just joined in the server."));

    const QString logBefore = m_server->sessionLog();
    auto refused = std::make_unique<TestStation>(kRefused);
    QVERIFY(refused->connectTo(m_port));
    QVERIFY(refused->waitForClose());
    QTRY_COMPARE(status(kRefused), "Disconnect");
    QCOMPARE(m_server->activeCount(), 1);
    QCOMPARE(m_server->connectionCount(), 1);
    QCOMPARE(m_server->sessionLog(), logBefore);
    QVERIFY(!m_server->ChkExistIP(kRefused));

    // The next station grows the table; after the first leaves, its slot is taken again.
    auto b = station(kB);
    QTRY_COMPARE(m_server->activeCount(), 2);
    QCOMPARE(m_server->connectionCount(), 2);
    a->close();
    QTRY_COMPARE(m_server->activeCount(), 1);
    QTRY_COMPARE(status(kA), "Disconnect");
    QVERIFY(m_server->sessionLog().startsWith(kA + " just left."));
    a = station(kA);
    QTRY_COMPARE(m_server->activeCount(), 2);
    QCOMPARE(m_server->connectionCount(), 2);
    QCOMPARE(m_server->remoteIP(1), kA);
}

void TestStationServer::exchange()
{
    auto a = station(kA);
    QVERIFY(a);
    const QString d = QString::number(D);
    QCOMPARE(a->ask("DATETIME?192.168.0.21?"), "DATETIME?127.0.0.2?" + d + "%12:00");
    QCOMPARE(status(kA), "Free");
    QCOMPARE(a->ask("COMSTATE?192.168.0.21?Busy"), "DONE?127.0.0.2?0");
    QCOMPARE(status(kA), "Busy");
    QCOMPARE(a->ask("NAMEPASS?127.0.0.2?Cust%" + kCust + "%%" + d),
             "NAMEPASS?127.0.0.2?Cust%" + kCust + "%%00:01:00");
    const QString login = a->ask("login?127.0.0.2?Cust%" + kCust + "%" + d);
    QVERIFY2(login.startsWith("LOGIN?127.0.0.2?"), qPrintable(login));
    const QString bookNo = login.section('?', 2);
    QCOMPARE(status(kA), "Occupied");
    QVERIFY(m_server->sessionLog().contains("Cust_" + kCust +
                                            " just logged into the server using computer 1."));
    const QString key = bookNo + "%Cust%" + kCust + "%" + d;
    QCOMPARE(m_server->sessionKey(1), key);
    m_clock.advanceSecs(15 * 60);
    QCOMPARE(a->ask("USAGE?127.0.0.2?" + key), "USAGE?127.0.0.2?00:00:45");
    QCOMPARE(a->ask("USAGE?127.0.0.2?x%Cust%" + kCust + "%" + d), "DONE?127.0.0.2?5");
    QCOMPARE(status(kA), "Occupied");
    QCOMPARE(a->ask("LOGOUT?127.0.0.2?" + key), "DONE?127.0.0.2?4");
    QCOMPARE(status(kA), "Free");
    QCOMPARE(m_server->userName(1), kNoUserName);
    // A second LOGOUT of the same session gets no answer.
    a->send("LOGOUT?127.0.0.2?" + key);
    QVERIFY(a->drain(400).isEmpty());
    // 15 minutes at 1.5, to the cent.
    QCOMPARE(db().scalar("SELECT Pay FROM Booking WHERE BookNo=?", {bookNo.toInt()}).toDouble(),
             0.38);
    // Unknown actions and refused frames get nothing.
    a->send("HELLO?127.0.0.2?");
    QVERIFY(a->drain(300).isEmpty());
}

void TestStationServer::droppedOccupiedStationIsCharged()
{
    auto a = station(kA);
    const QString login = a->ask("LOGIN?127.0.0.2?Cust%" + kCust + "%" + QString::number(D));
    const int bookNo = login.section('?', 2).toInt();
    QVERIFY(bookNo > 0);
    m_clock.advanceSecs(30 * 60);
    a->close();
    QTRY_COMPARE(status(kA), "Disconnect");
    QCOMPARE(db().scalar("SELECT BDone FROM Booking WHERE BookNo=?", {bookNo}).toInt(), 1);
    QCOMPARE(db().scalar("SELECT Pay FROM Booking WHERE BookNo=?", {bookNo}).toDouble(), 0.75);
    QCOMPARE(db().scalar("SELECT BDur FROM Booking WHERE CustIC=? AND BDone=0", {kCust}).toInt(),
             30);
}

void TestStationServer::framesQueuedInOneTickArriveInOrder()
{
    auto a = station(kA);
    auto b = station(kB);
    QTRY_COMPARE(m_server->activeCount(), 2);
    m_server->setTickInterval(3600 * 1000); // the test sends the ticks itself
    // A reply and a command of the counter within one tick both leave, in order, one
    // frame per tick.
    a->send("DATETIME?127.0.0.2?");
    QTRY_COMPARE(m_server->queuedFrames(1), 1);
    m_server->AskRemote(kA, "LOCK", "");
    m_server->AskRemote("all", "RESTART", "");
    m_server->AskRemote("10.9.9.9", "SHUTDOWN", "");
    QCOMPARE(m_server->queuedFrames(1), 3);
    m_server->SendPending();
    QCOMPARE(a->next(), "DATETIME?127.0.0.2?" + QString::number(D) + "%12:00");
    QCOMPARE(b->next(), "RESTART?127.0.0.3?");
    m_server->SendPending();
    QCOMPARE(a->next(), "LOCK?127.0.0.2?");
    m_server->SendPending();
    QCOMPARE(a->next(), "RESTART?127.0.0.2?");
    m_server->SendPending();
    QVERIFY(a->drain(100).isEmpty());
    QVERIFY(b->drain(50).isEmpty());

    // A station that reads nothing cannot make the queue grow without end: the oldest go.
    for (int k = 1; k <= StationServer::kMaxQueuedFrames + 3; ++k)
        m_server->AskRemote(kB, "RUNBAT", QString("job%1%Stay").arg(k));
    QCOMPARE(m_server->queuedFrames(2), StationServer::kMaxQueuedFrames);
    QVERIFY(m_server->infoLog().startsWith("Socket #2 error on 127.0.0.3 [send queue full"));
    m_server->SendPending();
    QCOMPARE(b->next(), "RUNBAT?127.0.0.3?job4%Stay");

    m_server->setTickInterval(100);
    m_server->DebugSend("free?ALL?");
    QCOMPARE(a->next(), "FREE?127.0.0.2?");
}

void TestStationServer::loginNeedsNamePass()
{
    auto a = station(kA);
    const QString d = QString::number(D);
    // Without a password check on this connection, a member or the supervisor is refused.
    QCOMPARE(a->ask("LOGIN?127.0.0.2?Mem%15%" + d), "DONE?127.0.0.2?3");
    QCOMPARE(a->ask("LOGIN?127.0.0.2?Admin%Admin%" + d), "DONE?127.0.0.2?3");
    QCOMPARE(a->ask("NAMEPASS?127.0.0.2?Mem%15%wrong%" + d), "DONE?127.0.0.2?1");
    QCOMPARE(a->ask("LOGIN?127.0.0.2?Mem%15%" + d), "DONE?127.0.0.2?3");
    QCOMPARE(a->ask("NAMEPASS?127.0.0.2?Mem%15%secret%" + d),
             "NAMEPASS?127.0.0.2?Mem%15%secret%00:06:40");
    // The check names member 15, not 16; and a check on another connection counts nothing.
    QCOMPARE(a->ask("LOGIN?127.0.0.2?Mem%16%" + d), "DONE?127.0.0.2?3");
    auto b = station(kB);
    QCOMPARE(b->ask("NAMEPASS?127.0.0.3?Mem%15%secret%" + d).left(9), "NAMEPASS?");
    QCOMPARE(a->ask("LOGIN?127.0.0.2?Mem%15%" + d), "DONE?127.0.0.2?3"); // used up by LOGIN
    QCOMPARE(a->ask("NAMEPASS?127.0.0.2?Mem%15%secret%" + d).left(9), "NAMEPASS?");
    QVERIFY(a->ask("LOGIN?127.0.0.2?Mem%15%" + d).startsWith("LOGIN?127.0.0.2?"));
    // The supervisor under the settings row's name only, and never with the built-in first
    // password, even while it is the stored one.
    db().execute("UPDATE Options SET SuperPass=?", {HashPassword("Wendrix")});
    // The password's hash is slow on a loaded machine or a checked build: its answer is waited
    // for as long as it takes.
    constexpr int kHashWaitMs = 120000;
    QCOMPARE(a->ask("NAMEPASS?127.0.0.2?Admin%Admin%Wendrix%" + d, kHashWaitMs),
             "DONE?127.0.0.2?1");
    db().execute("UPDATE Options SET SuperPass=?", {HashPassword(kSupervisorPassword)});
    QCOMPARE(b->ask("NAMEPASS?127.0.0.3?Admin%Admin%" + kSupervisorPassword + "%" + d, kHashWaitMs),
             "NAMEPASS?127.0.0.3?Admin%Admin%" + kSupervisorPassword + "%10:00:00");
    QCOMPARE(b->ask("LOGIN?127.0.0.3?Admin%Admin%" + d), "LOGIN?127.0.0.3?0");
    QCOMPARE(status(kB), "Occupied");
}

void TestStationServer::memberQueriesOnlyForTheLoggedInMember()
{
    auto a = station(kA);
    const QString d = QString::number(D);
    QCOMPARE(a->ask("GETPASS?127.0.0.2?15"), "GETPASS?127.0.0.2??%");
    QCOMPARE(a->ask("GETBONUS?127.0.0.2?15"), "GETBONUS?127.0.0.2?0");
    QCOMPARE(a->ask("SETPASS?127.0.0.2?15%hijack"), "DONE?127.0.0.2?2");
    QCOMPARE(db().scalar("SELECT MPass FROM Member WHERE MemNo=15").toString(), "secret");
    a->ask("NAMEPASS?127.0.0.2?Mem%15%secret%" + d);
    const QString login = a->ask("LOGIN?127.0.0.2?Mem%15%" + d);
    QVERIFY(login.startsWith("LOGIN?"));
    QCOMPARE(a->ask("GETPASS?127.0.0.2?15"), "GETPASS?127.0.0.2?secret");
    QCOMPARE(a->ask("GETBONUS?127.0.0.2?15"), "GETBONUS?127.0.0.2?12");
    QCOMPARE(a->ask("GETPASS?127.0.0.2?16"), "GETPASS?127.0.0.2??%");
    QCOMPARE(a->ask("GETBONUS?127.0.0.2?16"), "GETBONUS?127.0.0.2?0");
    QCOMPARE(a->ask("SETPASS?127.0.0.2?16%x"), "DONE?127.0.0.2?2");
    QCOMPARE(db().scalar("SELECT MPass FROM Member WHERE MemNo=16").toString(), "other");
    QCOMPARE(a->ask("SETPASS?127.0.0.2?15%newpw"), "DONE?127.0.0.2?2");
    QCOMPARE(db().scalar("SELECT MPass FROM Member WHERE MemNo=15").toString(), "newpw");
    // Another station cannot ask for member 15.
    auto b = station(kB);
    QCOMPARE(b->ask("GETPASS?127.0.0.3?15"), "GETPASS?127.0.0.3??%");
    // After the logout the station can still show the member's new bonus total.
    const QString key = login.section('?', 2) + "%Mem%15%" + d;
    m_clock.advanceSecs(60 * 60); // 1.5 charged, one point at 1.5 a point
    QCOMPARE(a->ask("LOGOUT?127.0.0.2?" + key), "DONE?127.0.0.2?4");
    QCOMPARE(a->ask("GETBONUS?127.0.0.2?15"), "GETBONUS?127.0.0.2?13");
    // The next person at the station can neither read nor change the password.
    QCOMPARE(a->ask("GETPASS?127.0.0.2?15"), "GETPASS?127.0.0.2??%");
    QCOMPARE(a->ask("SETPASS?127.0.0.2?15%taken"), "DONE?127.0.0.2?2");
    QCOMPARE(db().scalar("SELECT MPass FROM Member WHERE MemNo=15").toString(), "newpw");
    QCOMPARE(a->ask("GETBONUS?127.0.0.2?16"), "GETBONUS?127.0.0.2?0");
    // A failed NAMEPASS ends it; a successful one alone names the member.
    QCOMPARE(a->ask("NAMEPASS?127.0.0.2?Mem%15%wrong%" + d), "DONE?127.0.0.2?1");
    QCOMPARE(a->ask("GETBONUS?127.0.0.2?15"), "GETBONUS?127.0.0.2?0");
    QCOMPARE(a->ask("NAMEPASS?127.0.0.2?Mem%16%other%" + d).left(9), "NAMEPASS?");
    QCOMPARE(a->ask("GETBONUS?127.0.0.2?16"), "GETBONUS?127.0.0.2?5");
    // A password check alone starts no session: the password stays out of reach.
    QCOMPARE(a->ask("GETPASS?127.0.0.2?16"), "GETPASS?127.0.0.2??%");
    QCOMPARE(a->ask("GETBONUS?127.0.0.2?15"), "GETBONUS?127.0.0.2?0");
    // A new connection starts with nobody.
    a->close();
    a = station(kA);
    QCOMPARE(a->ask("GETBONUS?127.0.0.2?16"), "GETBONUS?127.0.0.2?0");
}

void TestStationServer::passwordsMaskedInLogs()
{
    auto a = station(kA);
    const QString d = QString::number(D);
    a->ask("NAMEPASS?127.0.0.2?Mem%15%secret%" + d);
    a->ask("LOGIN?127.0.0.2?Mem%15%" + d);
    a->ask("GETPASS?127.0.0.2?15");
    a->ask("SETPASS?127.0.0.2?15%brandnew");
    const QString log = m_server->sessionLog();
    QVERIFY(!log.contains("secret"));
    QVERIFY(!log.contains("brandnew"));
    QVERIFY(log.contains("127.0.0.2::NAMEPASS?127.0.0.2?Mem%15%*****%" + d));
}

void TestStationServer::reusedSlotStartsWithoutKey()
{
    auto a = station(kA);
    a->ask("LOGIN?127.0.0.2?Cust%" + kCust + "%" + QString::number(D));
    QVERIFY(!m_server->sessionKey(1).isEmpty());
    a->ask("COMSTATE?127.0.0.2?Free"); // not "Occupied": the drop ends no session
    a->close();
    QTRY_COMPARE(m_server->activeCount(), 0);
    // The slot is free once the end of the session it ran is made.
    QTRY_COMPARE(m_server->heldWork(), 0);
    auto b = station(kB);
    QTRY_COMPARE(m_server->activeCount(), 1);
    QCOMPARE(m_server->remoteIP(1), kB);
    QCOMPARE(m_server->sessionKey(1), QString());
    // A drop of the new station, marked "Occupied" by its USAGE, ends nothing of the old key.
    b->ask("USAGE?127.0.0.3?1%Cust%x%1");
    b->close();
    QTRY_COMPARE(status(kB), "Disconnect");
    QCOMPARE(db().scalar("SELECT count(*) FROM Booking WHERE BDone=1").toInt(), 0);
}

void TestStationServer::kickEndsItsSessions_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("statusAfter");
    // Whether or not another program holds the file's write lock meanwhile, the session ends
    // at the kick and is charged the same.
    for (const bool locked : {false, true}) {
        const char* lock = locked ? ", the file locked by another program" : "";
        QTest::addRow("a frame too long%s", lock) << "overlong" << locked << "Disconnect";
        QTest::addRow("its address no longer allowed%s", lock)
            << "removed" << locked << "Disconnect";
        QTest::addRow("input passing a frame while it waits%s", lock)
            << "unread" << locked << "Disconnect";
        QTest::addRow("a frame too long, another connection stays%s", lock)
            << "other" << locked << "Free";
    }
}

void TestStationServer::kickEndsItsSessions()
{
    QFETCH(QString, how);
    QFETCH(bool, locked);
    QFETCH(QString, statusAfter);
    const QString d = QString::number(D);
    auto a = station(kA);
    QVERIFY(a);
    const int bookNo = a->ask("LOGIN?127.0.0.2?Cust%" + kCust + "%" + d).section('?', 2).toInt();
    QVERIFY(bookNo > 0);
    std::unique_ptr<TestStation> other;
    if (how == "other") {
        other = station(kA);
        QTRY_COMPARE(m_server->activeCount(), 2);
    }
    m_clock.advanceSecs(40 * 60); // 12:40
    if (how == "removed")
        db().execute("DELETE FROM IP WHERE IPAddr=?", {kA});
    if (how == "unread")
        QVERIFY(holdSupervisorCheck(*a));
    std::unique_ptr<OutsideWriteLock> lock;
    if (locked) {
        lock = std::make_unique<OutsideWriteLock>(m_fx->file());
        QVERIFY(lock->held());
    }
    a->send(how == "removed" ? QString("USAGE?127.0.0.2?x")
                             : "COMSTATE?127.0.0.2?" + QString(40000, QLatin1Char('x')));
    QVERIFY(a->waitForClose());
    QTRY_COMPARE(m_server->activeCount(), how == "other" ? 1 : 0);
    QVERIFY(m_server->sessionLog().contains(kA + " just kicked out by the server."));
    m_checkRelease.release();
    m_clock.advanceSecs(30 * 60);
    if (lock) {
        // The end waits on the disk until the lock goes at 13:10.
        QTRY_VERIFY(QFileInfo(WaitingEndsFile()).isFile());
        QCOMPARE(booking("BDone", bookNo), 0);
        lock->release();
    }
    QTRY_COMPARE(booking("BDone", bookNo), 1);
    QTRY_COMPARE(status(kA), statusAfter);
    // Charged for the 40 minutes up to the kick; the customer keeps the other 20.
    QCOMPARE(booking("BEnd", bookNo), ToTimeOfDay(QTime(12, 40)));
    QCOMPARE(booking("BDur", bookNo), 40);
    QCOMPARE(db().scalar("SELECT Pay FROM Booking WHERE BookNo=?", {bookNo}).toDouble(), 1.0);
    QCOMPARE(db().scalar("SELECT OPay FROM Booking WHERE BookNo=?", {bookNo}).toDouble(), 0.0);
    QCOMPARE(
        db().scalar("SELECT count(*) FROM Booking WHERE CustIC=? AND BDur=20 AND BStart=0", {kCust})
            .toInt(),
        1);
    QTRY_VERIFY(!QFileInfo::exists(WaitingEndsFile()));
}

void TestStationServer::refusedAddressHoldsUpNobody()
{
    const QString d = QString::number(D);
    auto b = station(kB);
    QVERIFY(b);
    QTRY_COMPARE(status(kB), "Free");
    db().execute("UPDATE Computer SET ComStatus='Free' WHERE IPAddr=?", {kRefused});
    OutsideWriteLock lock(m_fx->file());
    QVERIFY(lock.held());
    // A station refused again and again while another program holds the write lock: the
    // others' reads are answered at the next tick, not after the lock's busy timeout.
    for (int k = 0; k < 3; ++k) {
        TestStation refused(kRefused);
        QVERIFY(refused.connectTo(m_port));
        b->send("DATETIME?127.0.0.3?");
        QCOMPARE(b->next(1000), "DATETIME?127.0.0.3?" + d + "%12:00");
        QVERIFY(refused.waitForClose(1000));
    }
    QCOMPARE(status(kRefused), "Free");
    lock.release();
    QTRY_COMPARE(status(kRefused), "Disconnect");
    QCOMPARE(m_server->activeCount(), 1);
}

void TestStationServer::secondLoginEndsTheFirstSession()
{
    const QString d = QString::number(D);
    auto a = station(kA);
    QVERIFY(a);
    QVERIFY(a->ask("NAMEPASS?127.0.0.2?Mem%15%secret%" + d).startsWith("NAMEPASS?"));
    const int first = a->ask("LOGIN?127.0.0.2?Mem%15%" + d).section('?', 2).toInt();
    QVERIFY(first > 0);
    // 12:10: another member logs in on the same connection without a logout of the first.
    m_clock.advanceSecs(10 * 60);
    QVERIFY(a->ask("NAMEPASS?127.0.0.2?Mem%16%other%" + d).startsWith("NAMEPASS?"));
    const QString login = a->ask("LOGIN?127.0.0.2?Mem%16%" + d);
    QVERIFY2(login.startsWith("LOGIN?127.0.0.2?"), qPrintable(login));
    const int second = login.section('?', 2).toInt();
    QVERIFY(second != first);
    // The first session ended then, charged for its 10 minutes; the second runs.
    const auto credit = [&](int memNo) {
        return db().scalar("SELECT CurUsage FROM Member WHERE MemNo=?", {memNo}).toDouble();
    };
    QCOMPARE(booking("BDone", first), 1);
    QCOMPARE(booking("BEnd", first), ToTimeOfDay(QTime(12, 10)));
    QCOMPARE(booking("BDur", first), 10);
    QCOMPARE(db().scalar("SELECT Pay FROM Booking WHERE BookNo=?", {first}).toDouble(), 0.25);
    QCOMPARE(credit(15), 0.25);
    QCOMPARE(booking("BDone", second), 0);
    QCOMPARE(booking("BStart", second), ToTimeOfDay(QTime(12, 10)));
    QCOMPARE(status(kA), "Occupied");
    // The first member's time is over; the second's runs on.
    m_clock.advanceSecs(20 * 60);
    QCOMPARE(a->ask("USAGE?127.0.0.2?" + QString::number(first) + "%Mem%15%" + d),
             "LOCK?127.0.0.2?");
    const QString key = QString::number(second) + "%Mem%16%" + d;
    QCOMPARE(a->ask("USAGE?127.0.0.2?" + key), "USAGE?127.0.0.2?00:06:20");
    // Each is charged for its own minutes only.
    QCOMPARE(a->ask("LOGOUT?127.0.0.2?" + key), "DONE?127.0.0.2?4");
    QCOMPARE(booking("BDur", second), 20);
    QCOMPARE(credit(16), 0.5);
    QCOMPARE(booking("BDur", first), 10);
    QCOMPARE(credit(15), 0.25);
}

void TestStationServer::listenFailures()
{
    StationServer second;
    QVERIFY(!second.start(m_port)); // taken by the first
    QVERIFY(second.infoLog().startsWith(QString("Server cannot listen on port %1 [").arg(m_port)));
    QVERIFY(!second.isListening());
    StationServer third;
    QVERIFY(!third.start(70000));
    QVERIFY(third.infoLog().startsWith("Server cannot listen on port 70000 ["));
    QVERIFY(!third.start(0));
}

void TestStationServer::failuresReportedOnceWithoutBlocking()
{
    auto a = station(kA);
    const QString login = a->ask("LOGIN?127.0.0.2?Cust%" + kCust + "%" + QString::number(D));
    const QString key = login.section('?', 2) + "%Cust%" + kCust + "%" + QString::number(D);
    db().exec("CREATE TRIGGER NoEnd BEFORE UPDATE OF BDone ON Booking BEGIN "
              "SELECT RAISE(ABORT, 'disk full'); END;");
    m_clock.advanceSecs(600);
    for (int k = 0; k < 3; ++k) {
        a->send("LOGOUT?127.0.0.2?" + key);
        QVERIFY(a->drain(250).isEmpty()); // a failed logout gets no answer
    }
    int reports = 0;
    for (const auto& shown : m_prompter->shown()) {
        QVERIFY(!shown.blocking);
        if (shown.text.contains("disk full"))
            ++reports;
    }
    QCOMPARE(reports, 1);
    QCOMPARE(status(kA), "Occupied");
}

void TestStationServer::stationWithoutComputerRow()
{
    // Booked at the counter for station 1; the customer sits down at a station the counter
    // has no row for.
    const QString d = QString::number(D);
    db().execute("UPDATE Booking SET ComNo=1 WHERE CustIC=?", {kCust});
    auto s = station(kNoRow);
    QVERIFY(s);
    const QString login = s->ask("LOGIN?127.0.0.5?Cust%" + kCust + "%" + d);
    QVERIFY2(login.startsWith("LOGIN?127.0.0.5?"), qPrintable(login));
    const int bookNo = login.section('?', 2).toInt();
    const QString key = QString::number(bookNo) + "%Cust%" + kCust + "%" + d;
    QCOMPARE(db().scalar("SELECT ComNo FROM Booking WHERE BookNo=?", {bookNo}).toInt(), 1);
    m_clock.advanceSecs(10 * 60);
    QCOMPARE(s->ask("USAGE?127.0.0.5?" + key), "USAGE?127.0.0.5?00:00:50");
    // Station 1 itself, or any other, still cannot end it or time it.
    auto b = station(kB);
    QCOMPARE(b->ask("USAGE?127.0.0.3?" + key), "LOCK?127.0.0.3?");
    b->send("LOGOUT?127.0.0.3?" + key);
    QVERIFY(b->drain(300).isEmpty());
    QCOMPARE(s->ask("LOGOUT?127.0.0.5?" + key), "DONE?127.0.0.5?4");
    QCOMPARE(db().scalar("SELECT BDone FROM Booking WHERE BookNo=?", {bookNo}).toInt(), 1);
    QCOMPARE(db().scalar("SELECT BDur FROM Booking WHERE BookNo=?", {bookNo}).toInt(), 10);

    // A drop ends the session its own LOGIN started.
    const QString other = "770101-01-0002";
    db().execute("INSERT INTO Booking (ComNo, CustIC, BDate, BDur) VALUES (1, ?, ?, 60)",
                 {other, D});
    const int second = s->ask("LOGIN?127.0.0.5?Cust%" + other + "%" + d).section('?', 2).toInt();
    QVERIFY(second > 0);
    m_clock.advanceSecs(20 * 60);
    s->close();
    QTRY_COMPARE(db().scalar("SELECT BDone FROM Booking WHERE BookNo=?", {second}).toInt(), 1);
    QCOMPARE(db().scalar("SELECT BDur FROM Booking WHERE BookNo=?", {second}).toInt(), 20);
}

void TestStationServer::anotherStationsLogoutRefused_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("restart");
    // After the restart the station asks for its time left before the other one speaks.
    QTest::addColumn<bool>("ownerAsks");
    // The other station's frames wait for another program's write lock.
    QTest::addColumn<bool>("locked");
    for (const bool restart : {false, true}) {
        const QString after = restart ? " after the counter's restart" : "";
        QTest::newRow(qPrintable("a customer at a station with a Computer row" + after))
            << kA << "Cust" << restart << true << false;
        QTest::newRow(qPrintable("a customer at a station without one" + after))
            << kNoRow << "Cust" << restart << true << false;
        QTest::newRow(qPrintable("a member at a station with a Computer row" + after))
            << kA << "Mem" << restart << true << false;
        QTest::newRow(qPrintable("a member at a station without one" + after))
            << kNoRow << "Mem" << restart << true << false;
    }
    // The address a session without a station number was started from outlives the restart,
    // before its station asks again.
    for (const bool locked : {false, true}) {
        const QString under = locked ? ", the others' frames under another program's lock" : "";
        QTest::newRow(
            qPrintable("a customer at a station without one, restart, its station silent" + under))
            << kNoRow << "Cust" << true << false << locked;
        QTest::newRow(
            qPrintable("a member at a station without one, restart, its station silent" + under))
            << kNoRow << "Mem" << true << false << locked;
    }
    QTest::newRow("a member at a station with a Computer row, restart, its station silent, "
                  "under another program's lock")
        << kA << "Mem" << true << false << true;
}

void TestStationServer::anotherStationsLogoutRefused()
{
    // A session is its station's, whether the counter has a row for the station or not:
    // another station can neither time it, nor take it with a login of its user, nor end it.
    QFETCH(QString, address);
    QFETCH(QString, user);
    QFETCH(bool, restart);
    QFETCH(bool, ownerAsks);
    QFETCH(bool, locked);
    const QString d = QString::number(D);
    auto s = station(address);
    QVERIFY(s);
    const QString id = user == "Cust" ? kCust : "15";
    if (user == "Mem")
        QVERIFY(s->ask("NAMEPASS?" + address + "?Mem%15%secret%" + d).startsWith("NAMEPASS"));
    const QString login = s->ask("LOGIN?" + address + "?" + user + "%" + id + "%" + d);
    QVERIFY2(login.startsWith("LOGIN?" + address + "?"), qPrintable(login));
    const int bookNo = login.section('?', 2).toInt();
    const QString key = QString::number(bookNo) + "%" + user + "%" + id + "%" + d;
    m_clock.advanceSecs(10 * 60);
    if (restart) {
        m_server->stop();
        s.reset();
        QVERIFY(m_server->start(m_port));
        s = station(address);
        QVERIFY(s);
        QTRY_COMPARE(m_server->activeCount(), 1);
        // The station comes back and asks for its time left, as it does every second.
        if (ownerAsks)
            QVERIFY(s->ask("USAGE?" + address + "?" + key).startsWith("USAGE?"));
    }
    auto b = station(kB);
    QVERIFY(b);
    std::unique_ptr<OutsideWriteLock> lock;
    if (locked) {
        lock = std::make_unique<OutsideWriteLock>(m_fx->file());
        QVERIFY(lock->held());
    }
    const QString other = "127.0.0.3?";
    // Each frame read on its own before the next.
    b->send("USAGE?" + other + key);
    QTest::qWait(150);
    if (user == "Mem") {
        b->send("NAMEPASS?" + other + "Mem%15%secret%" + d);
        QTest::qWait(150);
    }
    b->send("LOGIN?" + other + user + "%" + id + "%" + d);
    QTest::qWait(150);
    b->send("LOGOUT?" + other + key);
    if (lock) {
        QTRY_VERIFY(m_server->heldWork() > 0);
        QTest::qWait(300);
        QCOMPARE(booking("BDone", bookNo), 0);
        lock->release();
    }
    QTRY_COMPARE(m_server->heldWork(), 0);
    const QString answers = b->drain(500).join(QString());
    QVERIFY2(answers.startsWith("LOCK?" + other), qPrintable(answers));
    QVERIFY2(!answers.contains("LOGIN?" + other), qPrintable(answers));
    QVERIFY2(!answers.contains("DONE?" + other + "4"), qPrintable(answers));
    QCOMPARE(booking("BDone", bookNo), 0);
    QCOMPARE(booking("ComNo", bookNo), address == kA ? 1 : 0);
    // It is still its own station's.
    QVERIFY(s->ask("USAGE?" + address + "?" + key).startsWith("USAGE?" + address + "?"));
    if (address == kNoRow)
        QVERIFY(QFileInfo::exists(SessionOwnersFile()));
    QCOMPARE(s->ask("LOGOUT?" + address + "?" + key), "DONE?" + address + "?4");
    QCOMPARE(booking("BDone", bookNo), 1);
    QCOMPARE(booking("BDur", bookNo), 10);
    // Once it ended, who started it is forgotten.
    QVERIFY(!QFileInfo::exists(SessionOwnersFile()));
}

void TestStationServer::startForgetsAddressesOfEndedSessions()
{
    // Who started a session without a station number is kept only while it runs: one ended
    // while the server was stopped (at the counter) is forgotten at the next start.
    const QString d = QString::number(D);
    auto s = station(kNoRow);
    QVERIFY(s);
    QVERIFY(s->ask("NAMEPASS?" + kNoRow + "?Mem%15%secret%" + d).startsWith("NAMEPASS"));
    const QString login = s->ask("LOGIN?" + kNoRow + "?Mem%15%" + d);
    QVERIFY2(login.startsWith("LOGIN?" + kNoRow + "?"), qPrintable(login));
    QVERIFY(QFileInfo::exists(SessionOwnersFile()));
    m_server->stop();
    s.reset();
    QVERIFY(QFileInfo::exists(SessionOwnersFile()));
    db().execute("UPDATE Booking SET BDone=1, BEnd=? WHERE BookNo=?",
                 {ToTimeOfDay(QTime(12, 5)), login.section('?', 2).toInt()});
    QVERIFY(m_server->start(m_port));
    QVERIFY(!QFileInfo::exists(SessionOwnersFile()));
}

void TestStationServer::addressesPastTheBoundNotRewritten()
{
    // More sessions without a station number run than are kept with their address: the
    // newest are kept, and the stations' polls of the older ones change nothing and write
    // nothing, nor push out a session kept for its station.
    const QString d = QString::number(D);
    m_server->stop();
    const int sessions = kMaxSessionOwners + 2;
    db().execute("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < ?) "
                 "INSERT INTO Booking (CustIC, BDate, BDur, BStart, BStartDay) "
                 "SELECT 'past-' || k, ?, 60, ?, ? FROM n",
                 {sessions, D, 11 * 3600 + 50 * 60, D});
    const int first =
        db().scalar("SELECT MIN(BookNo) FROM Booking WHERE CustIC LIKE 'past-%'").toInt();
    const auto key = [&](int k) -> QString {
        return QString::number(first + k - 1) + "%Cust%past-" + QString::number(k) + "%" + d;
    };
    QHash<int, QString> owners;
    for (int k = 3; k <= sessions; ++k)
        owners.insert(first + k - 1, kNoRow);
    QVERIFY(SaveSessionOwners(SharedConnection().path(), SharedConnection().salt(), owners));
    // Marked as written long ago: any write since shows.
    const QByteArray file = QFile::encodeName(SessionOwnersFile());
    const timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
    QVERIFY(::utimensat(AT_FDCWD, file.constData(), longAgo, 0) == 0);
    const auto written = [&] {
        struct stat st = {};
        ::stat(file.constData(), &st);
        return QPair<quint64, qint64>(st.st_ino, st.st_mtim.tv_sec);
    };
    const auto before = written();
    QVERIFY(m_server->start(m_port));
    auto s = station(kNoRow);
    auto b = station(kB);
    QVERIFY(s && b);
    for (int round = 0; round < 5; ++round)
        for (const int k : {1, 2})
            QVERIFY(s->ask("USAGE?" + kNoRow + "?" + key(k)).startsWith("USAGE?"));
    QCOMPARE(written(), before);
    // Each kept session is still its own station's only.
    for (const int k : {3, 4, sessions})
        QCOMPARE(b->ask("USAGE?" + kB + "?" + key(k)), "LOCK?" + kB + "?");
    QVERIFY(s->ask("USAGE?" + kNoRow + "?" + key(3)).startsWith("USAGE?"));
    QCOMPARE(written(), before);
}

void TestStationServer::usageResumesAfterRestart()
{
    // A session that ran when the counter was restarted.
    const QString d = QString::number(D);
    db().execute("UPDATE Booking SET ComNo=1, BStart=? WHERE CustIC=?",
                 {11 * 3600 + 30 * 60, kCust});
    const int bookNo = db().scalar("SELECT BookNo FROM Booking WHERE CustIC=?", {kCust}).toInt();
    db().execute("UPDATE Computer SET ComStatus='Occupied'");
    m_server->stop();
    QVERIFY(m_server->start(m_port));
    // Nobody is connected after a start.
    QCOMPARE(db().scalar("SELECT count(*) FROM Computer WHERE ComStatus<>'Disconnect'").toInt(), 0);

    auto a = station(kA);
    const QString key = QString::number(bookNo) + "%Cust%" + kCust + "%" + d;
    // Another station's USAGE does not take the key of a session that is not its own.
    auto b = station(kB);
    QCOMPARE(b->ask("USAGE?127.0.0.3?" + key), "LOCK?127.0.0.3?");
    QCOMPARE(m_server->sessionKey(2), QString());
    QCOMPARE(a->ask("USAGE?127.0.0.2?" + key), "USAGE?127.0.0.2?00:00:30");
    QCOMPARE(m_server->sessionKey(1), key);
    m_clock.advanceSecs(5 * 60);
    a->close();
    QTRY_COMPARE(status(kA), "Disconnect");
    QCOMPARE(db().scalar("SELECT BDone FROM Booking WHERE BookNo=?", {bookNo}).toInt(), 1);
    QCOMPARE(db().scalar("SELECT BDur FROM Booking WHERE BookNo=?", {bookNo}).toInt(), 35);
}

void TestStationServer::supervisorBackoff()
{
    const QString d = QString::number(D);
    std::atomic<int> checks{0};
    countSupervisorChecks(checks);
    auto a = station(kA);
    auto b = station(kB);
    const QString wrong = "NAMEPASS?127.0.0.2?Admin%Admin%guess%" + d;
    const QString right = "NAMEPASS?127.0.0.2?Admin%Admin%boss%" + d;
    const QString welcome = "NAMEPASS?127.0.0.2?Admin%Admin%boss%10:00:00";
    const QString refused = "DONE?127.0.0.2?1";

    QCOMPARE(a->ask(wrong), refused);
    QCOMPARE(checks.load(), 1);
    // Within the wait even the right password is refused, at once and unchecked.
    QCOMPARE(a->ask(right), refused);
    QCOMPARE(checks.load(), 1);
    // Other addresses do not wait.
    QCOMPARE(b->ask("NAMEPASS?127.0.0.3?Admin%Admin%boss%" + d),
             "NAMEPASS?127.0.0.3?Admin%Admin%boss%10:00:00");
    m_clock.advanceSecs(1);
    QCOMPARE(a->ask(right), welcome);

    // The wait doubles with each failure, 1, 2, 4, ... seconds, up to a minute; a success
    // starts it afresh.
    const int waits[] = {1, 2, 4, 8, 16, 32, 60, 60};
    for (int wait : waits) {
        QCOMPARE(a->ask(wrong), refused);
        m_clock.advanceSecs(wait - 1);
        const int before = checks;
        QCOMPARE(a->ask(right), refused);
        QCOMPARE(checks.load(), before);
        m_clock.advanceSecs(1);
    }
    QCOMPARE(a->ask(right), welcome);
    QCOMPARE(a->ask(wrong), refused);
    m_clock.advanceSecs(1);
    QCOMPARE(a->ask(right), welcome);
}

void TestStationServer::supervisorCheckLetsOthersOn()
{
    const QString d = QString::number(D);
    auto a = station(kA);
    auto b = station(kB);
    QVERIFY(holdSupervisorCheck(*a));
    // The checking station's next frame waits for the check; the others are served.
    a->send("DATETIME?127.0.0.2?");
    QCOMPARE(b->ask("DATETIME?127.0.0.3?"), "DATETIME?127.0.0.3?" + d + "%12:00");
    QVERIFY(a->drain(300).isEmpty());
    m_checkRelease.release();
    QString got = a->next();
    if (!got.contains("DATETIME"))
        got += a->next();
    QCOMPARE(got, "NAMEPASS?127.0.0.2?Admin%Admin%boss%10:00:00DATETIME?127.0.0.2?" + d + "%12:00");
}

void TestStationServer::connectionLimits()
{
    m_server->setConnectionLimits(2, 0);
    auto a1 = station(kA);
    QTRY_COMPARE(m_server->activeCount(), 1);
    auto a2 = station(kA);
    QTRY_COMPARE(m_server->activeCount(), 2);
    QCOMPARE(a2->ask("DATETIME?127.0.0.2?").left(9), "DATETIME?");
    // At the limit the station that comes back is served: its connection takes the place of
    // the one quiet longest, and commands for the address follow it.
    auto a3 = station(kA);
    QVERIFY(a3);
    QVERIFY(a1->waitForClose());
    QVERIFY(m_server->infoLog().contains(
        "on 127.0.0.2 closed [a new connection from that address took its place]"));
    QCOMPARE(m_server->activeCount(), 2);
    QCOMPARE(a3->ask("DATETIME?127.0.0.2?").left(9), "DATETIME?");
    m_server->AskRemote(kA, "LOCK", "");
    QCOMPARE(a3->next(), "LOCK?127.0.0.2?");
    QVERIFY(a2->drain(300).isEmpty());
    QCOMPARE(a2->socket().state(), QAbstractSocket::ConnectedState);

    m_server->setConnectionLimits(0, 3);
    auto b1 = station(kB);
    QTRY_COMPARE(m_server->activeCount(), 3);
    auto b2 = station(kB);
    QVERIFY(b2->waitForClose());
    QVERIFY(
        m_server->infoLog().startsWith("Connection from 127.0.0.3 refused [3 connections in all]"));
    QCOMPARE(m_server->activeCount(), 3);
}

void TestStationServer::connectionWaitingForHeldWorkNotQuiet()
{
    // A connection whose login waits for another program's lock is not the quiet one a new
    // connection of its address takes the place of: it keeps its connection and its answer.
    m_server->setConnectionLimits(2, 0);
    auto a = station(kA);
    QTRY_COMPARE(m_server->activeCount(), 1);
    OutsideWriteLock lock(m_fx->file());
    QVERIFY(lock.held());
    a->send("LOGIN?127.0.0.2?Cust%" + kCust + "%" + QString::number(D));
    QTRY_VERIFY(m_server->sessionLog().contains("::LOGIN?127.0.0.2?"));
    std::vector<std::unique_ptr<TestStation>> others;
    for (int k = 0; k < 4; ++k) {
        others.push_back(station(kA));
        others.back()->send("COMSTATE?127.0.0.2?Busy");
        QTest::qWait(50);
    }
    QCOMPARE(a->socket().state(), QAbstractSocket::ConnectedState);
    lock.release();
    QCOMPARE(a->next().section('?', 0, 0), "LOGIN");
    QCOMPARE(db().scalar("SELECT count(*) FROM Booking WHERE BStart<>0").toInt(), 1);
}

void TestStationServer::quietConnectionsLetGo()
{
    m_server->setIdleLimit(300);
    // One that never says anything goes; a station that spoke on its newest connection
    // stays, however quiet (keep-alive watches it).
    auto silent = station(kA);
    QTRY_COMPARE(m_server->activeCount(), 1);
    auto a = station(kA);
    QCOMPARE(a->ask("DATETIME?127.0.0.2?").left(9), "DATETIME?");
    QVERIFY(silent->waitForClose());
    QVERIFY(a->drain(700).isEmpty());
    QCOMPARE(m_server->activeCount(), 1);
    // A newer connection that never speaks is not the station come back: it goes, the
    // station's quiet one stays.
    auto stray = station(kA);
    QVERIFY(stray->waitForClose());
    QVERIFY(a->drain(300).isEmpty());
    QCOMPARE(a->socket().state(), QAbstractSocket::ConnectedState);
    QCOMPARE(m_server->activeCount(), 1);
    QCOMPARE(a->ask("DATETIME?127.0.0.2?").left(9), "DATETIME?");
    // Once the station is back on a newer connection, the old quiet one goes.
    auto again = station(kA);
    QCOMPARE(again->ask("DATETIME?127.0.0.2?").left(9), "DATETIME?");
    QVERIFY(a->waitForClose());
    QCOMPARE(m_server->activeCount(), 1);
    QCOMPARE(status(kA), "Free");
}

void TestStationServer::supervisorChecksBoundedForAllAddresses()
{
    const QString d = QString::number(D);
    std::atomic<int> checks{0};
    countSupervisorChecks(checks);
    // Each flooding address waits after its own failure; together they still get only a
    // few checks, however many they are.
    const int addresses = 8;
    for (int n = 0; n < addresses; ++n)
        db().execute("INSERT INTO IP (IPAddr) VALUES (?)", {QString("127.0.1.%1").arg(n + 1)});
    std::vector<std::unique_ptr<TestStation>> flood;
    for (int n = 0; n < addresses; ++n) {
        const QString ip = QString("127.0.1.%1").arg(n + 1);
        flood.push_back(station(ip));
        QVERIFY(flood.back());
        flood.back()->send("NAMEPASS?" + ip + "?Admin%Admin%guess%" + d);
    }
    QTRY_COMPARE(checks.load(), StationServer::kSupervisorChecksBurst);
    // The others wait for their turn.
    QStringList answers;
    QTest::qWait(300);
    for (auto& s : flood)
        answers << s->drain(0);
    QCOMPARE(answers.size(), StationServer::kSupervisorChecksBurst);
    QCOMPARE(checks.load(), StationServer::kSupervisorChecksBurst);
    // Checks are earned back with time; a newcomer is not put behind those waiting.
    auto b = station(kB);
    b->send("NAMEPASS?127.0.0.3?Admin%Admin%boss%" + d);
    QVERIFY(b->drain(300).isEmpty());
    m_clock.advanceSecs(1);
    QCOMPARE(b->next(), "NAMEPASS?127.0.0.3?Admin%Admin%boss%10:00:00");
    QCOMPARE(checks.load(), StationServer::kSupervisorChecksBurst + 1);
    // A try that waits too long for its turn is refused unchecked.
    m_clock.advanceSecs(StationServer::kSupervisorTurnWaitSecs);
    const auto collect = [&] {
        for (auto& s : flood)
            answers << s->drain(0);
        return int(answers.size());
    };
    QTRY_COMPARE_WITH_TIMEOUT(collect(), addresses, 3000);
    for (const QString& a : answers)
        QVERIFY2(a.startsWith("DONE?127.0.1.") && a.endsWith("?1"), qPrintable(a));
    QCOMPARE(checks.load(), StationServer::kSupervisorChecksBurst + 1);
}

void TestStationServer::tickFramesCommitTogether()
{
    const QString d = QString::number(D);
    auto a = station(kA);
    auto b = station(kB);
    QCOMPARE(b->ask("NAMEPASS?127.0.0.3?Mem%16%other%" + d).left(9), "NAMEPASS?");
    m_server->setTickInterval(3600 * 1000); // the test sends the ticks itself
    a->send("LOGIN?127.0.0.2?Cust%" + kCust + "%" + d);
    b->send("LOGIN?127.0.0.3?Mem%16%" + d);
    QTRY_VERIFY(m_server->queuedFrames(1) == 1 && m_server->queuedFrames(2) == 1);
    // Handled, not yet committed nor answered.
    const QString running = "SELECT count(*) FROM Booking WHERE BStart<>0 AND BDone=0";
    QCOMPARE(db().scalar(running).toInt(), 0);
    QCOMPARE(status(kA), "Free");
    QVERIFY(a->drain(150).isEmpty());
    // The tick commits both, then answers.
    m_server->SendPending();
    QCOMPARE(db().scalar(running).toInt(), 2);
    QCOMPARE(status(kA), "Occupied");
    QCOMPARE(status(kB), "Occupied");
    QVERIFY(a->next().startsWith("LOGIN?127.0.0.2?"));
    QVERIFY(b->next().startsWith("LOGIN?127.0.0.3?"));
    // Another writer does not wait for the tick: the file's write lock is not held between
    // ticks, and a frame's write waits for its tick.
    a->send("COMSTATE?127.0.0.2?Busy");
    QTRY_COMPARE(m_server->queuedFrames(1), 1);
    db().execWithoutWaiting("UPDATE Computer SET Pay=1.5 WHERE ComNo=2");
    QCOMPARE(status(kA), "Occupied");
    m_server->SendPending();
    QCOMPARE(status(kA), "Busy");
    QCOMPARE(a->next(), "DONE?127.0.0.2?0");
}

void TestStationServer::failingFrameUndoneAlone()
{
    const QString d = QString::number(D);
    auto a = station(kA);
    auto b = station(kB);
    QCOMPARE(b->ask("NAMEPASS?127.0.0.3?Mem%16%other%" + d).left(9), "NAMEPASS?");
    const int custBook = a->ask("LOGIN?127.0.0.2?Cust%" + kCust + "%" + d).section('?', 2).toInt();
    const int memBook = b->ask("LOGIN?127.0.0.3?Mem%16%" + d).section('?', 2).toInt();
    QVERIFY(custBook > 0 && memBook > 0);
    // Member 16's booking cannot be ended: its LOGOUT fails after its charge was written.
    db().exec("CREATE TRIGGER NoEnd BEFORE UPDATE OF BEnd ON Booking WHEN OLD.MemNo=16 "
              "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    m_clock.advanceSecs(30 * 60);
    m_server->setTickInterval(3600 * 1000);
    a->send("LOGOUT?127.0.0.2?" + QString::number(custBook) + "%Cust%" + kCust + "%" + d);
    b->send("LOGOUT?127.0.0.3?" + QString::number(memBook) + "%Mem%16%" + d);
    QTRY_VERIFY(m_server->sessionLog().contains("127.0.0.3::LOGOUT?"));
    QTRY_COMPARE(m_server->queuedFrames(1), 1);
    m_server->SendPending();
    // In one tick: the customer's end is kept, the member's failed end is undone alone,
    // its charge with it, and it gets no answer.
    QCOMPARE(a->next(), "DONE?127.0.0.2?4");
    QVERIFY(b->drain(200).isEmpty());
    QCOMPARE(db().scalar("SELECT BDone FROM Booking WHERE BookNo=?", {custBook}).toInt(), 1);
    QCOMPARE(db().scalar("SELECT Pay FROM Booking WHERE BookNo=?", {custBook}).toDouble(), 0.75);
    QCOMPARE(db().scalar("SELECT BDone FROM Booking WHERE BookNo=?", {memBook}).toInt(), 0);
    QCOMPARE(db().scalar("SELECT CurUsage FROM Member WHERE MemNo=16").toDouble(), 0.0);
    QCOMPARE(status(kA), "Free");
    QCOMPARE(status(kB), "Occupied");
}

void TestStationServer::endsMadeAgainAfterFailedCommit_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("statusAfter");
    QTest::newRow("the station drops") << "drop"
                                       << "Disconnect";
    QTest::newRow("its logout") << "logout"
                                << "Free";
    QTest::newRow("another login on the station") << "login"
                                                  << "Free";
}

void TestStationServer::endsMadeAgainAfterFailedCommit()
{
    QFETCH(QString, how);
    const QString d = QString::number(D);
    const QString other = QStringLiteral("770101-01-0007");
    db().execute("INSERT INTO Booking (CustIC, BDate, BDur) VALUES (?, ?, 30)", {other, D});
    auto a = station(kA);
    const int bookNo = a->ask("LOGIN?127.0.0.2?Cust%" + kCust + "%" + d).section('?', 2).toInt();
    QVERIFY(bookNo > 0);
    const QString key = QString::number(bookNo) + "%Cust%" + kCust + "%" + d;
    m_server->setTickInterval(3600 * 1000); // the test sends the ticks itself
    // The engine refuses every commit of the server's connection while this is set.
    static std::atomic<bool> refuse;
    refuse = true;
    struct CommitHook
    {
        sqlite3* engine = SharedConnection().handle();
        CommitHook()
        {
            sqlite3_commit_hook(
                engine, [](void*) { return refuse.load() ? 1 : 0; }, nullptr);
        }
        ~CommitHook() { sqlite3_commit_hook(engine, nullptr, nullptr); }
    } hook;

    m_clock.advanceSecs(40 * 60); // 12:40
    if (how == "drop") {
        a->close();
        QTRY_COMPARE(m_server->activeCount(), 0);
    } else {
        const QString frame = how == "logout" ? QString("LOGOUT?127.0.0.2?" + key)
                                              : QString("LOGIN?127.0.0.2?Cust%" + other + "%" + d);
        a->send(frame);
        const QString heard = how == "logout" ? QString("::LOGOUT?") : QString("%" + other);
        QTRY_VERIFY(m_server->sessionLog().contains(heard));
    }
    const QString done = "SELECT BDone FROM Booking WHERE BookNo=?";
    // The tick's commit fails, and fails again for a while; hours pass.
    for (int tick = 0; tick < 3; ++tick) {
        m_server->SendPending();
        QCOMPARE(db().scalar(done, {bookNo}).toInt(), 0);
        QCOMPARE(status(kA), "Occupied");
        m_clock.advanceSecs(60 * 60);
        QTest::qWait(20);
    }
    refuse = false;
    m_server->SendPending();

    // Ended when it ended, and charged for the real minutes: 40 at 1.5.
    QCOMPARE(db().scalar(done, {bookNo}).toInt(), 1);
    QCOMPARE(db().scalar("SELECT BEnd FROM Booking WHERE BookNo=?", {bookNo}).toInt(),
             ToTimeOfDay(QTime(12, 40)));
    QCOMPARE(db().scalar("SELECT BDur FROM Booking WHERE BookNo=?", {bookNo}).toInt(), 40);
    QCOMPARE(db().scalar("SELECT Pay FROM Booking WHERE BookNo=?", {bookNo}).toDouble(), 1.0);
    QCOMPARE(
        db().scalar("SELECT count(*) FROM Booking WHERE CustIC=? AND BDur=20 AND BStart=0", {kCust})
            .toInt(),
        1);
    QTEST(status(kA), "statusAfter");
    // Once only, however often it was tried.
    m_server->SendPending();
    QCOMPARE(db().scalar("SELECT count(*) FROM Booking WHERE CustIC=?", {kCust}).toInt(), 2);
    if (how != "drop") {
        // The logout whose commit failed got no answer; the refused login its refusal, and
        // the other customer's booking waits as before.
        const QStringList got = a->drain(150);
        QCOMPARE(got, how == "login" ? QStringList{"DONE?127.0.0.2?3"} : QStringList{});
        QCOMPARE(m_server->userName(1), kNoUserName);
        QCOMPARE(db().scalar("SELECT BStart FROM Booking WHERE CustIC=?", {other}).toInt(), 0);
    }
}

void TestStationServer::olderFileKeepsStartDays()
{
    // A file of an older program put in place while the program runs (a restored backup).
    m_server.reset();
    db().exec("CREATE TABLE OldBooking AS SELECT BookNo, ComNo, MemNo, CustIC, BDate, BDur, "
              "BStart, BEnd, Pay, OPay, OLog, BDone FROM Booking; DROP TABLE Booking; "
              "ALTER TABLE OldBooking RENAME TO Booking");
    m_server = std::make_unique<StationServer>();
    QVERIFY(m_server->start(m_port));
    auto a = station(kA);
    const QString d = QString::number(D);
    const QString login = a->ask("LOGIN?127.0.0.2?Cust%" + kCust + "%" + d);
    QVERIFY2(login.startsWith("LOGIN?127.0.0.2?"), qPrintable(login));
    QCOMPARE(db().scalar("SELECT BStartDay FROM Booking WHERE BookNo=?", {login.section('?', 2)})
                 .toInt(),
             D);
}

void TestStationServer::datetimeDuringSessionKeepsOccupied()
{
    const QString d = QString::number(D);
    auto a = station(kA);
    const int bookNo = a->ask("LOGIN?127.0.0.2?Cust%" + kCust + "%" + d).section('?', 2).toInt();
    QVERIFY(bookNo > 0);
    // The counter restarts; the station comes back and asks the time first.
    m_server.reset();
    a.reset();
    m_server = std::make_unique<StationServer>();
    m_port = FreePort();
    QVERIFY(m_server->start(m_port));
    a = station(kA);
    QCOMPARE(a->ask("DATETIME?127.0.0.2?"), "DATETIME?127.0.0.2?" + d + "%12:00");
    QCOMPARE(status(kA), "Occupied");
    // Its drop then ends and charges the session, as any drop does.
    m_clock.advanceSecs(30 * 60);
    a->close();
    QTRY_COMPARE(status(kA), "Disconnect");
    QCOMPARE(db().scalar("SELECT BDone FROM Booking WHERE BookNo=?", {bookNo}).toInt(), 1);
    QCOMPARE(db().scalar("SELECT Pay FROM Booking WHERE BookNo=?", {bookNo}).toDouble(), 0.75);
    // Without a running session DATETIME still frees the station.
    auto again = station(kA);
    QCOMPARE(again->ask("DATETIME?127.0.0.2?").left(9), "DATETIME?");
    QCOMPARE(status(kA), "Free");
}

void TestStationServer::acceptsAgainAfterOpenFilesRanOut()
{
#ifdef Q_OS_UNIX
    rlimit saved{};
    QVERIFY(getrlimit(RLIMIT_NOFILE, &saved) == 0);
    rlimit low = saved;
    low.rlim_cur = 256;
    QVERIFY(setrlimit(RLIMIT_NOFILE, &low) == 0);
    // Every free file number taken but one, which a bare station socket takes: the
    // system lets it connect, but the server's accept has no file left.
    QList<int> held;
    for (int fd = dup(0); fd >= 0; fd = dup(0))
        held << fd;
    QVERIFY(!held.isEmpty());
    ::close(held.takeLast());
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(QHostAddress(kA).toIPv4Address());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(m_port);
    const bool connected = client >= 0 &&
                           ::bind(client, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
                           ::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    const bool failed =
        connected &&
        QTest::qWaitFor([&] { return m_server->infoLog().startsWith("Socket #0 error on "); },
                        3000);
    for (int fd : held)
        ::close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    QVERIFY(connected);
    QVERIFY(failed);
    QCOMPARE(m_server->activeCount(), 0);
    // Files are free again: the waiting station gets in, and so do new ones.
    QTRY_COMPARE(m_server->activeCount(), 1);
    QCOMPARE(m_server->remoteIP(1), kA);
    auto b = station(kB);
    QVERIFY(b);
    QCOMPARE(b->ask("DATETIME?127.0.0.3?").left(9), "DATETIME?");
    ::close(client);
    QTRY_COMPARE(m_server->activeCount(), 1);
#else
    QSKIP("needs POSIX file limits");
#endif
}

void TestStationServer::strayConnectionEndsNothing_data()
{
    QTest::addColumn<QString>("stray");
    QTest::newRow("speaks and closes") << "speaks";
    QTest::newRow("closes without a word") << "silent";
    QTest::newRow("closed for its silence") << "idle";
}

void TestStationServer::strayConnectionEndsNothing()
{
    QFETCH(QString, stray);
    const QString d = QString::number(D);
    auto a = station(kA);
    const QString bookNo = a->ask("LOGIN?127.0.0.2?Cust%" + kCust + "%" + d).section('?', 2);
    QVERIFY(bookNo.toInt() > 0);
    const QString key = bookNo + "%Cust%" + kCust + "%" + d;
    const QString usage = "USAGE?127.0.0.2?" + key;
    m_clock.advanceSecs(10 * 60);
    QCOMPARE(a->ask(usage), "USAGE?127.0.0.2?00:00:50");

    // Another connection from the station's address comes and goes.
    if (stray == "idle")
        m_server->setIdleLimit(300);
    auto s = station(kA);
    QTRY_COMPARE(m_server->activeCount(), 2);
    if (stray == "speaks") {
        QCOMPARE(s->ask("DATETIME?127.0.0.2?").left(9), "DATETIME?");
        s->close();
    } else if (stray == "silent") {
        s->close();
    } else {
        // The session's own connection keeps asking meanwhile; the silent one is let go.
        QVERIFY(QTest::qWaitFor(
            [&] {
                a->ask(usage);
                return s->socket().state() == QAbstractSocket::UnconnectedState;
            },
            5000));
    }
    QTRY_COMPARE(m_server->activeCount(), 1);

    // The session runs on, and its next USAGE is answered as before.
    QCOMPARE(status(kA), "Occupied");
    QCOMPARE(a->ask(usage), "USAGE?127.0.0.2?00:00:50");
    QCOMPARE(db().scalar("SELECT BDone FROM Booking WHERE BookNo=?", {bookNo.toInt()}).toInt(), 0);
    // Its own connection's end still ends and charges it.
    a->close();
    QTRY_COMPARE(status(kA), "Disconnect");
    QCOMPARE(db().scalar("SELECT BDone FROM Booking WHERE BookNo=?", {bookNo.toInt()}).toInt(), 1);
    QCOMPARE(db().scalar("SELECT BDur FROM Booking WHERE BookNo=?", {bookNo.toInt()}).toInt(), 10);
}

void TestStationServer::commandsGoToTheSessionsConnection()
{
    const QString d = QString::number(D);
    auto a = station(kA);
    const QString bookNo = a->ask("LOGIN?127.0.0.2?Cust%" + kCust + "%" + d).section('?', 2);
    QVERIFY(bookNo.toInt() > 0);
    // A newer, silent connection of the same address gets nothing of the station's.
    auto s = station(kA);
    QTRY_COMPARE(m_server->activeCount(), 2);
    m_server->AskRemote(kA, "RESTART", "");
    QCOMPARE(a->next(), "RESTART?127.0.0.2?");
    QVERIFY(s->drain(200).isEmpty());
    // Nor when it speaks: the session runs on the first.
    QCOMPARE(s->ask("DATETIME?127.0.0.2?").left(9), "DATETIME?");
    m_server->AskRemote(kA, "LOCK", "");
    QCOMPARE(a->next(), "LOCK?127.0.0.2?");
    QVERIFY(s->drain(200).isEmpty());

    // Without a session, commands go to the connection that spoke last.
    m_clock.advanceSecs(60);
    QCOMPARE(a->ask("LOGOUT?127.0.0.2?" + bookNo + "%Cust%" + kCust + "%" + d), "DONE?127.0.0.2?4");
    auto silent = station(kA);
    QTRY_COMPARE(m_server->activeCount(), 3);
    m_server->AskRemote(kA, "FREE", "");
    QCOMPARE(a->next(), "FREE?127.0.0.2?");
    QCOMPARE(s->ask("DATETIME?127.0.0.2?").left(9), "DATETIME?");
    m_server->AskRemote(kA, "RUNBAT", "job%Stay");
    QCOMPARE(s->next(), "RUNBAT?127.0.0.2?job%Stay");
    QVERIFY(a->drain(200).isEmpty());
    QVERIFY(silent->drain(0).isEmpty());
}

void TestStationServer::supervisorGetsInDuringFlood()
{
    // Ten addresses send wrong supervisor passwords as fast as they are answered; the
    // supervisor, at another address, tries a while later and again each second when
    // refused. Time runs five times as fast as the wall clock here.
    const QString d = QString::number(D);
    std::atomic<int> checks{0};
    countSupervisorChecks(checks);
    m_server->setTickInterval(20);
    const int flooders = 10;
    std::vector<std::unique_ptr<TestStation>> flood;
    QStringList floodIPs;
    for (int n = 0; n < flooders; ++n) {
        floodIPs << QString("127.0.2.%1").arg(n + 1);
        db().execute("INSERT INTO IP (IPAddr) VALUES (?)", {floodIPs.last()});
        flood.push_back(station(floodIPs.last()));
        QVERIFY(flood.back());
    }
    auto guess = [&](int n) {
        flood[size_t(n)]->send("NAMEPASS?" + floodIPs[n] + "?Admin%Admin%guess%" + d);
    };
    for (int n = 0; n < flooders; ++n)
        guess(n);
    auto boss = station(kB);
    const QString right = "NAMEPASS?127.0.0.3?Admin%Admin%boss%" + d;
    const QDateTime floodStart = m_clock.now();
    QDateTime firstTry, lastTry;
    QString got;
    while (m_clock.now() < floodStart.addSecs(16) && !got.startsWith("NAMEPASS?")) {
        QTest::qWait(20);
        m_clock.set(m_clock.now().addMSecs(100));
        for (int n = 0; n < flooders; ++n)
            if (!flood[size_t(n)]->next(0).isEmpty())
                guess(n);
        const QString answer = boss->next(0);
        if (!answer.isEmpty())
            got = answer;
        const bool retry = !firstTry.isValid()
                               ? m_clock.now() >= floodStart.addSecs(3)
                               : got.startsWith("DONE?") && lastTry.msecsTo(m_clock.now()) >= 1000;
        if (retry) {
            if (!firstTry.isValid())
                firstTry = m_clock.now();
            lastTry = m_clock.now();
            got.clear();
            boss->send(right);
        }
    }
    QCOMPARE(got, "NAMEPASS?127.0.0.3?Admin%Admin%boss%10:00:00");
    QVERIFY2(firstTry.secsTo(m_clock.now()) <= 8,
             qPrintable(QString("%1 s").arg(firstTry.secsTo(m_clock.now()))));
    // All that within the budget of checks.
    QVERIFY(checks.load() <=
            StationServer::kSupervisorChecksBurst + 16 * StationServer::kSupervisorChecksPerSecond);
}

void TestStationServer::waitingTryHoldsAFrameAtMost()
{
    auto a = station(kA);
    QVERIFY(holdSupervisorCheck(*a));
    // While its try waits, the station streams more than a frame: the counter does not keep
    // it until the try is answered, it lets the station go at once.
    a->send(QString(kMaxFrameLength + 4096, QLatin1Char('x')));
    const bool closed = a->waitForClose();
    m_checkRelease.release();
    QVERIFY(closed);
    QTRY_COMPARE(m_server->activeCount(), 0);
    QTRY_COMPARE(status(kA), "Disconnect");
    QVERIFY(m_server->infoLog().contains("error on 127.0.0.2 [frame of"));
    // The others are served as before.
    auto b = station(kB);
    QCOMPARE(b->ask("DATETIME?127.0.0.3?"), "DATETIME?127.0.0.3?" + QString::number(D) + "%12:00");
}

void TestStationServer::statusLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("stored");
    QTest::newRow("50 characters") << 50 << true;
    QTest::newRow("51 characters") << 51 << false;
    QTest::newRow("32000 characters") << 32000 << false;
}

void TestStationServer::statusLength()
{
    QFETCH(int, length);
    QFETCH(bool, stored);
    auto a = station(kA);
    QTRY_COMPARE(status(kA), "Free");
    const QString text(length, QLatin1Char('s'));
    // The station hears the same either way; a status too long for the column leaves the
    // one before.
    QCOMPARE(a->ask("COMSTATE?127.0.0.2?" + text), "DONE?127.0.0.2?0");
    QCOMPARE(status(kA), stored ? text : QStringLiteral("Free"));
    // The connection goes on.
    QCOMPARE(a->ask("COMSTATE?127.0.0.2?Busy"), "DONE?127.0.0.2?0");
    QCOMPARE(status(kA), "Busy");
}

QTEST_GUILESS_MAIN(TestStationServer)
void TestStationServer::stationThatStopsReadingGoes_data()
{
    QTest::addColumn<bool>("locked");
    QTest::newRow("it reads nothing") << false;
    QTest::newRow("it reads nothing, under another program's lock") << true;
}

void TestStationServer::stationThatStopsReadingGoes()
{
    // A station that takes none of its answers for some seconds goes as a drop does, its
    // session ended once, at that moment.
    QFETCH(bool, locked);
    const QString d = QString::number(D);
    auto a = station(kA);
    QVERIFY(a);
    const int bookNo = a->ask("LOGIN?127.0.0.2?Cust%" + kCust + "%" + d).section('?', 2).toInt();
    QVERIFY(bookNo > 0);
    m_clock.advanceSecs(40 * 60); // 12:40
    // Its password comes back in the answer.
    const QString namePass =
        "NAMEPASS?127.0.0.2?Cust%" + kCust + "%" + QString(30000, QLatin1Char('p')) + "%" + d;
    a->send(namePass);
    const QString echo = a->drain(400).join(QString());
    QVERIFY2(echo.startsWith("NAMEPASS?127.0.0.2?") && echo.size() > 30000,
             qPrintable(echo.left(80)));
    std::unique_ptr<OutsideWriteLock> lock;
    if (locked) {
        lock = std::make_unique<OutsideWriteLock>(m_fx->file());
        QVERIFY(lock->held());
    }
    // Past one byte the station's socket takes nothing more from the system.
    a->socket().setReadBufferSize(1);
    // The test sends the ticks: while the counter has yet to read a frame, and once it has
    // stopped reading the station, whose bytes it keeps untaken, each look is a tick.
    m_server->setTickInterval(3600 * 1000);
    QSignalSpy handled(m_server.get(), &StationServer::frameHandled);
    int sent = 0;
    while (m_server->activeCount() > 0 && sent < 500) {
        const qsizetype before = handled.size();
        a->send(namePass);
        ++sent;
        QTRY_VERIFY_WITH_TIMEOUT(handled.size() > before ||
                                     (m_server->SendPending(), m_server->activeCount() == 0),
                                 60000);
    }
    m_server->setTickInterval(100);
    // It went once the system held all it would for it, not at the first answers.
    QVERIFY2(sent > 3, qPrintable(QString::number(sent)));
    QVERIFY(m_server->infoLog().contains("it stopped reading"));
    QCOMPARE(m_server->sessionLog().count(kA + " just kicked out by the server."), 1);
    m_clock.advanceSecs(30 * 60);
    if (lock) {
        // The end waits on the disk until the lock goes at 13:10.
        QTRY_VERIFY(QFileInfo(WaitingEndsFile()).isFile());
        QCOMPARE(booking("BDone", bookNo), 0);
        lock->release();
    }
    QTRY_COMPARE(booking("BDone", bookNo), 1);
    QTRY_COMPARE(status(kA), "Disconnect");
    // Charged for the 40 minutes up to the drop, once; the customer keeps the other 20.
    QCOMPARE(booking("BEnd", bookNo), ToTimeOfDay(QTime(12, 40)));
    QCOMPARE(booking("BDur", bookNo), 40);
    QCOMPARE(db().scalar("SELECT Pay FROM Booking WHERE BookNo=?", {bookNo}).toDouble(), 1.0);
    QCOMPARE(
        db().scalar("SELECT count(*) FROM Booking WHERE CustIC=? AND BStart=0", {kCust}).toInt(),
        1);
    QTRY_VERIFY(!QFileInfo::exists(WaitingEndsFile()));
    QTest::qWait(300);
    QCOMPARE(db().scalar("SELECT count(*) FROM Booking WHERE CustIC=?", {kCust}).toInt(), 2);
}

void TestStationServer::stationThatReadsStays_data()
{
    // Frames of the given length sent between ticks, as the list says (the frames of the first
    // entry behind the station's own supervisor check, answered after them when `behindCheck`);
    // the answers that reach the station, which reads everything.
    QTest::addColumn<QList<int>>("perTick");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("behindCheck");
    QTest::addColumn<int>("answers");
    QTest::newRow("two of 26,000 bytes released together by its supervisor check")
        << QList<int>{2} << 26000 << true << 3;
    QTest::newRow("three of the longest released together by its supervisor check")
        << QList<int>{3} << kMaxFrameLength << true << 4;
    const QList<int> everyTick(40, 1);
    QTest::newRow("the longest every tick") << everyTick << kMaxFrameLength << false << 40;
    QList<int> twoNowAndThen;
    for (int k = 0; k < 10; ++k)
        twoNowAndThen << 1 << 2 << 0 << 1;
    QTest::newRow("the longest every tick, two in one tick now and then")
        << twoNowAndThen << kMaxFrameLength << false << 40;
    // Faster than one a tick, it keeps no more than a full queue of answers: the oldest go.
    QTest::newRow("70 of the longest in one tick")
        << QList<int>{70} << kMaxFrameLength << false << StationServer::kMaxQueuedFrames;
}

void TestStationServer::stationThatReadsStays()
{
    // Held answers released together, and the longest frames sent as fast as a station may,
    // reach a station that reads everything, one a tick, in order: it is never let go for them.
    QFETCH(QList<int>, perTick);
    QFETCH(int, length);
    QFETCH(bool, behindCheck);
    QFETCH(int, answers);
    const QString d = QString::number(D);
    auto a = station(kA);
    QVERIFY(a);
    // Its join is done: nothing of it is held.
    QTRY_COMPARE(status(kA), "Free");
    QByteArray received;
    connect(&a->socket(), &QTcpSocket::readyRead, this, [&] { received += a->socket().readAll(); });
    const QByteArray head = "NAMEPASS?127.0.0.2?";
    const auto frame = [&](int k) -> QString {
        // Each its own password, whose echo tells the answers apart.
        const QString fields = "Cust%" + kCust + "%%" + d;
        return QString::fromLatin1(head) + "Cust%" + kCust + "%" +
               QString(length - int(head.size()) - int(fields.size()),
                       QLatin1Char(char('a' + k % 26))) +
               "%" + d;
    };
    QCOMPARE(frame(0).size(), length);
    if (behindCheck)
        QVERIFY(holdSupervisorCheck(*a));
    m_server->setTickInterval(3600 * 1000); // the test sends the ticks itself
    QSignalSpy handled(m_server.get(), &StationServer::frameHandled);
    const auto heard = [&] { return int(received.count(head)); };
    int frames = 0;
    int left = 0;
    for (const int count : perTick) {
        for (int k = 0; k < count; ++k) {
            const qsizetype before = handled.size();
            a->send(frame(frames++));
            QTRY_VERIFY_WITH_TIMEOUT(handled.size() > before || m_server->activeCount() == 0,
                                     30000);
            QCOMPARE(m_server->activeCount(), 1);
        }
        // The station takes what the tick sends before the next.
        const int queued = m_server->queuedFrames(1);
        m_server->SendPending();
        left += queued - m_server->queuedFrames(1);
        QTRY_COMPARE_WITH_TIMEOUT(heard(), left, 30000);
    }
    if (behindCheck)
        m_checkRelease.release();
    // Then ticks until all has come.
    QTRY_VERIFY_WITH_TIMEOUT(
        (m_server->SendPending(), heard() == answers || m_server->activeCount() == 0), 60000);
    QTest::qWait(200);
    m_server->SendPending();
    QTest::qWait(200);
    QCOMPARE(heard(), answers);
    QCOMPARE(m_server->activeCount(), 1);
    QVERIFY(a->socket().state() == QAbstractSocket::ConnectedState);
    QVERIFY(!m_server->infoLog().contains("stopped reading"));
    // In order, each echoing its frame: the last ones of the frames sent.
    QList<QByteArray> got = received.split('?');
    QStringList passwords;
    for (const QByteArray& part : got)
        if (part.startsWith("Cust%"))
            passwords << QString::fromLatin1(part).section('%', 2, 2);
    const int echoed = answers - (behindCheck ? 1 : 0);
    QCOMPARE(passwords.size(), echoed);
    for (int k = 0; k < echoed; ++k) {
        const int from = frames - echoed + k;
        QCOMPARE(passwords[k].size(), frame(from).section('%', 2, 2).size());
        QCOMPARE(passwords[k].front(), QLatin1Char(char('a' + from % 26)));
    }
    if (behindCheck)
        QVERIFY(received.startsWith("NAMEPASS?127.0.0.2?Admin%Admin%boss%"));
}

#include "tst_stationserver.moc"

void TestStationServer::noBookingLeftWithoutAStation_data()
{
    QTest::addColumn<QString>("how");
    // Minutes charged to the station's first session, and whether it still ran after the
    // event at 12:30.
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("goesOn");
    // The station's status then.
    QTest::addColumn<QString>("statusThen");
    QTest::newRow("another status, then a drop") << "status" << 30 << false << "Disconnect";
    QTest::newRow("a second login without a logout, then a drop")
        << "relogin" << 10 << false << "Disconnect";
    QTest::newRow("another connection logs a member in and closes")
        << "other" << 50 << true << "Occupied";
    QTest::newRow("its connection drops, a silent one stays") << "silent" << 30 << false << "Free";
    QTest::newRow("its connection drops, one that asked the time stays")
        << "datetime" << 30 << false << "Free";
    QTest::newRow("the station comes back and claims it") << "back" << 50 << true << "Occupied";
    QTest::newRow("the counter restarts") << "restart" << 50 << true << "Occupied";
    // The member's login is refused, and the session it finds running is ended: nothing runs
    // on the station, which is still connected.
    QTest::newRow("the counter restarts, then the member logs in again")
        << "restart, login" << 30 << false << "Free";
}

void TestStationServer::noBookingLeftWithoutAStation()
{
    QFETCH(QString, how);
    QFETCH(int, minutes);
    QFETCH(bool, goesOn);
    QFETCH(QString, statusThen);
    const QString d = QString::number(D);
    const auto memberLogin = [&](TestStation& s, int memNo, const QString& password) {
        const QString m = QString::number(memNo);
        QVERIFY(s.ask("NAMEPASS?127.0.0.2?Mem%" + m + "%" + password + "%" + d)
                    .startsWith("NAMEPASS?"));
        QVERIFY(s.ask("LOGIN?127.0.0.2?Mem%" + m + "%" + d).startsWith("LOGIN?"));
    };
    // Bookings still running whose station has no connection.
    const auto orphans = [&] {
        int n = 0;
        const QVariant running =
            db().scalar("SELECT group_concat(c.IPAddr) FROM Booking b JOIN Computer c ON "
                        "c.ComNo=b.ComNo WHERE b.BStart<>0 AND b.BEnd=0 AND b.BDone=0");
        for (const QString& ip : running.toString().split(',', Qt::SkipEmptyParts))
            n += m_server->ChkExistIP(ip) ? 0 : 1;
        return n;
    };

    auto a = station(kA);
    memberLogin(*a, 15, "secret");
    const int first = db().scalar("SELECT BookNo FROM Booking WHERE MemNo=15").toInt();
    const QString key = QString::number(first) + "%Mem%15%" + d;
    std::unique_ptr<TestStation> other;
    if (how == "silent" || how == "datetime" || how == "other" || how == "back") {
        other = station(kA);
        QTRY_COMPARE(m_server->activeCount(), 2);
    }
    m_clock.advanceSecs(10 * 60);
    if (how == "status")
        QCOMPARE(a->ask("COMSTATE?127.0.0.2?Busy"), "DONE?127.0.0.2?0");
    else if (how == "relogin")
        memberLogin(*a, 16, "other");
    else if (how == "other")
        memberLogin(*other, 16, "other");
    else if (how == "datetime")
        QCOMPARE(other->ask("DATETIME?127.0.0.2?").left(9), "DATETIME?");
    m_clock.advanceSecs(20 * 60); // 12:30
    if (how == "other") {
        other->close();
    } else if (how == "back") {
        QCOMPARE(other->ask("USAGE?127.0.0.2?" + key).left(15), "USAGE?127.0.0.2");
        a->close();
    } else if (how.startsWith("restart")) {
        m_server.reset();
        a.reset();
        m_server = std::make_unique<StationServer>();
        QVERIFY(m_server->start(m_port));
        a = station(kA);
        QVERIFY(a);
        QCOMPARE(a->ask("DATETIME?127.0.0.2?").left(9), "DATETIME?");
        if (how == "restart, login") {
            QVERIFY(a->ask("NAMEPASS?127.0.0.2?Mem%15%secret%" + d).startsWith("NAMEPASS?"));
            QCOMPARE(a->ask("LOGIN?127.0.0.2?Mem%15%" + d), "DONE?127.0.0.2?3");
        }
    } else {
        a->close();
    }
    QTRY_COMPARE(m_server->activeCount(), (how == "status" || how == "relogin") ? 0 : 1);
    m_server->SendPending(); // what the drop wrote is on the disk
    QCOMPARE(orphans(), 0);
    QCOMPARE(booking("BDone", first) == 0, goesOn);
    QCOMPARE(status(kA), statusThen);

    // Whatever is left goes at 12:50.
    m_clock.advanceSecs(20 * 60);
    for (auto* s : {a.get(), other.get()})
        if (s)
            s->close();
    QTRY_COMPARE(m_server->activeCount(), 0);
    m_server->SendPending();
    QCOMPARE(db().scalar("SELECT count(*) FROM Booking WHERE BStart<>0 AND BDone=0").toInt(), 0);
    QCOMPARE(booking("BDur", first), minutes);
}

void TestStationServer::outsideWriterGetsTheFile()
{
    // Stations on threads of their own keep the server busy with frames that write and
    // frames that read, each sending its next frame as soon as it has its answer.
    constexpr int kStations = 12;
    for (int k = 0; k < kStations; ++k) {
        const QString ip = QStringLiteral("127.0.1.%1").arg(k + 1);
        db().execute("INSERT INTO IP (IPAddr) VALUES (?)", {ip});
        db().execute("INSERT INTO Computer (ComNo, IPAddr, ComStatus, Pay, OPay) VALUES "
                     "(?, ?, 'Disconnect', 1.5, 2)",
                     {10 + k, ip});
    }
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    QList<QThread*> stations;
    for (int k = 0; k < kStations; ++k) {
        const QString ip = QStringLiteral("127.0.1.%1").arg(k + 1);
        stations << QThread::create([ip, port = m_port, &stop, &answered] {
            QTcpSocket socket;
            socket.bind(QHostAddress(ip), 0);
            socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
            if (!socket.waitForConnected(5000))
                return;
            for (int n = 0; !stop; ++n) {
                const QString frame = n % 3 == 2
                                          ? QString("DATETIME?" + ip + "?")
                                          : QString("COMSTATE?" + ip + (n % 3 ? "?Busy" : "?Free"));
                socket.write(frame.toLatin1());
                if (!socket.waitForBytesWritten(3000) || !socket.waitForReadyRead(3000))
                    return;
                socket.readAll();
                ++answered;
            }
        });
        stations.last()->start();
    }
    QTRY_VERIFY_WITH_TIMEOUT(answered > 4 * kStations, 10000);

    // Another program writes one row at a time, waiting at most 2 s for the lock.
    std::atomic<int> writes{0}, failures{0};
    std::atomic<bool> done{false};
    std::thread writer([file = m_fx->file(), &writes, &failures, &done] {
        Connection c(file, DatabaseKey());
        sqlite3_busy_timeout(c.handle(), 2000);
        for (int k = 0; k < 8; ++k) {
            try {
                c.exec(QStringLiteral("UPDATE Computer SET Pay=1.5 WHERE ComNo=3"));
            } catch (const DbError&) {
                ++failures;
            }
            ++writes;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 30000);
    writer.join();
    // The stations were served meanwhile and still are.
    const int before = answered;
    QTRY_VERIFY(answered > before + kStations);
    stop = true;
    for (QThread* t : stations) {
        QTRY_VERIFY(t->isFinished());
        delete t;
    }
    QCOMPARE(writes.load(), 8);
    QCOMPARE(failures.load(), 0);
}

void TestStationServer::readsAnsweredWhileFileLocked()
{
    const QString d = QString::number(D);
    auto a = station(kA);
    auto b = station(kB);
    QTRY_VERIFY(status(kA) == "Free" && status(kB) == "Free");
    QCOMPARE(b->ask("NAMEPASS?127.0.0.3?Mem%16%other%" + d).left(9), "NAMEPASS?");
    OutsideWriteLock lock(m_fx->file());
    QVERIFY(lock.held());
    // B's login waits for the lock; A's reads wait neither for it nor for the lock.
    b->send("LOGIN?127.0.0.3?Mem%16%" + d);
    QCOMPARE(a->ask("DATETIME?127.0.0.2?"), "DATETIME?127.0.0.2?" + d + "%12:00");
    QCOMPARE(a->ask("GETBONUS?127.0.0.2?15"), "GETBONUS?127.0.0.2?0");
    QVERIFY(b->drain(300).isEmpty());
    QCOMPARE(status(kB), "Free");
    // Once the lock goes, B's login is made and answered.
    lock.release();
    QVERIFY(b->next().startsWith("LOGIN?127.0.0.3?"));
    QCOMPARE(status(kB), "Occupied");
}

void TestStationServer::heldWorkRunsWhenTheLockGoes()
{
    const QString d = QString::number(D);
    auto b = station(kB);
    QTRY_COMPARE(status(kB), "Free");
    QCOMPARE(b->ask("NAMEPASS?127.0.0.3?Mem%16%other%" + d).left(9), "NAMEPASS?");
    OutsideWriteLock lock(m_fx->file());
    QVERIFY(lock.held());
    b->send("LOGIN?127.0.0.3?Mem%16%" + d);
    QTRY_COMPARE(m_server->heldWork(), 1);
    QVERIFY(b->drain(300).isEmpty());
    // The next tick is far off: the login is made and answered when the lock goes, not then.
    m_server->setTickInterval(60000);
    lock.release();
    QVERIFY(b->next(5000).startsWith("LOGIN?127.0.0.3?"));
    QCOMPARE(status(kB), "Occupied");
}

void TestStationServer::startUnderAnotherProgramsLock()
{
    // The rows as a run that ended during sessions left them.
    m_server.reset();
    db().execute("UPDATE Computer SET ComStatus='Occupied'");
    m_server = std::make_unique<StationServer>();
    // Another program holds the file's write lock, and lets go by itself a while later.
    OutsideWriteLock lock(m_fx->file(), 4000);
    QVERIFY(lock.held());
    QVERIFY(m_server->start(m_port));
    // Listening, and a station taken on, while the lock is still held.
    auto a = station(kA);
    QVERIFY(a);
    QTRY_COMPARE(m_server->activeCount(), 1);
    QVERIFY2(!lock.goes(), "the start waited for the other program's lock");
    QCOMPARE(status(kB), "Occupied");
    lock.release();
    // Once it goes, the start's write of the statuses is made, before the station's join.
    QTRY_COMPARE(status(kB), "Disconnect");
    QTRY_COMPARE(status(kA), "Free");
    QCOMPARE(status(kRefused), "Disconnect");
}

void TestStationServer::stopUnderAnotherProgramsLock()
{
    const QString d = QString::number(D);
    auto a = station(kA);
    const int bookNo = a->ask("LOGIN?127.0.0.2?Cust%" + kCust + "%" + d).section('?', 2).toInt();
    QVERIFY(bookNo > 0);
    OutsideWriteLock lock(m_fx->file(), 4000);
    QVERIFY(lock.held());
    // 12:10: the station drops while the file takes no write; then the counter ends, asked
    // twice, as the program's end does.
    m_clock.advanceSecs(10 * 60);
    a->close();
    QTRY_COMPARE(m_server->activeCount(), 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("1 session end\\(s\\) could not be"));
    m_server->stop();
    m_server->stop();
    QVERIFY2(!lock.goes(), "the end waited for the other program's lock");
    QCOMPARE(m_server->infoLines().lines().filter("could not be written").size(), 1);
    // The session's end is on the disk, with its moment.
    const QList<WaitingEnd> kept =
        LoadWaitingEnds(SharedConnection().path(), SharedConnection().salt());
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().at.time(), QTime(12, 10));
    lock.release();
    // The next start makes it.
    m_clock.advanceSecs(30 * 60);
    QVERIFY(m_server->start(m_port));
    QCOMPARE(booking("BDone", bookNo), 1);
    QCOMPARE(booking("BDur", bookNo), 10);
}

void TestStationServer::heldDatetimeSaysTheTimeItLeaves()
{
    const QString d = QString::number(D);
    auto a = station(kA);
    QTRY_COMPARE(status(kA), "Free");
    OutsideWriteLock lock(m_fx->file());
    QVERIFY(lock.held());
    // A status that waits for the lock, and the time asked behind it at 12:00.
    a->send("COMSTATE?127.0.0.2?Busy");
    QTRY_COMPARE(m_server->heldWork(), 1);
    a->send("DATETIME?127.0.0.2?");
    QTRY_COMPARE(m_server->heldWork(), 2);
    // The lock goes at 12:07: the station sets its clock by the time the answer leaves.
    m_clock.advanceSecs(7 * 60);
    lock.release();
    QCOMPARE(a->next(), "DONE?127.0.0.2?0");
    QCOMPARE(a->next(), "DATETIME?127.0.0.2?" + d + "%12:07");
}

void TestStationServer::resetInsideTheSendLoop_data()
{
    QTest::addColumn<bool>("session");
    // Frames of the station wait for the lock when it resets (its end waits behind them).
    QTest::addColumn<bool>("stillHeld");
    // Frames it sent during the lock run at the tick that sends (the lock just went).
    QTest::addColumn<int>("heldRun");
    QTest::newRow("a session") << true << false << 0;
    QTest::newRow("no session, a held backlog waiting") << false << true << 0;
    QTest::newRow("a session, a held backlog waiting") << true << true << 0;
    QTest::newRow("a session, a held backlog run at the tick") << true << false << 200;
    QTest::newRow("no session, a held backlog run at the tick") << false << false << 200;
}

void TestStationServer::resetInsideTheSendLoop()
{
#ifndef Q_OS_UNIX
    QSKIP("a reset is made through the socket's descriptor");
#else
    QFETCH(bool, session);
    QFETCH(bool, stillHeld);
    QFETCH(int, heldRun);
    const QString d = QString::number(D);
    // The test makes the ticks: the station's reset reaches the counter's socket before the
    // event loop sees it, so it is found inside the send loop's write, as when it lands while a
    // long tick writes.
    m_server->setTickInterval(3600 * 1000);
    const auto tick = [&] { m_server->SendPending(); };
    auto a = station(kA);
    auto b = station(kB);
    QTRY_COMPARE(m_server->activeCount(), 2);
    tick();
    QCOMPARE(status(kA), "Free");
    QCOMPARE(m_server->remoteIP(1), kA);
    QCOMPARE(m_server->remoteIP(2), kB);
    const auto queuedFor = [&](int index, int count) {
        return QTest::qWaitFor([&] { return m_server->queuedFrames(index) == count; }, 3000);
    };
    int bookNo = 0;
    if (session) {
        a->send("LOGIN?127.0.0.2?Cust%" + kCust + "%" + d);
        QTRY_COMPARE(m_server->heldWork(), 1);
        tick();
        bookNo = a->next().section('?', 2).toInt();
        QVERIFY(bookNo > 0);
    }
    std::unique_ptr<OutsideWriteLock> lock;
    if (stillHeld || heldRun > 0) {
        lock = std::make_unique<OutsideWriteLock>(m_fx->file());
        QVERIFY(lock->held());
    }
    // A's first answer can leave; what follows it waits for the lock.
    a->send("DATETIME?127.0.0.2?");
    QVERIFY(queuedFor(1, 1));
    if (stillHeld || heldRun > 0) {
        a->send("COMSTATE?127.0.0.2?Busy");
        QVERIFY(queuedFor(1, 2));
    }
    for (int k = 0; k < heldRun; ++k) {
        a->send("DATETIME?127.0.0.2?");
        QVERIFY(queuedFor(1, 3 + k));
    }
    if (heldRun > 0)
        lock.reset();
    // B has an answer to leave in the same tick, after A's.
    b->send("DATETIME?127.0.0.3?");
    QVERIFY(queuedFor(2, 1));
    m_clock.advanceSecs(10 * 60);
    // A resets its connection: no close, at once.
    const linger hard{1, 0};
    QCOMPARE(
        setsockopt(int(a->socket().socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard),
        0);
    a->socket().abort();
    tick();
    // A's end is made after the loop: its queue is gone, and B got its answer all the same.
    for (int k = 1; k <= m_server->connectionCount(); ++k)
        QVERIFY2(m_server->queuedFrames(k) == 0,
                 qPrintable(QString::number(m_server->queuedFrames(k))));
    QCOMPARE(b->next(), "DATETIME?127.0.0.3?" + d + "%12:10");
    QCOMPARE(m_server->activeCount(), 1);
    lock.reset();
    m_server->setTickInterval(100);
    // Its session ends with it, charged up to the reset; the counter serves the next station.
    if (session) {
        QTRY_COMPARE(booking("BDone", bookNo), 1);
        QCOMPARE(booking("BDur", bookNo), 10);
    }
    QTRY_COMPARE(m_server->heldWork(), 0);
    QTRY_COMPARE(status(kA), "Disconnect");
    auto again = station(kA);
    QVERIFY(again);
    QTRY_COMPARE(m_server->activeCount(), 2);
    QCOMPARE(again->ask("DATETIME?127.0.0.2?"), "DATETIME?127.0.0.2?" + d + "%12:10");
    QCOMPARE(b->ask("DATETIME?127.0.0.3?"), "DATETIME?127.0.0.3?" + d + "%12:10");
#endif
}
