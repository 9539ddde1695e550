/*
 * Tests the search pane, frmFindRec, when it targets a table window. TableForm is a RecordForm
 * that reads all rows of one table when it is built; FindRec loads the pane and points it at that
 * window. The pane's combos build conditions into a criteria box, Find and Next move the target
 * window to a matching row by key, and List opens a frmFindRes window with the matches. The pane
 * is a single instance that cleanup deletes after each test. Messages go to a ScriptedPrompter,
 * which said() reads and clears.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "reporting/SearchResult.h"
#include "reporting/ui/frmFindRec.h"
#include "reporting/ui/frmFindRes.h"
#include "windows/MainServices.h"
#include "windows/RecordForm.h"
#include "windows/SearchTarget.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// A table window as the program's own: every row of its table in the table's order.
class TableForm : public RecordForm
{
public:
    // Load runs in the constructor, so the window holds the rows as they were then; rows added
    // later appear only after RefreshRec.
    TableForm(const QString& table, const QString& key, const QString& select)
        : RecordForm(definition(table, key, select))
    {
        Load();
    }
    // Builds the window's definition from the table: name "frm" + table, caption, key column, row
    // query and a minimum size in twips.
    static Definition definition(const QString& table, const QString& key, const QString& select)
    {
        Definition d;
        d.name = "frm" + table;
        d.caption = table + " Details";
        d.table = table;
        d.keyColumn = key;
        d.select = select;
        d.minimumTwips = QSize(7000, 5000);
        return d;
    }
    // Exposes the current row's key so tests can check where Find and Next moved the window.
    QVariant key() const { return currentKey(); }
};

// The caller owns the window; rows are ordered by BookNo, which is also insert order.
TableForm* bookingForm()
{
    return new TableForm("Booking", "BookNo",
                         "SELECT BookNo, ComNo, CustIC, BDone FROM Booking ORDER BY BookNo");
}
} // namespace

// The search pane with a table window as its target: building conditions, Find and Next
// moving the window by key, and List.
class TestFindPane : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    // Recreated for each test so said() only sees that test's messages.
    std::unique_ptr<ScriptedPrompter> m_prompt;

    Connection& db() { return m_fx->db(); }
    // Adds a booking on the given computer with a fixed date number and returns its row id, which
    // the tests compare with the window's BookNo key.
    qint64 addBooking(const QString& ic, int comNo = 1)
    {
        db().execute("INSERT INTO Booking (ComNo, CustIC, BDate) VALUES (?, ?, 45300)",
                     {comNo, ic});
        return db().lastInsertRowId();
    }
    // Null until FindRec loads the pane, and again after the pane is deleted.
    static frmFindRec* pane() { return frmFindRec::instance(); }
    template <class T> static T* child(const char* name)
    {
        // A missing widget aborts the run with the name that was looked for.
        T* w = pane()->findChild<T*>(name);
        if (!w)
            qFatal("no %s", name);
        return w;
    }
    static void click(const char* name) { child<QPushButton>(name)->click(); }
    static QString criteria() { return child<QPlainTextEdit>("txtSQL")->toPlainText(); }
    static void setCriteria(const QString& c) { child<QPlainTextEdit>("txtSQL")->setPlainText(c); }
    static QStringList items(const char* combo)
    {
        QStringList l;
        auto* c = child<QComboBox>(combo);
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i);
        return l;
    }
    // Picks field, operator and value in the pane's widgets, then presses Add Condition.
    static void addCondition(const QString& field, const QString& op, const QString& value)
    {
        child<QComboBox>("Combo1")->setCurrentText(field);
        child<QComboBox>("Combo2")->setCurrentText(op);
        child<QLineEdit>("Text1")->setText(value);
        click("cmdAddCon");
    }
    // The message of the last failure, "" when nothing was said.
    QString said()
    {
        // Empty when nothing was shown; otherwise the text of the last message.
        const QString t = m_prompt->shown().isEmpty() ? QString() : m_prompt->lastText();
        // A message under any title other than "Search Result" comes back as a mismatch text, so
        // comparisons fail and show the title; that return skips the clear.
        if (!t.isEmpty() && m_prompt->shown().last().title != QLatin1String("Search Result"))
            return "wrong title: " + m_prompt->shown().last().title;
        // Cleared so the next call sees only new messages.
        m_prompt->clear();
        return t;
    }

private Q_SLOTS:
    // Installed once for the run; the pane itself only exists after a FindRec.
    void initTestCase() { frmFindRec::Install(); }
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompt = std::make_unique<ScriptedPrompter>();
    }
    void cleanup()
    {
        // Deleting the pane makes each test start with none loaded.
        delete frmFindRec::instance();
        m_prompt.reset();
        m_fx.reset();
    }

    void findRecLoadsAndTargetsThePane()
    {
        std::unique_ptr<TableForm> form(bookingForm());
        QVERIFY(!pane());
        form->FindRec();
        QVERIFY(pane());
        QCOMPARE(pane()->tTable, QStringLiteral("Booking"));
        QCOMPARE(items("Combo1"),
                 QStringList({"Booking ID", "Computer ID", "Customer ID", "Membership ID",
                              "Booking Date", "Start Time", "End Time", "Transaction Status"}));
        QCOMPARE(child<QComboBox>("Combo1")->currentText(), QStringLiteral("Booking ID"));
        // Booking ID offers 6 operators, the text field Customer ID 8, and the status field only
        // "=" and "<>".
        QCOMPARE(items("Combo2").size(), 6);

        // The operators follow the field's type class.
        child<QComboBox>("Combo1")->setCurrentText("Customer ID");
        QCOMPARE(items("Combo2").size(), 8);
        child<QComboBox>("Combo1")->setCurrentText("Transaction Status");
        QCOMPARE(items("Combo2"), QStringList({"=", "<>"}));
        QTest::keyClicks(child<QComboBox>("Combo1"), "Bo"); // pick-only: typing changes nothing
        QCOMPARE(child<QComboBox>("Combo1")->currentText(), QStringLiteral("Transaction Status"));

        // Conditions are built and joined; Clear empties the box.
        addCondition("Customer ID", "Like *N", "12");
        // "Like *N" with value 12 builds like '*12'; each condition ends in a space, and a second
        // is joined with "and".
        QCOMPARE(criteria(), QStringLiteral("CustIC like '*12' "));
        addCondition("Computer ID", "=", "2");
        QCOMPARE(criteria(), QStringLiteral("CustIC like '*12' and ComNo = 2 "));
        click("cmdClearCon");
        QCOMPARE(criteria(), QString());

        // Another table window re-targets the pane; the criteria stay.
        setCriteria("BookNo = 1");
        TableForm log("OpLog", "rowid",
                      "SELECT rowid, OCode, LoginDate FROM OpLog ORDER BY OCode, LoginDate, "
                      "LoginTime, LogoutDate, LogoutTime");
        // Re-targeting with the table name reloads the field list from OpLog.
        SetFindTarget(&log, "OpLog");
        QCOMPARE(items("Combo1"), QStringList({"Login Date", "Logout Date", "Operator ID"}));
        QCOMPARE(criteria(), QStringLiteral("BookNo = 1"));
    }

    void findAndNextMoveTheTarget()
    {
        QList<qint64> k;
        // A12, C12 and E12 match '*12', so the matches are k[0], k[2] and k[4].
        for (const char* ic : {"A12", "B99", "C12", "D99", "E12"})
            k << addBooking(ic);
        std::unique_ptr<TableForm> form(bookingForm());
        form->FindRec();
        setCriteria("CustIC like '*12'");

        click("cmdFNext"); // right after targeting: from the second row on
        QCOMPARE(form->key().toLongLong(), k[2]);
        click("cmdFind");
        QCOMPARE(form->key().toLongLong(), k[0]);
        QVERIFY(pane()->bFound);
        click("cmdFNext");
        QCOMPARE(form->key().toLongLong(), k[2]);
        click("cmdFNext");
        QCOMPARE(form->key().toLongLong(), k[4]);
        // Next from k[4] finds nothing further but stays found without a message; the following
        // Next reports and clears bFound.
        click("cmdFNext"); // past the last row: nothing said, still found
        QCOMPARE(said(), QString());
        QVERIFY(pane()->bFound);
        click("cmdFNext"); // nothing further from there
        QVERIFY(!said().isEmpty());
        QVERIFY(!pane()->bFound);
        QCOMPARE(form->key().toLongLong(), k[4]);

        setCriteria("CustIC = 'nobody'");
        click("cmdFind");
        QCOMPARE(said(), QStringLiteral("No such record exists in the database."));
        QCOMPARE(form->key().toLongLong(), k[4]);

        // Hand-typed criteria outside the grammar never reach the database.
        for (const char* bad :
             {"BookNo = 1; DELETE FROM Booking", "BookNo = 1 union select 1", "MPass = 'x'", ""}) {
            setCriteria(bad);
            click("cmdFind");
            QVERIFY2(!said().isEmpty(), bad);
            click("cmdNewList");
            QVERIFY2(!said().isEmpty(), bad);
            QVERIFY(!pane()->frmNewFound);
        }
        QCOMPARE(db().scalar("SELECT count(*) FROM Booking").toInt(), 5);
    }

    void landsOnTheRowByKey()
    {
        QList<qint64> k;
        // Even i get "Y" and odd i get "X", so the X rows are k[1], k[3] and k[5].
        for (int i = 0; i < 6; ++i)
            k << addBooking(i % 2 ? "X" : "Y");
        std::unique_ptr<TableForm> form(bookingForm());
        form->FindRec();
        // Rows go and come after the window read its rows: positions no longer agree.
        db().execute("DELETE FROM Booking WHERE BookNo IN (?, ?)", {k[0], k[1]});
        setCriteria("CustIC = 'X'");
        click("cmdFind");
        QCOMPARE(form->key().toLongLong(), k[3]);
        QCOMPARE(form->statusText(), QStringLiteral("Record: 4"));

        // Added after the window loaded: Find sees it in the database but not in the window.
        const qint64 added = addBooking("Z");
        setCriteria("CustIC = 'Z'");
        click("cmdFind"); // not in the window's rows yet: it says to refresh
        QVERIFY(said().contains("Refresh"));
        QVERIFY(!pane()->bFound);
        QCOMPARE(form->key().toLongLong(), k[3]);
        form->RefreshRec();
        click("cmdFind");
        QCOMPARE(form->key().toLongLong(), added);
        QVERIFY(pane()->bFound);
    }

    void aTargetThatIsBusyOrClosedIsNotMoved()
    {
        for (int i = 0; i < 3; ++i)
            addBooking("X");
        // A raw pointer, since the window deletes itself when closed.
        auto* form = bookingForm();
        form->FindRec();
        setCriteria("BookNo = 3");
        // While the target is editing, Find refuses and leaves it on key 1; after cancel it moves
        // to 3.
        form->EditRec();
        click("cmdFind");
        QVERIFY(said().contains("editing"));
        QCOMPARE(form->key().toInt(), 1);
        form->cmdCancel_Click();
        click("cmdFind");
        QCOMPARE(form->key().toInt(), 3);

        form->close(); // deletes itself
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        click("cmdFind");
        // With the target gone the pane reports it closed and clears bFound.
        QVERIFY(said().contains("closed"));
        QVERIFY(!pane()->bFound);
    }

    void keylessTableMovesToTheVeryRow()
    {
        // Many log rows of one operator, some alike in every listed column.
        for (int i = 0; i < 6; ++i)
            db().execute("INSERT INTO OpLog (OCode, LoginDate, LoginTime, LogoutDate) "
                         "VALUES (1, ?, ?, ?)",
                         {45300 + i / 2, 3600 * (i % 2), i == 5 ? 0 : 45301});
        TableForm log("OpLog", "rowid",
                      "SELECT rowid, OCode, LoginDate, LoginTime, LogoutDate FROM OpLog "
                      "ORDER BY OCode, LoginDate, LoginTime, LogoutDate, LogoutTime");
        log.FindRec();
        setCriteria("LogoutDate = ''");
        click("cmdFind");
        // The empty-date condition lands on rowid 6, the only row inserted with LogoutDate 0.
        QCOMPARE(log.key().toInt(), 6);
        setCriteria("OCode = 1 and LoginDate >= #07-01-2024#");
        click("cmdFind");
        const int first = log.key().toInt();
        // Next leaves the first match for another row without any message.
        click("cmdFNext");
        QVERIFY(log.key().toInt() != first);
        QCOMPARE(said(), QString());
    }

    void listOpensTheSameMatches()
    {
        QList<qint64> k;
        // x%12 and E_12 hold the LIKE wildcards % and _; all four ending in 12 on computer 2
        // match, while F12 on computer 3 is excluded by ComNo = 2.
        for (const char* ic : {"A12", "B99", "C12", "x%12", "E_12"})
            k << addBooking(ic, 2);
        addBooking("F12", 3);
        std::unique_ptr<TableForm> form(bookingForm());
        form->FindRec();
        addCondition("Customer ID", "Like *N", "12");
        addCondition("Computer ID", "=", "2");

        QList<qint64> walked;
        click("cmdFind");
        // Walks Find and Next until nothing is found, a message appears or Next stays on the same
        // row; the cap of 10 bounds the loop.
        while (pane()->bFound && said().isEmpty() && walked.size() < 10) {
            if (!walked.isEmpty() && walked.last() == form->key().toLongLong())
                break; // Next stepped past the last row
            walked << form->key().toLongLong();
            click("cmdFNext");
        }
        click("cmdNewList");
        QPointer<frmFindRes> first = pane()->frmNewFound;
        QVERIFY(first);
        QCOMPARE(first->tTableName, QStringLiteral("Booking"));
        QList<qint64> listed;
        for (int r = 0; r < first->result()->recordCount(); ++r)
            listed << first->result()->keyAt(r);
        // The list holds the same keys in the same order as the walk.
        QCOMPARE(walked, listed);
        QCOMPARE(listed, QList<qint64>({k[0], k[2], k[3], k[4]}));

        click("cmdNewList"); // a second window; the first stays open
        QVERIFY(first);
        QVERIFY(pane()->frmNewFound && pane()->frmNewFound != first);
        // Both result windows are deleted here, since cleanup only deletes the pane.
        delete pane()->frmNewFound;
        delete first;
    }

    void closingThePaneUnloadsIt()
    {
        QWidget picture4; // the main window's left pane
        MainWindowParts parts;
        parts.leftPane = &picture4;
        // Registering the left pane makes FindRec dock the search pane into it; the empty
        // registration at the end undoes this.
        RegisterMainWindow(parts);
        std::unique_ptr<TableForm> form(bookingForm());
        form->FindRec();
        QCOMPARE(pane()->parentWidget(), &picture4); // docked
        QVERIFY(picture4.isVisible());
        setCriteria("BookNo = 1");
        QPointer<frmFindRec> old = pane();
        click("cmdClose");
        // The wait lets queued events run, and the flush destroys the pane, so the QPointer turns
        // null and the left pane is hidden.
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);
        QVERIFY(!picture4.isVisible());
        // A hidden pane is not re-targeted by activation ...
        form->Activate();
        QVERIFY(!pane());
        form->FindRec(); // ... and the next Find loads a fresh pane with an empty criteria box
        QVERIFY(pane());
        QCOMPARE(criteria(), QString());
        delete pane();
        RegisterMainWindow({});
    }
};

QTEST_MAIN(TestFindPane)
#include "tst_findpane.moc"
