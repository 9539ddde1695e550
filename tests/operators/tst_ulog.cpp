/*
 * Drives the operator log window and its entry parser against a fresh test database for each test.
 * A scripted prompter records each prompt shown and returns scripted Yes or No answers. Rows are
 * seeded straight into OpLog through addRow, and the window is driven through its button handlers.
 * Results are checked both in the table and in the grid's model. init and cleanup must bracket
 * every test: they rebuild the database and prompter and reset the current operator and session,
 * which the window reads when a button is clicked.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "operators/CurrentOperator.h"
#include "operators/OperatorLogModel.h"
#include "operators/OperatorLogRows.h"
#include "operators/ui/frmULog.h"
#include "platform/SettingsStore.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

class TestOperatorLog : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompts;

    Connection& db() { return m_fx->db(); }
    // Logout date and time default to 0, which marks a session still open: an empty logout date
    // parses to 0 and shows as empty text in the grid. Returns the new rowid so a test can find
    // this exact row later.
    qint64 addRow(int code, int loginDate, int loginTime, int logoutDate = 0, int logoutTime = 0)
    {
        db().execute(QStringLiteral("INSERT INTO OpLog (OCode, LoginDate, LoginTime, LogoutDate, "
                                    "LogoutTime) VALUES (?,?,?,?,?)"),
                     {code, loginDate, loginTime, logoutDate, logoutTime});
        return db().lastInsertRowId();
    }
    int rows() { return db().scalar(QStringLiteral("SELECT count(*) FROM OpLog")).toInt(); }
    // Only error boxes are collected, so Job Done notices never count toward error totals.
    QStringList errors() const { return m_prompts->textsTitled(QStringLiteral("Error Result")); }
    // Goes through the model's setData on the row being added or edited, the same path as typing
    // in the grid; false means the text was refused, and each refusal also shows one Error Result
    // prompt.
    static bool typeInto(frmULog& w, int column, const QString& text)
    {
        OperatorLogModel* m = w.model();
        return m->setData(m->index(m->editRow(), column), text);
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompter>();
        // Operator 0 may change the log; onlyTheSupervisorChangesTheLog switches to another code
        // to see the refusals.
        CurrentOpCode = 0;
        SetCurrentOperatorSession({});
    }
    void cleanup()
    {
        // Reset to nobody so a later test never inherits a logged-in operator.
        CurrentOpCode = kNobodyLoggedIn;
        SetCurrentOperatorSession({});
        m_prompts.reset();
        m_fx.reset();
    }

    void typedEntries_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value"); // invalid: refused
        QTest::newRow("user id") << "OCode"
                                 << "12" << QVariant(12);
        QTest::newRow("user id with a letter") << "OCode"
                                               << "1a" << QVariant();
        QTest::newRow("login date") << "LoginDate"
                                    << "05-07-2003" << QVariant(37807);
        QTest::newRow("impossible date") << "LoginDate"
                                         << "31-02-2003" << QVariant();
        // An empty login date is refused, while an empty logout date below becomes 0, the mark of
        // a session not yet ended.
        QTest::newRow("empty login date") << "LoginDate"
                                          << "" << QVariant();
        QTest::newRow("open session's logout date") << "LogoutDate"
                                                    << "" << QVariant(0);
        // Times are stored as seconds since midnight: 13:45 gives 13*3600 + 45*60 = 49500, and
        // 08:00:30 gives 28830.
        QTest::newRow("login time") << "LoginTime"
                                    << "13:45" << QVariant(13 * 3600 + 45 * 60);
        QTest::newRow("time with seconds") << "LogoutTime"
                                           << "08:00:30" << QVariant(8 * 3600 + 30);
        QTest::newRow("impossible time") << "LoginTime"
                                         << "25:00" << QVariant();
        QTest::newRow("no time") << "LoginTime"
                                 << "noon" << QVariant();
    }
    void typedEntries()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        QString why;
        // Every refused entry must also fill why, which gives the window the text for its error
        // prompt.
        const auto v = OperatorLogRows::ParseEntry(column, text, &why);
        QCOMPARE(v.has_value(), value.isValid());
        if (v)
            QCOMPARE(v->toInt(), value.toInt());
        else
            QVERIFY(!why.isEmpty());
    }

    void emptyLogAtLoad()
    {
        frmULog w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Log History"));
        QCOMPARE(w.statusText(), QStringLiteral("Record: None"));
        // With no rows there is nothing to edit, delete or empty.
        QVERIFY(!w.findChild<QPushButton*>("cmdEdit")->isEnabled());
        QVERIFY(!w.findChild<QPushButton*>("cmdDelete")->isEnabled());
        QVERIFY(!w.cmdEmpty->isEnabled());
        QCOMPARE(w.grdDataGrid->model()->rowCount(), 0);
    }

    void addWorksOnAnEmptyLog()
    {
        frmULog w;
        w.cmdAdd_Click();
        QVERIFY2(errors().isEmpty(), qPrintable(errors().join(';')));
        QCOMPARE(w.state(), RecordForm::State::Adding);
        // Adding on an empty log puts one blank row in the grid before anything is saved.
        QCOMPARE(w.grdDataGrid->model()->rowCount(), 1);
        QVERIFY(typeInto(w, 0, "3"));
        QVERIFY(typeInto(w, 1, "01-02-2005"));
        QVERIFY(typeInto(w, 2, "09:30"));
        // Day 32 is refused with one error and the field keeps its default, so the saved row still
        // has logout date 0.
        QVERIFY(!typeInto(w, 3, "32-01-2005"));
        QCOMPARE(errors().size(), 1);
        w.cmdUpdate_Click();
        QCOMPARE(w.state(), RecordForm::State::Browsing);
        QCOMPARE(rows(), 1);
        QCOMPARE(db().scalar("SELECT LoginDate FROM OpLog").toInt(),
                 ToDayNumber(QDate(2005, 2, 1)));
        QCOMPARE(db().scalar("SELECT LoginTime FROM OpLog").toInt(), 9 * 3600 + 30 * 60);
        QCOMPARE(db().scalar("SELECT LogoutDate FROM OpLog").toInt(), 0);
        QAbstractItemModel* m = w.grdDataGrid->model();
        QCOMPARE(m->data(m->index(0, 1)).toString(), QStringLiteral("01-02-2005"));
        // A zero logout date shows as empty text, not as a date.
        QCOMPARE(m->data(m->index(0, 3)).toString(), QString());
    }

    void newRowNeedsUserAndDate()
    {
        frmULog w;
        w.cmdAdd_Click();
        // Only a time is typed: with no user id and no login date, Update must refuse, stay in
        // Adding and write nothing; Cancel then drops the blank row.
        QVERIFY(typeInto(w, 2, "09:30"));
        w.cmdUpdate_Click();
        QCOMPARE(errors().size(), 1);
        QCOMPARE(w.state(), RecordForm::State::Adding);
        QCOMPARE(rows(), 0);
        w.cmdCancel_Click();
        QCOMPARE(w.grdDataGrid->model()->rowCount(), 0);
    }

    void editCorrectsOneRow()
    {
        addRow(1, 38000, 3600, 38000, 7200);
        const qint64 second = addRow(2, 38001, 3600, 38001, 7200);
        frmULog w;
        // Moves from the first row to the second, so the edit lands on the row inserted second.
        w.cmdNext_Click();
        w.cmdEdit_Click();
        QCOMPARE(w.state(), RecordForm::State::Editing);
        // The log window's own wording, not the table windows' "Edit Record".
        QCOMPARE(w.statusText(), QStringLiteral("Edit record"));
        QVERIFY(!w.cmdEmpty->isVisible());
        QVERIFY(typeInto(w, 4, "23:15"));
        w.cmdUpdate_Click();
        QVERIFY(errors().isEmpty());
        QCOMPARE(db().scalar("SELECT LogoutTime FROM OpLog WHERE rowid = ?", {second}).toInt(),
                 23 * 3600 + 15 * 60);
        // The first row keeps its 7200, proving the update touched one row only.
        QCOMPARE(db().scalar("SELECT LogoutTime FROM OpLog WHERE OCode = 1").toInt(), 7200);
    }

    void emptyAllKeepsTheOpenSession()
    {
        for (int i = 0; i < 1200; ++i)
            addRow(i % 3, 38000 + i, 3600, 38000 + i, 7200);
        const qint64 open = addRow(0, 39000, 4000);
        // The row just added becomes the current session. The next open row has identical values
        // yet must still be deleted, so the kept row is matched by rowid, not by contents.
        SetCurrentOperatorSession({39000, 4000, 0, open});
        addRow(0, 39000, 4000); // another open row that is not this session's
        // PromptDel set to 0 lets Empty run with no confirmation; emptyAllAsksAndNoKeepsAll leaves
        // it unset and is asked.
        m_fx->settings().write(QStringLiteral("Database"), QStringLiteral("PromptDel"), 0,
                               SettingsStore::Type::Number);
        frmULog w;
        w.cmdEmpty_Click();
        QCOMPARE(rows(), 1);
        QCOMPARE(db().scalar("SELECT rowid FROM OpLog").toLongLong(), open);
        QCOMPARE(m_prompts->textsTitled("Job Done"), QStringList{"All log(s) have been deleted."});
        QCOMPARE(m_prompts->shown().last().icon, Prompter::Icon::Exclamation);
        // The grid reloads to show just the kept session row.
        QCOMPARE(w.grdDataGrid->model()->rowCount(), 1);
    }

    void emptyAllAsksAndNoKeepsAll()
    {
        addRow(1, 38000, 3600);
        frmULog w;
        // The answer is scripted before the click, since the question is asked inside the handler.
        m_prompts->answer(Prompter::No);
        w.cmdEmpty_Click();
        QCOMPARE(rows(), 1);
        m_prompts->answer(Prompter::Yes);
        w.cmdEmpty_Click();
        QCOMPARE(rows(), 0);
        QCOMPARE(w.statusText(), QStringLiteral("Record: None"));
    }

    void deleteOneRowSaysSo()
    {
        addRow(1, 38000, 3600);
        frmULog w;
        m_prompts->answer(Prompter::Yes);
        // After the Yes answer the current row is removed; with the last row gone, status falls
        // back to none and Empty is disabled.
        w.DeleteRec();
        QCOMPARE(rows(), 0);
        QCOMPARE(m_prompts->textsTitled("Job Done"), QStringList{"The log has been deleted."});
        QCOMPARE(m_prompts->shown().last().icon, Prompter::Icon::Exclamation);
        QCOMPARE(w.statusText(), QStringLiteral("Record: None"));
        QVERIFY(!w.cmdEmpty->isEnabled());
    }

    void onlyTheSupervisorChangesTheLog()
    {
        addRow(1, 38000, 3600);
        frmULog w;
        // Set after the window is built, so the operator check runs at each click; each of the
        // three refused actions shows one error and nothing changes.
        CurrentOpCode = 5;
        m_fx->settings().write(QStringLiteral("Database"), QStringLiteral("PromptDel"), 0,
                               SettingsStore::Type::Number);
        w.cmdEmpty_Click();
        w.DeleteRec();
        w.cmdEdit_Click();
        QCOMPARE(rows(), 1);
        QCOMPARE(w.state(), RecordForm::State::Browsing);
        QCOMPARE(errors().size(), 3);
    }

    void oneWindowOnly()
    {
        // A second ShowInstance must keep the same window; after close and delete, instance() must
        // report none.
        frmULog::ShowInstance();
        frmULog* first = frmULog::instance();
        QVERIFY(first);
        frmULog::ShowInstance();
        QCOMPARE(frmULog::instance(), first);
        first->cmdClose_Click();
        delete first;
        QVERIFY(!frmULog::instance());
    }
};

QTEST_MAIN(TestOperatorLog)
#include "tst_ulog.moc"
