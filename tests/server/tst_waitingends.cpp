// Session ends the database file did not take: an outside program holding the write lock or
// a failed commit, then the lock going, a quit, a kill or a restore. Each end is made once,
// at its own time, into the file it belongs to, and into no other.
#include "OutsideWriteLock.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "TestStation.h"
#include "app/ui/DatabaseRestore.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/PasswordHash.h"
#include "data/SessionOwners.h"
#include "data/WaitingEnds.h"
#include "data/maintenance/DatabaseMaintenance.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "server/ActiveServer.h"
#include "server/ServerErrors.h"
#include "server/StationServer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
const int D = ToDayNumber(QDate(2026, 1, 1));
const QString kA = QStringLiteral("127.0.0.2");
const QString kCust = QStringLiteral("880101-01-1234");
const QDateTime kNoon(FromDayNumber(D), QTime(12, 0));

// The engine refuses every commit of the connection while `refuse` is set.
std::atomic<bool> refuse{false};
void refuseCommits(sqlite3* engine)
{
    sqlite3_commit_hook(
        engine, [](void*) { return refuse.load() ? 1 : 0; }, nullptr);
}

int modeOf(const QString& path)
{
    struct stat st = {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return int(st.st_mode & 07777);
}

// The supervisor's check of the counter below waits until it is told to end.
std::atomic<bool> quitting{false};

// The counter as a program of its own, to be killed: serves the stations on the database of
// the folder given, with a clock that moves when told on its input ("advance <seconds>").
int runCounter(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    MemorySettingsStore settings;
    SettingsStore::setInstance(&settings);
    SetDataPathOverride(folder);
    settings.write(QStringLiteral("Database"), QStringLiteral("DBPassword"),
                   qEnvironmentVariable("KOV_TEST_KEY"), SettingsStore::Type::Text);
    settings.write(QStringLiteral("Database"), QStringLiteral("DBPath1"), folder,
                   SettingsStore::Type::Text);
    ScriptedPrompter prompter;
    FakeClock clock(kNoon);
    // A counter started again goes on from the moment the one before it left.
    clock.advanceSecs(qEnvironmentVariableIntValue("KOV_TEST_ADVANCE"));
    Clock::setInstance(&clock);
    StationServer server;
    // The supervisor's check is still out when the test ends the program.
    if (qEnvironmentVariableIsSet("KOV_TEST_CHECK_HANGS"))
        server.setSupervisorVerifier([](const SupervisorLogin&, const QString&) {
            for (int k = 0; k < 60000 && !quitting; ++k)
                QThread::msleep(10);
            return false;
        });
    int handled = 0;
    QObject::connect(&server, &StationServer::frameHandled, [&] { ++handled; });
    if (!server.start(QString::fromLocal8Bit(argv[3]).toInt()))
        return 1;
    QFile in, out;
    in.open(stdin, QIODevice::ReadOnly);
    out.open(stdout, QIODevice::WriteOnly);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        const QByteArray line = in.readLine().trimmed();
        if (line.startsWith("advance ")) {
            clock.advanceSecs(line.mid(8).toLongLong());
        } else if (line.isEmpty()) {
            // A stop as at SIGTERM: the server's end comes with the program's.
            quitting = true;
            QCoreApplication::exit(0);
        } else if (line == "pause") {
            // No tick comes unless asked for.
            server.setTickInterval(3600 * 1000);
        }
        // "held": a tick, then the pieces of work still held; "handled": the frames read so
        // far; "active": the connections.
        if (line == "held") {
            server.SendPending();
            out.write(QByteArray::number(server.heldWork()) + "\n");
        } else if (line == "handled") {
            out.write(QByteArray::number(handled) + "\n");
        } else if (line == "active") {
            out.write(QByteArray::number(server.activeCount()) + "\n");
        } else {
            out.write("ok\n");
        }
        out.flush();
    });
    out.write("listening\n");
    out.flush();
    return app.exec();
}
} // namespace

class TestWaitingEnds : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void endsOutliveTheirFault_data();
    void endsOutliveTheirFault();
    void keptEndsFollowTheWork_data();
    void keptEndsFollowTheWork();
    void heldLogoutNotItsOwnEndsNothing();
    void keptEndOfRefusedWorkGoesWithAFailedCommit();
    void reworkedEndsGoWithAFailedCommit();
    void unreadableFileMovedAside_data();
    void unreadableFileMovedAside();
    void sessionAddressOutlivesAKill_data();
    void sessionAddressOutlivesAKill();

private:
    Connection& db() { return m_fx->db(); }
    QVariant booking(const QString& column, int bookNo)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM Booking WHERE BookNo=?").arg(column),
                           {bookNo});
    }
    void startServer()
    {
        m_server = std::make_unique<StationServer>();
        SetActiveStationServer(m_server.get());
        QVERIFY(m_server->start(m_port));
    }
    void stopServer()
    {
        SetActiveStationServer(nullptr);
        m_server.reset();
    }

    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<StationServer> m_server;
    FakeClock m_clock{kNoon};
    quint16 m_port = 0;
};

void TestWaitingEnds::init()
{
    m_fx = std::make_unique<TestDatabase>();
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_clock.set(kNoon);
    Clock::setInstance(&m_clock);
    ResetServerErrorReports();
    db().execute("INSERT INTO IP (IPAddr) VALUES ('127.0.0.2')");
    db().execute("INSERT INTO Computer (ComNo, IPAddr, ComStatus, Pay, OPay) VALUES "
                 "(1, '127.0.0.2', 'Disconnect', 1.5, 2)");
    db().execute("INSERT INTO Booking (CustIC, BDate, BDur) VALUES (?, ?, 60)", {kCust, D});
    m_port = FreePort();
    refuse = false;
}

void TestWaitingEnds::cleanup()
{
    refuse = false;
    stopServer();
    Clock::setInstance(nullptr);
    m_prompter.reset();
    m_fx.reset();
}

void TestWaitingEnds::endsOutliveTheirFault_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("then");
    // The station's session is ended by what it did (else it runs on).
    QTest::addColumn<bool>("ended");
    QTest::newRow("an outside write lock, which then goes") << "lock"
                                                            << "nothing" << true;
    QTest::newRow("an outside write lock, then a quit") << "lock"
                                                        << "quit" << true;
    QTest::newRow("an outside write lock, then a kill") << "lock"
                                                        << "kill" << true;
    // The station's frame before its drop waits for the lock too: the end, kept meanwhile, is
    // made after it.
    QTest::newRow("an outside write lock, a frame held, which then goes") << "lock, a frame held"
                                                                          << "nothing" << true;
    QTest::newRow("an outside write lock, a frame held, then a kill") << "lock, a frame held"
                                                                      << "kill" << true;
    // A station's logout held for the lock is kept as its drop would be: the next start makes
    // it at its own moment, as the station's (a wrong key ends nothing).
    QTest::newRow("an outside write lock, a logout held, then a quit") << "lock, a logout held"
                                                                       << "quit" << true;
    QTest::newRow("an outside write lock, a logout held, then a kill") << "lock, a logout held"
                                                                       << "kill" << true;
    // The drop waits behind the supervisor's check of another connection of its station, with
    // the file free; a kill before the check's answer does not lose it.
    QTest::newRow("a drop behind a supervisor check, then a kill") << "supervisor check"
                                                                   << "kill" << true;
    QTest::newRow("a failed commit, then a quit") << "commit"
                                                  << "quit" << true;
    QTest::newRow("a failed commit, then a backup is restored") << "commit"
                                                                << "restore" << true;
    // A login its connection's NAMEPASS did not pass is refused: held and killed, it ends
    // nothing at the next start either, as with the file free.
    QTest::newRow("an outside write lock, a refused login held, then a kill")
        << "lock, a refused login held"
        << "kill" << false;
    // Nor does one whose NAMEPASS, held before it, will fail: the password is read as it is
    // held.
    QTest::newRow("an outside write lock, a failing namepass and a login held, then a kill")
        << "lock, a failing namepass and a login held"
        << "kill" << false;
    // With the file free, a station's end waits for the next tick's commit; it is on the disk
    // before that, and a kill meanwhile does not lose it.
    QTest::newRow("the file free, a drop, then a kill before the tick") << "ticks paused"
                                                                        << "kill" << true;
}

void TestWaitingEnds::endsOutliveTheirFault()
{
    QFETCH(QString, fault);
    QFETCH(QString, then);
    QFETCH(bool, ended);
    const QString d = QString::number(D);
    const QString backup = m_fx->folder() + QStringLiteral("Older.mdb");
    QProcess counter;
    if (fault == "supervisor check")
        db().execute("UPDATE Options SET SuperPass=?", {HashPassword("boss")});
    if (fault == "lock, a failing namepass and a login held")
        db().execute("INSERT INTO Member (MemNo, MPass, MaxUsage, CurUsage, MEDate) VALUES "
                     "(16, 'other', 10, 0, ?)",
                     {D + 30});
    if (then == "kill") {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KOV_TEST_KEY", QString::fromUtf8(DatabaseKey()));
        if (fault == "supervisor check")
            env.insert("KOV_TEST_CHECK_HANGS", "1");
        counter.setProcessEnvironment(env);
        counter.start(QCoreApplication::applicationFilePath(),
                      {"--counter", m_fx->folder(), QString::number(m_port)});
        QVERIFY(counter.waitForReadyRead(10000));
        QCOMPARE(counter.readLine().trimmed(), QByteArray("listening"));
    } else {
        startServer();
    }
    TestStation a(kA);
    QVERIFY(a.connectTo(m_port));
    const int bookNo = a.ask("LOGIN?127.0.0.2?Cust%" + kCust + "%" + d).section('?', 2).toInt();
    QVERIFY(bookNo > 0);
    if (then == "restore")
        BackupDatabaseTo(backup);
    if (fault == "commit")
        refuseCommits(SharedConnection().handle());

    // 12:40: the station drops while the file takes no write.
    if (then == "kill") {
        counter.write("advance 2400\n");
        QVERIFY(counter.waitForReadyRead(5000));
        QCOMPARE(counter.readLine().trimmed(), QByteArray("ok"));
    } else {
        m_clock.advanceSecs(40 * 60);
    }
    std::unique_ptr<OutsideWriteLock> lock;
    TestStation checking(kA);
    // A line to the counter, and its answer.
    const auto tell = [&](const QByteArray& line) -> QByteArray {
        counter.write(line + "\n");
        return counter.waitForReadyRead(5000) ? counter.readLine().trimmed() : QByteArray();
    };
    if (fault == "ticks paused") {
        QCOMPARE(tell("pause"), QByteArray("ok"));
    } else if (fault.startsWith("lock")) {
        lock = std::make_unique<OutsideWriteLock>(m_fx->file());
        QVERIFY(lock->held());
    } else if (fault == "supervisor check") {
        // Another connection of the station: the supervisor's password is being checked, and
        // the login after it waits for the answer.
        QVERIFY(checking.connectTo(m_port));
        checking.send("NAMEPASS?127.0.0.2?Admin%Admin%boss%" + d);
        QTest::qWait(200);
        checking.send("LOGIN?127.0.0.2?Admin%Admin%" + d);
        QTest::qWait(200);
    } else {
        refuse = true;
    }
    // Read before the close, which follows it on the connection.
    if (fault == "lock, a frame held")
        a.send("COMSTATE?127.0.0.2?Busy");
    if (fault == "lock, a logout held")
        a.send(QStringLiteral("LOGOUT?127.0.0.2?%1%Cust%%2%%3").arg(bookNo).arg(kCust, d));
    else if (fault == "lock, a refused login held")
        a.send("LOGIN?127.0.0.2?Mem%16%" + d);
    else if (fault != "lock, a failing namepass and a login held")
        a.close();
    if (fault == "lock, a failing namepass and a login held") {
        // Held behind the status, each read on its own, as a station sends its next frame after
        // the answer.
        for (const QString& frame :
             QStringList{"COMSTATE?127.0.0.2?Busy", "NAMEPASS?127.0.0.2?Mem%16%wrong%" + d,
                         "LOGIN?127.0.0.2?Mem%16%" + d}) {
            const int handled = tell("handled").toInt();
            a.send(frame);
            QTRY_VERIFY(tell("handled").toInt() > handled);
        }
    }
    if (fault == "ticks paused")
        QTRY_COMPARE(tell("active").toInt(), 0);
    if (fault == "lock, a frame held" && m_server)
        QTRY_VERIFY(m_server->sessionLog().contains("::COMSTATE?127.0.0.2?Busy"));
    const QString waiting = WaitingEndsFile();
    if (!ended) {
        // Held, and a tick has looked at it: nothing is kept on the disk.
        const auto heldInCounter = [&] {
            counter.write("held\n");
            return counter.waitForReadyRead(5000) ? counter.readLine().trimmed().toInt() : -1;
        };
        QTRY_VERIFY(heldInCounter() > 0);
        QVERIFY(!QFileInfo::exists(waiting));
        counter.kill();
        QVERIFY(counter.waitForFinished(5000));
        lock->release();
        m_clock.advanceSecs(60 * 60);
        startServer();
        QCOMPARE(booking("BDone", bookNo).toInt(), 0);
        QCOMPARE(booking("BEnd", bookNo).toInt(), 0);
        QVERIFY(!QFileInfo::exists(waiting));
        return;
    }
    // The end is kept on the disk as soon as it is undone, for the owner only.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(waiting), 30000);
    QCOMPARE(modeOf(waiting), 0600);
    QFile kept(waiting);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    const QByteArray keptBytes = kept.readAll();
    kept.close();
    QCOMPARE(booking("BDone", bookNo).toInt(), 0);

    if (then == "nothing") {
        m_clock.advanceSecs(60 * 60);
        lock->release();
        QTRY_COMPARE_WITH_TIMEOUT(booking("BDone", bookNo).toInt(), 1, 30000);
    } else if (then == "quit" || then == "kill") {
        if (then == "quit") {
            m_server->stop();
            // The log says what the quit leaves behind.
            QVERIFY2(m_server->infoLog().contains("1 session end(s) could not be written"),
                     qPrintable(m_server->infoLog()));
            stopServer();
        } else {
            counter.kill();
            QVERIFY(counter.waitForFinished(5000));
        }
        if (lock)
            lock->release();
        refuse = false;
        m_clock.advanceSecs(60 * 60);
        // The next start makes it before any station is served.
        startServer();
        QCOMPARE(booking("BDone", bookNo).toInt(), 1);
    } else {
        m_fx->closeDb();
        QVERIFY(RestoreDatabaseNow(backup));
        refuse = false;
        m_clock.advanceSecs(60 * 60);
        for (int tick = 0; tick < 3; ++tick) {
            m_server->SendPending();
            QTest::qWait(50);
        }
        // The restored file is as the backup was: the session runs there, unended.
        QCOMPARE(booking("BDone", bookNo).toInt(), 0);
        QCOMPARE(booking("BEnd", bookNo).toInt(), 0);
        QCOMPARE(booking("Pay", bookNo).toDouble(), 0.0);
        QCOMPARE(db().scalar("SELECT count(*) FROM Booking").toInt(), 1);
        QVERIFY(!QFileInfo::exists(waiting));
        // Nor does a later start of the restored file make it.
        stopServer();
        startServer();
        QCOMPARE(booking("BDone", bookNo).toInt(), 0);
        return;
    }

    // Ended when the station dropped, and charged for its real minutes: 40 at 1.5.
    QCOMPARE(booking("BEnd", bookNo).toInt(), ToTimeOfDay(QTime(12, 40)));
    QCOMPARE(booking("BDur", bookNo).toInt(), 40);
    QCOMPARE(booking("Pay", bookNo).toDouble(), 1.0);
    const QString rows = "SELECT count(*) FROM Booking WHERE CustIC=?";
    QCOMPARE(db().scalar(rows + " AND BDur=20 AND BStart=0", {kCust}).toInt(), 1);
    QTRY_VERIFY(!QFileInfo::exists(waiting));
    // Never twice: not at the next start, nor when the program was killed after the end
    // was written but before the file of waiting ends was.
    stopServer();
    QFile again(waiting);
    QVERIFY(again.open(QIODevice::WriteOnly));
    again.write(keptBytes);
    again.close();
    startServer();
    QCOMPARE(db().scalar(rows, {kCust}).toInt(), 2);
    QCOMPARE(booking("Pay", bookNo).toDouble(), 1.0);
    QVERIFY(!QFileInfo::exists(waiting));
}

// Steps, against the counter as a program of its own: "start" ("start hanging": its
// supervisor checks never end), "kill", "stop" (its end as at SIGTERM), "pause" (its ticks come
// only when asked), "tick", "advance S" (seconds), "lock" and "release" (another program's write
// lock), "kept" (until an end is kept on the disk), "unkept" (until none is), "runs Mem N" (until
// member N's session is in the file), "changed Mem N" (until member N's password is "changed" in
// the file); "K connect [ADDRESS]", "K ask FRAME" (with the file free), "K send FRAME" (read,
// not answered) and "K close" for the script's Kth station connection. "{ip}" stands for the
// connection's address, "{d}" for the day, "{cust}" for the customer's card, "{m15}" for the key of
// member 15's session.
void TestWaitingEnds::keptEndsFollowTheWork_data()
{
    QTest::addColumn<QStringList>("script");
    // After the next start: each session's end, "Mem N" or "Cust", with the time it ended, or
    // "-" when it still runs.
    QTest::addColumn<QStringList>("ends");

    const QStringList member15{"1 connect", "1 ask NAMEPASS?{ip}?Mem%15%secret%{d}",
                               "1 ask LOGIN?{ip}?Mem%15%{d}"};
    // A second connection of the station takes member 15's session over with its USAGE and logs
    // another member in, which ends it: all of it held for the lock.
    QTest::newRow("a held usage takes a session over and a held login ends it, then a kill")
        << QStringList{"start"} + member15 +
               QStringList{"advance 1800",
                           "lock",
                           "2 connect",
                           "2 send NAMEPASS?{ip}?Mem%16%other%{d}",
                           "2 send USAGE?{ip}?{m15}",
                           "2 send LOGIN?{ip}?Mem%16%{d}",
                           "tick",
                           "kept",
                           "kill",
                           "release"}
        << QStringList{"Mem 15 12:30"};
    // A station without a row of its own, its member's session running, after a restart.
    const QStringList noRowRestarted{"start",
                                     "1 connect 127.0.0.5",
                                     "1 ask NAMEPASS?{ip}?Mem%15%secret%{d}",
                                     "1 ask LOGIN?{ip}?Mem%15%{d}",
                                     "advance 600",
                                     "kill",
                                     "1 close",
                                     "start"};
    // It comes back and goes under a lock, after a held USAGE that takes its running session
    // over, a held DATETIME, or nothing: its connection took the session over as it joined (or
    // with the USAGE), and its end ends it.
    for (const auto& [what, sent] : std::initializer_list<std::pair<const char*, QStringList>>{
             {"resumes with a held usage", {"2 send USAGE?{ip}?{m15}"}},
             {"asks the time", {"2 send DATETIME?{ip}?"}},
             {"comes back", {}}})
        QTest::addRow("after a restart, a station without a row %s and goes, under a lock, then a "
                      "kill",
                      what)
            << noRowRestarted + QStringList{"lock", "2 connect 127.0.0.5"} + sent +
                   QStringList{"advance 60", "2 close", "kept", "kill", "release"}
            << QStringList{"Mem 15 12:11"};
    // Or with the file free, and a stop.
    QTest::newRow("after a restart, a station without a row asks the time and goes, then a stop")
        << noRowRestarted + QStringList{"2 connect 127.0.0.5", "2 ask DATETIME?{ip}?", "advance 60",
                                        "2 close", "stop"}
        << QStringList{"Mem 15 12:11"};
    // A login held behind another connection's supervisor check runs after its connection went:
    // that connection's end, still waiting behind the check, ends the session the login started.
    const QStringList loginThenGone{"start hanging",
                                    "pause",
                                    "1 connect",
                                    "2 connect",
                                    "tick",
                                    "2 send NAMEPASS?{ip}?Admin%Admin%boss%{d}",
                                    "1 send LOGIN?{ip}?Cust%{cust}%{d}",
                                    "2 send COMSTATE?{ip}?Busy",
                                    "advance 600",
                                    "1 close",
                                    "tick"};
    QTest::newRow("a login runs after its connection went, behind a check, then a stop")
        << loginThenGone + QStringList{"stop"} << QStringList{"Cust 12:10"};
    QTest::newRow("a login runs after its connection went, behind a check, then a kill")
        << loginThenGone + QStringList{"kill"} << QStringList{"Cust 12:10"};
    // The supervisor's login would end the station's booked session, once the check passes.
    const QStringList supervisor{"1 connect", "1 ask LOGIN?{ip}?Cust%{cust}%{d}", "advance 2400",
                                 "2 connect", "tick"};
    QTest::newRow("a supervisor's login behind a check still out, then a kill")
        << QStringList{"start hanging"} + supervisor +
               QStringList{"2 send NAMEPASS?{ip}?Admin%Admin%boss%{d}",
                           "2 send LOGIN?{ip}?Admin%Admin%{d}", "tick", "kill"}
        << QStringList{"Cust -"};
    // Held work waits behind another connection's supervisor check that never ends, so the
    // counter is killed with it still held, after what ran before it is committed.
    const QStringList gate{"3 send NAMEPASS?{ip}?Admin%Admin%boss%{d}",
                           "3 send COMSTATE?{ip}?Busy"};
    // Member 15's login, held, runs before the check; member 16's login on the same connection,
    // held behind the check, ends member 15's session when it runs: kept on the disk once member
    // 15's session is in the file.
    const QStringList loginBehindLogin =
        QStringList{"start hanging",
                    "1 connect",
                    "3 connect",
                    "1 ask NAMEPASS?{ip}?Mem%15%secret%{d}",
                    "advance 600",
                    "lock",
                    "1 send LOGIN?{ip}?Mem%15%{d}"} +
        gate +
        QStringList{"advance 600", "1 send NAMEPASS?{ip}?Mem%16%other%{d}",
                    "1 send LOGIN?{ip}?Mem%16%{d}", "release", "runs Mem 15"};
    QTest::newRow("a login held behind the connection's earlier login, which commits, then a kill")
        << loginBehindLogin + QStringList{"kill"} << QStringList{"Mem 15 12:20"};
    QTest::newRow("a login held behind the connection's earlier login, which commits, then a stop")
        << loginBehindLogin + QStringList{"stop"} << QStringList{"Mem 15 12:20"};
    // Member 16's password is changed by held work of its own session's connection: the NAMEPASS
    // held on another connection, which passed as it was held, fails once that work is
    // committed, and the login behind it ends nothing.
    QTest::newRow("a login held behind a namepass that a held password change makes fail, then "
                  "a kill")
        << QStringList{"start hanging",
                       "1 connect",
                       "2 connect",
                       "3 connect",
                       "1 ask NAMEPASS?{ip}?Mem%16%other%{d}",
                       "1 ask LOGIN?{ip}?Mem%16%{d}",
                       "2 ask LOGIN?{ip}?Cust%{cust}%{d}",
                       "advance 2400",
                       "lock",
                       "1 send SETPASS?{ip}?16%changed"} +
               gate +
               QStringList{"2 send NAMEPASS?{ip}?Mem%16%other%{d}",
                           "2 send LOGIN?{ip}?Mem%16%{d}",
                           "kept",
                           "release",
                           "changed Mem 16",
                           "unkept",
                           "kill"}
        << QStringList{"Cust -", "Mem 16 -"};
    QTest::newRow("a supervisor's login behind a check that passes, then a kill")
        << QStringList{"start"} + supervisor +
               QStringList{"lock",
                           "2 send NAMEPASS?{ip}?Admin%Admin%boss%{d}",
                           "2 send LOGIN?{ip}?Admin%Admin%{d}",
                           "kept",
                           "kill",
                           "release"}
        << QStringList{"Cust 12:40"};
}

void TestWaitingEnds::keptEndsFollowTheWork()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, ends);
    const QString d = QString::number(D);
    db().execute("INSERT INTO IP (IPAddr) VALUES ('127.0.0.5')");
    db().execute("INSERT INTO Member (MemNo, MPass, MaxUsage, CurUsage, MEDate) VALUES "
                 "(15, 'secret', 10, 0, ?), (16, 'other', 10, 0, ?)",
                 {D + 30, D + 30});
    db().execute("UPDATE Options SET SuperPass=?", {HashPassword("boss")});

    QProcess counter;
    qint64 advanced = 0;
    std::unique_ptr<OutsideWriteLock> lock;
    std::vector<std::unique_ptr<TestStation>> links;
    std::vector<QString> addresses;
    // A line to the counter, and its answer.
    const auto tell = [&](const QByteArray& line) -> QByteArray {
        counter.write(line + "\n");
        if (!counter.waitForReadyRead(10000))
            return {};
        return counter.readLine().trimmed();
    };
    const auto running = [&] { return counter.state() == QProcess::Running; };
    for (const QString& step : script) {
        const QString verb = step.section(' ', 0, 0);
        if (verb == "start") {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("KOV_TEST_KEY", QString::fromUtf8(DatabaseKey()));
            env.insert("KOV_TEST_ADVANCE", QString::number(advanced));
            if (step == "start hanging")
                env.insert("KOV_TEST_CHECK_HANGS", "1");
            counter.setProcessEnvironment(env);
            counter.start(QCoreApplication::applicationFilePath(),
                          {"--counter", m_fx->folder(), QString::number(m_port)});
            QVERIFY(counter.waitForReadyRead(10000));
            QCOMPARE(counter.readLine().trimmed(), QByteArray("listening"));
        } else if (verb == "kill") {
            counter.kill();
            QVERIFY(counter.waitForFinished(5000));
        } else if (verb == "stop") {
            counter.write("\n");
            QVERIFY(counter.waitForFinished(10000));
            QCOMPARE(counter.exitStatus(), QProcess::NormalExit);
            QCOMPARE(counter.exitCode(), 0);
        } else if (verb == "pause") {
            QCOMPARE(tell("pause"), QByteArray("ok"));
        } else if (verb == "tick") {
            QVERIFY(!tell("held").isEmpty());
        } else if (verb == "advance") {
            const int secs = step.section(' ', 1).toInt();
            advanced += secs;
            m_clock.advanceSecs(secs);
            QCOMPARE(tell("advance " + QByteArray::number(secs)), QByteArray("ok"));
        } else if (verb == "lock") {
            lock = std::make_unique<OutsideWriteLock>(m_fx->file());
            QVERIFY(lock->held());
        } else if (verb == "release") {
            lock->release();
        } else if (verb == "kept") {
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(WaitingEndsFile()), 10000);
        } else if (verb == "unkept") {
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(WaitingEndsFile()), 10000);
        } else if (verb == "runs") {
            QTRY_VERIFY_WITH_TIMEOUT(db().scalar("SELECT count(*) FROM Booking WHERE MemNo=? AND "
                                                 "BStart<>0 AND BDone=0",
                                                 {step.section(' ', 2).toInt()})
                                             .toInt() == 1,
                                     10000);
        } else if (verb == "changed") {
            QTRY_VERIFY_WITH_TIMEOUT(db().scalar("SELECT MPass FROM Member WHERE MemNo=?",
                                                 {step.section(' ', 2).toInt()})
                                             .toString() == "changed",
                                     10000);
        } else {
            const size_t k = step.section(' ', 0, 0).toUInt() - 1;
            const QString what = step.section(' ', 1, 1);
            if (what == "connect") {
                const QString address = step.section(' ', 2).isEmpty() ? kA : step.section(' ', 2);
                links.resize(std::max(links.size(), k + 1));
                addresses.resize(links.size());
                links[k] = std::make_unique<TestStation>(address);
                addresses[k] = address;
                const int before = tell("active").toInt();
                QVERIFY(links[k]->connectTo(m_port));
                QTRY_VERIFY(tell("active").toInt() > before);
                continue;
            }
            TestStation& link = *links[k];
            if (what == "close") {
                const int before = running() ? tell("active").toInt() : 0;
                link.close();
                if (running())
                    QTRY_VERIFY(tell("active").toInt() < before);
                continue;
            }
            QString frame = step.section(' ', 2);
            frame.replace("{ip}", addresses[k]).replace("{d}", d).replace("{cust}", kCust);
            if (frame.contains("{m15}"))
                frame.replace("{m15}", db().scalar("SELECT BookNo FROM Booking WHERE MemNo=15 "
                                                   "ORDER BY BookNo DESC")
                                               .toString() +
                                           "%Mem%15%" + d);
            if (what == "ask") {
                QVERIFY(!link.ask(frame).isEmpty());
            } else {
                const int before = tell("handled").toInt();
                link.send(frame);
                QTRY_VERIFY(tell("handled").toInt() > before);
            }
        }
    }
    if (running()) {
        counter.kill();
        counter.waitForFinished(5000);
    }
    if (lock)
        lock->release();
    m_clock.advanceSecs(60 * 60);
    startServer();
    for (const QString& end : ends) {
        const QStringList parts = end.split(' ');
        const QString first = QStringLiteral("SELECT %1 FROM Booking WHERE ") +
                              (parts[0] == "Cust" ? QString("CustIC='" + kCust + "'")
                                                  : QString("MemNo=" + parts[1])) +
                              QStringLiteral(" ORDER BY BookNo");
        const QString at = parts.last();
        QCOMPARE(db().scalar(first.arg("BDone")).toInt(), at == "-" ? 0 : 1);
        QCOMPARE(db().scalar(first.arg("BEnd")).toInt(),
                 at == "-" ? 0 : ToTimeOfDay(QTime::fromString(at, "h:mm")));
    }
    // Made once: nothing is left to make again.
    QTRY_VERIFY(!QFileInfo::exists(WaitingEndsFile()));
}

void TestWaitingEnds::heldLogoutNotItsOwnEndsNothing()
{
    // A station's logout of another station's session, held for the lock and kept over a quit,
    // is made at the next start as the station's: it ends nothing, as it would have with the
    // file free.
    const QString d = QString::number(D);
    const QString kB = QStringLiteral("127.0.0.3");
    const QString otherCust = QStringLiteral("770101-01-4321");
    db().execute("INSERT INTO IP (IPAddr) VALUES (?)", {kB});
    db().execute("INSERT INTO Computer (ComNo, IPAddr, ComStatus, Pay, OPay) VALUES "
                 "(2, ?, 'Disconnect', 1.5, 2)",
                 {kB});
    db().execute("INSERT INTO Booking (CustIC, BDate, BDur) VALUES (?, ?, 60)", {otherCust, D});
    startServer();
    TestStation a(kA), b(kB);
    QVERIFY(a.connectTo(m_port));
    QVERIFY(b.connectTo(m_port));
    QVERIFY(a.ask("LOGIN?127.0.0.2?Cust%" + kCust + "%" + d).startsWith("LOGIN"));
    const int bookNo = b.ask("LOGIN?127.0.0.3?Cust%" + otherCust + "%" + d).section('?', 2).toInt();
    QVERIFY(bookNo > 0);
    m_clock.advanceSecs(40 * 60);
    OutsideWriteLock lock(m_fx->file());
    QVERIFY(lock.held());
    a.send(QStringLiteral("LOGOUT?127.0.0.2?%1%Cust%%2%%3").arg(bookNo).arg(otherCust, d));
    QTRY_VERIFY(QFileInfo::exists(WaitingEndsFile()));
    m_server->stop();
    stopServer();
    lock.release();
    m_clock.advanceSecs(60 * 60);
    startServer();
    QCOMPARE(booking("BDone", bookNo).toInt(), 0);
    QCOMPARE(booking("BEnd", bookNo).toInt(), 0);
    QVERIFY(!QFileInfo::exists(WaitingEndsFile()));
}

void TestWaitingEnds::keptEndOfRefusedWorkGoesWithAFailedCommit()
{
    // A member's login held for the lock, behind its NAMEPASS, which passes as it is held, ends
    // the customer's session its connection runs and the member's own running at the station:
    // those ends are kept on the disk. The member's SETPASS, held before them on the member's
    // connection, changes the password: the NAMEPASS fails as it runs, the login is refused,
    // and the tick's commit fails too. The sessions run on, and nothing is left to end them at
    // the next start.
    const QString d = QString::number(D);
    db().execute("INSERT INTO Member (MemNo, MPass, MaxUsage, CurUsage, MEDate) VALUES "
                 "(16, 'other', 10, 0, ?)",
                 {D + 30});
    startServer();
    TestStation m(kA), a(kA);
    QVERIFY(m.connectTo(m_port));
    QVERIFY(a.connectTo(m_port));
    QVERIFY(m.ask("NAMEPASS?127.0.0.2?Mem%16%other%" + d).startsWith("NAMEPASS"));
    const int memberBookNo = m.ask("LOGIN?127.0.0.2?Mem%16%" + d).section('?', 2).toInt();
    QVERIFY(memberBookNo > 0);
    const int bookNo = a.ask("LOGIN?127.0.0.2?Cust%" + kCust + "%" + d).section('?', 2).toInt();
    QVERIFY(bookNo > 0);
    m_clock.advanceSecs(40 * 60);
    OutsideWriteLock lock(m_fx->file());
    QVERIFY(lock.held());
    const auto hold = [&](TestStation& station, const QString& frame) {
        const int held = m_server->heldWork();
        station.send(frame);
        QTRY_COMPARE(m_server->heldWork(), held + 1);
    };
    hold(m, "SETPASS?127.0.0.2?16%changed");
    hold(a, "NAMEPASS?127.0.0.2?Mem%16%other%" + d);
    hold(a, "LOGIN?127.0.0.2?Mem%16%" + d);
    QTRY_VERIFY(QFileInfo::exists(WaitingEndsFile()));
    refuseCommits(SharedConnection().handle());
    refuse = true;
    lock.release();
    QTRY_VERIFY(m_server->infoLog().contains("the logins and logouts of that tick were undone"));
    QCOMPARE(m.next(), "DONE?127.0.0.2?2");
    QCOMPARE(a.next(), "DONE?127.0.0.2?1");
    QCOMPARE(a.next(), "DONE?127.0.0.2?3");
    refuse = false;
    QTRY_VERIFY(!QFileInfo::exists(WaitingEndsFile()));
    m_server->stop();
    stopServer();
    m_clock.advanceSecs(60 * 60);
    startServer();
    for (const int b : {bookNo, memberBookNo}) {
        QCOMPARE(booking("BDone", b).toInt(), 0);
        QCOMPARE(booking("BEnd", b).toInt(), 0);
    }
}

void TestWaitingEnds::reworkedEndsGoWithAFailedCommit()
{
    // Member 15's login, held for the lock, runs first; member 16's on the same connection waits
    // behind another connection's supervisor check, and would end member 15's session: that end
    // is kept on the disk before the commit. The commit fails: member 15's login is refused, and
    // the end kept for it goes with it.
    const QString d = QString::number(D);
    db().execute("INSERT INTO Member (MemNo, MPass, MaxUsage, CurUsage, MEDate) VALUES "
                 "(15, 'secret', 10, 0, ?), (16, 'other', 10, 0, ?)",
                 {D + 30, D + 30});
    db().execute("UPDATE Options SET SuperPass=?", {HashPassword("boss")});
    static std::atomic<bool> checked{false};
    checked = false;
    startServer();
    m_server->setSupervisorVerifier([](const SupervisorLogin&, const QString&) {
        for (int k = 0; k < 6000 && !checked; ++k)
            QThread::msleep(10);
        return false;
    });
    TestStation b(kA), c(kA);
    QVERIFY(b.connectTo(m_port));
    QVERIFY(c.connectTo(m_port));
    QVERIFY(b.ask("NAMEPASS?127.0.0.2?Mem%15%secret%" + d).startsWith("NAMEPASS"));
    m_clock.advanceSecs(10 * 60);
    auto lock = std::make_unique<OutsideWriteLock>(m_fx->file());
    QVERIFY(lock->held());
    const auto hold = [&](TestStation& station, const QString& frame) {
        const int held = m_server->heldWork();
        station.send(frame);
        QTRY_COMPARE(m_server->heldWork(), held + 1);
    };
    hold(b, "LOGIN?127.0.0.2?Mem%15%" + d);
    hold(c, "NAMEPASS?127.0.0.2?Admin%Admin%boss%" + d);
    hold(c, "COMSTATE?127.0.0.2?Busy");
    m_clock.advanceSecs(10 * 60);
    hold(b, "NAMEPASS?127.0.0.2?Mem%16%other%" + d);
    hold(b, "LOGIN?127.0.0.2?Mem%16%" + d);
    refuseCommits(SharedConnection().handle());
    refuse = true;
    lock.reset();
    QTRY_VERIFY(m_server->infoLog().contains("the logins and logouts of that tick were undone"));
    QCOMPARE(b.next(), "DONE?127.0.0.2?3");
    refuse = false;
    QVERIFY(!QFileInfo::exists(WaitingEndsFile()));
    // The check fails: member 16's login runs, on a connection that runs nothing.
    checked = true;
    QTRY_COMPARE(m_server->heldWork(), 0);
    QCOMPARE(db().scalar("SELECT count(*) FROM Booking WHERE MemNo=15").toInt(), 0);
    QCOMPARE(db().scalar("SELECT count(*) FROM Booking WHERE MemNo=16 AND BDone=0").toInt(), 1);
    QVERIFY(!QFileInfo::exists(WaitingEndsFile()));
}

void TestWaitingEnds::sessionAddressOutlivesAKill_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("locked");
    QTest::newRow("a kill, the file free") << "kill" << false;
    QTest::newRow("a kill, then another program's lock") << "kill" << true;
    QTest::newRow("a backup restored") << "restore" << false;
}

void TestWaitingEnds::sessionAddressOutlivesAKill()
{
    // A session started from an address the counter has no station number for is that
    // address's: after a kill, another station can neither take it nor end it. A restored
    // file gets nothing of what was kept for the one it replaced.
    QFETCH(QString, then);
    QFETCH(bool, locked);
    const QString d = QString::number(D);
    const QString noRow = QStringLiteral("127.0.0.5");
    const QString other = QStringLiteral("127.0.0.3");
    db().execute("INSERT INTO IP (IPAddr) VALUES (?), (?)", {noRow, other});
    db().execute("INSERT INTO Computer (ComNo, IPAddr, ComStatus, Pay, OPay) VALUES "
                 "(2, ?, 'Disconnect', 1.5, 2)",
                 {other});
    const QString backup = m_fx->folder() + QStringLiteral("Older.mdb");
    QProcess counter;
    if (then == "kill") {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KOV_TEST_KEY", QString::fromUtf8(DatabaseKey()));
        counter.setProcessEnvironment(env);
        counter.start(QCoreApplication::applicationFilePath(),
                      {"--counter", m_fx->folder(), QString::number(m_port)});
        QVERIFY(counter.waitForReadyRead(10000));
        QCOMPARE(counter.readLine().trimmed(), QByteArray("listening"));
    } else {
        startServer();
    }
    auto s = std::make_unique<TestStation>(noRow);
    QVERIFY(s->connectTo(m_port));
    const QString login = s->ask("LOGIN?" + noRow + "?Cust%" + kCust + "%" + d);
    QVERIFY2(login.startsWith("LOGIN?" + noRow + "?"), qPrintable(login));
    const int bookNo = login.section('?', 2).toInt();
    const QString key = QString::number(bookNo) + "%Cust%" + kCust + "%" + d;
    QVERIFY(QFileInfo::exists(SessionOwnersFile()));
    QCOMPARE(modeOf(SessionOwnersFile()), 0600);
    if (then == "kill") {
        counter.kill();
        QVERIFY(counter.waitForFinished(5000));
        s.reset();
        startServer();
    } else {
        BackupDatabaseTo(backup);
        m_fx->closeDb();
        QVERIFY(RestoreDatabaseNow(backup));
        // Nothing is kept for the restored file: its session is its first station's.
        QVERIFY(!QFileInfo::exists(SessionOwnersFile()));
        return;
    }
    m_clock.advanceSecs(10 * 60);
    std::unique_ptr<OutsideWriteLock> lock;
    if (locked) {
        lock = std::make_unique<OutsideWriteLock>(m_fx->file());
        QVERIFY(lock->held());
    }
    TestStation b(other);
    QVERIFY(b.connectTo(m_port));
    b.send("USAGE?" + other + "?" + key);
    QTest::qWait(150);
    b.send("LOGIN?" + other + "?Cust%" + kCust + "%" + d);
    QTest::qWait(150);
    b.send("LOGOUT?" + other + "?" + key);
    QTest::qWait(300);
    if (lock)
        lock->release();
    QTRY_COMPARE(m_server->heldWork(), 0);
    const QString answers = b.drain(500).join(QString());
    QVERIFY2(answers.startsWith("LOCK?" + other + "?"), qPrintable(answers));
    QVERIFY2(!answers.contains("DONE?" + other + "?4"), qPrintable(answers));
    QCOMPARE(booking("BDone", bookNo).toInt(), 0);
    QCOMPARE(booking("ComNo", bookNo).toInt(), 0);
    // Its own station, back, still runs it and ends it.
    TestStation back(noRow);
    QVERIFY(back.connectTo(m_port));
    QVERIFY(back.ask("USAGE?" + noRow + "?" + key).startsWith("USAGE?" + noRow + "?"));
    QCOMPARE(back.ask("LOGOUT?" + noRow + "?" + key), "DONE?" + noRow + "?4");
    QCOMPARE(booking("BDone", bookNo).toInt(), 1);
    QCOMPARE(booking("BDur", bookNo).toInt(), 10);
    QVERIFY(!QFileInfo::exists(SessionOwnersFile()));
}

void TestWaitingEnds::unreadableFileMovedAside_data()
{
    // The file of waiting ends, or the one of the stations that started sessions.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("what");
    QTest::newRow("ends: a file cut short") << "WaitingEnds"
                                            << "cut";
    QTest::newRow("ends: an end that cannot be read") << "WaitingEnds"
                                                      << "entry";
    QTest::newRow("ends: a folder in its place") << "WaitingEnds"
                                                 << "folder";
    QTest::newRow("ends: a link in its place") << "WaitingEnds"
                                               << "link";
    QTest::newRow("stations: an empty file") << "SessionOwners"
                                             << "empty";
    QTest::newRow("stations: a file cut short") << "SessionOwners"
                                                << "cut";
    QTest::newRow("stations: garbage") << "SessionOwners"
                                       << "garbage";
    QTest::newRow("stations: no list of files") << "SessionOwners"
                                                << "nolist";
    QTest::newRow("stations: a station that cannot be read") << "SessionOwners"
                                                             << "entry";
    QTest::newRow("stations: a file that cannot be read") << "SessionOwners"
                                                          << "unreadable";
    QTest::newRow("stations: a folder in its place") << "SessionOwners"
                                                     << "folder";
    QTest::newRow("stations: a link in its place") << "SessionOwners"
                                                   << "link";
    QTest::newRow("stations: more than the program writes") << "SessionOwners"
                                                            << "large";
}

void TestWaitingEnds::unreadableFileMovedAside()
{
    // A file beside the settings that cannot be taken as it is was never dropped nor written
    // over: moved aside unchanged, told, and a new file made for what is kept from then on.
    QFETCH(QString, file);
    QFETCH(QString, what);
    if (what == "unreadable" && ::geteuid() == 0)
        QSKIP("every file can be read by the superuser");
    const QString d = QString::number(D);
    const bool ends = file == "WaitingEnds";
    const QString kept = ends ? WaitingEndsFile() : SessionOwnersFile();
    const QString folder = QFileInfo(kept).absolutePath();
    // What another database file keeps, which this program cannot read.
    QByteArray bytes;
    if (ends) {
        bytes = what == "cut"
                    ? QByteArray(R"({"ends":[{"database":"/elsewhere/KOV.mdb","salt":"00")")
                : what == "entry"
                    ? QByteArray(R"({"ends":[{"database":"/elsewhere/KOV.mdb","salt":"00",)"
                                 R"("ip":"10.0.0.9","key":"7%Cust%1%46023","at":"yesterday"}]})")
                    : QByteArray(R"({"ends":[{"database":"/elsewhere/KOV.mdb","salt":"00",)"
                                 R"("ip":"10.0.0.9","key":"7%Cust%1%46023",)"
                                 R"("at":"2026-01-01T12:00:00.000"}]})");
    } else if (what == "large") {
        // Well formed, but far more than the bound of sessions a file keeps.
        bytes = R"({"files":[{"database":"/elsewhere/KOV.mdb","salt":"00","owners":[)";
        for (int k = 1; k <= 40000; ++k)
            bytes += (k > 1 ? "," : "") + QByteArray(R"({"book":)") + QByteArray::number(k) +
                     R"(,"ip":"10.0.0.9"})";
        bytes += "]}]}";
    } else {
        const QByteArray whole =
            R"({"files":[{"database":"/elsewhere/KOV.mdb","salt":"00","owners":[)"
            R"({"book":7,"ip":"10.0.0.9"}]}]})";
        bytes = what == "empty"     ? QByteArray()
                : what == "cut"     ? whole.left(whole.size() / 2)
                : what == "garbage" ? QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                : what == "nolist"  ? QByteArray(R"({"files":{"database":"/elsewhere/KOV.mdb"}})")
                : what == "entry"   ? QByteArray(R"({"files":[{"database":"/elsewhere/KOV.mdb",)"
                                                   R"("salt":"00","owners":[{"book":"seven",)"
                                                   R"("ip":"10.0.0.9"}]}]})")
                                    : whole;
    }
    QTemporaryDir elsewhere;
    const QString linked = elsewhere.path() + "/kept.json";
    if (what == "folder") {
        QVERIFY(QDir().mkpath(kept));
        QFile inside(kept + "/kept");
        QVERIFY(inside.open(QIODevice::WriteOnly));
        inside.write(bytes);
    } else {
        QFile out(what == "link" ? linked : kept);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    if (what == "link")
        QVERIFY(QFile::link(linked, kept));
    if (what == "unreadable")
        QVERIFY(::chmod(QFile::encodeName(kept).constData(), 0) == 0);
    const auto aside = [&] {
        return QDir(folder).entryList({file + "-unreadable-*"},
                                      QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    };
    const auto asideUnchanged = [&] {
        const QString path = folder + "/" + aside().value(0);
        if (what == "link" && QFile::symLinkTarget(path) != linked)
            return false;
        if (what == "unreadable")
            ::chmod(QFile::encodeName(path).constData(), 0600);
        QFile moved(path + (what == "folder" ? "/kept" : ""));
        return moved.open(QIODevice::ReadOnly) && moved.readAll() == bytes;
    };

    // Said at start, on the standard error and in the log; the file is moved aside as it is,
    // and no more than the bound is read of it.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("could not be read .* it was moved to .*unreadable"));
    const QString noRow = QStringLiteral("127.0.0.5");
    db().execute("INSERT INTO IP (IPAddr) VALUES (?)", {noRow});
    startServer();
    QCOMPARE(aside().size(), 1);
    QVERIFY(asideUnchanged());
    QVERIFY2(m_server->infoLog().contains(aside().value(0)), qPrintable(m_server->infoLog()));
    if (what == "large")
        QVERIFY2(m_server->infoLog().contains(QString::number(bytes.size()) + " bytes"),
                 qPrintable(m_server->infoLog()));
    QVERIFY(!QFileInfo::exists(kept) && !QFileInfo(kept).isSymLink());

    if (!ends) {
        // Who starts a session now is kept in a new file, and forgotten with its end.
        TestStation s(noRow);
        QVERIFY(s.connectTo(m_port));
        const QString login = s.ask("LOGIN?" + noRow + "?Cust%" + kCust + "%" + d);
        QVERIFY2(login.startsWith("LOGIN?" + noRow + "?"), qPrintable(login));
        const QString key = login.section('?', 2) + "%Cust%" + kCust + "%" + d;
        QVERIFY(QFileInfo(kept).isFile());
        QCOMPARE(modeOf(kept), 0600);
        m_clock.advanceSecs(10 * 60);
        QCOMPARE(s.ask("LOGOUT?" + noRow + "?" + key), "DONE?" + noRow + "?4");
        QVERIFY(!QFileInfo::exists(kept));
        QCOMPARE(aside().size(), 1);
        QVERIFY(asideUnchanged());
        return;
    }
    // The ends of the file open now are kept in a new file.
    TestStation a(kA);
    QVERIFY(a.connectTo(m_port));
    const int bookNo = a.ask("LOGIN?127.0.0.2?Cust%" + kCust + "%" + d).section('?', 2).toInt();
    QVERIFY(bookNo > 0);
    m_clock.advanceSecs(40 * 60);
    OutsideWriteLock lock(m_fx->file());
    QVERIFY(lock.held());
    a.close();
    QTRY_VERIFY(QFileInfo(kept).isFile());
    m_clock.advanceSecs(60 * 60);
    lock.release();
    QTRY_COMPARE(booking("BDone", bookNo).toInt(), 1);
    QCOMPARE(booking("BDur", bookNo).toInt(), 40);
    QTRY_VERIFY(!QFileInfo::exists(kept));
    // The file moved aside is never written over.
    QCOMPARE(aside().size(), 1);
    QVERIFY(asideUnchanged());
}

int main(int argc, char** argv)
{
    if (argc > 3 && qstrcmp(argv[1], "--counter") == 0)
        return runCounter(argc, argv);
    QApplication app(argc, argv);
    TestWaitingEnds test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_waitingends.moc"
