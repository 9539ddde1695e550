/*
 * Drives the find-results window against a fresh test database for each test, with a scripted
 * prompter that records every message and answers questions as told, and a progress handler that
 * captures the percentages shown under the "Deleting" caption. Each test fills the Vendor, Member,
 * Operator, OpLog or Booking table with SQL and opens the window through open() with criteria
 * compiled for that table. It then acts through buttons, key clicks and the result model, and
 * checks the status label, the recorded prompts and the rows left in the database. init and
 * cleanup bracket every test, with the supervisor logged in while it runs.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/KeyList.h"
#include "data/Transaction.h"
#include "operators/CurrentOperator.h"
#include "reporting/SearchCriteria.h"
#include "reporting/SearchResult.h"
#include "reporting/ui/frmFindRes.h"
#include "windows/MainServices.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// The results window: its states, its navigation, and that Delete and Delete All remove
// exactly the listed rows.
class TestFindResults : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    // Records each message the window shows (text, title, icon, whether it asked a question) and
    // gives the answer last set by answer() to each question.
    std::unique_ptr<ScriptedPrompter> m_prompt;
    // Percentages reported under the Deleting caption, in the order they came; deleteAllProgress
    // compares the whole list.
    QList<int> m_progress;

    Connection& db() { return m_fx->db(); }
    // Inserts n vendors named prefix1 to prefixN, all with officer "Officer"; tests that select by
    // VenNo expect the vendors to get keys in insertion order on the fresh database.
    void addVendors(int n, const QString& prefix = QStringLiteral("V"))
    {
        for (int i = 1; i <= n; ++i)
            db().execute("INSERT INTO Vendor (VName, VOfficer) VALUES (?, ?)",
                         {QString(prefix + QString::number(i)), QStringLiteral("Officer")});
    }
    // Counts Vendor rows; where is pasted into the SQL as it stands, and the default "1" is true
    // for every row.
    int count(const QString& where = QStringLiteral("1"))
    {
        return db().scalar("SELECT count(*) FROM Vendor WHERE " + where).toInt();
    }
    // Builds the window the way the tests need it: the table name and the criteria compiled
    // against that table's catalogue entry are set before Load(). The window is shown and
    // activated so that key clicks reach it; a window that never becomes active only gives a
    // warning, and the test goes on.
    std::unique_ptr<frmFindRes> open(const QString& table, const QString& criteria)
    {
        auto w = std::make_unique<frmFindRes>();
        w->tTableName = table;
        w->Criteria = SearchCriteria::compile(*SearchCatalogue::table(table), criteria);
        w->Load();
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("window not active");
        return w;
    }
    // These helpers find widgets by their object names in the form, so a renamed widget breaks
    // every lookup that uses it.
    static QString status(frmFindRes& w) { return w.findChild<QLabel*>("lblStatus")->text(); }
    static QPushButton* button(frmFindRes& w, const char* name)
    {
        return w.findChild<QPushButton*>(name);
    }
    static QTableView* grid(frmFindRes& w) { return w.findChild<QTableView*>("grdDataGrid"); }
    // Name of the vendor at the result's current row, read through the result and not through the
    // grid.
    static QString current(frmFindRes& w) { return w.result()->value("VName").toString(); }
    // Writes the PromptDel setting as a number; with 0 the window deletes without asking first.
    void setPromptDel(const QVariant& v)
    {
        m_fx->settings().write("Database", "PromptDel", v, SettingsStore::Type::Number);
    }

private Q_SLOTS:
    // A new database, prompter and capture list for each test; the supervisor is logged in so
    // deletes are allowed unless a test logs someone else in.
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompt = std::make_unique<ScriptedPrompter>();
        m_progress.clear();
        CurrentOpCode = kSupervisorCode;
        // Only the Deleting caption is captured, so progress from other work never enters
        // m_progress.
        SetProgressHandler([this](const QString& caption, int pct) {
            if (caption == QLatin1String("Deleting"))
                m_progress << pct;
        });
    }
    // Puts back the process-wide state the tests change: the keys-per-read size set by
    // firstRowsBeforeEveryKey, the logged-in operator and the progress handler. The prompter and
    // the database are dropped afterwards.
    void cleanup()
    {
        KeyList::setKeysPerRead(0);
        CurrentOpCode = kNobodyLoggedIn;
        SetProgressHandler({});
        m_prompt.reset();
        m_fx.reset();
    }

    // Two vendors exist but none matches: the window still loads, shows no record, disables both
    // deletes, sets no grid model and shows no message.
    void emptyResult()
    {
        addVendors(2);
        auto w = open("Vendor", "VName = 'nobody'");
        QCOMPARE(w->windowTitle(), QStringLiteral("Find Result"));
        QCOMPARE(status(*w), QStringLiteral("Record: None"));
        QVERIFY(!button(*w, "cmdDelete")->isEnabled());
        QVERIFY(!button(*w, "cmdDeleteAll")->isEnabled());
        QVERIFY(!grid(*w)->model()); // no columns either
        QVERIFY(m_prompt->shown().isEmpty());
    }

    // Vendors V2 to V5 are listed, four rows. Ctrl+Down jumps to the last row, PageUp goes back to
    // the first, Shift+Down and Ctrl+Shift+Down each move one row only, and the second Previous on
    // row 1 stays there.
    void navigationAndKeys()
    {
        addVendors(5);
        auto w = open("Vendor", "VenNo >= 2");
        QCOMPARE(status(*w), QStringLiteral("Record: 1"));
        QCOMPARE(current(*w), QStringLiteral("V2"));
        grid(*w)->setFocus();
        QTest::keyClick(grid(*w), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(status(*w), QStringLiteral("Record: 4"));
        QCOMPARE(grid(*w)->currentIndex().row(), 3); // the grid follows, once
        button(*w, "cmdNext")->click();              // beeps and stays on the last row
        QCOMPARE(status(*w), QStringLiteral("Record: 4"));
        QTest::keyClick(grid(*w), Qt::Key_PageUp);
        QCOMPARE(status(*w), QStringLiteral("Record: 1"));
        QTest::keyClick(grid(*w), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(status(*w), QStringLiteral("Record: 2"));
        QTest::keyClick(grid(*w), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(status(*w), QStringLiteral("Record: 3"));
        QTest::keyClick(grid(*w), Qt::Key_Up);
        QCOMPARE(status(*w), QStringLiteral("Record: 2"));
        button(*w, "cmdPrevious")->click();
        button(*w, "cmdPrevious")->click();
        QCOMPARE(status(*w), QStringLiteral("Record: 1"));
        // A click in the grid makes that row current.
        grid(*w)->setCurrentIndex(w->result()->index(2, 1));
        // Row 2 of the model is the third listed vendor after V2 and V3, so V4 becomes current.
        QCOMPARE(current(*w), QStringLiteral("V4"));
        QTest::keyClick(grid(*w), Qt::Key_Escape);
        QVERIFY(!w->isVisible());
    }

    // One row per table that holds password columns: the expected captions leave every password
    // field out.
    void captionsLeavePasswordsOut_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("Member") << "Member"
                                << "MemNo > 0"
                                << QStringList{"Membership ID", "Member Name",   "Sex",
                                               "Age",           "Member IC",     "Address",
                                               "Phone Number",  "Email",         "Homepage",
                                               "Bonus Point",   "Current Usage", "Maximum Usage",
                                               "Discount",      "Expiry Date",   "Last Operator"};
        QTest::newRow("Operator") << "Operator"
                                  << "OCode > 0"
                                  << QStringList{
                                         "Operator ID", "Operator Name",    "Sex",          "Age",
                                         "Operator IC", "Address",          "Phone Number", "Email",
                                         "Login Name",  "Registration Date"};
        QTest::newRow("OpLog") << "OpLog"
                               << "OCode > 0"
                               << QStringList{"Operator ID", "Login Date", "Login Time",
                                              "Logout Date", "Logout Time"};
    }
    void captionsLeavePasswordsOut()
    {
        QFETCH(QString, table);
        QFETCH(QString, criteria);
        QFETCH(QStringList, captions);
        // One row in each of the three tables, each password starting with "secret", so every data
        // row runs against the same inserts whichever table it opens.
        db().execute("INSERT INTO Member (MName, MPass, MEDate) VALUES ('Ah Kow', 'secret-m', "
                     "45000)");
        db().execute("INSERT INTO Operator (OpName, LoginName, LoginPass, IdlePass) VALUES "
                     "('Op', 'op', 'secret-l', 'secret-i')");
        db().execute("INSERT INTO OpLog (OCode, LoginDate, LoginTime) VALUES (1, 45000, 3600)");
        auto w = open(table, criteria);
        QAbstractItemModel* m = grid(*w)->model();
        QVERIFY(m);
        QStringList shown;
        // Besides its caption, each column must show no password in the first row and must have
        // column 0's width.
        for (int c = 0; c < m->columnCount(); ++c) {
            shown << m->headerData(c, Qt::Horizontal).toString();
            QVERIFY(!m->data(m->index(0, c)).toString().startsWith("secret"));
            QCOMPARE(grid(*w)->columnWidth(c), grid(*w)->columnWidth(0)); // one common width
        }
        QCOMPARE(shown, captions);
    }

    // Six vendors, of which only the four V vendors are listed; the two Keep vendors must survive
    // every step.
    void deleteOneByOne()
    {
        addVendors(4);
        addVendors(2, "Keep");
        // The '*' wildcard lists V1 to V4, and not Keep1 or Keep2.
        auto w = open("Vendor", "VName like 'V*'");
        button(*w, "cmdNext")->click(); // V2
        // With the answer No the question is asked and nothing is deleted.
        m_prompt->answer(Prompter::No);
        button(*w, "cmdDelete")->click();
        QCOMPARE(m_prompt->shown().last().text,
                 QStringLiteral("Are you sure to delete this record?"));
        QCOMPARE(count(), 6); // No deletes nothing

        m_prompt->answer(Prompter::Yes);
        button(*w, "cmdDelete")->click();
        QCOMPARE(m_prompt->lastText(), QStringLiteral("The selected record is deleted."));
        QCOMPARE(m_prompt->shown().last().title, QStringLiteral("Job Done"));
        QCOMPARE(m_prompt->shown().last().icon, Prompter::Icon::Exclamation);
        QCOMPARE(current(*w), QStringLiteral("V3")); // the following row
        QCOMPARE(count("VName = 'V2'"), 0);

        // From here the window deletes without asking. V4 is last; deleting it leaves V1 and V3
        // listed, so the current row moves back to V3, record 2.
        setPromptDel(0); // no question any more
        button(*w, "cmdLast")->click();
        // clear() forgets the earlier prompts, so first() is the message of the next delete.
        m_prompt->clear();
        button(*w, "cmdDelete")->click();
        QVERIFY(!m_prompt->shown().first().question);
        QCOMPARE(current(*w), QStringLiteral("V3")); // the new last row
        QCOMPARE(status(*w), QStringLiteral("Record: 2"));

        // A row deleted elsewhere meanwhile is an error, not "deleted".
        db().execute("DELETE FROM Vendor WHERE VName = 'V3'");
        m_prompt->clear();
        button(*w, "cmdDelete")->click();
        // The refused delete leaves the position on record 2.
        QCOMPARE(m_prompt->shown().last().title, QStringLiteral("Error Result"));
        QVERIFY(m_prompt->lastText().contains("already deleted"));
        QCOMPARE(status(*w), QStringLiteral("Record: 2"));

        // V1 is deleted; the list then holds V3 alone, with key 3, although its row is gone.
        button(*w, "cmdFirst")->click();
        button(*w, "cmdDelete")->click();
        QCOMPARE(w->result()->recordCount(), 1); // V3 stays listed, though gone
        QCOMPARE(w->result()->currentKey(), 3);
        QCOMPARE(count(), 2); // only the two kept rows are left
        QCOMPARE(count("VName like 'Keep%'"), 2);
    }

    // Each row's steps start at 0 and take one step per deleted row. The values match i*100/rows
    // rounded half to even: 1/8 = 12.5 gives 12 and 3/8 = 37.5 gives 38.
    void deleteAllProgress_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("steps");
        QTest::newRow("4") << 4 << QList<int>{0, 25, 50, 75, 100};
        QTest::newRow("3") << 3 << QList<int>{0, 33, 67, 100};
        QTest::newRow("8") << 8 << QList<int>{0, 12, 25, 38, 50, 62, 75, 88, 100};
    }
    void deleteAllProgress()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, steps);
        addVendors(rows);
        addVendors(3, "Keep");
        // Only V1 to Vn are listed; the three Keep vendors share the officer but not the name
        // prefix, so they must stay.
        auto w = open("Vendor", "VName like 'V*' and VOfficer = 'Officer'");
        m_prompt->answer(Prompter::Yes);
        button(*w, "cmdDeleteAll")->click();
        QCOMPARE(m_prompt->shown().first().text,
                 QStringLiteral("Are you sure to delete all record(s)?"));
        // The whole sequence: the opening 0 plus one value per deleted row.
        QCOMPARE(m_progress, steps);
        QCOMPARE(m_prompt->lastText(), QStringLiteral("All record(s) are deleted."));
        QCOMPARE(count(), 3); // exactly the listed rows went
        QCOMPARE(status(*w), QStringLiteral("Record: None"));
        QVERIFY(!button(*w, "cmdDelete")->isEnabled());
        QVERIFY(!button(*w, "cmdDeleteAll")->isEnabled());
        QVERIFY(!grid(*w)->model());
    }

    // Vendors 1 to 4 are listed. Vendor 3 then goes elsewhere, and vendor 5 gets key 0, so it
    // matches the criteria without being listed.
    void deleteAllIsAllOrNothing()
    {
        addVendors(5);
        auto w = open("Vendor", "VenNo <= 4");
        db().execute("DELETE FROM Vendor WHERE VenNo = 3");
        // Rows that match now but were not listed are not touched either.
        db().execute("UPDATE Vendor SET VenNo = 0 WHERE VenNo = 5");
        setPromptDel(0);
        // One listed row is already gone, so Delete All refuses and deletes none of the others
        // either.
        button(*w, "cmdDeleteAll")->click();
        QCOMPARE(m_prompt->shown().last().title, QStringLiteral("Error Result"));
        // Left are vendors 1, 2 and 4 and the former vendor 5, now at key 0.
        QCOMPARE(count(), 4); // nothing deleted
        QCOMPARE(w->result()->recordCount(), 4);

        button(*w, "cmdRefresh")->click(); // the result as it is now, from the first row
        QCOMPARE(w->result()->recordCount(), 4);
        // The refreshed list holds keys 0, 1, 2 and 4, and V5, now key 0, comes first, so the list
        // is in key order.
        QCOMPARE(current(*w), QStringLiteral("V5"));
        button(*w, "cmdDeleteAll")->click();
        QCOMPARE(count(), 0);
    }

    // Deleting from a result follows the booking window's rule: a running session stays,
    // and the user is told which rows were kept and why.
    void runningBookingsAreKept()
    {
        // No confirmation questions, so each delete shows only its outcome.
        setPromptDel(0);
        // Bookings 1 and 3 are running on station 3; 2, 4 and 5 are finished.
        for (int i = 1; i <= 5; ++i) {
            // A running booking has BEnd 0, Pay 0 and BDone 0; a finished one has an end time, a
            // payment and BDone 1.
            const bool running = i == 1 || i == 3;
            db().execute("INSERT INTO Booking (ComNo, CustIC, BDate, BDur, BStart, BEnd, Pay, "
                         "OPay, BDone) VALUES (3, '123456-12-1234', 46000, 60, 36000, ?, ?, 0, ?)",
                         {running ? 0 : 39600, running ? 0.0 : 1.5, running ? 0 : 1});
        }
        auto w = open("Booking", "BookNo > 0");
        auto booking = [&] { return w->result()->value("BookNo").toInt(); };
        // Booking numbers still in the table, ascending and comma separated.
        auto left = [&] {
            return db()
                .scalar(
                    "SELECT group_concat(BookNo) FROM (SELECT BookNo FROM Booking ORDER BY BookNo)")
                .toString();
        };

        button(*w, "cmdDelete")->click(); // booking 1, running
        QCOMPARE(left(), QStringLiteral("1,2,3,4,5"));
        // The refusal is the only message, and no Job Done follows it.
        QCOMPARE(m_prompt->textsTitled("Error Result"),
                 QStringList{"Booking 1 is a running session and cannot be deleted. End it "
                             "first (Transaction Done or Transaction Recovery)."});
        QVERIFY(m_prompt->textsTitled("Job Done").isEmpty());
        QCOMPARE(booking(), 1); // still listed, still current

        button(*w, "cmdNext")->click();
        button(*w, "cmdDelete")->click(); // booking 2, finished
        QCOMPARE(left(), QStringLiteral("1,3,4,5"));
        QCOMPARE(m_prompt->lastText(), QStringLiteral("The selected record is deleted."));
        // After booking 2 is gone, the following listed row, booking 3, is current.
        QCOMPARE(booking(), 3);

        // A session that started after the list was read is kept as well.
        db().execute("UPDATE Booking SET BEnd = 0, Pay = 0, BDone = 0 WHERE BookNo = 5");
        m_prompt->clear();
        // The list is 1, 3, 4 and 5, and only 4 is still finished, so one row goes and three stay.
        button(*w, "cmdDeleteAll")->click();
        QCOMPARE(left(), QStringLiteral("1,3,5"));
        // A partial delete gives a single message under Error Result, with the count deleted, the
        // count kept and one line for each kept booking.
        QCOMPARE(m_prompt->shown().size(), 1);
        QCOMPARE(m_prompt->shown()[0].title, QStringLiteral("Error Result"));
        const QString said = m_prompt->lastText();
        QVERIFY2(said.startsWith("1 record(s) are deleted; 3 record(s) are kept:"),
                 qPrintable(said));
        QVERIFY(said.contains("Booking 1 is a running session"));
        QVERIFY(said.contains("Booking 3 is a running session"));
        QVERIFY(said.contains("Booking 5 is a running session"));
        // The kept rows are listed again.
        QCOMPARE(w->result()->recordCount(), 3);
        QCOMPARE(status(*w), QStringLiteral("Record: 1"));
    }

    // The rights of whoever is logged in now: an operator deletes no vendor, also from a
    // result the supervisor left open.
    void rightsOfTheOperatorLoggedInNow()
    {
        setPromptDel(0);
        addVendors(3);
        auto w = open("Vendor", "VenNo > 0");
        // The supervisor opened the window; operator 4 logs in while it stays open, and each
        // delete checks the rights at the click.
        CurrentOpCode = 4;
        button(*w, "cmdDelete")->click();
        button(*w, "cmdDeleteAll")->click();
        QCOMPARE(count(), 3);
        // Delete and Delete All each give the same refusal, one message per click.
        QCOMPARE(m_prompt->textsTitled("Error Result"),
                 (QStringList{"Only the supervisor can change vendor records.",
                              "Only the supervisor can change vendor records."}));
        CurrentOpCode = kSupervisorCode;
        // Back as supervisor, Delete removes the current row and Delete All removes the other two.
        button(*w, "cmdDelete")->click();
        QCOMPARE(count(), 2);
        button(*w, "cmdDeleteAll")->click();
        QCOMPARE(count(), 0);
        QCOMPARE(m_prompt->lastText(), QStringLiteral("All record(s) are deleted."));
    }

    // Three vendors are listed, with the last one current. Vendor 1 is then renamed, and a fourth
    // vendor, also named V1, is added. Refresh reads the criteria again and goes back to record 1.
    void refreshShowsChanges()
    {
        addVendors(3);
        auto w = open("Vendor", "VenNo > 0");
        button(*w, "cmdLast")->click();
        db().execute("UPDATE Vendor SET VName = 'Renamed' WHERE VenNo = 1");
        addVendors(1);
        button(*w, "cmdRefresh")->click();
        QCOMPARE(status(*w), QStringLiteral("Record: 1"));
        QCOMPARE(current(*w), QStringLiteral("Renamed"));
        QCOMPARE(w->result()->recordCount(), 4);
    }

    // Inserts 3000 vendors named 0 to 2999 inside one transaction, committed before the window
    // opens.
    void manyRowsArePagedIn()
    {
        {
            Transaction t(db());
            for (int i = 0; i < 3000; ++i)
                db().execute("INSERT INTO Vendor (VName) VALUES (?)", {QString::number(i)});
            t.commit();
        }
        auto w = open("Vendor", "VenNo > 0");
        // QTRY_VERIFY runs the event loop until every key is read, so key reading can still be
        // going on after Load() returns.
        QTRY_VERIFY(w->result()->allKeysRead());
        QCOMPARE(w->result()->recordCount(), 3000);
        button(*w, "cmdLast")->click();
        QCOMPARE(current(*w), QStringLiteral("2999"));
        // Column 1 holds the name: row 1500 is the vendor named 1500.
        QCOMPARE(w->result()->data(w->result()->index(1500, 1)).toString(), QStringLiteral("1500"));
    }

    // The first rows show before every matching key is read; what is done with the list
    // takes every listed row, also those whose keys are still to come.
    void firstRowsBeforeEveryKey()
    {
        // Keys are read eight at a time in this test; cleanup restores the setting.
        addVendors(40);
        KeyList::setKeysPerRead(8);
        // The window is neither shown nor activated here; only Load(), the buttons and the result
        // are used.
        frmFindRes w;
        w.tTableName = QStringLiteral("Vendor");
        w.Criteria = SearchCriteria::compile(*SearchCatalogue::table("Vendor"), "VenNo > 5");
        w.Load();
        // 35 vendors match, V6 to V40, but only the first eight keys have been read after Load().
        QCOMPARE(w.result()->recordCount(), 8);
        QVERIFY(!w.result()->allKeysRead());
        QCOMPARE(status(w), QStringLiteral("Record: 1"));
        QCOMPARE(current(w), QStringLiteral("V6"));
        // Others add a matching row: it was not listed, so it stays.
        addVendors(1, "Late");
        // Positions count from 1: position 1 is V6, so position 20 is V25, reached before all keys
        // are in.
        QVERIFY(w.result()->setAbsolutePosition(20));
        QCOMPARE(current(w), QStringLiteral("V25"));
        QVERIFY(!w.result()->allKeysRead());
        setPromptDel(0);
        // Delete All removes all 35 listed rows, also those whose keys were not read yet; V1 to V5
        // and Late1 stay.
        button(w, "cmdDeleteAll")->click();
        QCOMPARE(m_prompt->lastText(), QStringLiteral("All record(s) are deleted."));
        QCOMPARE(count(), 6);
        QCOMPARE(count("VName = 'Late1'"), 1);
    }

    // Options is refused as a result table and no criteria are set. Load() reports an error, the
    // buttons keep their state from the form, and Next reports the same error again without
    // crashing.
    void badTableReported()
    {
        auto w = std::make_unique<frmFindRes>();
        w->tTableName = "Options";
        w->Load();
        QCOMPARE(m_prompt->shown().last().title, QStringLiteral("Error Result"));
        QVERIFY(button(*w, "cmdDelete")->isEnabled()); // design state
        button(*w, "cmdNext")->click();                // reported again, no crash
        QCOMPARE(m_prompt->shown().size(), 2);
    }
};

QTEST_MAIN(TestFindResults)
#include "tst_findresults.moc"
