/*
 * Tests the counter's login: LoginLogic's decisions for supervisor and operators, the frmLogin
 * window's messages, its wait for a check running on a worker, and its closing. It also tests
 * LogOperator's opening, closing and cleaning of OpLog rows, and a logout kept in the registry
 * until its own database file is open again. Every test gets a fresh TestDatabase, a
 * ScriptedPrompter that records and answers message boxes, and a fake clock installed in init.
 * CurrentOpCode is reset to kNobodyLoggedIn before and after each test.
 */
#include "../server/OutsideWriteLock.h"
#include "../server/TestStation.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "WorkerHold.h"

#include "app/LoginLogic.h"
#include "app/OperatorLog.h"
#include "app/ui/frmLogin.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/PasswordHash.h"
#include "operators/CurrentOperator.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "server/StationServer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

// Who may log in at the counter, and the operator log rows of the sessions.
class TestLogin : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    // The fixed start time makes log rows predictable: login time 9 * 3600 + 30 * 60 + 15 = 34215
    // seconds after midnight.
    FakeClock m_clock{QDateTime(QDate(2026, 3, 10), QTime(9, 30, 15))};

    // Slow hashes are made once per password for the whole run.
    static QString hashOf(const QString& password)
    {
        static QHash<QString, QString> hashes;
        auto it = hashes.find(password);
        if (it == hashes.end())
            it = hashes.insert(password, HashPassword(password));
        return *it;
    }

    // An empty password is stored as NULL rather than hashed, so such an operator has no password
    // at all; the row's new id is returned as the operator code.
    int addOperator(const QString& name, const QString& loginName, const QString& password)
    {
        m_fx->db().execute(
            QStringLiteral("INSERT INTO Operator (OpName, LoginName, LoginPass) VALUES (?, ?, ?)"),
            {name, loginName, password.isEmpty() ? QVariant(QString()) : hashOf(password)});
        return int(m_fx->db().lastInsertRowId());
    }

    struct LogRow
    {
        int opCode, loginDate, loginTime, logoutDate, logoutTime;
    };
    // Counts the rows first, then reads each column of row i with its own query at OFFSET i,
    // ordered by rowid, so rows[0] is always the oldest row inserted.
    QList<LogRow> logRows()
    {
        QList<LogRow> rows;
        Connection& db = m_fx->db();
        const int n = db.scalar(QStringLiteral("SELECT count(*) FROM OpLog")).toInt();
        for (int i = 0; i < n; ++i) {
            const QString sql =
                QStringLiteral("SELECT %1 FROM OpLog ORDER BY rowid LIMIT 1 OFFSET ?");
            auto col = [&](const char* c) {
                return db.scalar(sql.arg(QLatin1String(c)), {i}).toInt();
            };
            rows << LogRow{col("OCode"), col("LoginDate"), col("LoginTime"), col("LogoutDate"),
                           col("LogoutTime")};
        }
        return rows;
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        // Tests move the clock forward, so it is put back to the start time before each one.
        m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 30, 15)));
        // The code under test reads the time from this fake clock until cleanup clears it again.
        Clock::setInstance(&m_clock);
        CurrentOpCode = kNobodyLoggedIn;
    }
    void cleanup()
    {
        Clock::setInstance(nullptr);
        m_prompter.reset();
        m_fx.reset();
        CurrentOpCode = kNobodyLoggedIn;
    }

    void decisions_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("outcome");
        // Ids 1 to 3 hold because each test starts on a fresh database, so the inserts in
        // decisions get exactly these codes.
        QTest::addColumn<int>("code"); // 1 = the operator "amy", 2 = "bob", 3 = "o'neil"
        using O = LoginLogic::Outcome;
        QTest::newRow("supervisor") << "Admin" << kSupervisorPassword << int(O::Supervisor) << 0;
        QTest::newRow("supervisor, wrong password") << "Admin"
                                                    << "teh-tarik7" << int(O::Refused) << -2;
        // The supervisor's name must match exactly: another case or a leading blank is refused.
        QTest::newRow("supervisor, other case")
            << "admin" << kSupervisorPassword << int(O::Refused) << -2;
        QTest::newRow("supervisor, blank in front")
            << " Admin" << kSupervisorPassword << int(O::Refused) << -2;
        QTest::newRow("supervisor, empty password") << "Admin"
                                                    << "" << int(O::Refused) << -2;
        QTest::newRow("operator") << "amy"
                                  << "Secret1" << int(O::Operator) << 1;
        // An operator's login name matches in any case, but the password is compared case by case.
        QTest::newRow("operator, name in capitals") << "AMY"
                                                    << "Secret1" << int(O::Operator) << 1;
        QTest::newRow("operator, password in capitals") << "amy"
                                                        << "SECRET1" << int(O::Refused) << -2;
        QTest::newRow("operator, wrong password") << "amy"
                                                  << "nope" << int(O::Refused) << -2;
        QTest::newRow("operator, empty password") << "amy"
                                                  << "" << int(O::Refused) << -2;
        // A user field of digits is taken as an operator code; code 77 does not exist.
        QTest::newRow("operator by code") << "2"
                                          << "pw-bob" << int(O::Operator) << 2;
        QTest::newRow("unknown code") << "77"
                                      << "pw-bob" << int(O::Refused) << -2;
        // The quote matches literally, and the injection text is only an unknown name.
        QTest::newRow("quote in the name") << "o'neil"
                                           << "q" << int(O::Operator) << 3;
        QTest::newRow("injection is just a name") << "x' OR '1'='1"
                                                  << "q" << int(O::Refused) << -2;
        // An operator stored with a NULL password is refused even with an empty one.
        QTest::newRow("operator without a password") << "nopass"
                                                     << "" << int(O::Refused) << -2;
        QTest::newRow("unknown name") << "zed" << kSupervisorPassword << int(O::Refused) << -2;
        QTest::newRow("empty name") << ""
                                    << "" << int(O::Refused) << -2;
    }
    void decisions()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, outcome);
        QFETCH(int, code);
        QCOMPARE(addOperator("Amy", "amy", "Secret1"), 1);
        QCOMPARE(addOperator("Bob", "bob", "pw-bob"), 2);
        QCOMPARE(addOperator("Neil", "o'neil", "q"), 3);
        addOperator("Nop", "nopass", "");
        LoginLogic logic(m_fx->db());
        // The check's result is unwrapped directly, and lookupFailed must stay false for every
        // row, refused ones included.
        const LoginLogic::Result r = logic.check(user, password).value();
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(r.opCode, code);
        QVERIFY(!r.lookupFailed);
    }

    void loginNamesAreUniqueInAnyCase()
    {
        addOperator("Amy", "amy", "a");
        // Login names differ only in case here, and the database rejects the second insert with a
        // DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, addOperator("Other", "AMY", "b"));
    }

    // Each row breaks the supervisor account in the Options table in one way.
    void unreadableSupervisorAccountLetsNobodyIn_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("no settings row") << "DELETE FROM Options";
        QTest::newRow("empty name") << "UPDATE Options SET SuperName = ''";
        QTest::newRow("null password") << "UPDATE Options SET SuperPass = NULL";
        QTest::newRow("empty password") << "UPDATE Options SET SuperPass = ''";
    }
    void unreadableSupervisorAccountLetsNobodyIn()
    {
        QFETCH(QString, sql);
        m_fx->db().execute(sql);
        LoginLogic logic(m_fx->db());
        QVERIFY(!logic.supervisorReadable());
        // Even empty credentials report AccountUnreadable rather than Refused, so the account
        // check comes before any name is looked at.
        QCOMPARE(int(logic.check(QString(), QString())->outcome),
                 int(LoginLogic::Outcome::AccountUnreadable));
        QCOMPARE(int(logic.check(QStringLiteral("Admin"), kSupervisorPassword)->outcome),
                 int(LoginLogic::Outcome::AccountUnreadable));
        // The window says so.
        frmLogin w;
        w.Load();
        w.show();
        w.txtUserName->setText(QString());
        w.txtPassword->setText(QString());
        // With the account unreadable, OK shows a single "Database Error" box and logs nobody in.
        w.cmdOK->click();
        QVERIFY(!w.OK);
        QCOMPARE(CurrentOpCode, kNobodyLoggedIn);
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Database Error")});
    }

    void windowLogsInAndOpensTheLogRow()
    {
        const int amy = addOperator("Amy", "amy", "Secret1");
        frmLogin w;
        w.Load();
        w.show();
        w.txtUserName->setText(QStringLiteral("Amy"));
        w.txtPassword->setText(QStringLiteral("bad"));
        w.cmdOK->click();
        QVERIFY(!w.OK);
        QVERIFY(w.isVisible());
        // A refused password stays selected in its box, so typing replaces it.
        QCOMPARE(w.txtPassword->selectedText(), QStringLiteral("bad"));
        QCOMPARE(CurrentOpCode, kNobodyLoggedIn);
        QVERIFY(logRows().isEmpty());
        // The window itself says why, with no box of its own (the character is off).
        const QString refused = QStringLiteral("Invalid username or password, please try again!");
        QCOMPARE(w.lblMessage->text(), refused);
        QVERIFY(w.lblMessage->isVisible());
        // The message label is at least as tall as its size hint, so the whole message shows.
        QVERIFY(w.lblMessage->height() >= w.lblMessage->sizeHint().height());
        QVERIFY(m_prompter->shown().isEmpty());
        // Typing again clears it, in either box; a program's own change does not.
        QTest::keyClick(w.txtPassword, Qt::Key_S);
        QCOMPARE(w.lblMessage->text(), QString());
        w.cmdOK->click();
        QCOMPARE(w.lblMessage->text(), refused);
        QTest::keyClick(w.txtUserName, Qt::Key_Backspace);
        QCOMPARE(w.lblMessage->text(), QString());
        // Backspace took the last letter off the name, so it is put back; "Amy" matches the login
        // name "amy" in any case.
        w.txtUserName->setText(QStringLiteral("Amy"));

        w.txtPassword->setText(QStringLiteral("Secret1"));
        w.cmdOK->click();
        QVERIFY(w.OK);
        QVERIFY(!w.isVisible());
        QCOMPARE(CurrentOpCode, amy);
        const QList<LogRow> rows = logRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].opCode, amy);
        // The log row's day number is that of the fake clock's date, and its time is 34215
        // seconds; a logout date of 0 marks the row as still open.
        QCOMPARE(rows[0].loginDate, 46091);
        QCOMPARE(rows[0].loginTime, 9 * 3600 + 30 * 60 + 15);
        QCOMPARE(rows[0].logoutDate, 0);
        QVERIFY(m_prompter->shown().isEmpty());
    }

    // The password's check runs on a worker while the window waits: a station is answered
    // meanwhile, both buttons are off, and neither a second OK, Enter nor Esc starts anything;
    // what follows is the one check's outcome.
    void checkWaitsOffTheWindowThread_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("code"); // -2 refused
        QTest::newRow("operator") << "amy"
                                  << "Secret1" << 1;
        QTest::newRow("wrong password") << "amy"
                                        << "nope" << -2;
        QTest::newRow("supervisor") << "Admin" << kSupervisorPassword << 0;
    }
    // WorkerHold keeps the check held on its worker; the lambda runs while it is held. started()
    // equal to 1 proves the extra OK click, Enter and Esc started no second check.
    void checkWaitsOffTheWindowThread()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, code);
        QCOMPARE(addOperator("Amy", "amy", "Secret1"), 1);
        m_fx->db().execute(QStringLiteral("INSERT INTO IP (IPAddr) VALUES ('127.0.0.2')"));
        m_fx->db().execute(QStringLiteral("INSERT INTO Computer (ComNo, IPAddr, ComStatus, Pay, "
                                          "OPay) VALUES (1, '127.0.0.2', 'Free', 1.5, 2)"));
        StationServer server;
        const quint16 port = FreePort();
        QVERIFY(server.start(port));
        TestStation station(QStringLiteral("127.0.0.2"));
        QVERIFY(station.connectTo(port));
        const QString asked = QStringLiteral("DATETIME?127.0.0.2?");
        // A first answer before the window opens shows the server works, so the answer inside the
        // hold proves the window's wait keeps events flowing.
        QVERIFY(station.ask(asked).startsWith(asked));

        frmLogin w;
        w.Load();
        w.show();
        w.txtUserName->setText(user);
        w.txtPassword->setText(password);
        WorkerHold hold;
        QString answer;
        bool buttonsOff = false;
        hold.whileHeld(&w, [&] {
            answer = station.ask(asked);
            buttonsOff = !w.cmdOK->isEnabled() && !w.cmdCancel->isEnabled();
            w.cmdOK->click();
            QTest::keyClick(w.txtPassword, Qt::Key_Return);
            QTest::keyClick(&w, Qt::Key_Escape);
            hold.release();
        });
        // This click starts the only check; the held lambda runs during it, and the checks below
        // see what follows its release.
        w.cmdOK->click();
        QVERIFY2(answer.startsWith(asked), qPrintable(answer));
        QVERIFY(buttonsOff);
        QCOMPARE(hold.started(), 1);
        QVERIFY(w.cmdOK->isEnabled() && w.cmdCancel->isEnabled());
        // kNobodyLoggedIn is the refused code -2, so only a refusal keeps the window open with OK
        // false and no log row.
        QCOMPARE(w.OK, code != kNobodyLoggedIn);
        QCOMPARE(w.isVisible(), code == kNobodyLoggedIn);
        QCOMPARE(CurrentOpCode, code);
        QCOMPARE(logRows().size(), code == kNobodyLoggedIn ? 0 : 1);
        // Esc asked nothing.
        QVERIFY(m_prompter->shown().isEmpty());
    }

    // The window let go while the check runs (as the program's end lets every waiting dialog
    // go, then ends every loop): it closes at once with nobody logged in, whatever the check
    // finds after.
    void closedWhileTheCheckRuns_data()
    {
        QTest::addColumn<bool>("ending");
        QTest::newRow("closed") << false;
        QTest::newRow("the program ends") << true;
    }
    // The window is rejected while the check is held, and in the "ending" row every loop is also
    // ended. The window must already be hidden with OK false when the click returns.
    void closedWhileTheCheckRuns()
    {
        QFETCH(bool, ending);
        addOperator("Amy", "amy", "Secret1");
        frmLogin w;
        w.Load();
        w.show();
        w.txtUserName->setText(QStringLiteral("amy"));
        w.txtPassword->setText(QStringLiteral("Secret1"));
        WorkerHold hold;
        hold.whileHeld(&w, [&] {
            w.reject();
            if (ending)
                EndEveryLoop();
        });
        w.cmdOK->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QVERIFY(!w.OK);
        hold.release();
        // Waiting for the pool lets the held check finish; processEvents then delivers its late
        // result, which must still log nobody in and write no row.
        QThreadPool::globalInstance()->waitForDone();
        // Loops are allowed to run again so later tests are not left with ended loops.
        if (ending)
            LetLoopsRunAgain();
        QCoreApplication::processEvents();
        QCOMPARE(hold.started(), 1);
        QVERIFY(!w.OK);
        QCOMPARE(CurrentOpCode, kNobodyLoggedIn);
        QVERIFY(logRows().isEmpty());
    }

    void closeAsksBeforeQuitting()
    {
        frmLogin w;
        w.Load();
        w.show();
        // The scripted No keeps the window open; the next Yes closes it. Both Cancel clicks ask
        // with "Confirm on Exit".
        m_prompter->answer(Prompter::No);
        w.cmdCancel->click();
        QVERIFY(w.isVisible());
        m_prompter->answer(Prompter::Yes);
        w.cmdCancel->click();
        QVERIFY(!w.isVisible());
        QVERIFY(!w.OK);
        QCOMPARE(m_prompter->titles(), (QStringList{QStringLiteral("Confirm on Exit"),
                                                    QStringLiteral("Confirm on Exit")}));
    }

    // LogOperator(0) opens this session's row and LogOperator(1) closes it. The row inserted first
    // matches it in operator and login second, yet must stay open, so the close finds its own row
    // by more than those.
    void logOperatorClosesItsOwnRow()
    {
        CurrentOpCode = 0;
        // Rows that look just like this session's: an earlier session killed at the same
        // second, of the same operator.
        m_fx->db().execute(QStringLiteral("INSERT INTO OpLog (OCode, LoginDate, LoginTime, "
                                          "LogoutDate, LogoutTime) VALUES (0, 46091, ?, 0, 0)"),
                           {9 * 3600 + 30 * 60 + 15});
        QVERIFY(LogOperator(0));
        m_clock.set(QDateTime(QDate(2026, 3, 11), QTime(0, 0, 0)));
        QVERIFY(LogOperator(1));
        const QList<LogRow> rows = logRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].logoutDate, 0); // the other row stays open
        // Closing at midnight of the next day gives day number 46092 and time 0.
        QCOMPARE(rows[1].logoutDate, 46092);
        QCOMPARE(rows[1].logoutTime, 0);
        // Closing again changes nothing.
        m_clock.advanceSecs(60);
        // Closing a second time, 60 seconds later, keeps the first logout time of 0.
        QVERIFY(LogOperator(1));
        QCOMPARE(logRows()[1].logoutTime, 0);
    }

    // An operator's logout that a quit under another program's lock kept is written into its
    // own file at a login there, however many logins on another file come between.
    void aKeptLogoutWaitsForItsOwnFile()
    {
        CurrentOpCode = 0;
        QVERIFY(LogOperator(0));
        const QString own = m_fx->folder();
        QTemporaryDir other;
        // Both the fixture's and the shared connection are closed so the file can be copied and
        // locked from outside.
        m_fx->closeDb();
        CloseSharedConnection();
        QVERIFY(QFile::copy(m_fx->file(), other.path() + QStringLiteral("/KOV.mdb")));
        m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(17, 45)));
        {
            OutsideWriteLock lock(m_fx->file());
            QVERIFY(lock.held());
            // Under another program's write lock the logout cannot be written; the call still
            // succeeds and keeps it under PendingLogout in the registry.
            QVERIFY(CloseOperatorLogAtEnd());
        }
        QVERIFY(!GetRegText(kRegDatabase, QStringLiteral("PendingLogout"), QString()).isEmpty());
        // Drops the shared connection and points the DBPath1 setting at a folder, so the next
        // LogOperator opens the database there.
        const auto openOn = [&](const QString& folder) {
            CloseSharedConnection();
            m_fx->settings().write(QStringLiteral("Database"), QStringLiteral("DBPath1"), folder,
                                   SettingsStore::Type::Text);
        };
        m_clock.set(QDateTime(QDate(2026, 3, 11), QTime(8, 0)));
        openOn(other.path() + QLatin1Char('/'));
        // The copy on the other file holds the same open row, but the kept logout must not be
        // written into it.
        QVERIFY(LogOperator(0));
        // The other file's copy of the row is not this logout's.
        QCOMPARE(SharedConnection()
                     .scalar(QStringLiteral("SELECT count(*) FROM OpLog WHERE LogoutDate <> 0"))
                     .toInt(),
                 0);
        openOn(own);
        QVERIFY(LogOperator(0));
        const QList<LogRow> rows = logRows();
        QCOMPARE(rows.size(), 2);
        // Back on its own file, the kept logout closes the first row at 17 * 3600 + 45 * 60 =
        // 63900 seconds. The new login's row stays open, and the registry entry is cleared.
        QCOMPARE(rows[0].logoutDate, ToDayNumber(QDate(2026, 3, 10)));
        QCOMPARE(rows[0].logoutTime, 17 * 3600 + 45 * 60);
        QCOMPARE(rows[1].logoutDate, 0);
        QVERIFY(GetRegText(kRegDatabase, QStringLiteral("PendingLogout"), QString()).isEmpty());
    }

    void logOperatorAfterTheRowWasDeleted()
    {
        CurrentOpCode = 0;
        QVERIFY(LogOperator(0));
        m_fx->db().execute(QStringLiteral("DELETE FROM OpLog"));
        // Closing a row that no longer exists still succeeds, writes nothing and shows no message.
        QVERIFY(LogOperator(1));
        QVERIFY(logRows().isEmpty());
        QVERIFY(m_prompter->shown().isEmpty());
    }

    void cleanUpKeepsOnlyTheOpenSessionRow()
    {
        // The 1200 rows cycle through operators 0 to 2; odd i are closed and even i stay open,
        // which includes open rows of operator 2 itself, such as i = 2.
        CurrentOpCode = 2;
        for (int i = 0; i < 1200; ++i)
            m_fx->db().execute(
                QStringLiteral("INSERT INTO OpLog (OCode, LoginDate, LoginTime, "
                               "LogoutDate, LogoutTime) VALUES (?, 46000, 100, ?, 0)"),
                {i % 3, i % 2 ? 46001 : 0});
        QVERIFY(LogOperator(0));
        // LogOperator(2) cleans up: every row but the session's own open one is deleted, and a
        // "Database Result" message follows.
        QVERIFY(LogOperator(2));
        const QList<LogRow> rows = logRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].opCode, 2);
        QCOMPARE(rows[0].loginDate, 46091);
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Database Result")});
        QCOMPARE(m_prompter->lastText(), QStringLiteral("The user logs has been cleaned up."));
        // Only the session's row: nothing to delete, the message all the same.
        m_prompter->clear();
        QVERIFY(LogOperator(2));
        QCOMPARE(logRows().size(), 1);
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Database Result")});
    }

    void cleanUpOfAnEmptyLogSaysNothing()
    {
        // With OpLog empty the clean-up shows no message at all.
        QVERIFY(LogOperator(2));
        QVERIFY(m_prompter->shown().isEmpty());
    }

    void logFailureIsReported()
    {
        // Without the OpLog table the login fails, returns false and shows a "Log Result" box.
        m_fx->db().exec(QStringLiteral("DROP TABLE OpLog"));
        CurrentOpCode = 0;
        QVERIFY(!LogOperator(0));
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Log Result")});
    }

    void currentUserName_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("withOperators");
        QTest::addColumn<QString>("name");
        QTest::newRow("supervisor") << 0 << true << "Administrator";
        QTest::newRow("nobody") << -2 << true << "Unregister User";
        QTest::newRow("operator") << 1 << true << "Amy";
        QTest::newRow("no such operator") << 7 << true << "Unknown User";
        // An unknown code gives "Unknown User" when the Operator table has rows, but an empty name
        // when it has none.
        QTest::newRow("no operators at all") << 7 << false << "";
    }
    void currentUserName()
    {
        QFETCH(int, code);
        QFETCH(bool, withOperators);
        QFETCH(QString, name);
        if (withOperators)
            addOperator("Amy", "amy", "x");
        CurrentOpCode = code;
        QCOMPARE(GetCurrentUserName(), name);
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
