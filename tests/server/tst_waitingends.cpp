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
#include "data/DatabaseMaintenance.h"
#include "data/DbError.h"
#include "data/PasswordHash.h"
#include "data/SessionOwners.h"
#include "data/WaitingEnds.h"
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
    Clock::setInstance(&clock);
    StationServer server;
    // The supervisor's check is still out when the test ends the program.
    if (qEnvironmentVariableIsSet("KOV_TEST_CHECK_HANGS"))
        server.setSupervisorVerifier([](const SupervisorLogin&, const QString&) {
            QThread::sleep(600);
            return false;
        });
    if (!server.start(QString::fromLocal8Bit(argv[3]).toInt()))
        return 1;
    QFile in, out;
    in.open(stdin, QIODevice::ReadOnly);
    out.open(stdout, QIODevice::WriteOnly);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        const QByteArray line = in.readLine().trimmed();
        if (line.startsWith("advance "))
            clock.advanceSecs(line.mid(8).toLongLong());
        else if (line.isEmpty())
            QCoreApplication::exit(0);
        // "held": a tick, then the pieces of work still held.
        if (line == "held") {
            server.SendPending();
            out.write(QByteArray::number(server.heldWork()) + "\n");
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
    void heldLogoutNotItsOwnEndsNothing();
    void keptEndOfRefusedWorkGoesWithAFailedCommit();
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
    if (fault.startsWith("lock")) {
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
    else
        a.close();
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
    // A member's login held for the lock, behind its NAMEPASS, may end the customer's session
    // its connection runs: that end is kept on the disk. The NAMEPASS fails, the login is
    // refused, and the tick's commit fails too: the session runs on, and nothing is left to end
    // it at the next start.
    const QString d = QString::number(D);
    startServer();
    TestStation a(kA);
    QVERIFY(a.connectTo(m_port));
    const int bookNo = a.ask("LOGIN?127.0.0.2?Cust%" + kCust + "%" + d).section('?', 2).toInt();
    QVERIFY(bookNo > 0);
    m_clock.advanceSecs(40 * 60);
    OutsideWriteLock lock(m_fx->file());
    QVERIFY(lock.held());
    for (const QString& frame :
         QStringList{"COMSTATE?127.0.0.2?Busy", "NAMEPASS?127.0.0.2?Mem%16%wrong%" + d,
                     "LOGIN?127.0.0.2?Mem%16%" + d}) {
        const int held = m_server->heldWork();
        a.send(frame);
        QTRY_COMPARE(m_server->heldWork(), held + 1);
    }
    QTRY_VERIFY(QFileInfo::exists(WaitingEndsFile()));
    refuseCommits(SharedConnection().handle());
    refuse = true;
    lock.release();
    QTRY_VERIFY(m_server->infoLog().contains("the logins and logouts of that tick were undone"));
    QCOMPARE(a.next(), "DONE?127.0.0.2?0");
    QCOMPARE(a.next(), "DONE?127.0.0.2?1");
    QCOMPARE(a.next(), "DONE?127.0.0.2?3");
    refuse = false;
    QTRY_VERIFY(!QFileInfo::exists(WaitingEndsFile()));
    m_server->stop();
    stopServer();
    m_clock.advanceSecs(60 * 60);
    startServer();
    QCOMPARE(booking("BDone", bookNo).toInt(), 0);
    QCOMPARE(booking("BEnd", bookNo).toInt(), 0);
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
    QTest::addColumn<QString>("what");
    QTest::newRow("a file cut short") << "cut";
    QTest::newRow("an end that cannot be read") << "entry";
    QTest::newRow("a folder in its place") << "folder";
}

void TestWaitingEnds::unreadableFileMovedAside()
{
    QFETCH(QString, what);
    const QString d = QString::number(D);
    const QString waiting = WaitingEndsFile();
    const QString folder = QFileInfo(waiting).absolutePath();
    // Ends of another database file, which this program cannot read.
    const QByteArray bytes =
        what == "cut" ? QByteArray(R"({"ends":[{"database":"/elsewhere/KOV.mdb","salt":"00")")
                      : QByteArray(R"({"ends":[{"database":"/elsewhere/KOV.mdb","salt":"00",)"
                                   R"("ip":"10.0.0.9","key":"7%Cust%1%46023","at":"yesterday"}]})");
    if (what == "folder") {
        QVERIFY(QDir().mkpath(waiting));
        QFile inside(waiting + "/kept");
        QVERIFY(inside.open(QIODevice::WriteOnly));
        inside.write(bytes);
    } else {
        QFile file(waiting);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const auto aside = [&] {
        return QDir(folder).entryList({"WaitingEnds-unreadable-*"},
                                      QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    };
    const auto asideUnchanged = [&] {
        QFile kept(folder + "/" + aside().value(0) + (what == "folder" ? "/kept" : ""));
        return kept.open(QIODevice::ReadOnly) && kept.readAll() == bytes;
    };

    // Said at start, on the standard error and in the log; the file is moved aside as it is.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("could not be read .* it was moved to .*unreadable"));
    startServer();
    QCOMPARE(aside().size(), 1);
    QVERIFY(asideUnchanged());
    QVERIFY2(m_server->infoLog().contains(aside().value(0)), qPrintable(m_server->infoLog()));
    QVERIFY(!QFileInfo::exists(waiting));

    // The ends of the file open now are kept in a new file.
    TestStation a(kA);
    QVERIFY(a.connectTo(m_port));
    const int bookNo = a.ask("LOGIN?127.0.0.2?Cust%" + kCust + "%" + d).section('?', 2).toInt();
    QVERIFY(bookNo > 0);
    m_clock.advanceSecs(40 * 60);
    OutsideWriteLock lock(m_fx->file());
    QVERIFY(lock.held());
    a.close();
    QTRY_VERIFY(QFileInfo(waiting).isFile());
    m_clock.advanceSecs(60 * 60);
    lock.release();
    QTRY_COMPARE(booking("BDone", bookNo).toInt(), 1);
    QCOMPARE(booking("BDur", bookNo).toInt(), 40);
    QTRY_VERIFY(!QFileInfo::exists(waiting));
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
