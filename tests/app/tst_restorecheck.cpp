#include "../server/TestStation.h"
#include "CopyHold.h"
#include "ReadHold.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "app/ui/DatabaseRestore.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/maintenance/DatabaseMaintenance.h"
#include "platform/Clock.h"
#include "server/ActiveServer.h"
#include "server/StationServer.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <sqlcipher/sqlite3.h>

// The checks of a backup before a restore asks its question run while the stations are
// served, and a Cancel stops them with nothing restored.
class TestRestoreCheck : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    FakeClock m_clock{QDateTime(QDate(2026, 3, 10), QTime(9, 0))};

    int members()
    {
        return m_fx->db().scalar(QStringLiteral("SELECT count(*) FROM Member")).toInt();
    }
    static int membersOf(const QString& file)
    {
        Connection c(file, DatabaseKey(), Connection::Mode::Immutable);
        return c.scalar(QStringLiteral("SELECT count(*) FROM Member")).toInt();
    }
    QString backupFile() const { return m_fx->folder() + QStringLiteral("Backup.mdb"); }

    // A station known to the database, and `count` members with names that fill pages.
    void addStationAndMembers(int count)
    {
        Connection& db = m_fx->db();
        db.execute(QStringLiteral("INSERT INTO IP (IPAddr) VALUES ('127.0.0.2')"));
        db.execute(QStringLiteral("INSERT INTO Computer (ComNo, IPAddr, ComStatus) VALUES (1, "
                                  "'127.0.0.2', 'Disconnect')"));
        for (int i = 0; i < count; ++i)
            db.execute(QStringLiteral("INSERT INTO Member (MName) VALUES (?)"),
                       {QStringLiteral("Member %1 with a name long enough to fill pages").arg(i)});
    }
    // A backup of the station and `count` members, then one member more in the database.
    QString backupBeforeALaterMember(int count)
    {
        addStationAndMembers(count);
        BackupDatabaseTo(backupFile());
        m_fx->db().execute(QStringLiteral("INSERT INTO Member (MName) VALUES ('Later')"));
        return backupFile();
    }
    // The station connected to `server` and served; the test's own connection let go.
    bool connectStation(StationServer& server, TestStation& station)
    {
        SetActiveStationServer(&server);
        if (!server.start(FreePort()) || !station.connectTo(server.requestedPort()))
            return false;
        const bool free = QTest::qWaitFor([&] {
            return m_fx->db()
                       .scalar(QStringLiteral("SELECT ComStatus FROM Computer WHERE ComNo = 1"))
                       .toString() == QLatin1String("Free");
        });
        m_fx->closeDb();
        return free;
    }
    // The window that waits on the check, while it is shown.
    static QWidget* waitingWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("RestoreCheck") && w->isVisible())
                return w;
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        Clock::setInstance(&m_clock);
    }
    void cleanup()
    {
        SetActiveStationServer(nullptr);
        Clock::setInstance(nullptr);
        m_prompter.reset();
        m_fx.reset();
    }

    // Held in the middle of the engine's check of the backup, the window's thread answers a
    // station; then the check either ends and the restore goes on, or is cancelled: it stops
    // at once, says nothing, and the database is as it was.
    void stationsAreAnsweredWhileTheBackupIsChecked_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("the check ends") << false;
        QTest::newRow("Cancel") << true;
    }
    void stationsAreAnsweredWhileTheBackupIsChecked()
    {
        QFETCH(bool, cancel);
        const QString backup = backupBeforeALaterMember(400);

        StationServer server;
        TestStation station(QStringLiteral("127.0.0.2"));
        QVERIFY(connectStation(server, station));

        ReadHold hold(2);
        bool held = false, heldWhileAnswered = false, cancelled = false, closeBoxOnly = false;
        QString answer;
        QObject context;
        QTimer::singleShot(0, &context, [&] {
            held = hold.waitHeld();
            answer = station.ask(QStringLiteral("DATETIME?127.0.0.2?"));
            heldWhileAnswered = hold.holding();
            // Its frame has the close box only, as every dialog of the program.
            if (QWidget* w = waitingWindow())
                closeBoxOnly = (w->windowFlags() & Qt::CustomizeWindowHint) &&
                               (w->windowFlags() & Qt::WindowCloseButtonHint) &&
                               !(w->windowFlags() &
                                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
            if (cancel)
                if (QWidget* waiting = waitingWindow())
                    if (auto* button = waiting->findChild<QPushButton*>()) {
                        button->click();
                        cancelled = true;
                    }
            hold.release();
        });
        const bool restored = RestoreDatabaseNow(backup);
        hold.release();

        QVERIFY(held);
        QVERIFY2(answer.startsWith(QStringLiteral("DATETIME?127.0.0.2?")), qPrintable(answer));
        QVERIFY(heldWhileAnswered);
        QVERIFY(closeBoxOnly);
        QCOMPARE(cancelled, cancel);
        QCOMPARE(restored, !cancel);
        if (cancel) {
            QVERIFY(m_prompter->shown().isEmpty());
            QCOMPARE(members(), 401);
        } else {
            QCOMPARE(m_prompter->titles().last(), QStringLiteral("Database Result"));
            QCOMPARE(members(), 400);
        }
        server.stop();
    }

    // The window waiting on the check is as large as what it holds: the bar and Cancel lie
    // wholly inside it. Its frame cannot be resized, so its size is its own, fixed, and not
    // whatever it had when its frame was made.
    void theWaitingWindowHoldsItsBarAndCancel()
    {
        addStationAndMembers(400);
        const QString backup = backupFile();
        BackupDatabaseTo(backup);
        m_fx->closeDb();
        CloseSharedConnection();

        ReadHold hold(2);
        QRect window, bar, cancel;
        QSize smallest, largest;
        QObject context;
        QTimer::singleShot(0, &context, [&] {
            if (hold.waitHeld())
                if (QWidget* waiting = waitingWindow()) {
                    QCoreApplication::processEvents();
                    window = waiting->rect();
                    smallest = waiting->minimumSize();
                    largest = waiting->maximumSize();
                    if (auto* b = waiting->findChild<QProgressBar*>())
                        bar = b->geometry();
                    if (auto* c = waiting->findChild<QPushButton*>())
                        cancel = c->geometry();
                }
            hold.release();
        });
        QVERIFY(RestoreDatabaseNow(backup));
        hold.release();
        const QString where = QStringLiteral("window %1x%2, bar %3,%4 %5x%6, Cancel %7,%8 %9x%10")
                                  .arg(window.width())
                                  .arg(window.height())
                                  .arg(bar.x())
                                  .arg(bar.y())
                                  .arg(bar.width())
                                  .arg(bar.height())
                                  .arg(cancel.x())
                                  .arg(cancel.y())
                                  .arg(cancel.width())
                                  .arg(cancel.height());
        QVERIFY2(!bar.isEmpty() && !cancel.isEmpty(), qPrintable(where));
        QCOMPARE(smallest, window.size());
        QCOMPARE(largest, window.size());
        QVERIFY2(window.contains(bar), qPrintable(where));
        QVERIFY2(window.contains(cancel), qPrintable(where));
        // Cancel whole: at least as wide as its text asks.
        QVERIFY2(cancel.width() >= QPushButton(QStringLiteral("Cancel")).sizeHint().width(),
                 qPrintable(where));
    }

    // A restore asked for while a backup is being made reads nothing and lets no station go:
    // it is refused at once, and the backup finishes and is kept.
    void aRestoreDuringABackupIsRefusedAtOnce()
    {
        const QString backup = backupBeforeALaterMember(400);
        StationServer server;
        TestStation station(QStringLiteral("127.0.0.2"));
        QVERIFY(connectStation(server, station));

        CopyHold copying; // the backup waits in the middle of its copy
        ReadHold reads(0);
        bool ended = false;
        BackupOutcome outcome;
        StartBackup(backup, false, [&](const BackupOutcome& o) {
            outcome = o;
            ended = true;
        });
        QVERIFY(copying.waitHeld());

        QVERIFY(!RestoreDatabaseNow(backup));
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Database Error")});
        QVERIFY2(m_prompter->lastText().contains(QStringLiteral("being made")),
                 qPrintable(m_prompter->lastText()));
        QCOMPARE(reads.reads(), 0);
        QVERIFY(server.isListening());
        QVERIFY(!station.waitForClose(300));
        QCOMPARE(server.activeCount(), 1);
        QVERIFY(station.ask(QStringLiteral("DATETIME?127.0.0.2?"))
                    .startsWith(QStringLiteral("DATETIME?127.0.0.2?")));

        copying.release();
        QTRY_VERIFY(ended);
        QVERIFY2(outcome.made && outcome.error.isEmpty(), qPrintable(outcome.error));
        QCOMPARE(membersOf(backup), 401);
        QCOMPARE(members(), 401);
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Database Error")});
        server.stop();
        // Told as every refusal of a restore is.
        QVERIFY2(m_prompter->lastText().endsWith(
                     QStringLiteral("The database was not restored and is as it was.")),
                 qPrintable(m_prompter->lastText()));
    }

    // Another program holds the database's write lock when the restore is confirmed: the lock
    // is tried for between the window's events, so the stations are answered while it is
    // waited for, and the restore goes on once the lock is let go.
    void anotherProgramsWriteLockIsWaitedForBetweenEvents()
    {
        const QString backup = backupBeforeALaterMember(50);
        StationServer server;
        TestStation station(QStringLiteral("127.0.0.2"));
        QVERIFY(connectStation(server, station));
        sqlite3* other = nullptr;
        const QByteArray key = DatabaseKey();
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(m_fx->file()).constData(), &other,
                                 SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        sqlite3_key(other, key.constData(), int(key.size()));
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        // Let go from an event of the window's thread, as the stations' frames come.
        bool answered = false;
        QTimer::singleShot(300, [&] {
            answered = station.ask(QStringLiteral("DATETIME?127.0.0.2?"))
                           .startsWith(QStringLiteral("DATETIME?127.0.0.2?"));
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
            other = nullptr;
        });
        QVERIFY(RestoreDatabaseNow(backup));
        QVERIFY(!other);
        QVERIFY(answered);
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Database Result")});
        QCOMPARE(members(), 50);
        server.stop();
    }

    // The restore reads the backup for its check once, on the check's thread: afterwards
    // only its copy reads it again. Each page is read twice, the schema's few once more as
    // the copy's connection opens.
    void theBackupIsCheckedOnce()
    {
        const QString backup = backupBeforeALaterMember(1000);
        m_fx->closeDb();
        CloseSharedConnection();

        ReadHold reads(0);
        QVERIFY(RestoreDatabaseNow(backup));
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Database Result")});
        QCOMPARE(members(), 1000);
        const qint64 pageSize = Connection(backup, DatabaseKey(), Connection::Mode::Immutable)
                                    .scalar(QStringLiteral("PRAGMA page_size"))
                                    .toLongLong();
        const qint64 pages = QFileInfo(backup).size() / pageSize;
        QVERIFY2(
            reads.pagesRead() >= pages - 1,
            qPrintable(QStringLiteral("%1 of %2 pages read").arg(reads.pagesRead()).arg(pages)));
        QVERIFY2(reads.reads() <= 2 * pages + pages / 4,
                 qPrintable(QStringLiteral("%1 reads of %2 pages").arg(reads.reads()).arg(pages)));
    }
};

QTEST_MAIN(TestRestoreCheck)
#include "tst_restorecheck.moc"
