#include "../server/TestStation.h"
#include "ReadHold.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "app/ui/DatabaseRestore.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DatabaseMaintenance.h"
#include "platform/Clock.h"
#include "server/ActiveServer.h"
#include "server/StationServer.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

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
        Connection& db = m_fx->db();
        db.execute(QStringLiteral("INSERT INTO IP (IPAddr) VALUES ('127.0.0.2')"));
        db.execute(QStringLiteral("INSERT INTO Computer (ComNo, IPAddr, ComStatus) VALUES (1, "
                                  "'127.0.0.2', 'Disconnect')"));
        for (int i = 0; i < 400; ++i)
            db.execute(QStringLiteral("INSERT INTO Member (MName) VALUES (?)"),
                       {QStringLiteral("Member %1 with a name long enough to fill pages").arg(i)});
        const QString backup = m_fx->folder() + QStringLiteral("Backup.mdb");
        BackupDatabaseTo(backup);
        db.execute(QStringLiteral("INSERT INTO Member (MName) VALUES ('Later')"));

        StationServer server;
        SetActiveStationServer(&server);
        QVERIFY(server.start(FreePort()));
        TestStation station(QStringLiteral("127.0.0.2"));
        QVERIFY(station.connectTo(server.requestedPort()));
        QTRY_COMPARE(
            db.scalar(QStringLiteral("SELECT ComStatus FROM Computer WHERE ComNo = 1")).toString(),
            QStringLiteral("Free"));
        m_fx->closeDb();

        ReadHold hold(2);
        bool held = false, heldWhileAnswered = false, cancelled = false, closeBoxOnly = false;
        QString answer;
        QObject context;
        QTimer::singleShot(0, &context, [&] {
            held = hold.waitHeld();
            answer = station.ask(QStringLiteral("DATETIME?127.0.0.2?"));
            heldWhileAnswered = hold.holding();
            // Its frame has the close box only, as every dialog of the program.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QProgressDialog*>(w) && w->isVisible())
                    closeBoxOnly = (w->windowFlags() & Qt::CustomizeWindowHint) &&
                                   (w->windowFlags() & Qt::WindowCloseButtonHint) &&
                                   !(w->windowFlags() &
                                     (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
            if (cancel)
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* waiting = qobject_cast<QProgressDialog*>(w);
                        waiting && waiting->isVisible()) {
                        if (auto* button = waiting->findChild<QPushButton*>()) {
                            button->click();
                            cancelled = true;
                        }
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
};

QTEST_MAIN(TestRestoreCheck)
#include "tst_restorecheck.moc"
