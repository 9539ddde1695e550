// The station server over loopback: real sockets from 127.0.0.x addresses, the allowed
// addresses, the frames and their answers, dropped connections and the send queue.
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "TestStation.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "platform/Clock.h"
#include "server/ServerErrors.h"
#include "server/SessionStartDays.h"
#include "server/StationFrame.h"
#include "server/StationServer.h"
#include "server/StationStatus.h"

#include <QTcpServer>
#include <QTest>
#include <memory>

namespace {
const int D = ToDayNumber(QDate(2026, 1, 1));
const QString kA = QStringLiteral("127.0.0.2");
const QString kB = QStringLiteral("127.0.0.3");
const QString kRefused = QStringLiteral("127.0.0.4");
const QString kCust = QStringLiteral("880101-01-1234");

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    return probe.serverPort();
}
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
    void latestQueuedFrameWins();
    void loginNeedsNamePass();
    void memberQueriesOnlyForTheLoggedInMember();
    void passwordsMaskedInLogs();
    void oversizedFrameClosesConnection();
    void reusedSlotStartsWithoutKey();
    void kickedWhenNoLongerAllowed();
    void listenFailures();
    void failuresReportedOnceWithoutBlocking();

private:
    Connection& db() { return m_fx->db(); }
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

    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<StationServer> m_server;
    FakeClock m_clock;
    quint16 m_port = 0;
};

void TestStationServer::init()
{
    m_fx = std::make_unique<TestDatabase>();
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_clock.set(QDateTime(FromDayNumber(D), QTime(12, 0)));
    Clock::setInstance(&m_clock);
    SessionStartDays::clear();
    ResetServerErrorReports();
    Connection& c = db();
    c.execute("INSERT INTO IP (IPAddr) VALUES ('127.0.0.2'), ('127.0.0.3')");
    c.execute("INSERT INTO Computer (ComNo, IPAddr, ComStatus, Pay, OPay) VALUES "
              "(1, '127.0.0.2', 'Disconnect', 1.5, 2), (2, '127.0.0.3', 'Disconnect', 1.5, 2), "
              "(3, '127.0.0.4', 'Free', 1.5, 2)");
    c.execute("INSERT INTO Member (MemNo, MPass, MaxUsage, CurUsage, MEDate, BonusPoint) VALUES "
              "(15, 'secret', 10, 0, ?, 12), (16, 'other', 10, 0, ?, 5)",
              {D + 30, D + 30});
    c.execute("INSERT INTO Booking (CustIC, BDate, BDur) VALUES (?, ?, 60)", {kCust, D});
    m_server = std::make_unique<StationServer>();
    m_port = freePort();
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
    QCOMPARE(status(kA), "Free");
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
    QCOMPARE(status(kA), "Disconnect");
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
    QCOMPARE(db().scalar("SELECT Pay FROM Booking WHERE BookNo=?", {bookNo.toInt()}).toDouble(),
             0.375);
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

void TestStationServer::latestQueuedFrameWins()
{
    auto a = station(kA);
    auto b = station(kB);
    QTRY_COMPARE(m_server->activeCount(), 2);
    // Both calls land within one tick: only the later frame leaves.
    m_server->AskRemote(kA, "FREE", "");
    m_server->AskRemote(kA, "LOCK", "");
    m_server->AskRemote("all", "RESTART", "");
    m_server->AskRemote("10.9.9.9", "SHUTDOWN", "");
    QCOMPARE(a->drain(400), QStringList{"RESTART?127.0.0.2?"});
    QCOMPARE(b->drain(50), QStringList{"RESTART?127.0.0.3?"});
    m_server->AskRemote(kB, "RUNBAT", "notepad%Stay");
    QCOMPARE(b->next(), "RUNBAT?127.0.0.3?notepad%Stay");
    QVERIFY(a->drain(250).isEmpty());
    m_server->DebugSend("free?ALL?");
    QCOMPARE(a->next(), "FREE?127.0.0.2?");
    QCOMPARE(b->next(), "FREE?127.0.0.3?");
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
    // The supervisor under the settings row's name only.
    QCOMPARE(b->ask("NAMEPASS?127.0.0.3?Admin%Admin%Wendrix%" + d),
             "NAMEPASS?127.0.0.3?Admin%Admin%Wendrix%10:00:00");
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
    // After the logout the member's queries are refused again.
    const QString key = login.section('?', 2) + "%Mem%15%" + d;
    QCOMPARE(a->ask("LOGOUT?127.0.0.2?" + key), "DONE?127.0.0.2?4");
    QCOMPARE(a->ask("GETBONUS?127.0.0.2?15"), "GETBONUS?127.0.0.2?0");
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

void TestStationServer::oversizedFrameClosesConnection()
{
    auto a = station(kA);
    QTRY_COMPARE(m_server->activeCount(), 1);
    a->send("COMSTATE?127.0.0.2?" + QString(40000, QLatin1Char('x')));
    QVERIFY(a->waitForClose());
    QTRY_COMPARE(m_server->activeCount(), 0);
    QCOMPARE(status(kA), "Disconnect");
}

void TestStationServer::reusedSlotStartsWithoutKey()
{
    auto a = station(kA);
    a->ask("LOGIN?127.0.0.2?Cust%" + kCust + "%" + QString::number(D));
    QVERIFY(!m_server->sessionKey(1).isEmpty());
    a->ask("COMSTATE?127.0.0.2?Free"); // not "Occupied": the drop ends no session
    a->close();
    QTRY_COMPARE(m_server->activeCount(), 0);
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

void TestStationServer::kickedWhenNoLongerAllowed()
{
    auto a = station(kA);
    a->ask("LOGIN?127.0.0.2?Cust%" + kCust + "%" + QString::number(D));
    db().execute("DELETE FROM IP WHERE IPAddr=?", {kA});
    a->send("USAGE?127.0.0.2?x");
    QVERIFY(a->waitForClose());
    QCOMPARE(status(kA), "Disconnect");
    QVERIFY(m_server->sessionLog().startsWith(kA + " just kicked out by the server."));
    // The session stays open.
    QCOMPARE(db().scalar("SELECT count(*) FROM Booking WHERE BDone=0 AND BStart<>0").toInt(), 1);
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

QTEST_GUILESS_MAIN(TestStationServer)
#include "tst_stationserver.moc"
