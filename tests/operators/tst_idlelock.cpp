/*
 * Tests the idle lock in three layers: IdleCounter's tick arithmetic, fed a callback that reports
 * input; IdleRelogin's decision on who may reopen a locked session; and the frmIdleLog and
 * frmIdleTimer windows built on them. init gives each test a fresh TestDatabase and
 * ScriptedPrompter. It installs FakeInput as the InputActivity instance and leaves it idle.
 * cleanup detaches the agent, the input instance and the timer hooks and resets CurrentOpCode, so
 * globals set by one test do not carry into the next. Window tests that need spoken messages call
 * speaking(), and then check what ListeningAgent recorded.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "WorkerHold.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/Options.h"
#include "data/PasswordHash.h"
#include "operators/CurrentOperator.h"
#include "operators/IdleCounter.h"
#include "operators/IdleRelogin.h"
#include "operators/ui/frmIdleLog.h"
#include "operators/ui/frmIdleTimer.h"
#include "platform/HelpAgent.h"
#include "platform/InputActivity.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// Input as the test says: none, or some just now.
class FakeInput : public InputActivity
{
public:
    // Returns -1 until touch is called and again after leave; touch makes it 0, which reads as
    // input happening just now.
    qint64 msSinceLastInput() const override { return m_idle; }
    QString lastInputSource() const override { return m_source; }
    void touch(const QString& source)
    {
        m_idle = 0;
        m_source = source;
    }
    void leave() { m_idle = -1; }

private:
    // Starts at -1 so a fresh FakeInput reports no input; init also calls leave, because this
    // member lives across tests.
    qint64 m_idle = -1;
    QString m_source;
};

// A character that only remembers what it said, for the messages without a box fallback.
class ListeningAgent : public HelpAgent
{
public:
    // load, play and ask only report success (0 for ask), so window code sees a working agent
    // while speak alone records anything.
    bool load(const QString&, const QRect&) override { return true; }
    bool play(const QString&, bool, bool) override { return true; }
    bool speak(const QString& prompt, const QString&, bool) override
    {
        // Prompts pile up for the whole test; init clears them, and tests count a message to check
        // it was said exactly once.
        said << prompt;
        return true;
    }
    int ask(const QString&, const QString&, int) override { return 0; }
    void stopAll() override {}
    void moveTo(const QPoint&) override {}
    void unload() override {}
    QStringList said;
};
} // namespace

class TestIdleLock : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompts;
    FakeInput m_input;
    ListeningAgent m_agent;

    Connection& db() { return m_fx->db(); }
    // The operator's OpName is the upper-cased login and its login password is the hash of
    // "login". The idle password is hashed only when given; a null QVariant stores NULL, as for
    // "cat" in reloginTable. Returns the new row id, which the tests use as the operator code.
    int addOperator(const QString& loginName, const QVariant& idlePass)
    {
        db().execute(
            QStringLiteral("INSERT INTO Operator (OpName, LoginName, LoginPass, IdlePass) "
                           "VALUES (?, ?, ?, ?)"),
            {loginName.toUpper(), loginName, HashPassword(QStringLiteral("login")),
             idlePass.isNull() ? QVariant() : QVariant(HashPassword(idlePass.toString()))});
        return int(db().lastInsertRowId());
    }

    void speaking()
    {
        // Routes spoken messages to m_agent and switches the agent on; cleanup undoes both, so
        // tests that never call this run with the agent off.
        Agent().agent = &m_agent;
        Agent().agentOff = false;
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompter>();
        // The fake must be installed before any window reads activity, and leave resets it,
        // because m_input outlives each test while the fixture is rebuilt.
        InputActivity::setInstance(&m_input);
        m_input.leave();
        m_agent.said.clear();
    }

    void cleanup()
    {
        Agent().agent = nullptr;
        Agent().agentOff = true;
        InputActivity::setInstance(nullptr);
        // lockSequence's hooks capture that test's locals by reference, so an empty set replaces
        // them before those locals are gone.
        frmIdleTimer::SetHooks({});
        // CurrentOpCode is global; tests set it to an operator or to 0, and it goes back to nobody
        // here.
        CurrentOpCode = kNobodyLoggedIn;
        m_prompts.reset();
        m_fx.reset();
    }

    // --- the tick -----------------------------------------------------------------------

    void tickTable_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("detecting");
        // Ticks are counted from 1, and each tick is 1000 ms.
        QTest::addColumn<QList<int>>("inputAtTicks"); // ticks (from 1) with input
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("lockAtTick"); // 0: no lock
        QTest::addColumn<qint64>("idleAtEnd");
        // At 1000 ms per tick, a one-minute limit reaches 60000 ms on tick 60, and tick returns
        // Lock there.
        QTest::newRow("one minute: locks on the 60th tick")
            << 1 << true << QList<int>{} << 70 << 60 << qint64(60000);
        // Input at tick 30 restarts the count, so 60 more quiet ticks lock at tick 90. idleAtEnd
        // is compared only when no lock happens, so 40000 here goes unchecked.
        QTest::newRow("input resets the count")
            << 1 << true << QList<int>{30} << 100 << 90 << qint64(40000);
        // A period of 0 or below never locks, yet idle time still adds up: 500 ticks of 1000 ms
        // give 500000.
        QTest::newRow("off with 0") << 0 << true << QList<int>{} << 500 << 0 << qint64(500000);
        QTest::newRow("off with a negative period")
            << -5 << true << QList<int>{} << 500 << 0 << qint64(500000);
        // With startDetecting false the counter neither locks nor adds idle time, so it ends at 0.
        QTest::newRow("not detecting counts nothing")
            << 1 << false << QList<int>{} << 100 << 0 << qint64(0);
        // 40000 minutes is 2400000000 ms, above the 32-bit signed limit of 2147483647, so timeUp
        // must keep a 64-bit value; 10 ticks stay far below it.
        QTest::newRow("a period past 32 bits of ms")
            << 40000 << true << QList<int>{} << 10 << 0 << qint64(10000);
    }
    void tickTable()
    {
        QFETCH(int, minutes);
        QFETCH(bool, detecting);
        QFETCH(QList<int>, inputAtTicks);
        QFETCH(int, ticks);
        QFETCH(int, lockAtTick);
        QFETCH(qint64, idleAtEnd);
        IdleCounter c;
        c.setLimitMinutes(minutes);
        c.startDetecting = detecting;
        // Only this row checks timeUp, against a product computed in qint64.
        if (minutes == 40000)
            QCOMPARE(c.timeUp(), qint64(40000) * 60000);
        int lockedAt = 0;
        // The loop stops at the first Lock, so lockedAt holds the tick that locked, or 0 if none
        // did.
        for (int t = 1; t <= ticks; ++t) {
            const bool input = inputAtTicks.contains(t);
            // The callback names an input source only on ticks listed in inputAtTicks and returns
            // nullopt otherwise, standing in for the input query.
            const auto r = c.tick(1000, [&]() -> std::optional<QString> {
                if (input)
                    return QStringLiteral("Keyboard");
                return std::nullopt;
            });
            if (r == IdleCounter::Tick::Lock) {
                lockedAt = t;
                break;
            }
        }
        QCOMPARE(lockedAt, lockAtTick);
        if (!lockAtTick)
            QCOMPARE(c.idleTime(), idleAtEnd);
    }

    void overlappingTickOnlyCounts()
    {
        IdleCounter c;
        c.setLimitMinutes(1);
        c.startDetecting = true;
        int checks = 0;
        // With overlap set, the tick still adds its 1000 ms but never calls the callback, so the
        // reported "Mouse" cannot reset the count.
        c.overlap = true;
        c.tick(1000, [&]() -> std::optional<QString> {
            ++checks;
            return QStringLiteral("Mouse");
        });
        QCOMPARE(checks, 0);
        QCOMPARE(c.idleTime(), qint64(1000));
    }

    void quitEndsBeforeCounting()
    {
        IdleCounter c;
        c.setLimitMinutes(1);
        c.startDetecting = true;
        // With quit set, tick returns Quit before adding any time; an empty callback can be passed
        // because it is not reached.
        c.quit = true;
        QCOMPARE(c.tick(1000, {}), IdleCounter::Tick::Quit);
        QCOMPARE(c.idleTime(), qint64(0));
    }

    // --- the re-login decision ----------------------------------------------------------

    void reloginTable_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // cat is index 3; codes[0] is 0, the code the supervisor's session uses.
        QTest::addColumn<int>("sessionOf"); // 1 = ali's session, 2 = bob's, 0 supervisor's
        QTest::addColumn<int>("outcome");   // IdleRelogin::Outcome
        QTest::addColumn<bool>("selectPassword");
        // The name matches without regard to case, but only the session owner's idle password
        // opens it. ali's login password and bob's own idle password are refused on ali's session.
        QTest::newRow("same operator, right idle password")
            << "ali"
            << "ali-idle" << 1 << int(IdleRelogin::Outcome::Operator) << true;
        QTest::newRow("same operator in capitals")
            << "ALI"
            << "ali-idle" << 1 << int(IdleRelogin::Outcome::Operator) << true;
        QTest::newRow("same operator, login password")
            << "ali"
            << "login" << 1 << int(IdleRelogin::Outcome::Refused) << true;
        QTest::newRow("another operator with own idle password")
            << "bob"
            << "bob-idle" << 1 << int(IdleRelogin::Outcome::Refused) << true;
        // reloginTable swaps CODE1 for ali's code, so the operator's number works as the user
        // name.
        QTest::newRow("by code") << "CODE1"
                                 << "ali-idle" << 1 << int(IdleRelogin::Outcome::Operator) << true;
        // The supervisor's name and password open any operator's session, and the result's opCode
        // becomes 0 instead of the session's operator.
        QTest::newRow("supervisor over an operator's session")
            << "Admin" << kSupervisorPassword << 1 << int(IdleRelogin::Outcome::Supervisor)
            << false;
        // A trailing blank keeps the supervisor name from matching.
        QTest::newRow("supervisor name with a blank")
            << "Admin " << kSupervisorPassword << 0 << int(IdleRelogin::Outcome::Refused) << false;
        QTest::newRow("supervisor, wrong password")
            << "Admin"
            << "teh-tarik7" << 0 << int(IdleRelogin::Outcome::Refused) << false;
        // cat has no idle password, so the empty password is refused rather than matching a
        // missing value.
        QTest::newRow("operator without idle password falls to the supervisor")
            << "cat"
            << "" << 3 << int(IdleRelogin::Outcome::Refused) << false;
        // A quote in the name is refused as a plain mismatch; reloginTable also checks that
        // lookupFailed stays false.
        QTest::newRow("a quote in the name")
            << "o'brien"
            << "x" << 1 << int(IdleRelogin::Outcome::Refused) << false;
        QTest::newRow("empty name and password")
            << ""
            << "" << 0 << int(IdleRelogin::Outcome::Refused) << false;
    }
    void reloginTable()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, sessionOf);
        QFETCH(int, outcome);
        QFETCH(bool, selectPassword);
        // All three operators are created for every row, so codes[sessionOf] picks the session
        // owner.
        const int ali = addOperator("ali", "ali-idle");
        const int bob = addOperator("bob", "bob-idle");
        const int cat = addOperator("cat", QVariant());
        const int codes[] = {0, ali, bob, cat};
        if (user == QLatin1String("CODE1"))
            user = QString::number(ali);
        IdleRelogin logic(&db());
        QVERIFY(logic.settingsReadable());
        const IdleRelogin::Result r = logic.attempt(user, password, codes[sessionOf]).value();
        QCOMPARE(int(r.outcome), outcome);
        QVERIFY(!r.lookupFailed);
        // Accepted outcomes must carry the session's operator, or 0 when the supervisor takes
        // over. selectPassword is compared only for refusals.
        if (r.accepted())
            QCOMPARE(r.opCode,
                     r.outcome == IdleRelogin::Outcome::Supervisor ? 0 : codes[sessionOf]);
        else
            QCOMPARE(r.selectPassword, selectPassword);
    }

    void emptyStoredSupervisorValuesOpenNothing_data()
    {
        QTest::addColumn<QVariant>("superName");
        QTest::addColumn<QVariant>("superIdlePass");
        // The rows cover a NULL and an empty idle password, then an empty and a NULL supervisor
        // name.
        QTest::newRow("idle password not set") << QVariant("Admin") << QVariant();
        QTest::newRow("idle password empty") << QVariant("Admin") << QVariant("");
        QTest::newRow("name empty") << QVariant("") << QVariant("");
        QTest::newRow("name not set") << QVariant() << QVariant();
    }
    void emptyStoredSupervisorValuesOpenNothing()
    {
        QFETCH(QVariant, superName);
        QFETCH(QVariant, superIdlePass);
        db().execute(QStringLiteral("UPDATE Options SET SuperName = ?, SuperIdlePass = ?"),
                     {superName, superIdlePass});
        IdleRelogin logic(&db());
        // Both the stored name and an empty name, each with an empty password, must be refused, so
        // an empty stored value never matches empty input.
        for (const QString& name : {superName.toString(), QString()})
            QVERIFY(!logic.attempt(name, QString(), 0)->accepted());
    }

    void unreadableSettingsStayLocked()
    {
        const int ali = addOperator("ali", "ali-idle");
        // With every Options row deleted the settings cannot be read, and attempt returns
        // SettingsUnreadable even for ali's right idle password. A null database gives the same
        // outcome.
        db().execute(QStringLiteral("DELETE FROM Options"));
        IdleRelogin logic(&db());
        QVERIFY(!logic.settingsReadable());
        const auto r =
            logic.attempt(QStringLiteral("ali"), QStringLiteral("ali-idle"), ali).value();
        QCOMPARE(r.outcome, IdleRelogin::Outcome::SettingsUnreadable);
        QVERIFY(!logic.errorText().isEmpty());
        IdleRelogin noDatabase(nullptr);
        QCOMPARE(noDatabase.attempt("Admin", kSupervisorPassword, 0)->outcome,
                 IdleRelogin::Outcome::SettingsUnreadable);
    }

    // A moment when the settings could not be read does not keep the counter locked: each
    // press reads them again, in the window as in the logic.
    void settingsAreReadAtEachTry()
    {
        const int ali = addOperator("ali", "ali-idle");
        // Renaming the table makes the read fail without losing the row. After renaming it back,
        // the same IdleRelogin object accepts, so it reads the settings again on each attempt.
        db().execute(QStringLiteral("ALTER TABLE Options RENAME TO OptionsAway"));
        IdleRelogin logic(&db());
        QVERIFY(!logic.settingsReadable());
        QCOMPARE(logic.attempt("ali", "ali-idle", ali)->outcome,
                 IdleRelogin::Outcome::SettingsUnreadable);
        db().execute(QStringLiteral("ALTER TABLE OptionsAway RENAME TO Options"));
        QCOMPARE(logic.attempt("ali", "ali-idle", ali)->outcome, IdleRelogin::Outcome::Operator);
        QVERIFY(logic.settingsReadable());
        QCOMPARE(logic.attempt("Admin", kSupervisorPassword, ali)->outcome,
                 IdleRelogin::Outcome::Supervisor);

        CurrentOpCode = ali;
        speaking();
        // The window follows the same rule: the first OK is refused and leaves it open, and the
        // second, after the table returns, is accepted.
        db().execute(QStringLiteral("ALTER TABLE Options RENAME TO OptionsAway"));
        frmIdleLog w;
        w.Load();
        w.show();
        w.txtUserName->setText(QStringLiteral("ali"));
        w.txtPassword->setText(QStringLiteral("ali-idle"));
        w.cmdOK->click();
        QVERIFY(!w.accepted());
        QVERIFY(w.isVisible());
        db().execute(QStringLiteral("ALTER TABLE OptionsAway RENAME TO Options"));
        w.cmdOK->click();
        QVERIFY(w.accepted());
        QCOMPARE(CurrentOpCode, ali);
    }

    void everyThirdPressWarns()
    {
        IdleRelogin logic(&db());
        QList<bool> warns;
        // The same object warns on the third and sixth of six refused presses, so the warning
        // follows a press count kept in IdleRelogin.
        for (int i = 0; i < 6; ++i)
            warns << logic.attempt("x", "y", 0)->warn;
        QCOMPARE(warns, (QList<bool>{false, false, true, false, false, true}));
    }

    // --- the windows --------------------------------------------------------------------

    void reloginWindowCannotBeClosedWithoutPassword()
    {
        const int ali = addOperator("ali", "ali-idle");
        CurrentOpCode = ali;
        speaking();
        frmIdleLog w;
        w.Load();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Every way out short of a right password leaves the window shown: reject, a close that
        // returns false, Escape, and done(Accepted).
        w.reject(); // Esc
        QVERIFY(w.isVisible());
        QVERIFY(!w.close()); // the window manager's close: an attempt
        QVERIFY(w.isVisible());
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        w.done(QDialog::Accepted);
        QVERIFY(w.isVisible());
        // Exactly one of these attempts makes the agent say the refusal message.
        QCOMPARE(m_agent.said.count("Invalid username or password, please try again!"), 1);

        w.txtUserName->setText(QStringLiteral("ali"));
        w.txtPassword->setText(QStringLiteral("wrong"));
        w.cmdOK->click();
        QVERIFY(w.isVisible());
        // After a wrong password, its text is selected, ready to be typed over.
        QCOMPARE(w.txtPassword->selectedText(), QStringLiteral("wrong"));
        w.txtPassword->setText(QStringLiteral("ali-idle"));
        w.cmdOK->click();
        QVERIFY(w.accepted());
        QVERIFY(!w.isVisible());
        QCOMPARE(CurrentOpCode, ali);
        // The third press warned, the accepted one too.
        QCOMPARE(m_agent.said.count("Hey! Don't try cheat me. I know what u are doing now."), 1);
    }

    // The idle password's check runs on a worker while the window waits: the loop turns, OK
    // is off, and neither a second OK, Enter nor a close starts another try. The program's
    // end meanwhile leaves the lock shut and the session as it was; a later press works.
    void reloginCheckWaitsOffTheWindowThread_data()
    {
        QTest::addColumn<bool>("ending");
        QTest::newRow("checked") << false;
        QTest::newRow("the program ends") << true;
    }
    void reloginCheckWaitsOffTheWindowThread()
    {
        QFETCH(bool, ending);
        const int ali = addOperator("ali", "ali-idle");
        CurrentOpCode = ali;
        speaking();
        frmIdleLog w;
        w.Load();
        w.show();
        w.txtUserName->setText(QStringLiteral("ali"));
        w.txtPassword->setText(QStringLiteral("ali-idle"));
        // The lambda passed to whileHeld runs while the check is held, so turned shows the
        // window's loop kept running meanwhile.
        WorkerHold hold;
        bool turned = false, okOff = false, closed = true;
        hold.whileHeld(&w, [&] {
            turned = true;
            okOff = !w.cmdOK->isEnabled();
            w.cmdOK->click();
            QTest::keyClick(w.txtPassword, Qt::Key_Return);
            closed = w.close();
            // In the ending row the hold is released only after EndEveryLoop. LetLoopsRunAgain
            // must come before another click can start a check.
            if (ending)
                EndEveryLoop();
            else
                hold.release();
        });
        w.cmdOK->click();
        QVERIFY(turned);
        QVERIFY(okOff);
        QVERIFY(!closed);
        // A count of 1 shows the extra OK, Return and close started no second check.
        QCOMPARE(hold.started(), 1);
        QVERIFY(w.cmdOK->isEnabled());
        // Neither row speaks the refusal message, so ending the program is not treated as a wrong
        // password.
        QVERIFY(!m_agent.said.contains("Invalid username or password, please try again!"));
        if (!ending) {
            QVERIFY(w.accepted());
            QVERIFY(!w.isVisible());
            QCOMPARE(CurrentOpCode, ali);
            return;
        }
        QVERIFY(!w.accepted());
        QVERIFY(w.isVisible());
        hold.release();
        LetLoopsRunAgain();
        QCOMPARE(CurrentOpCode, ali);
        w.cmdOK->click();
        QVERIFY(w.accepted());
        // A count of 2 shows the later press started a check of its own.
        QCOMPARE(hold.started(), 2);
    }

    void supervisorTakesTheSessionOver()
    {
        const int ali = addOperator("ali", "ali-idle");
        CurrentOpCode = ali;
        frmIdleLog w;
        w.Load();
        w.show();
        w.txtUserName->setText(QStringLiteral("Admin"));
        w.txtPassword->setText(kSupervisorPassword);
        w.cmdOK->click();
        QVERIFY(w.accepted());
        // Opcode 0 marks the supervisor as holder of the session that ali had.
        QCOMPARE(CurrentOpCode, 0);
    }

    void lockSequence()
    {
        // An IdlePeriod of 1 minute is why Label1 shows 60000 and why the lock comes on the 60th
        // one-second tick.
        QVERIFY(SetOption(QStringLiteral("IdlePeriod"), 1));
        speaking();
        QStringList calls;
        // The four hooks are: a callable given an int mode that returns bool, one run for the
        // re-login, one giving the name used in the welcome, and one run at the end. Each records
        // its call.
        frmIdleTimer::SetHooks({[&](int mode) {
                                    calls << QStringLiteral("log%1").arg(mode);
                                    return true;
                                },
                                [&] {
                                    calls << QStringLiteral("relogin");
                                    // The lock is off while the re-login is open.
                                    QVERIFY(!frmIdleTimer::instance()->Timer1.isActive());
                                },
                                [&] { return QStringLiteral("Ali"); },
                                [&] { calls << QStringLiteral("end"); }});
        frmIdleTimer t;
        t.Load();
        QCOMPARE(t.Label1->text(), QStringLiteral("Time Up: 60000"));
        QCOMPARE(t.Label3->text(), QStringLiteral("Interrupt: None"));
        t.EnableTimer(true);
        QVERIFY(t.Timer1.isActive());
        QCOMPARE(t.Timer1.interval(), 1000);
        // bStartIdleTimer must be set before ticks count idle time.
        t.bStartIdleTimer = true;

        // Input on the first tick keeps Current at 0 and shows the input's source in Label3.
        m_input.touch(QStringLiteral("Mouse"));
        t.Timer1_Timer();
        QCOMPARE(t.Label2->text(), QStringLiteral("Current: 0"));
        QCOMPARE(t.Label3->text(), QStringLiteral("Interrupt: Mouse"));
        m_input.leave();
        // 59 quiet ticks reach 59000 with no hook called. The 60th logs with mode 1 and opens the
        // re-login, then resets the count and labels and starts Timer1 again.
        for (int i = 0; i < 59; ++i)
            t.Timer1_Timer();
        QCOMPARE(t.Label2->text(), QStringLiteral("Current: 59000"));
        QVERIFY(calls.isEmpty());
        t.Timer1_Timer();
        QCOMPARE(calls, (QStringList{"log1", "relogin"}));
        QVERIFY(m_agent.said.contains("Welcome back, Ali!"));
        QCOMPARE(t.Label2->text(), QStringLiteral("Current: 0"));
        QCOMPARE(t.Label3->text(), QStringLiteral("Interrupt: None"));
        QVERIFY(t.Timer1.isActive());

        // With bQuitTimer set, the next tick calls the end hook.
        t.bQuitTimer = true;
        t.Timer1_Timer();
        QCOMPARE(calls.last(), QStringLiteral("end"));
    }

    void switchedOffByPeriodAndDialogs()
    {
        frmIdleTimer t;
        t.Load();
        // With IdlePeriod 0, neither EnableTimer(true) nor ReInitialTimeUp starts Timer1. At 3
        // minutes, ReInitialTimeUp followed by EnableTimer does.
        QVERIFY(SetOption(QStringLiteral("IdlePeriod"), 0));
        t.EnableTimer(true);
        QVERIFY(!t.Timer1.isActive());
        t.ReInitialTimeUp();
        QVERIFY(!t.Timer1.isActive());
        QVERIFY(SetOption(QStringLiteral("IdlePeriod"), 3));
        t.ReInitialTimeUp();
        t.EnableTimer(true);
        QVERIFY(t.Timer1.isActive());
        QCOMPARE(t.Label1->text(), QStringLiteral("Time Up: 300000")); // labels wait for a tick
        // The static Enable acts on the live frmIdleTimer, stopping and restarting t's Timer1.
        frmIdleTimer::Enable(false);
        QVERIFY(!t.Timer1.isActive());
        frmIdleTimer::Enable(true);
        QVERIFY(t.Timer1.isActive());
    }
};

QTEST_MAIN(TestIdleLock)
#include "tst_idlelock.moc"
