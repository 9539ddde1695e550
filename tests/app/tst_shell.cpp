/*
 * Drives the program's shell through Qt Test: the splash's startup steps, login with the built-in
 * password replacement, menu rights, log-off and the idle re-login, quitting with and without
 * unsaved edits, end signals, toolbar and print routing, and small settings routines. Before each
 * test, init builds a fresh TestDatabase with one operator account, installs a ScriptedPrompter
 * whose recorded titles and texts stand for the message boxes and whose answer() sets the reply,
 * and fixes the clock. Every program end is counted through SetEndProgramHandler instead of being
 * carried out, so a test can check that a quit or a signal ended the program and still inspect
 * what it left behind. cleanup resets the shared globals (login runner, end handler, preview
 * targets, the loaded service forms) so no test sees another's state. The fake windows implement
 * the interfaces the main window looks for on its active MDI child, so the toolbar and print
 * commands can be observed without real table windows.
 */
#include "../server/OutsideWriteLock.h"
#include "CopyHold.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "app/OperatorLog.h"
#include "app/ui/AppGlobals.h"
#include "app/ui/DatabaseRestore.h"
#include "app/ui/ShellRoutines.h"
#include "app/ui/StartupSequence.h"
#include "app/ui/frmAbout.h"
#include "app/ui/frmLogin.h"
#include "app/ui/frmMain.h"
#include "app/ui/frmSplash.h"
#include "bookings/ui/frmMember.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/Options.h"
#include "data/PasswordHash.h"
#include "data/Statement.h"
#include "data/maintenance/DatabaseMaintenance.h"
#include "inventory/ui/frmComputer.h"
#include "inventory/ui/frmVendor.h"
#include "operators/CurrentOperator.h"
#include "operators/ui/frmIdleTimer.h"
#include "operators/ui/frmSetPass.h"
#include "platform/Clock.h"
#include "platform/EndSignals.h"
#include "platform/HelpAgent.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/WindowRegistry.h"
#include "platform/ui/PrinterSettings.h"
#include "reporting/ui/frmFindRes.h"
#include "reporting/ui/frmRptOpt.h"
#include "server/StationServer.h"
#include "server/ui/frmServer.h"
#include "windows/MainServices.h"
#include "windows/PrintPreviewForm.h"
#include "windows/PrintSources.h"
#include "windows/RecordCommands.h"
#include "windows/RecordForm.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolBar>
#include <QtTest>

#include <csignal>

// A table window that records which record commands reached it.
class FakeTableWindow : public QWidget, public RecordCommands
{
    Q_OBJECT
    Q_INTERFACES(RecordCommands)
public:
    explicit FakeTableWindow(const QString& caption) { setWindowTitle(caption); }
    // Each record command that reaches this window appends its own name, in order of arrival;
    // comparing the list with a single entry proves that exactly one command arrived here and that
    // it was the one expected.
    QStringList calls;
    void AddRec() override { calls << QStringLiteral("AddRec"); }
    void FindRec() override { calls << QStringLiteral("FindRec"); }
    void EditRec() override { calls << QStringLiteral("EditRec"); }
    void UpdateRec() override { calls << QStringLiteral("UpdateRec"); }
    void DeleteRec() override { calls << QStringLiteral("DeleteRec"); }
    void RefreshRec() override { calls << QStringLiteral("RefreshRec"); }
    void CloseRec() override { calls << QStringLiteral("CloseRec"); }
    // Always reports that the key was not found, so nothing in these tests can move this window to
    // a record.
    bool RecMoveToKey(const QVariant&) override { return false; }
    // Reports Member as its table. In logOffToAnOperatorClosesTheSupervisorsWindows, a window of
    // this type titled Booking Details is expected to stay open when an operator logs in.
    QString RecTable() const override { return QStringLiteral("Member"); }
};

// Stands in for the membership window with fixed getter values; printPicksThePreviewByCaption
// reads them back from each MemberCardRequest, for example GetMID's 12 as MemID and GetMRec's 3 as
// TotalMem.
class FakeMemberWindow : public QWidget, public MemberCardSource
{
    Q_OBJECT
    Q_INTERFACES(MemberCardSource)
public:
    // Public so that a test can change what GetMID returns between prints;
    // printPicksThePreviewByCaption sets it to -1 before the fourth card, which is then expected
    // to have MemIDColor off.
    QVariant id = 12;
    FakeMemberWindow() { setWindowTitle(QStringLiteral("Membership Details")); }
    QVariant GetMID() const override { return id; }
    QVariant GetMName() const override { return QStringLiteral("Siti"); }
    QVariant GetMCon() const override { return QStringLiteral("012-3456789"); }
    QVariant GetMUsg() const override { return 25.5; }
    QVariant GetMRec() const override { return 3; }
};

// The operator window's and the booking window's getters, as the print command reads them.
class FakeOperatorWindow : public QWidget, public OperatorCardSource
{
    Q_OBJECT
    Q_INTERFACES(OperatorCardSource)
public:
    // An invalid QVariant here makes PrintActiveRecord treat the window as having no row:
    // printOpensThePreviews then expects no new operator card preview and a "There is no record to
    // print." message.
    QVariant id = 4;
    FakeOperatorWindow() { setWindowTitle(QStringLiteral("Operator Details")); }
    QVariant GetOID() const override { return id; }
    QVariant GetOName() const override { return QStringLiteral("Tan Mei Ling"); }
    QVariant GetOCon() const override { return QStringLiteral("03-1234567"); }
    QVariant GetOLogName() const override { return QStringLiteral("meiling"); }
};

// Stands in for the booking window; the print command opens a receipt preview for it while
// GetBookNo holds a valid value.
class FakeBookingWindow : public QWidget, public BookingReceiptSource
{
    Q_OBJECT
    Q_INTERFACES(BookingReceiptSource)
public:
    // Cleared to an invalid QVariant in printOpensThePreviews to show that a booking window
    // without a row opens no receipt preview and produces the no-record message instead.
    QVariant bookNo = 31;
    FakeBookingWindow() { setWindowTitle(QStringLiteral("Booking Details")); }
    QVariant GetBookNo() const override { return bookNo; }
    QVariant GetUserID() const override { return 17; }
    QVariant GetBDate() const override { return 46023; }
    QVariant GetBDur() const override { return 60; }
    QVariant GetBStart() const override { return 9 * 3600; }
    QVariant GetBEnd() const override { return 10 * 3600; }
    QVariant GetBPay() const override { return 3.5; }
    QVariant GetBOPay() const override { return 0.0; }
};

// A window with unsaved work that will not close.
class StubbornWindow : public QWidget
{
    Q_OBJECT
public:
    // While true, closeEvent ignores every close, so neither the MDI area nor the main window's
    // quit can close this window; quitWithAWindowThatRefusesToClose sets it false to let the quit
    // go on.
    bool refuse = true;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        // Ignoring the event is what makes QWidget::close return false for this window, which the
        // main window's quit must notice before it stops anything.
        if (refuse)
            e->ignore();
        else
            e->accept();
    }
};

// Tests of the main window and the code around it. Each slot runs with its own database and
// prompter; tests that set MainForm or an idle login runner themselves clear them again at their
// end, since cleanup does not reset the idle runner.
class TestShell : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    // Records every question and message the code under test would show, and supplies the answers
    // the tests queue with answer().
    std::unique_ptr<ScriptedPrompter> m_prompter;
    // A fixed clock, so greetings, log rows and backup due dates depend only on times the tests
    // set with m_clock.set.
    FakeClock m_clock{QDateTime(QDate(2026, 3, 10), QTime(9, 0))};
    // Counts calls of the end-program handler installed in init; a refused login, a confirmed quit
    // or an end signal each raises it by one, and the process keeps running.
    int m_ended = 0;

    // The login window run as a user would: name, password, OK.
    void scriptLogin(const QString& user, const QString& password)
    {
        // The lambda captures user and password by value because the runner is stored and may be
        // called long after scriptLogin returns, for example when a later log-off command asks for
        // the next login.
        SetLoginRunner([user, password] {
            frmLogin w;
            w.Load();
            w.show();
            w.txtUserName->setText(user);
            w.txtPassword->setText(password);
            // Clicking OK runs the form's own credential check, so a wrong password leaves w.OK
            // false exactly as a user's refused attempt would.
            w.cmdOK->click();
            // The runner's result tells frmMain whether the login succeeded; false leads to the
            // program's end.
            return w.OK;
        });
    }

    // Returns a main window whose Load has already run the scripted login; the window is not
    // shown, so tests that need visibility or real closes call show themselves.
    std::unique_ptr<frmMain> loggedInMain(const QString& user, const QString& password)
    {
        scriptLogin(user, password);
        auto m = std::make_unique<frmMain>();
        // Load is where the login runner is called, so by the time it returns the operator's
        // session row and CurrentOpCode are set.
        m->Load();
        return m;
    }

    // Wraps w in a new MDI subwindow owned by the main window's area, which takes ownership of w.
    static QMdiSubWindow* addChild(frmMain& m, QWidget* w)
    {
        QMdiSubWindow* sub = m.mdiArea()->addSubWindow(w);
        sub->show();
        // Making the new child active is what points the toolbar and print commands at it, since
        // they act on the active subwindow.
        m.mdiArea()->setActiveSubWindow(sub);
        return sub;
    }

    // Closes the main window the way the window system does: from the event loop, not from
    // inside a call of the test, so that the close may wait for the other windows.
    static bool closeFromTheEventLoop(frmMain* m)
    {
        // Set by the queued call; stays false if the main window refuses the close.
        bool closed = false;
        QEventLoop loop;
        // The loop itself is the timer's context object, so the queued close runs inside
        // loop.exec() below and is dropped if the loop is destroyed first.
        QTimer::singleShot(0, &loop, [&] {
            closed = m->close();
            loop.quit();
        });
        // Blocks until the queued lambda quits the loop, so the close, with any waiting it does
        // for other windows, has finished when this returns.
        loop.exec();
        return closed;
    }

    int openLogRows()
    {
        // A session row with LogoutDate 0 is still open, so the count tells how many operators are
        // logged in according to the database.
        return m_fx->db()
            .scalar(QStringLiteral("SELECT count(*) FROM OpLog WHERE LogoutDate = 0"))
            .toInt();
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        Clock::setInstance(&m_clock);
        // No operator is logged in until a test's login sets a code; the tests read 0 as the
        // supervisor and 1 as the operator account inserted below.
        CurrentOpCode = kNobodyLoggedIn;
        // A previous test's quit leaves QuitFlag set; it is cleared so that the main window does
        // not start out as quitting.
        QuitFlag = false;
        m_ended = 0;
        // Replaces the program's end with a counter, so a quit, a refused login or a signal can be
        // checked without ending the test process.
        SetEndProgramHandler([this] { ++m_ended; });
        // The one ordinary operator account, stored with a hashed password, used by the tests that
        // need an operator without supervisor rights.
        m_fx->db().execute(QStringLiteral("INSERT INTO Operator (OpName, LoginName, LoginPass) "
                                          "VALUES ('Amy', 'amy', ?)"),
                           {HashPassword(QStringLiteral("Secret1"))});
    }
    void cleanup()
    {
        // A signal test leaves EndRequestedBySignal set; without this reset the next test would
        // start as if a signal had arrived.
        EndRequestedBySignal = false;
        MainForm = nullptr;
        SetLoginRunner({});
        SetEndProgramHandler({});
        // Assigning an empty set removes any preview callbacks a test installed, so later print
        // commands open their real previews again.
        PrintPreviewTargets() = {};
        // ServerForm and the other service forms are guarded pointers; data() yields null once a
        // form is gone, and deleting null does nothing.
        delete ServerForm.data();
        delete IdleTimerForm.data();
        delete BalloonForm.data();
        Clock::setInstance(nullptr);
        m_prompter.reset();
        // The prompter and database go last, after everything that might still show a message or
        // use the database has been torn down.
        m_fx.reset();
    }

    void startupGoesOnPastAFailingStep()
    {
        QStringList ran;
        // The middle step throws, which must neither stop the sequence nor keep the third step
        // from running.
        QList<StartupStep> steps = {
            {QStringLiteral("one"), [&] { ran << QStringLiteral("one"); }},
            {QStringLiteral("two"), [] { throw std::runtime_error("disk on fire"); }},
            {QStringLiteral("three"), [&] { ran << QStringLiteral("three"); }},
        };
        frmSplash splash;
        splash.Load();
        // Replaces the standard steps with the three above, so only the splash's handling of a
        // failing step is tested here.
        splash.setSteps(steps);
        splash.show();
        splash.RunStartup();
        // The throwing step is still announced: its name is shown before its body runs, so the
        // list holds all three names while ran holds only one and three.
        QCOMPARE(splash.announced(), (QStringList{QStringLiteral("one"), QStringLiteral("two"),
                                                  QStringLiteral("three")}));
        QCOMPARE(ran, (QStringList{QStringLiteral("one"), QStringLiteral("three")}));
        // The splash hides itself once the last step has run, even after a failure.
        QVERIFY(!splash.isVisible());
    }

    void standardStartupOnAFreshDatabase()
    {
        // The character name saved before startup must be read back by the initialising step, as
        // checked against Agent().agentCharacter below.
        SetRegValue(kRegOption, QStringLiteral("AgentName"), QStringLiteral("Peedy"), REG_SZ);
        // A stray temporary file in the data folder, for the clean-up step to remove.
        QFile tmp(GetDataPath() + QStringLiteral("left.tmp"));
        QVERIFY(tmp.open(QIODevice::WriteOnly));
        tmp.close();
        frmSplash splash;
        splash.Load();
        QCOMPARE(splash.lblWarning->text(), QStringLiteral("Loading in progress ..."));
        // Each dot-separated part loses its leading zeros: "1.02.0003" becomes "1.2.3".
        QCOMPARE(frmSplash::VersionText(QStringLiteral("1.02.0003")), QStringLiteral("1.2.3"));
        splash.show();
        // Runs the standard steps, as no setSteps call has replaced them.
        splash.RunStartup();
        // The six announcements in order; their positions matter, since
        // splashSaysWhatTheDatabaseCareDoes picks the database step by its index 3.
        QCOMPARE(splash.announced(),
                 (QStringList{QStringLiteral("Initialize important variables ..."),
                              QStringLiteral("Loading server port ..."),
                              QStringLiteral("Cleaning up previous temporary file(s) ..."),
                              QStringLiteral("Checking database ..."),
                              QStringLiteral("Initialize working environment ..."),
                              QStringLiteral("Loading completed ...")}));
        QCOMPARE(Agent().agentCharacter, QStringLiteral("Peedy"));
        // With no character loaded in the test, the agent stays off even though a character name
        // was read.
        QVERIFY(Agent().agentOff);
        QCOMPARE(TipOfDayFlag, 1);
        // The clean-up step removed the stray file.
        QVERIFY(!tmp.exists());
        // The service windows are created during startup but kept hidden until they are needed.
        QVERIFY(ServerForm && IdleTimerForm && BalloonForm);
        QVERIFY(!ServerForm->isVisible() && !IdleTimerForm->isVisible());
        // The loaded-form lookup also matches this padded, upper-case name.
        QVERIFY(IsFormLoaded(QStringLiteral(" FRMIDLETIMER ")));
        // A fresh database needs no question or message at startup.
        QVERIFY(m_prompter->shown().isEmpty());
    }

    void splashSaysWhatTheDatabaseCareDoes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("said");
        const QString checking = QStringLiteral("Checking database ...");
        // A fresh database needs only the check itself, so the one announcement is expected.
        QTest::newRow("nothing to do") << "fresh" << QStringList{checking};
        // A file with most of its pages free is compacted, which adds a second announcement.
        QTest::newRow("most of the file free")
            << "free"
            << QStringList{checking, QStringLiteral("Compacting and repairing database ...")};
        // A file without the BookingByBEnd index gets its search indexes built.
        QTest::newRow("made before an index existed")
            << "older" << QStringList{checking, QStringLiteral("Building search indexes ...")};
    }
    void splashSaysWhatTheDatabaseCareDoes()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, said);
        Connection& db = m_fx->db();
        if (file == QLatin1String("free")) {
            // A recursive query makes 3000 bookings whose CustIC is a number padded to 200 digits,
            // so the rows fill many pages; deleting them all afterwards leaves those pages free in
            // the file.
            db.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                      "FROM k WHERE i < 3000) INSERT INTO Booking (ComNo, CustIC) "
                                      "SELECT i % 40, printf('%0200d', i) FROM k"));
            db.execute(QStringLiteral("DELETE FROM Booking"));
        } else if (file == QLatin1String("older")) {
            // Removing the index makes the file look like one made before the index existed.
            db.exec(QStringLiteral("DROP INDEX BookingByBEnd"));
        }
        // The truncating checkpoint copies the write-ahead log back into the main file, so the
        // free pages and the dropped index are in the file itself when the database step looks at
        // it.
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));

        frmSplash splash;
        splash.Load();
        // Index 3 of the standard steps is "Checking database ...", the fourth announcement of
        // standardStartupOnAFreshDatabase, so only the database step runs here.
        splash.setSteps({StartupSequence::standardSteps().at(3)});
        splash.show();
        splash.RunStartup();
        QCOMPARE(splash.announced(), said);
        // The progress bar used during compaction or index building is hidden again afterwards.
        QVERIFY(splash.prgStatus->isHidden());
        // No free pages are left in any row: the "free" file has been compacted, and the others
        // had none to begin with.
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA freelist_count")).toInt(), 0);
        // The index exists in every row, so in the "older" row it was built again.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                          "'BookingByBEnd'"))
                     .toInt(),
                 1);
        // The file is served again through the shared connection.
        QCOMPARE(SharedConnection().scalar(QStringLiteral("SELECT count(*) FROM Options")).toInt(),
                 1);
        // The database care runs silently: no question, no message.
        QVERIFY(m_prompter->shown().isEmpty());
    }

    void greetingByTheClock_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("animation");
        // Morning runs from midnight to 11:59:59, afternoon from 12:00 to 17:59:59, and evening
        // from 18:00 to 19:59:59, each with the Greet animation.
        QTest::newRow("midnight") << QTime(0, 0) << "Good Morning, Amy."
                                  << "Greet";
        QTest::newRow("11:59:59") << QTime(11, 59, 59) << "Good Morning, Amy."
                                  << "Greet";
        QTest::newRow("12:00:00") << QTime(12, 0) << "Good Afternoon, Amy."
                                  << "Greet";
        QTest::newRow("17:59:59") << QTime(17, 59, 59) << "Good Afternoon, Amy."
                                  << "Greet";
        QTest::newRow("18:00:00") << QTime(18, 0) << "Good Evening, Amy."
                                  << "Greet";
        QTest::newRow("19:59:59") << QTime(19, 59, 59) << "Good Evening, Amy."
                                  << "Greet";
        // From 20:00 the greeting is Good Night and the animation changes to Idle3_1; the rows on
        // each side of every change check both bounds.
        QTest::newRow("20:00:00") << QTime(20, 0) << "Good Night, Amy."
                                  << "Idle3_1";
        QTest::newRow("23:59:59") << QTime(23, 59, 59) << "Good Night, Amy."
                                  << "Idle3_1";
    }
    void greetingByTheClock()
    {
        QFETCH(QTime, time);
        QFETCH(QString, text);
        QFETCH(QString, animation);
        // GreetingFor takes seconds since midnight: 11:59:59 gives 43199000 ms, divided by 1000
        // that is 43199, the last second of the morning.
        const Greeting g = GreetingFor(time.msecsSinceStartOfDay() / 1000, QStringLiteral("Amy"));
        QCOMPARE(g.text, text);
        QCOMPARE(g.animation, animation);
    }

    void scriptedLoginReachesTheMainWindow()
    {
        // Tip of the day off, so the main window's tip menu item starts unchecked, as checked
        // below.
        SetRegValue(kRegOption, QStringLiteral("TipOfDay"), 0, REG_DWORD);
        // The standard startup loads the service forms, among them IdleTimerForm, whose timer is
        // checked after the login.
        StartupSequence::run(StartupSequence::standardSteps(), {});
        auto m = loggedInMain(QStringLiteral("Admin"), kSupervisorPassword);
        QCOMPARE(m_ended, 0);
        QVERIFY(!QuitFlag);
        // The supervisor's login gives operator code 0.
        QCOMPARE(CurrentOpCode, 0);
        // Exactly one open session row: the supervisor's login wrote one.
        QCOMPARE(openLogRows(), 1);
        // The main window's move timer runs every 500 ms once the session starts.
        QCOMPARE(m->FormMoveTimer.interval(), 500);
        QVERIFY(m->FormMoveTimer.isActive());
        QVERIFY(!m->menuItem(QStringLiteral("mnuDayTip"))->isChecked());
        QVERIFY(!m->menuItem(QStringLiteral("mnuComStatList"))->isChecked());
        // The idle timer ticks each second and is switched on by the login.
        QCOMPARE(IdleTimerForm->Timer1.interval(), 1000);
        QVERIFY(IdleTimerForm->bStartIdleTimer);
        QCOMPARE(MainWindow().window, m.get());
        // Record buttons wait for a table window.
        for (const char* key :
             {"New", "Find", "Edit", "Update", "Delete", "Refresh", "Print", "Close"})
            QVERIFY(!m->toolButton(QLatin1String(key))->isEnabled());
        QVERIFY(m->toolButton(QStringLiteral("Help"))->isEnabled());
        // The window's title is the program's title alone while no child is maximised.
        QCOMPARE(m->windowTitle(), QStringLiteral("Brellica"));
        QCOMPARE(m->menuItem(QStringLiteral("mnuFileQuit"))->text(), QStringLiteral("&Quit"));
    }

    // While one of the supervisor's passwords is still the built-in first one, the login
    // asks for new ones before the main window opens; a cancel leaves the login window up,
    // whose Close then ends the program.
    void builtInPasswordsAreReplacedFirst_data()
    {
        QTest::addColumn<QString>("still");       // which password is still the built-in one
        QTest::addColumn<QStringList>("answers"); // to each dialog: a new password, "" Cancel
        QTest::addColumn<QList<int>>("asked");    // the dialogs' types, in order
        QTest::addColumn<bool>("loggedIn");
        // The literal used by the row that offers this password again as a new one.
        const QString builtIn = QStringLiteral("Wendrix");
        QTest::newRow("both") << "both" << QStringList{"Login-new1", "Idle-new1"}
                              << QList<int>{1, 2} << true;
        QTest::newRow("the login password")
            << "login" << QStringList{"Login-new1"} << QList<int>{1} << true;
        QTest::newRow("the idle password")
            << "idle" << QStringList{"Idle-new1"} << QList<int>{2} << true;
        // Answering the first dialog with builtIn brings the login-password dialog back, so type 1
        // is expected twice before the idle one.
        QTest::newRow("the built-in one again")
            << "both" << QStringList{builtIn, "Login-new1", "Idle-new1"} << QList<int>{1, 1, 2}
            << true;
        // An empty answer clicks Cancel on the first dialog, so only the login-password dialog is
        // seen and nobody logs in.
        QTest::newRow("login cancelled") << "both" << QStringList{""} << QList<int>{1} << false;
        QTest::newRow("idle cancelled")
            << "both" << QStringList{"Login-new1", ""} << QList<int>{1, 2} << false;
    }
    void builtInPasswordsAreReplacedFirst()
    {
        QFETCH(QString, still);
        QFETCH(QStringList, answers);
        QFETCH(QList<int>, asked);
        QFETCH(bool, loggedIn);
        const QString builtIn = BuiltInSuperPass();
        // "both" makes both flags true; "login" turns off only the idle one and "idle" only the
        // login one, so each row stores the built-in hash in exactly the columns it names.
        const bool loginBuiltIn = still != QLatin1String("idle");
        const bool idleBuiltIn = still != QLatin1String("login");
        if (loginBuiltIn)
            m_fx->db().execute(QStringLiteral("UPDATE Options SET SuperPass = ?"),
                               {HashPassword(builtIn)});
        if (idleBuiltIn)
            m_fx->db().execute(QStringLiteral("UPDATE Options SET SuperIdlePass = ?"),
                               {HashPassword(builtIn)});
        // Startup runs first so that the service forms the login relies on exist.
        StartupSequence::run(StartupSequence::standardSteps(), {});

        auto m = std::make_unique<frmMain>();
        QList<int> seen;
        int logRowsWhileAsked = 0;
        bool mainShownWhileAsked = false;
        // A zero-interval timer polls for the visible password dialog from inside that dialog's
        // own modal event loop, which is the only way to answer it while Load is blocked.
        QTimer answering;
        connect(&answering, &QTimer::timeout, this, [&] {
            frmSetPass* dialog = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<frmSetPass*>(w); d && d->isVisible())
                    dialog = d;
            // The timer fires far more often than dialogs appear; ticks without a dialog, or after
            // the scripted answers run out, do nothing.
            if (!dialog || answers.isEmpty())
                return;
            // SetPassType is static, so it names the kind of the dialog now showing: 1 for the
            // login password, 2 for the idle password.
            seen << frmSetPass::SetPassType;
            // Summed at every dialog; it must stay 0, because no session row may be written before
            // the built-in passwords are gone.
            logRowsWhileAsked += openLogRows();
            // Likewise the main window must not appear while a dialog is waiting.
            mainShownWhileAsked = mainShownWhileAsked || m->isVisible();
            QVERIFY(dialog->lblNote && !dialog->lblNote->text().isEmpty());
            // The first field is read-only, so the user only types the new password and its
            // confirmation.
            QVERIFY(dialog->Text1->isReadOnly());
            const QString answer = answers.takeFirst();
            // An empty answer stands for the user pressing Cancel.
            if (answer.isEmpty()) {
                dialog->CancelButton->click();
                return;
            }
            // The same text goes to both fields, so the confirmation always matches.
            dialog->Text2->setText(answer);
            dialog->Text3->setText(answer);
            dialog->OKButton->click();
        });
        // Started before Load so that it is running when the first dialog appears.
        answering.start(0);
        QString message;
        // Captures by reference, unlike scriptLogin, because the runner is used only inside this
        // test and writes message for the check below.
        SetLoginRunner([&] {
            frmLogin w;
            w.Load();
            w.show();
            w.txtUserName->setText(QStringLiteral("Admin"));
            // Logs in with the built-in password where it is still stored, and with the normal
            // supervisor password otherwise.
            w.txtPassword->setText(loginBuiltIn ? builtIn : kSupervisorPassword);
            w.cmdOK->click();
            // The login window's message is read after OK: empty when the login went through, set
            // when the dialogs were cancelled.
            message = w.lblMessage->text();
            return w.OK;
        });
        m->Load();
        // After a cancel QuitFlag is set and the main window is never shown.
        if (!QuitFlag)
            m->show();
        // Stopped before the checks, so no further tick answers a dialog shown later.
        answering.stop();

        QCOMPARE(seen, asked);
        QVERIFY(answers.isEmpty());
        QCOMPARE(logRowsWhileAsked, 0);
        QVERIFY(!mainShownWhileAsked);
        // A cancel ends the program exactly once; a finished replacement does not end it.
        QCOMPARE(m_ended, loggedIn ? 0 : 1);
        QCOMPARE(CurrentOpCode, loggedIn ? 0 : kNobodyLoggedIn);
        QCOMPARE(openLogRows(), loggedIn ? 1 : 0);
        QCOMPARE(message.isEmpty(), loggedIn);
        auto stored = [&](const char* column) {
            return m_fx->db()
                .scalar(QStringLiteral("SELECT %1 FROM Options").arg(QLatin1String(column)))
                .toString();
        };
        // What was confirmed is kept, whatever was cancelled after it.
        const bool loginReplaced = loginBuiltIn && (loggedIn || asked.size() > 1);
        QVERIFY(VerifyPassword(loginReplaced ? QStringLiteral("Login-new1")
                                             : (loginBuiltIn ? builtIn : kSupervisorPassword),
                               stored("SuperPass")));
        // The idle dialog is always the last one asked, so its new password is kept only when the
        // whole login went through.
        const bool idleReplaced = idleBuiltIn && loggedIn;
        QVERIFY(VerifyPassword(idleReplaced ? QStringLiteral("Idle-new1")
                                            : (idleBuiltIn ? builtIn : kSupervisorPassword),
                               stored("SuperIdlePass")));
    }

    void refusedLoginEndsTheProgram()
    {
        StartupSequence::run(StartupSequence::standardSteps(), {});
        // A runner returning false is a login refused or abandoned by the user.
        SetLoginRunner([] { return false; });
        frmMain m;
        m.Load();
        // Load ends the program itself after the refusal; no main window stays up.
        QCOMPARE(m_ended, 1);
        QVERIFY(QuitFlag);
        // The idle timer form is told to stop as well.
        QVERIFY(IdleTimerForm->bQuitTimer);
        // No session was started, so no open row is left.
        QCOMPARE(openLogRows(), 0);
        // The window's position is not saved, as no session window was ever shown.
        QVERIFY(!GetRegValue(kRegScreen, QStringLiteral("Left1"), QVariant()).isValid());
    }

    void menuRights_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("supervisor");
        QTest::newRow("supervisor") << "Admin" << kSupervisorPassword << true;
        QTest::newRow("operator") << "amy"
                                  << "Secret1" << false;
    }
    void menuRights()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, supervisor);
        auto m = loggedInMain(user, password);
        QCOMPARE(m_ended, 0);
        auto visible = [&](const char* name) {
            return m->menuItem(QLatin1String(name))->isVisible();
        };
        // The connection-status item is hidden for both kinds of login.
        QVERIFY(!visible("mnuStatConnect"));
        QCOMPARE(visible("mnuStatUserLog"), supervisor);
        QCOMPARE(visible("mnuFileVen"), supervisor);
        QCOMPARE(visible("mnuFileOptr"), supervisor);
        QCOMPARE(visible("mnuGraph"), supervisor);
        QCOMPARE(visible("mnuOption"), supervisor);
        QCOMPARE(visible("mnuReport"), supervisor);
        QVERIFY(visible("mnuStatList"));
        QVERIFY(visible("mnuRunClientBatch"));
        // The booking menu stays for both kinds of login.
        QVERIFY(visible("mnuFileBook"));

        // A supervisor-only command checks the operator itself, whatever reaches it.
        for (const char* name : {"mnuFileVen", "mnuFileOptr", "mnuStatUserLog", "mnuStatConnect",
                                 "mnuRptDay_0", "mnuGphYear_2", "mnuOpDB", "mnuOpPass"}) {
            // Every name in this list is marked supervisor-only, whatever the current operator.
            QVERIFY2(m->isSupervisorOnlyItem(QLatin1String(name)), name);
            int opened = 0;
            // runItem returns whether it ran the command: for the operator it returns false
            // without calling the opener, so the rights check holds even when the menu item is
            // reached by other means.
            QCOMPARE(m->runItem(QLatin1String(name), [&] { ++opened; }), supervisor);
            QCOMPARE(opened, supervisor ? 1 : 0);
        }
        for (const char* name :
             {"mnuFileBook", "mnuStatList", "mnuRunClientBatch", "mnuFileLogout"}) {
            // These ordinary commands run for both kinds of login, so opened must be exactly 1.
            QVERIFY2(!m->isSupervisorOnlyItem(QLatin1String(name)), name);
            int opened = 0;
            QVERIFY(m->runItem(QLatin1String(name), [&] { ++opened; }));
            QCOMPARE(opened, 1);
        }
    }

    void logOffToAnOperatorClosesTheSupervisorsWindows()
    {
        auto m = loggedInMain(QStringLiteral("Admin"), kSupervisorPassword);
        // A plain widget with only the vendor form's object name; it is closed for the operator
        // below.
        auto* vendor = new QWidget;
        vendor->setObjectName(QStringLiteral("frmVendor"));
        QPointer<QMdiSubWindow> vendorSub = addChild(*m, vendor);
        auto* booking = new FakeTableWindow(QStringLiteral("Booking Details"));
        QPointer<QMdiSubWindow> bookingSub = addChild(*m, booking);
        // Search results over the supervisor's tables go, others stay.
        auto* operators = new frmFindRes;
        // The search result window records which table it searched; Operator results are among
        // those closed for an operator.
        operators->tTableName = QStringLiteral("Operator");
        QPointer<QMdiSubWindow> operatorsSub = addChild(*m, operators);
        auto* bookings = new frmFindRes;
        // Booking results stay open after the change of operator.
        bookings->tTableName = QStringLiteral("Booking");
        QPointer<QMdiSubWindow> bookingsSub = addChild(*m, bookings);

        // The log-off asks for a new login through the runner, so the operator's credentials must
        // be scripted before the command is triggered.
        scriptLogin(QStringLiteral("amy"), QStringLiteral("Secret1"));
        m->menuItem(QStringLiteral("mnuFileLogout"))->trigger();
        // QTRY because the subwindows are not removed at once; the guarded pointers turn null once
        // they are destroyed.
        QTRY_VERIFY(!vendorSub);
        QTRY_VERIFY(!operatorsSub);
        QVERIFY(bookingsSub);
        QVERIFY(bookingSub);
        // The operator account logged in with code 1.
        QCOMPARE(CurrentOpCode, 1);
        // The supervisor's row is closed, the operator's opened.
        QCOMPARE(openLogRows(), 1);
        // The open row belongs to operator code 1, so the supervisor's row was closed and the
        // operator's opened.
        QCOMPARE(m_fx->db()
                     .scalar(QStringLiteral("SELECT OCode FROM OpLog WHERE LogoutDate = 0"))
                     .toInt(),
                 1);
        // The supervisor-only vendor item is hidden once the operator is logged in.
        QVERIFY(!m->menuItem(QStringLiteral("mnuFileVen"))->isVisible());
    }

    // A log-off asks before an edit not saved goes (the supervisor's windows close for an
    // operator, and a refused login ends the program); No keeps the session as it is.
    void logOffAsksAboutUnsavedEdits()
    {
        m_fx->db().execute(QStringLiteral("INSERT INTO Vendor (VName) VALUES ('Old name')"));
        auto m = loggedInMain(QStringLiteral("Admin"), kSupervisorPassword);
        auto* vendor = new frmVendor;
        QPointer<QMdiSubWindow> vendorSub = addChild(*m, vendor);
        // cmdEdit_Click puts the vendor form into editing, so the text typed next is an unsaved
        // edit.
        vendor->cmdEdit_Click();
        vendor->findChild<QLineEdit*>(QStringLiteral("Text1_0"))->setText(QStringLiteral("New"));
        int logins = 0;
        // The runner counts its calls and logs in the operator without a window; logins stays 0 as
        // long as the log-off was not carried out.
        SetLoginRunner([&logins] {
            ++logins;
            CurrentOpCode = 1;
            return true;
        });
        m_prompter->clear();
        // The first log-off is refused at its question.
        m_prompter->answer(Prompter::No);
        m->menuItem(QStringLiteral("mnuFileLogout"))->trigger();
        // One Log Off question was asked, naming the window with the edit.
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Log Off")});
        QVERIFY(m_prompter->lastText().contains(QStringLiteral("Vendor Details")));
        QCOMPARE(logins, 0);
        QCOMPARE(CurrentOpCode, 0);
        QCOMPARE(openLogRows(), 1);
        // After No the form is still editing and keeps the typed text.
        QCOMPARE(vendor->state(), RecordForm::State::Editing);
        QCOMPARE(vendor->findChild<QLineEdit*>(QStringLiteral("Text1_0"))->text(),
                 QStringLiteral("New"));

        // Yes lets the log-off go on: the vendor form is closed for the operator and its edit
        // dropped, so the stored name is still the old one.
        m_prompter->answer(Prompter::Yes);
        m->menuItem(QStringLiteral("mnuFileLogout"))->trigger();
        QCOMPARE(logins, 1);
        QTRY_VERIFY(!vendorSub);
        QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT VName FROM Vendor")).toString(),
                 QStringLiteral("Old name"));
        // One question per log-off: the second log-off asked again, once.
        QCOMPARE(m_prompter->titles(), (QStringList{"Log Off", "Log Off"}));
    }

    // Quit names the windows whose typed changes it would drop; No keeps them.
    void quitNamesTheWindowsWithUnsavedChanges()
    {
        m_fx->db().execute(QStringLiteral("INSERT INTO Vendor (VName) VALUES ('Old name')"));
        auto m = loggedInMain(QStringLiteral("Admin"), kSupervisorPassword);
        m->show();
        auto* vendor = new frmVendor;
        QPointer<QMdiSubWindow> vendorSub = addChild(*m, vendor);
        vendor->cmdEdit_Click();
        vendor->findChild<QLineEdit*>(QStringLiteral("Text1_0"))->setText(QStringLiteral("New"));
        m_prompter->clear();
        m_prompter->answer(Prompter::No);
        // With No, QWidget::close returns false and the edit is kept.
        QVERIFY(!m->close());
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Confirm on Exit")});
        QVERIFY(m_prompter->lastText().contains(QStringLiteral("Vendor Details")));
        // The question lists the windows with unsaved changes before asking whether to quit.
        QVERIFY(m_prompter->lastText().contains(QStringLiteral("Quit the program now?")));
        QCOMPARE(vendor->state(), RecordForm::State::Editing);
        QCOMPARE(m_ended, 0);

        m_prompter->answer(Prompter::Yes);
        // The confirmed quit runs from the event loop so it may wait for the child windows to
        // close.
        QVERIFY(closeFromTheEventLoop(m.get()));
        QCOMPARE(m_ended, 1);
        QTRY_VERIFY(!vendorSub);
        QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT VName FROM Vendor")).toString(),
                 QStringLiteral("Old name"));

        // Without typed work the question is the plain one.
        auto again = loggedInMain(QStringLiteral("Admin"), kSupervisorPassword);
        // A fresh main window with no child windows gives the plain question, with nothing listed
        // before it.
        m_prompter->clear();
        m_prompter->answer(Prompter::No);
        QVERIFY(!again->close());
        QCOMPARE(m_prompter->lastText(), QStringLiteral("Quit the program now?"));
    }

    // A quit while another program holds the write lock does not wait for it: the operator's
    // logout, with the quit's moment, is written at the next login.
    void aQuitUnderAnotherProgramsLockKeepsTheLogout()
    {
        auto m = loggedInMain(QStringLiteral("Admin"), kSupervisorPassword);
        QCOMPARE(openLogRows(), 1);
        // The test's own connection is let go, so only the other program's lock and the main
        // window's connection touch the file.
        m_fx->closeDb();
        // The quit's moment, which must end up as the logout time.
        m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(17, 45)));
        {
            OutsideWriteLock lock(m_fx->file(), 4000);
            QVERIFY(lock.held());
            m_prompter->clear();
            m_prompter->answer(Prompter::Yes);
            // The quit completes and ends the program while the other program still holds the
            // lock.
            QVERIFY(closeFromTheEventLoop(m.get()));
            QCOMPARE(m_ended, 1);
            QVERIFY2(!lock.goes(), "the quit waited for the other program's lock");
        }
        // The session row could not be written under the lock and is still open after the quit.
        QCOMPARE(openLogRows(), 1);
        // Nor did the quit show a Log Result message about it.
        QVERIFY(m_prompter->titles().filter(QStringLiteral("Log Result")).isEmpty());

        m_clock.set(QDateTime(QDate(2026, 3, 11), QTime(8, 0)));
        // The next login writes the pending logout, with the quit's moment, before opening its own
        // row.
        auto next = loggedInMain(QStringLiteral("Admin"), kSupervisorPassword);
        QCOMPARE(openLogRows(), 1); // the new session's
        Statement st(m_fx->db(), QStringLiteral("SELECT LogoutDate, LogoutTime FROM OpLog "
                                                "WHERE LogoutDate <> 0"));
        // Exactly one closed row exists; the second step finding nothing confirms there is only
        // one.
        QVERIFY(st.step());
        QCOMPARE(st.value(0).toInt(), ToDayNumber(QDate(2026, 3, 10)));
        // 17 * 3600 + 45 * 60 is 63900 seconds since midnight, the clock set before the quit, not
        // the moment of the next login.
        QCOMPARE(st.value(1).toInt(), 17 * 3600 + 45 * 60);
        QVERIFY(!st.step());
        // Once written, the pending logout is removed from the registry, so a later login does not
        // write it again.
        QVERIFY(GetRegText(kRegDatabase, QStringLiteral("PendingLogout"), QString()).isEmpty());
    }

    // The system's shut-down (a real signal to this process) ends the program as a confirmed
    // Quit: no question, the log row closed, the server stopped, the typed edit dropped and
    // named in the log, the program ended.
    void aSignalEndsTheProgramAsQuitDoes_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void aSignalEndsTheProgramAsQuitDoes()
    {
        QFETCH(int, signalNumber);
        m_fx->db().execute(QStringLiteral("INSERT INTO Vendor (VName) VALUES ('Old name')"));
        // Only the server form is loaded, so the test can check that the signal stops the server.
        StartupSequence::run({{QStringLiteral("services"), [] { LoadServerForm(); }}}, {});
        QVERIFY(ServerForm);
        auto m = loggedInMain(QStringLiteral("Admin"), kSupervisorPassword);
        // The end taken on a signal works on the main window through MainForm, so it must be set.
        MainForm = m.get();
        m->show();
        QCOMPARE(openLogRows(), 1);
        auto* vendor = new frmVendor;
        QPointer<QMdiSubWindow> vendorSub = addChild(*m, vendor);
        vendor->cmdEdit_Click();
        vendor->findChild<QLineEdit*>(QStringLiteral("Text1_0"))->setText(QStringLiteral("New"));
        m_prompter->clear();

        // Catches the end signals and emits endRequested on the event loop with the signal's
        // number, which the connection passes on to EndOnSignal.
        EndSignals signals_;
        connect(&signals_, &EndSignals::endRequested, this, [](int n) { EndOnSignal(n); });
        // The dropped edit must be logged as a warning naming the window; if no such warning
        // comes, QtTest fails the test.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Vendor Details.*dropped")));
        ::raise(signalNumber);
        // The signal is handled through the event loop, so the end is waited for rather than
        // expected at once.
        QTRY_COMPARE(m_ended, 1);
        QVERIFY(EndRequestedBySignal);
        QVERIFY(QuitFlag);
        // Unlike Quit, the end on a signal asks nothing.
        QVERIFY(m_prompter->shown().isEmpty());
        // The supervisor's session row is closed.
        QCOMPARE(openLogRows(), 0);
        QTRY_VERIFY(!vendorSub);
        // The edit was dropped, not saved.
        QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT VName FROM Vendor")).toString(),
                 QStringLiteral("Old name"));
        // Either the server form is gone or its server no longer listens.
        QVERIFY(!ServerForm || !ServerForm->server().isListening());
    }

    // A signal while the automatic backup copies the file stops the copy at once: not one
    // more write reaches it, the older backup stays whole, nothing of the new one is left,
    // and LastBackup still says a backup is due.
    void aSignalDuringTheBackupKeepsTheOlderOne()
    {
        // The backup's digest before and after tells whether any byte of the older backup changed.
        const auto hash = [](const QString& path) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
        };
        const QString backup = GetBackupFolder(1) + kBackupFileName;
        // Two thousand vendors make the file large enough for the copy to be held in its middle.
        for (int i = 0; i < 2000; ++i)
            m_fx->db().execute(QStringLiteral("INSERT INTO Vendor (VName) VALUES (?)"),
                               {QStringLiteral("Vendor %1").arg(i)});
        // The older backup, whose hash must survive the interrupted copy.
        BackupDatabaseTo(backup);
        const QByteArray older = hash(backup);
        // A row the older backup lacks, so a finished new backup would differ from it.
        m_fx->db().execute(QStringLiteral("INSERT INTO Vendor (VName) VALUES ('Newer')"));
        // A last backup 100 days before the clock's day makes an automatic backup due.
        const int due = ToDayNumber(m_clock.now().date()) - 100;
        SetRegValue(kRegDatabase, QStringLiteral("AutoBackup"), 1, REG_DWORD);
        SetRegValue(kRegDatabase, QStringLiteral("LastBackup"), due, REG_DWORD);
        // Holds the backup's copy in its middle once it starts, so the signal arrives while it is
        // under way.
        CopyHold hold;
        // With automatic backup on and a backup due, the check starts one.
        QVERIFY(CheckAutoBackup());
        QVERIFY(hold.waitHeld());

        EndSignals signals_;
        connect(&signals_, &EndSignals::endRequested, this, [](int n) { EndOnSignal(n); });
        ::raise(SIGTERM);
        QTRY_COMPARE(m_ended, 1);
        // The copy is released only after the end has been handled, and StopBackup then waits for
        // it to stop.
        hold.release();
        StopBackup(); // as the program's end does
        // The copy stopped within the hold's own time limit.
        QVERIFY(!hold.timedOut());
        // No write reached the file once the signal had come.
        QCOMPARE(hold.writesAfterHold(), 0);
        QCOMPARE(hash(backup), older);
        // Neither the partial copy nor its journal is left next to the backup.
        for (const char* suffix : {".part", ".part-journal"})
            QVERIFY2(!QFileInfo::exists(backup + QLatin1String(suffix)), suffix);
        // LastBackup keeps its old value, so the backup is still due at the next start.
        QCOMPARE(GetRegNumber(kRegDatabase, QStringLiteral("LastBackup"), 0), due);
    }

    // Where nobody could be asked first (an operator opening the idle lock over the
    // supervisor's windows), the user is told what was dropped.
    void windowsClosedForAnOperatorTellWhatWasDropped()
    {
        auto m = loggedInMain(QStringLiteral("Admin"), kSupervisorPassword);
        MainForm = m.get();
        auto* vendor = new frmVendor;
        QPointer<QMdiSubWindow> vendorSub = addChild(*m, vendor);
        // cmdAdd_Click starts a new record that is not saved.
        vendor->cmdAdd_Click();
        m_prompter->clear();
        // The idle runner logs in the operator, whose rights close the vendor form without asking.
        SetIdleLoginRunner([] { CurrentOpCode = 1; });
        ShowIdleLogin();
        QTRY_VERIFY(!vendorSub);
        // One message says what was dropped, naming the closed window.
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Unsaved Changes")});
        QVERIFY(m_prompter->lastText().contains(QStringLiteral("Vendor Details")));
        // The idle runner is cleared here, since cleanup does not reset it.
        SetIdleLoginRunner({});
        MainForm = nullptr;
    }

    void idleReLoginAppliesTheRightsOfWhoeverLoggedIn()
    {
        auto m = loggedInMain(QStringLiteral("amy"), QStringLiteral("Secret1"));
        MainForm = m.get();
        QVERIFY(!m->menuItem(QStringLiteral("mnuOption"))->isVisible());
        // The idle re-login switches to the supervisor, code 0.
        SetIdleLoginRunner([] { CurrentOpCode = 0; });
        ShowIdleLogin();
        // The supervisor's options menu appears at once, with no new main window.
        QVERIFY(m->menuItem(QStringLiteral("mnuOption"))->isVisible());
        SetIdleLoginRunner({});
        MainForm = nullptr;
    }

    // A window left open follows the rights of whoever logs in next, as one opened then
    // would: by a log-off, or by the idle re-login.
    void openWindowsFollowTheNextLogin_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("byLogOff");
        QTest::newRow("supervisor, then operator, log off")
            << "Admin" << kSupervisorPassword << true;
        QTest::newRow("operator, then supervisor, log off") << "amy"
                                                            << "Secret1" << true;
        QTest::newRow("supervisor, then operator, idle lock")
            << "Admin" << kSupervisorPassword << false;
        QTest::newRow("operator, then supervisor, idle lock") << "amy"
                                                              << "Secret1" << false;
    }
    void openWindowsFollowTheNextLogin()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, byLogOff);
        // A station and a member for the computer and member forms to show.
        m_fx->db().execute(QStringLiteral("INSERT INTO Computer (IPAddr, ComStatus) VALUES "
                                          "('10.0.0.5', 'Free')"));
        m_fx->db().execute(
            QStringLiteral("INSERT INTO Member (MName, MEDate, MaxUsage) VALUES ('A', 46000, 20)"));
        auto m = loggedInMain(user, password);
        MainForm = m.get();
        // Which kind of login came first, read from the operator code it set.
        const bool supervisorFirst = CurrentOpCode == 0;
        auto* computer = new frmComputer;
        addChild(*m, computer);
        QList<QPushButton*> commands;
        // The computer form's three command buttons, which are enabled only for the supervisor.
        for (int i = 0; i < 3; ++i)
            commands << computer->findChild<QPushButton*>(QStringLiteral("Command1_%1").arg(i));
        for (QPushButton* b : commands)
            QCOMPARE(b->isEnabled(), supervisorFirst);
        // An edit kept across the idle lock: the maximum usage is the supervisor's to lower.
        auto* member = new frmMember;
        // The member form is added after the computer form, so it is the active window.
        addChild(*m, member);
        auto* maxUsage = member->findChild<QLineEdit*>(QStringLiteral("Text1_11"));
        // Only the idle-lock rows start an edit: an edit open during a log-off would first bring
        // the Log Off question.
        if (!byLogOff) {
            member->cmdEdit_Click();
            // The maximum-usage field can be edited only while the supervisor is logged in.
            QCOMPARE(maxUsage->isEnabled(), supervisorFirst);
        }

        // The next login is always the other kind, so each row checks a change of rights in one
        // direction.
        const QString nextUser = supervisorFirst ? QStringLiteral("amy") : QStringLiteral("Admin");
        const QString nextPassword =
            supervisorFirst ? QStringLiteral("Secret1") : kSupervisorPassword;
        if (byLogOff) {
            scriptLogin(nextUser, nextPassword);
            m->menuItem(QStringLiteral("mnuFileLogout"))->trigger();
        } else {
            // The idle runner switches to the other code without a login window.
            SetIdleLoginRunner([supervisorFirst] { CurrentOpCode = supervisorFirst ? 1 : 0; });
            ShowIdleLogin();
            SetIdleLoginRunner({});
        }
        // The change of login took place.
        QCOMPARE(CurrentOpCode == 0, !supervisorFirst);
        for (QPushButton* b : commands)
            QCOMPARE(b->isEnabled(), !supervisorFirst);
        if (!byLogOff)
            QCOMPARE(maxUsage->isEnabled(), !supervisorFirst);
        MainForm = nullptr;
    }

    void toolbarDrivesTheActiveWindow_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("member");
        QTest::newRow("New") << "New"
                             << "AddRec";
        QTest::newRow("Find") << "Find"
                              << "FindRec";
        QTest::newRow("Edit") << "Edit"
                              << "EditRec";
        QTest::newRow("Update") << "Update"
                                << "UpdateRec";
        QTest::newRow("Delete") << "Delete"
                                << "DeleteRec";
        QTest::newRow("Refresh") << "Refresh"
                                 << "RefreshRec";
        QTest::newRow("Close") << "Close"
                               << "CloseRec";
    }
    void toolbarDrivesTheActiveWindow()
    {
        QFETCH(QString, key);
        QFETCH(QString, member);
        auto m = loggedInMain(QStringLiteral("Admin"), kSupervisorPassword);
        QAction* button = m->toolButton(key);
        // No window open: nothing happens, nothing is said.
        EnableToolbarButtons(m->toolBar(), 1, 8, true);
        // Buttons forced on with no child window: a press must still do nothing and show nothing.
        button->trigger();
        QVERIFY(m_prompter->shown().isEmpty());

        auto* first = new FakeTableWindow(QStringLiteral("Booking Details"));
        auto* second = new FakeTableWindow(QStringLiteral("Membership Details"));
        addChild(*m, first);
        QMdiSubWindow* secondSub = addChild(*m, second);
        // The second window is made active again explicitly, so it alone must receive the command.
        m->mdiArea()->setActiveSubWindow(secondSub);
        button->trigger();
        QCOMPARE(second->calls, QStringList{member});
        // The first window, not active, received nothing.
        QVERIFY(first->calls.isEmpty());
        // A window without the record commands is left alone.
        addChild(*m, new QWidget);
        // With a plain widget active, the press reaches no window, so second's list is unchanged.
        button->trigger();
        QCOMPARE(second->calls, QStringList{member});
    }

    void printPicksThePreviewByCaption()
    {
        auto m = loggedInMain(QStringLiteral("Admin"), kSupervisorPassword);
        QList<MemberCardRequest> cards;
        // The member card callback collects requests instead of opening a preview.
        PrintPreviewTargets().memberCard = [&](const MemberCardRequest& r) { cards << r; };
        auto* member = new FakeMemberWindow;
        addChild(*m, member);
        // Forces the toolbar buttons on, including Print.
        EnableToolbarButtons(m->toolBar(), 1, 8, true);
        // The four requests come, in order, from the Print button itself, its MemCard entry, its
        // PreCard entry and PrintActiveRecord(7); their nCardType values are 0, 1, 0 and 0.
        m->toolButton(QStringLiteral("Print"))->trigger();
        m->toolButton(QStringLiteral("Print"))
            ->menu()
            ->findChild<QAction*>(QStringLiteral("MemCard"))
            ->trigger();
        m->toolButton(QStringLiteral("Print"))
            ->menu()
            ->findChild<QAction*>(QStringLiteral("PreCard"))
            ->trigger();
        // The id changed before the fourth request; that card is expected to have MemIDColor off,
        // while the first has it on.
        member->id = -1;
        m->PrintActiveRecord(7);
        QCOMPARE(cards.size(), 4);
        QCOMPARE(cards[0].nCardType, 0);
        QCOMPARE(cards[1].nCardType, 1);
        QCOMPARE(cards[2].nCardType, 0);
        QCOMPARE(cards[3].nCardType, 0);
        QCOMPARE(cards[0].MemName.toString(), QStringLiteral("Siti"));
        QCOMPARE(cards[0].MemID.toInt(), 12);
        QVERIFY(cards[0].MemIDColor);
        QVERIFY(!cards[3].MemIDColor);
        QCOMPARE(cards[0].TotalMem.toInt(), 3);
        // Any other caption prints nothing.
        member->setWindowTitle(QStringLiteral("Vendor Details"));
        // The window title changed to another caption, so no card request is made.
        m->PrintActiveRecord(1);
        QCOMPARE(cards.size(), 4);
    }

    // Each print opens a new preview of the active window's row; without a row there is
    // nothing to print, and the user is told so.
    void printOpensThePreviews()
    {
        auto m = loggedInMain(QStringLiteral("Admin"), kSupervisorPassword);
        // Counts the subwindows whose widget has the given object name, so each preview kind is
        // counted on its own.
        auto previews = [&m](const QString& name) {
            int n = 0;
            for (QMdiSubWindow* sub : m->mdiArea()->subWindowList())
                n += sub->widget()->objectName() == name;
            return n;
        };
        auto* op = new FakeOperatorWindow;
        QMdiSubWindow* opSub = addChild(*m, op);
        // An operator window prints the operator card preview.
        m->PrintActiveRecord();
        QCOMPARE(previews(QStringLiteral("frmPrintOCard")), 1);
        PrintPreviewForm* card = nullptr;
        for (QMdiSubWindow* sub : m->mdiArea()->subWindowList())
            if (auto* p = qobject_cast<PrintPreviewForm*>(sub->widget()))
                card = p;
        QVERIFY(card);
        // The preview's labels hold the getters' values, e.g. the id 4 as the text "4".
        QCOMPARE(card->findItem(QStringLiteral("Label2(0)"))->text, QStringLiteral("4"));
        QCOMPARE(card->findItem(QStringLiteral("Label2(1)"))->text, QStringLiteral("Tan Mei Ling"));
        QCOMPARE(card->findItem(QStringLiteral("Label2(3)"))->text, QStringLiteral("meiling"));
        // A print command on the preview itself prints nothing more.
        m->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(card->parentWidget()));
        // With the preview itself active, printing makes no new preview.
        m->PrintActiveRecord();
        QCOMPARE(previews(QStringLiteral("frmPrintOCard")), 1);

        m->mdiArea()->setActiveSubWindow(opSub);
        // Each print of the operator window opens another preview, so there are now two.
        m->PrintActiveRecord();
        QCOMPARE(previews(QStringLiteral("frmPrintOCard")), 2);

        auto* booking = new FakeBookingWindow;
        QMdiSubWindow* bookingSub = addChild(*m, booking);
        m->PrintActiveRecord();
        QCOMPARE(previews(QStringLiteral("frmPrintBRcpt")), 1);
        auto* member = new FakeMemberWindow;
        addChild(*m, member);
        // The member window's print opens the member card preview.
        m->PrintActiveRecord(1);
        QCOMPARE(previews(QStringLiteral("frmPrintMCard")), 1);
        // No message so far: every window printed had a row.
        QVERIFY(m_prompter->textsTitled(QStringLiteral("Print Result")).isEmpty());

        op->id = QVariant();
        m->mdiArea()->setActiveSubWindow(opSub);
        // Without a row nothing opens; instead a message says there is no record, once for the
        // operator window and once for the booking window below.
        m->PrintActiveRecord();
        booking->bookNo = QVariant();
        m->mdiArea()->setActiveSubWindow(bookingSub);
        m->PrintActiveRecord();
        QCOMPARE(previews(QStringLiteral("frmPrintOCard")), 2);
        QCOMPARE(previews(QStringLiteral("frmPrintBRcpt")), 1);
        QCOMPARE(m_prompter->textsTitled(QStringLiteral("Print Result")),
                 QStringList(2, QStringLiteral("There is no record to print.")));
    }

    void quitWithAWindowThatRefusesToClose()
    {
        auto m = loggedInMain(QStringLiteral("Admin"), kSupervisorPassword);
        m->show();
        auto* stubborn = new StubbornWindow;
        addChild(*m, stubborn);
        auto* plain = new FakeTableWindow(QStringLiteral("Booking Details"));
        QPointer<QMdiSubWindow> plainSub = addChild(*m, plain);
        m->mdiArea()->setActiveSubWindow(plainSub);

        // No: everything goes on.
        m_prompter->answer(Prompter::No);
        // No: the quit stops at the question.
        QVERIFY(!m->close());
        // Yes, but a window keeps its work: the quit stops before anything was stopped.
        m_prompter->answer(Prompter::Yes);
        // Yes, but the refusing window keeps the main window open; close returns false.
        QVERIFY(!m->close());
        QVERIFY(m->isVisible());
        // The move timer, the session row, QuitFlag and the end counter all show that nothing was
        // stopped before the refusal.
        QVERIFY(m->FormMoveTimer.isActive());
        QCOMPARE(openLogRows(), 1);
        QVERIFY(!QuitFlag);
        QCOMPARE(m_ended, 0);
        // The window's position is not saved either.
        QVERIFY(!GetRegValue(kRegScreen, QStringLiteral("Left1"), QVariant()).isValid());

        // Once it lets go, the program shuts down in order (from the running event loop, as
        // the Quit command does), and waits only until the other windows are gone.
        StartupSequence::run({{QStringLiteral("services"), [] { LoadBalloonForm(); }}}, {});
        // The balloon form is loaded so the shutdown can be seen to unload it.
        QVERIFY(BalloonForm);
        stubborn->refuse = false;
        m_prompter->answer(Prompter::Yes);
        // The quit now succeeds from the event loop, which lets it wait for the other windows to
        // go.
        QVERIFY(closeFromTheEventLoop(m.get()));
        // The balloon form was unloaded during the shutdown.
        QVERIFY(!BalloonForm);
        // Only the main window is left in the window registry.
        QCOMPARE(WindowRegistry::windows(), QList<QObject*>{m.get()});
        QVERIFY(QuitFlag);
        QCOMPARE(m_ended, 1);
        QVERIFY(!m->FormMoveTimer.isActive());
        QCOMPARE(openLogRows(), 0);
        // The window's position is saved as part of the shutdown.
        QVERIFY(GetRegValue(kRegScreen, QStringLiteral("Left1"), QVariant()).isValid());
        QCOMPARE(m->mdiArea()->subWindowList().size(), 0);
    }

    // A restore in the running program: the main window's table windows close, and the
    // operator's session goes on in the restored file, where log-off closes it.
    void restoreInTheRunningProgram()
    {
        const QString backup = m_fx->folder() + QStringLiteral("Backup.mdb");
        // The backup is made before the login, so it has no session row and lacks the member added
        // next.
        BackupDatabaseTo(backup); // before anyone logged in
        m_fx->db().execute(QStringLiteral("INSERT INTO Member (MName) VALUES ('Later')"));
        auto m = loggedInMain(QStringLiteral("Admin"), kSupervisorPassword);
        m->menuItem(QStringLiteral("mnuFileMem"))->trigger();
        // Two table windows are open before the restore.
        m->menuItem(QStringLiteral("mnuFileOptr"))->trigger();
        QCOMPARE(m->mdiArea()->subWindowList().size(), 2);
        QCOMPARE(openLogRows(), 1);
        // The test's connection is let go before the restore replaces the file.
        m_fx->closeDb();

        // The restore finishes and reports a Database Result message.
        QVERIFY(RestoreDatabaseNow(backup));
        QCOMPARE(m_prompter->titles().last(), QStringLiteral("Database Result"));
        // The main window's table windows are closed by the restore.
        QVERIFY(m->mdiArea()->subWindowList().isEmpty());
        // The member added after the backup is gone; the session's row is there.
        QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT count(*) FROM Member")).toInt(), 0);
        // Though the backup was made before the login, one open session row is found, so the
        // running session is recorded in the restored file.
        QCOMPARE(openLogRows(), 1);
        m_fx->closeDb();
        // Logging off closes that row in the restored file.
        QVERIFY(LogOperator(1));
        QCOMPARE(openLogRows(), 0);
        m_fx->closeDb();
        // The windows open again on the restored file.
        m->menuItem(QStringLiteral("mnuFileMem"))->trigger();
        // The member window opens again on the restored file.
        QCOMPARE(m->mdiArea()->subWindowList().size(), 1);
    }

    void stationListFollowsTheNetworkButton()
    {
        auto m = loggedInMain(QStringLiteral("Admin"), kSupervisorPassword);
        m->show();
        QPointer<QWidget> list = new QWidget;
        list->setObjectName(QStringLiteral("frmComList"));
        list->resize(140, 300);
        QAction* network = m->toolButton(QStringLiteral("Network"));
        QAction* item = m->menuItem(QStringLiteral("mnuComStatList"));
        // The Network button is enabled before any list is set.
        QVERIFY(network->isEnabled()); // the program's own list is there from the start
        m->setStationList(list);
        QVERIFY(network->isEnabled() && item->isEnabled());

        // Pressing the button checks the menu item and shows the list.
        network->trigger(); // pressed
        QVERIFY(item->isChecked());
        QVERIFY(list->isVisible());
        // The list is placed just to the right of the main window's frame and given the frame's
        // height, replacing its 300.
        QCOMPARE(list->x(), m->frameGeometry().right() + 1);
        QCOMPARE(list->height(), m->frameGeometry().height());
        // Unchecking the menu item releases the button as well.
        item->trigger(); // unchecked from the menu
        QVERIFY(!network->isChecked());
        // The list is only hidden: the guarded pointer is still set.
        QVERIFY(list && !list->isVisible()); // hidden, still loaded
        // The test deletes the list itself, as the main window does not.
        delete list.data();
    }

    void toolbarSwitches()
    {
        auto m = loggedInMain(QStringLiteral("Admin"), kSupervisorPassword);
        QToolBar* tb = m->toolBar();
        const QList<QAction*> b = tb->actions();
        // Sixteen toolbar actions including separators.
        QCOMPARE(b.size(), 16);
        // Positions are counted from 1: actions 9, 11 and 14 are separators, hence the index i -
        // 1.
        for (int i : {9, 11, 14})
            QVERIFY(b[i - 1]->isSeparator());
        // Range 0 to 0 with false disables every button.
        EnableToolbarButtons(tb, 0, 0, false);
        for (QAction* a : b)
            QVERIFY(a->isSeparator() || !a->isEnabled());
        // Range 4 to 4 enables only the fourth action, as the loop confirms for every
        // non-separator.
        EnableToolbarButtons(tb, 4, 4, true);
        for (int i = 1; i <= 16; ++i)
            if (!b[i - 1]->isSeparator())
                QCOMPARE(b[i - 1]->isEnabled(), i == 4);
        // With the first bound above the second, the first button stays off.
        EnableToolbarButtons(tb, 9, 3, true);
        QVERIFY(!b[0]->isEnabled());

        // The seventh action, Print, carries a menu of five entries.
        const QList<QAction*> entries = b[6]->menu()->actions();
        QCOMPARE(entries.size(), 5);
        // Kind 0 shows only the first entry.
        SetPrintMenu(tb, 0, true, true);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(entries[i]->isVisible(), i == 0);
        SetPrintMenu(tb, 3, true, false);
        SetPrintMenu(tb, 9, false, false);
        // After kinds 3 and 9, the first and third entries are visible and the fifth is not.
        QVERIFY(entries[0]->isVisible() && entries[2]->isVisible() && !entries[4]->isVisible());
    }

    void smallRoutines()
    {
        QCheckBox box;
        box.setTristate(true);
        // SetCheck 1 checks the box and GetCheck reads it back as 1.
        SetCheck(&box, 1);
        QCOMPARE(GetCheck(&box), 1);
        // A value of 2 leaves the box unchecked, not partially checked.
        SetCheck(&box, 2);
        QCOMPARE(box.checkState(), Qt::Unchecked);
        box.setCheckState(Qt::PartiallyChecked);
        // A partially checked box reads as 0.
        QCOMPARE(GetCheck(&box), 0);

        LoadIdleTimerForm();
        // With the default idle period the timer runs once a second.
        EnableIdleTimer(true);
        QVERIFY(IdleTimerForm->Timer1.isActive());
        QCOMPARE(IdleTimerForm->Timer1.interval(), 1000);
        m_fx->db().execute(QStringLiteral("UPDATE Options SET IdlePeriod = 0"));
        // With an idle period of 0 the same call leaves the timer off.
        EnableIdleTimer(true);
        QVERIFY(!IdleTimerForm->Timer1.isActive());
    }

    void printerChoiceIsKept()
    {
        QPrinter chosen;
        chosen.setPageOrientation(QPageLayout::Landscape);
        chosen.setCopyCount(3);
        // Landscape is stored as Orientation 2, and the copy count as is.
        SavePrinterSettings(chosen);
        QCOMPARE(GetRegNumber(kRegOption, QStringLiteral("Orientation"), 1), 2);
        QCOMPARE(GetRegNumber(kRegOption, QStringLiteral("Copies"), 1), 3);
        QPrinter next;
        // A new printer gets the stored orientation and copies back.
        LoadPrinterSettings(next);
        QCOMPARE(next.pageLayout().orientation(), QPageLayout::Landscape);
        QCOMPARE(next.copyCount(), 3);
        // Cancel forgets the printer only.
        SetRegValue(kRegOption, QStringLiteral("Printer"), 1, REG_DWORD);
        // Clearing the choice sets the stored printer to 0; the 9 default tells a stored 0 from a
        // missing value.
        ClearPrinterChoice();
        QCOMPARE(GetRegNumber(kRegOption, QStringLiteral("Printer"), 9), 0);
        // The copies stay as stored.
        QCOMPARE(GetRegNumber(kRegOption, QStringLiteral("Copies"), 1), 3);
    }

    // Titles are the windows' own captions: nothing appended by the toolkit.
    void windowTitles()
    {
        SetUpApplication();
        // The display name is the application name, so nothing more is appended to window titles.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());

        auto m = loggedInMain(QStringLiteral("Admin"), kSupervisorPassword);
        m->show();
        QCOMPARE(m->windowTitle(), QStringLiteral("Brellica"));
        QMdiSubWindow* sub = addChild(*m, new FakeMemberWindow);
        QCOMPARE(sub->windowTitle(), QStringLiteral("Membership Details"));
        sub->showMaximized();
        // A maximised child's caption is added to the main title in square brackets.
        QCOMPARE(m->windowTitle(), QStringLiteral("Brellica - [Membership Details]"));
        sub->showNormal();
        // Back to normal size, the title is the program's title alone.
        QCOMPARE(m->windowTitle(), QStringLiteral("Brellica"));

        frmLogin login;
        QCOMPARE(login.windowTitle(), QStringLiteral("Login Authentication"));
        QCOMPARE(frmRptOpt::instance(m.get()).windowTitle(), QStringLiteral("Report Filter"));
        QPrinter printer;
        QPrintDialog choice(&printer);
        PreparePrinterChoice(choice);
        // PreparePrinterChoice retitles the system print dialog.
        QCOMPARE(choice.windowTitle(), QStringLiteral("Set Default Printer"));
        // Choosing a printer prints nothing, so its button says OK.
        QStringList accept;
        // Collects the text of every accept-role button of the dialog.
        for (QDialogButtonBox* box : choice.findChildren<QDialogButtonBox*>())
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                    accept << b->text();
        QCOMPARE(accept, QStringList{QStringLiteral("OK")});
    }

    // The about box names the program alone, and the Window menu lists the captions as they
    // read, also while a child is maximised or when a caption holds an "&".
    void aboutAndWindowListShowCaptionsAsTheyRead()
    {
        auto m = loggedInMain(QStringLiteral("Admin"), kSupervisorPassword);
        m->show();
        QMdiSubWindow* member = addChild(*m, new FakeMemberWindow);
        auto* sessions = new QWidget;
        // A caption with an ampersand, which must be listed as it reads.
        sessions->setWindowTitle(QStringLiteral("Online & Offline List"));
        addChild(*m, sessions);
        member->showMaximized();
        QCOMPARE(m->windowTitle(), QStringLiteral("Brellica - [Membership Details]"));
        frmAbout about(m.get());
        // The about box's first label holds the program's title only.
        QCOMPARE(about.Label1[0]->text(), QStringLiteral("Brellica"));

        auto* menu = m->findChild<QMenu*>(QStringLiteral("mnuWindow"));
        QVERIFY(menu);
        // The Window menu builds its list when it is about to show, so the signal is emitted by
        // hand.
        emit menu->aboutToShow();
        QStringList listed;
        // Only the checkable actions are window entries; the rest are the menu's fixed commands.
        for (QAction* a : menu->actions())
            if (a->isCheckable())
                listed << a->iconText();
        // Entries are numbered from 1 in the order the windows were added, the ampersand shown as
        // it is.
        QCOMPARE(listed, (QStringList{QStringLiteral("1 Membership Details"),
                                      QStringLiteral("2 Online & Offline List")}));
    }

    // A command whose window is not there is disabled, never enabled and silent.
    void commandsWithoutTheirWindowAreDisabled()
    {
        auto m = loggedInMain(QStringLiteral("Admin"), kSupervisorPassword);
        // Every menu is enabled exactly while one of its items is.
        for (QMenu* menu : m->menuBar()->findChildren<QMenu*>()) {
            // A menu counts as in use when any item other than a separator is enabled.
            bool any = false;
            for (QAction* a : menu->actions())
                any = any || (!a->isSeparator() && a->isEnabled());
            QCOMPARE(menu->menuAction()->isEnabled(), any);
        }
        auto* daily = m->findChild<QMenu*>(QStringLiteral("mnuRepDay"));
        // Disabling all daily report items disables the menu itself.
        for (QAction* a : daily->actions())
            a->setEnabled(false);
        QVERIFY(!daily->menuAction()->isEnabled());
        daily->actions().first()->setEnabled(true); // its window arrives
        // Enabling one item enables the menu again.
        QVERIFY(daily->menuAction()->isEnabled());

        // The Convertor button follows its menu item.
        QAction* calculator = m->menuItem(QStringLiteral("mnuCalculator"));
        // The Calculator toolbar action follows the calculator menu item's enabled state.
        QAction* convertor = m->toolButton(QStringLiteral("Calculator"));
        QCOMPARE(convertor->isEnabled(), calculator->isEnabled());
        calculator->setEnabled(false);
        QVERIFY(!convertor->isEnabled());
        calculator->setEnabled(true);
        QVERIFY(convertor->isEnabled());

        // Print and its entries: only what has a preview to open.
        PrintPreviewTargets() = {};
        // With no preview targets set, Print stays off even when the buttons are enabled.
        QAction* print = m->toolButton(QStringLiteral("Print"));
        SetPrintMenu(m->toolBar(), 1, true, true);
        SetPrintMenu(m->toolBar(), 5, true, false);
        EnableToolbarButtons(m->toolBar(), 1, 8, true);
        QVERIFY(!print->isEnabled());
        EnableToolbarButtons(m->toolBar(), 1, 8, false);
        // A member card target makes the member entries printable.
        PrintPreviewTargets().memberCard = [](const MemberCardRequest&) {};
        EnableToolbarButtons(m->toolBar(), 1, 8, true);
        QVERIFY(print->isEnabled());
        const auto entries = print->menu()->actions();
        // Kinds 1 and 5 together make entries 1 and 5 available; the others stay off.
        QVERIFY(entries[0]->isEnabled() && entries[4]->isEnabled());
        QVERIFY(!entries[1]->isEnabled() && !entries[2]->isEnabled() && !entries[3]->isEnabled());
        // A window whose entries have no preview: Print stays off.
        SetPrintMenu(m->toolBar(), 3, true, true);
        // Kind 3 has no preview here, so Print is off; going back to kind 1 turns it on again.
        QVERIFY(!print->isEnabled());
        SetPrintMenu(m->toolBar(), 1, true, true);
        QVERIFY(print->isEnabled());
        // Disabling button 7 disables Print whatever its entries.
        EnableToolbarButtons(m->toolBar(), 7, 7, false);
        QVERIFY(!print->isEnabled());
    }

    void wizardButtonWithoutACharacter()
    {
        auto m = loggedInMain(QStringLiteral("Admin"), kSupervisorPassword);
        QAction* wizard = m->toolButton(QStringLiteral("Wizard"));
        QVERIFY(!wizard->isChecked());
        // No character can be loaded in the test, so the press shows an Agent Error and leaves the
        // agent off.
        wizard->trigger(); // pressed: the character cannot be had here
        QVERIFY(Agent().agentOff);
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Agent Error")});
        // Off as the button shows it: the next press tries again, and nothing comes back
        // at the next start.
        QVERIFY(!wizard->isChecked());
        // The 9 default shows that 0 was stored, not merely absent.
        QCOMPARE(GetRegNumber(kRegOption, QStringLiteral("AgentFlag"), 9), 0);
        QCOMPARE(Agent().useAgent, 0);
        // The button unchecks itself, so the next press tries to load again and fails again with a
        // second message.
        wizard->trigger();
        QVERIFY(!wizard->isChecked());
        QCOMPARE(m_prompter->shown().size(), 2);
        QCOMPARE(GetRegNumber(kRegOption, QStringLiteral("AgentFlag"), 9), 0);
        // useAgent is restored for the tests that follow.
        Agent().useAgent = 1;
    }

    // A character that fails to load at the start is not tried again at every start: the
    // setting goes off with the button, and a press of the button turns it on again.
    void characterThatCannotLoadIsSwitchedOff()
    {
        struct FailingAgent : HelpAgent
        {
            int loads = 0;
            // Counts every attempt to load and always fails.
            bool load(const QString&, const QRect&) override { return ++loads, false; }
            bool play(const QString&, bool, bool) override { return false; }
            bool speak(const QString&, const QString&, bool) override { return false; }
            int ask(const QString&, const QString&, int) override { return 0; }
            void stopAll() override {}
            void moveTo(const QPoint&) override {}
            void unload() override {}
        } failing;
        // The failing agent is used for both starts below.
        Agent().agent = &failing;
        Agent().useAgent = 1;
        SetRegValue(kRegOption, QStringLiteral("AgentFlag"), 1, REG_DWORD);
        for (int start = 1; start <= 2; ++start) {
            // Each start reads the setting as the program does at start.
            Agent().useAgent = GetRegNumber(kRegOption, QStringLiteral("AgentFlag"), 1);
            auto m = loggedInMain(QStringLiteral("Admin"), kSupervisorPassword);
            // Only the first start tries to load; after its failure AgentFlag is 0, so the second
            // start does not try, and the count stays 1.
            QCOMPARE(failing.loads, 1);
            QVERIFY(!m->toolButton(QStringLiteral("Wizard"))->isChecked());
            QCOMPARE(m_prompter->textsTitled(QStringLiteral("Agent Error")),
                     QStringList{QStringLiteral("Cannot load Merlin!")});
            // The failure stores the setting as off.
            QCOMPARE(GetRegNumber(kRegOption, QStringLiteral("AgentFlag"), 9), 0);
            if (start == 2) {
                // A press of the button tries to load again, raising the count to 2, and the
                // button stays unchecked after the failure.
                m->toolButton(QStringLiteral("Wizard"))->trigger();
                QCOMPARE(failing.loads, 2);
                QVERIFY(!m->toolButton(QStringLiteral("Wizard"))->isChecked());
            }
        }
        // The local agent is unhooked before it goes out of scope, and the defaults are put back.
        Agent().agent = nullptr;
        Agent().agentOff = true;
        Agent().useAgent = 1;
    }

    void progressDisplay()
    {
        auto m = loggedInMain(QStringLiteral("Admin"), kSupervisorPassword);
        m->show();
        auto* bar = m->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
        auto* panel = m->findChild<QLabel*>(QStringLiteral("sbPanel1"));
        // Half done: the bar is shown at 50 and the busy pointer is set.
        ShowProgress(QStringLiteral("Fetching"), 50);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->value(), 50);
        // The panel keeps its Status text while this display runs.
        QCOMPARE(panel->text(), QStringLiteral("Status"));
        QVERIFY(QApplication::overrideCursor());
        ShowProgress(QStringLiteral("Fetching"), 100);
        // At 100 the bar hides, after a delay, hence QTRY, and the pointer goes.
        QTRY_VERIFY(!bar->isVisible());
        QCOMPARE(panel->text(), QStringLiteral("Status"));
        QVERIFY(!QApplication::overrideCursor());

        // Work that fails half-way still ends the display and the busy pointer.
        try {
            // The scope shows its own text in the panel.
            ProgressScope run(QStringLiteral("Deleting"));
            QCOMPARE(panel->text(), QStringLiteral("Deleting"));
            run.set(30);
            throw std::runtime_error("failed");
        } catch (const std::runtime_error&) {
        }
        // Leaving the scope through the exception still hides the bar and restores the panel and
        // the pointer.
        QTRY_VERIFY(!bar->isVisible());
        QCOMPARE(panel->text(), QStringLiteral("Status"));
        QVERIFY(!QApplication::overrideCursor());
    }
};

// Creates the application object the widgets need and runs every private slot as a test.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
