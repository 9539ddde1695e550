// The system's end (a real SIGTERM) while the counter waits for an answer in any of its windows:
// the program, run whole in a process of its own, ends as a confirmed Quit does, with exit
// code 0, the journal moved into the file, the operator's log row closed, the sessions as they
// were, and the clean end recorded.
#include "../server/TestStation.h"
#include "CopyHold.h"
#include "ReadHold.h"
#include "TestDatabase.h"

#include "app/ui/AppGlobals.h"
#include "app/ui/ProgramRun.h"
#include "app/ui/frmLogin.h"
#include "app/ui/frmMain.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/maintenance/DatabaseMaintenance.h"
#include "operators/ui/frmIdleTimer.h"
#include "platform/EndSignals.h"
#include "platform/SettingsStore.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {
// In the program's process: logs in as the supervisor, gives the row's commands one by one
// (menu items and toolbar buttons by name, "click:" a button of an open window by name or by its
// text, "idle" lets the idle lock fall), and says "ready" on its standard output once the row's
// window is open and waits.
class ProgramScript : public QObject
{
public:
    ProgramScript(const QString& commands, const QString& window)
        : m_commands(commands.split(QLatin1Char('+'), Qt::SkipEmptyParts)), m_window(window),
          m_backupRead(restoring() ? 0 : 2),
          m_restoreCopy(writingPages() ? 20 : 1, !restoring(),
                        writingPages() ? QByteArray("KOV.mdb-wal") : QByteArray(".part"))
    {
        connect(&m_timer, &QTimer::timeout, this, &ProgramScript::tick);
        m_timer.start(20);
        if (!restoring())
            return;
        // The backup's pages reach the database's log once the copy of the database is made.
        if (writingPages())
            m_restoreCopy.armAfter(".mdb.part");
        // The restore's own work waits at its copy of the database (or at its writing of the
        // backup's pages) until the signal comes, holding the window's thread as the work does.
        m_restoreCopy.atHold = [] {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        };
        m_release = std::thread([this] {
            while (!EndSignals::received() && !m_ending)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            m_restoreCopy.release();
        });
    }
    ~ProgramScript() override
    {
        m_ending = true;
        if (m_release.joinable())
            m_release.join();
    }

private:
    bool restoring() const { return m_window.startsWith(QLatin1String("restoring")); }
    bool writingPages() const { return m_window == QLatin1String("restoring:pages"); }
    QWidget* shown(const char* className) const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->inherits(className))
                return w;
        return nullptr;
    }

    QAction* action(const QString& name) const
    {
        return name.startsWith(QLatin1String("mnu")) ? MainForm->menuItem(name)
                                                     : MainForm->toolButton(name);
    }

    void tick()
    {
        if (!m_loggedIn) {
            if (auto* login = static_cast<frmLogin*>(shown("frmLogin"))) {
                m_loggedIn = true;
                login->txtUserName->setText(QStringLiteral("Admin"));
                login->txtPassword->setText(kSupervisorPassword);
                login->cmdOK->click();
            }
            return;
        }
        if (QWidget* waiting = shown(m_window.toLatin1().constData())) {
            m_timer.stop();
            // A check held in the middle goes on once its window is let go.
            if (auto* dialog = qobject_cast<QDialog*>(waiting))
                connect(dialog, &QDialog::rejected, this, [this] { m_backupRead.release(); });
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
            return;
        }
        if (m_commands.isEmpty() || !MainForm || !MainForm->isVisible())
            return;
        const QString next = m_commands.first();
        if (next.startsWith(QLatin1String("click:"))) {
            // A button of a window already open, the one waiting first.
            QWidget* in = QApplication::activeModalWidget();
            QList<QWidget*> windows = in ? QList<QWidget*>{in} : QApplication::topLevelWidgets();
            const QString name = next.mid(6);
            for (QWidget* w : windows)
                for (auto* b : w->findChildren<QAbstractButton*>())
                    if ((b->objectName() == name || b->text().remove(QLatin1Char('&')) == name) &&
                        b->isVisible() && b->isEnabled()) {
                        m_commands.removeFirst();
                        QTimer::singleShot(0, b, &QAbstractButton::click);
                        return;
                    }
            return;
        }
        if (QApplication::activeModalWidget())
            return;
        if (next == QLatin1String("idle")) {
            // The lock's own timer gives the last tick of the idle period.
            m_commands.removeFirst();
            frmIdleTimer* lock = IdleTimerForm;
            for (qint64 t = 1000; t < lock->counter().timeUp(); t += 1000)
                lock->Timer1_Timer();
            return;
        }
        QAction* a = action(next);
        if (!a || !a->isEnabled())
            return;
        m_commands.removeFirst();
        // From a timer of its own: this one goes on ticking inside the window's loop.
        QTimer::singleShot(0, a, &QAction::trigger);
    }

    QTimer m_timer;
    QStringList m_commands;
    QString m_window;
    ReadHold m_backupRead; // the restore's check of the backup waits in the middle
    CopyHold m_restoreCopy;
    std::thread m_release;
    std::atomic<bool> m_ending{false};
    bool m_loggedIn = false;
};

int runProgram(int argc, char** argv)
{
    QApplication app(argc, argv);
    ProgramScript script(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    return RunProgram(app);
}
} // namespace

class TestEndSignal : public QObject
{
    Q_OBJECT

    // Every booking row, as one text.
    static QString sessions(Connection& db)
    {
        return db
            .scalar(QStringLiteral(
                "SELECT group_concat(r, ';') FROM (SELECT BookNo || '|' || ifnull(ComNo, '') || "
                "'|' || CustIC || '|' || BDate || '|' || BDur || '|' || BStart || '|' || BEnd || "
                "'|' || Pay || '|' || BDone || '|' || ifnull(BStartDay, '') AS r FROM Booking "
                "ORDER BY BookNo)"))
            .toString();
    }

    // The program's own settings, in a home of its own, for the fixture's database.
    struct ProgramHome
    {
        QTemporaryDir home;
        QString config = home.path() + QStringLiteral("/config");
        QString ini = config + QStringLiteral("/KOV/KOV.ini");

        ProgramHome(TestDatabase& fx, bool tipOfDay)
        {
            QDir().mkpath(config + QStringLiteral("/KOV"));
            QDir().mkpath(home.path() + QStringLiteral("/run"));
            QFile::setPermissions(home.path() + QStringLiteral("/run"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner);
            IniSettingsStore settings(ini);
            using T = SettingsStore::Type;
            for (const char* name : {"DBPath1", "BackupPath1", "DBPassword"})
                settings.write(QStringLiteral("Database"), QLatin1String(name),
                               fx.settings().read(QStringLiteral("Database"), QLatin1String(name)),
                               T::Text);
            settings.write(QStringLiteral("Option"), QStringLiteral("TipOfDay"), tipOfDay ? 1 : 0,
                           T::Number);
            settings.write(QStringLiteral("Option"), QStringLiteral("AgentFlag"), 0, T::Number);
        }
        QProcessEnvironment environment() const
        {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("HOME"), home.path());
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
            env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/run"));
            return env;
        }
    };

    // A session running on a station and one over today, and the backup beside the
    // database; the sessions as they are, with the test's connection let go.
    static QString prepare(TestDatabase& fx)
    {
        const int today = ToDayNumber(QDate::currentDate());
        fx.db().execute(QStringLiteral("UPDATE Options SET ListenPort = ?, IdlePeriod = 1"),
                        {FreePort()});
        fx.db().execute(QStringLiteral("INSERT INTO Booking (ComNo, CustIC, BDate, BDur, BStart, "
                                       "BDone, BStartDay) VALUES (3, '800101-14-0001', ?, 0, "
                                       "36000, 0, ?)"),
                        {today, today});
        fx.db().execute(QStringLiteral("INSERT INTO Booking (ComNo, CustIC, BDate, BDur, BStart, "
                                       "BEnd, Pay, BDone) VALUES (4, '800101-14-0002', ?, 60, "
                                       "36000, 39600, 2.5, 1)"),
                        {today});
        const QString before = sessions(fx.db());
        fx.settings().write(QStringLiteral("Database"), QStringLiteral("BackupPath1"), fx.folder(),
                            SettingsStore::Type::Text);
        BackupDatabaseTo(GetBackupFolder(1) + kBackupFileName);
        fx.closeDb();
        CloseSharedConnection();
        return before;
    }

    // The program started in its home, once it says it is ready.
    static bool startReady(QProcess& program, const ProgramHome& home, const QString& commands,
                           const QString& window)
    {
        program.setProcessEnvironment(home.environment());
        program.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("program"), commands, window});
        if (!program.waitForStarted())
            return false;
        QElapsedTimer waited;
        waited.start();
        while (!program.canReadLine() && program.state() == QProcess::Running &&
               waited.elapsed() < 60000)
            program.waitForReadyRead(1000);
        if (program.readLine().trimmed() == "ready")
            return true;
        qWarning("%s", program.readAllStandardError().right(3000).constData());
        return false;
    }

    // A real SIGTERM: the program ends by itself, with exit code 0.
    static bool endsCleanly(QProcess& program)
    {
        if (::kill(pid_t(program.processId()), SIGTERM) != 0)
            return false;
        if (!program.waitForFinished(30000)) {
            program.kill();
            program.waitForFinished();
            qWarning("still running 30 s after SIGTERM");
            return false;
        }
        const QByteArray said = program.readAllStandardError().right(3000);
        if (program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0)
            return true;
        qWarning("ended by signal or code %d: %s", program.exitCode(), said.constData());
        return false;
    }

    // The end was clean: the journal moved into the file, nothing of a restore left, the
    // clean end recorded, the operator's log row closed (a run killed before leaves its own
    // open) and the sessions as they were.
    static void checkEndedCleanly(TestDatabase& fx, const ProgramHome& home,
                                  const QString& sessionsBefore, int killedRuns = 0)
    {
        const QString file = fx.file();
        for (const char* journal : {"-wal", "-shm"})
            QVERIFY(!QFileInfo::exists(file + QLatin1String(journal)));
        // A restore under way stopped with the database as it was: nothing replaced or kept,
        // no copy left half-written.
        QCOMPARE(QDir(fx.folder())
                     .entryList({QStringLiteral("KOV-replaced-*"), QStringLiteral("*.part*")},
                                QDir::Files),
                 QStringList());
        // The next start need not read the file again.
        QVERIFY(!IniSettingsStore(home.ini)
                     .read(QStringLiteral("Database"), QStringLiteral("CleanEnd"))
                     .toString()
                     .isEmpty());
        Connection db(file, DatabaseKey(), Connection::Mode::ReadOnly);
        QVERIFY(db.scalar(QStringLiteral("SELECT count(*) FROM OpLog")).toInt() >= 1);
        QCOMPARE(
            db.scalar(QStringLiteral("SELECT count(*) FROM OpLog WHERE LogoutDate = 0")).toInt(),
            killedRuns);
        QCOMPARE(sessions(db), sessionsBefore);
    }

private Q_SLOTS:
    void aSignalEndsTheProgramFromAnyWindow_data()
    {
        QTest::addColumn<QString>("commands");
        QTest::addColumn<QString>("window");
        QTest::newRow("the main window") << ""
                                         << "frmMain";
        QTest::newRow("the idle lock's login") << "idle"
                                               << "frmIdleLog";
        QTest::newRow("About") << "mnuHelpAbout"
                               << "frmAbout";
        QTest::newRow("Tip of the Day, after the login") << ""
                                                         << "frmTip";
        QTest::newRow("a question (Quit)") << "mnuFileQuit"
                                           << "QMessageBox";
        QTest::newRow("a message (nothing to print)") << "mnuFileMem+Print"
                                                      << "QMessageBox";
        QTest::newRow("the print dialog of the printer setting") << "mnuOpPrint"
                                                                 << "QPrintDialog";
        QTest::newRow("the print dialog of a report")
            << "mnuRptWeek_0+click:Command1_0+click:cmdPrint"
            << "QPrintDialog";
        QTest::newRow("a report filter") << "mnuRptDay_0"
                                         << "frmRptOpt";
        QTest::newRow("a graph filter") << "mnuGphDay_0"
                                        << "frmGphOpt";
        QTest::newRow("Database Options") << "mnuOpDB"
                                          << "frmOpDB";
        QTest::newRow("the converter") << "mnuCalculator"
                                       << "frmCalculator";
        QTest::newRow("the choice of a password") << "mnuOpPass"
                                                  << "frmPassSet";
        QTest::newRow("a password dialog") << "mnuOpPass+click:Command1"
                                           << "frmSetPass";
        QTest::newRow("the check of the backup before a restore")
            << "mnuOpDB+click:Command1_3+click:Yes"
            << "RestoreCheckWindow";
        QTest::newRow("the restore's own work, on the window's thread")
            << "mnuOpDB+click:Command1_3+click:Yes"
            << "restoring";
    }
    void aSignalEndsTheProgramFromAnyWindow()
    {
        QFETCH(QString, commands);
        QFETCH(QString, window);
        TestDatabase fx;
        const QString sessionsBefore = prepare(fx);
        ProgramHome home(fx, window == QLatin1String("frmTip"));

        QProcess program;
        QVERIFY(startReady(program, home, commands, window));
        QVERIFY(endsCleanly(program));
        checkEndedCleanly(fx, home, sessionsBefore);
    }

    // A kill (no end of the program's own) while the restore copies the database as it is, or
    // writes the backup's pages into the database: the next start removes what the restore
    // left, and the database is whole and as it was.
    void aKillDuringARestoreLeavesNothingAfterTheNextStart_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("killed while the database is copied as it is") << "restoring";
        QTest::newRow("killed while the backup's pages are written") << "restoring:pages";
    }
    void aKillDuringARestoreLeavesNothingAfterTheNextStart()
    {
        QFETCH(QString, window);
        TestDatabase fx;
        // Larger than the engine's cache, so that the backup's pages reach the database's log
        // while they are copied.
        fx.db().execute(QStringLiteral(
            "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 3999) "
            "INSERT INTO Booking (ComNo, CustIC, BDate, BDur, Pay, BDone) SELECT i % 40 + 1, "
            "printf('%06d-14-%04d', 800101 + i % 900, i % 9973) || substr(hex(zeroblob(200)), "
            "1, 200), 46000 + i / 50, 60, 1.5, 1 FROM k"));
        const QString sessionsBefore = prepare(fx);
        ProgramHome home(fx, false);

        QProcess program;
        QVERIFY(startReady(program, home, QStringLiteral("mnuOpDB+click:Command1_3+click:Yes"),
                           window));
        program.kill();
        QVERIFY(program.waitForFinished(30000));
        // Something was left for the next start to deal with.
        QVERIFY(!QDir(fx.folder())
                     .entryList({QStringLiteral("KOV-replaced-*")}, QDir::Files)
                     .isEmpty());

        QProcess next;
        QVERIFY(startReady(next, home, QString(), QStringLiteral("frmMain")));
        QVERIFY(endsCleanly(next));
        checkEndedCleanly(fx, home, sessionsBefore, 1);
        Connection db(fx.file(), DatabaseKey(), Connection::Mode::ReadOnly);
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
    }
};

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "program") == 0)
        return runProgram(argc, argv);
    QApplication app(argc, argv);
    TestEndSignal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_endsignal.moc"
