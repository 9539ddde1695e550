/*
 * Tests RecordForm, the base of the table windows, through two small subclasses over a scratch
 * table. ScratchForm has text boxes bound to columns and a child grid of related items.
 * ScratchLogForm's grid shows the rows themselves, and it leaves the toolbar alone. init creates
 * the tables, a prompter and a plain QWidget main window with a toolbar, and registers them;
 * cleanup undoes each registration and resets the static KeyList settings. Tests call the forms'
 * command slots directly and compare position, status text, shown values, database contents and
 * the toolbar's enabled pattern. Some tests shrink KeyList reads so keys are read in pages and
 * rows counted in the background, and wait for that with QTRY_ checks.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/Transaction.h"
#include "platform/Registry.h"
#include "windows/MainServices.h"
#include "windows/PrintSources.h"
#include "windows/RecordForm.h"
#include "windows/SearchTarget.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QtTest>
#include <atomic>

namespace {
// A small table window over a scratch table with a grid of its items.
class ScratchForm : public RecordForm
{
public:
    QLineEdit* name;
    QLineEdit* qty;
    QTableView* grid;

    // Rows are selected in SNo order, so after addRows position n shows "Rn" until rows are
    // deleted. printEntries {1, 5} are the print-menu entries this window offers, which
    // printEntries() reports as "10001".
    static Definition definition()
    {
        Definition d;
        d.name = QStringLiteral("frmScratch");
        d.caption = QStringLiteral("Scratch Details");
        d.table = QStringLiteral("Scratch");
        d.keyColumn = QStringLiteral("SNo");
        d.select = QStringLiteral("SELECT SNo, SName, SQty FROM Scratch ORDER BY SNo");
        d.printEntries = {1, 5};
        d.minimumTwips = QSize(7710, 6150);
        return d;
    }
    // keyedGrid: the grid holds the items' keys and reads their rows a page at a time.
    // rowNumbers false: the grid's row numbers hidden by the window.
    explicit ScratchForm(bool withPrint = true, bool keyedGrid = false, bool rowNumbers = true)
        : RecordForm(withPrintDef(withPrint))
    {
        name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("Text1_0"));
        qty = new QLineEdit(this);
        qty->setObjectName(QStringLiteral("Text1_1"));
        // qty is bound as an Integer field, so text that is not a whole number is refused on
        // Update, as badNumberIsRefusedBeforeSaving shows with "12x".
        binder().bind(name, QStringLiteral("SName"));
        binder().bind(qty, QStringLiteral("SQty"), FieldBinder::Kind::Integer, 0);
        grid = new QTableView(this);
        grid->setObjectName(QStringLiteral("grdDataGrid"));
        grid->move(8, 120);
        if (!rowNumbers)
            grid->verticalHeader()->hide();
        // The ? is filled with the current row's SNo, so the grid follows the current row. Passing
        // INo as the key column gives the keyed grid that reads its rows a page at a time; an
        // empty string gives the plain grid.
        addChildGrid(grid,
                     QStringLiteral("SELECT INo, SNo, IText FROM ScratchItem WHERE SNo=? "
                                    "ORDER BY INo"),
                     QStringLiteral("SNo"), {"Item", "Scratch", "Text"},
                     keyedGrid ? QStringLiteral("INo") : QString());
        // Load comes last, after the bindings and the grid exist, so the first row fills the boxes
        // and the grid while the window is being built.
        Load();
    }
    // Without print, printEntries is emptied: the window offers no print entries and toolbar
    // button 7 stays off.
    static Definition withPrintDef(bool withPrint)
    {
        Definition d = definition();
        if (!withPrint)
            d.printEntries.clear();
        return d;
    }
    // 1-based, matching the number in statusText ("Record: 3" at position 3).
    int position() const { return primaryRecordset()->absolutePosition(); }
    QString shownName() const { return name->text(); }
};

// Keys reach the widget that has the focus, as they do at the counter.
void pressKey(QWidget& f, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget* focus = QApplication::focusWidget();
    // The key goes to the focused widget only if it lies inside the form; otherwise it goes to the
    // form itself.
    QTest::keyClick(focus && f.isAncestorOf(focus) ? focus : &f, key, mods);
}

// The grid-only variant: the rows themselves in a grid, the toolbar left alone.
class ScratchLogForm : public RecordForm
{
public:
    QTableView* grid;
    ScratchLogForm() : RecordForm(definition())
    {
        grid = new QTableView(this);
        grid->setObjectName(QStringLiteral("grdDataGrid"));
        // The grid shows the primary rows under these three captions, and selecting a row in it
        // moves the window there (see gridOnlyWindow).
        setPrimaryGrid(grid, {"No", "Name", "Quantity"});
        Load();
    }
    static Definition definition()
    {
        Definition d = ScratchForm::definition();
        d.name = QStringLiteral("frmScratchLog");
        d.printEntries.clear();
        // Without the toolbar and without Close as the default button, the window neither changes
        // the toolbar nor closes on Enter; gridOnlyWindow checks both.
        d.usesToolbar = false;
        d.closeIsDefault = false;
        return d;
    }
    int position() const { return primaryRecordset()->absolutePosition(); }
};

// Numbers 1 to 16 with separators in places 9, 11 and 14, so actions() 0 to 7 are buttons 1 to 8.
// actions()[6] is button 7, which carries the five-entry menu that printEntries() reads.
QToolBar* makeToolbar(QWidget* parent)
{
    auto* bar = new QToolBar(parent);
    for (int i = 1; i <= 16; ++i) {
        if (i == 9 || i == 11 || i == 14) {
            bar->addSeparator();
            continue;
        }
        QAction* a = bar->addAction(QString::number(i));
        if (i == 7) {
            auto* menu = new QMenu(parent);
            for (int e = 1; e <= 5; ++e)
                menu->addAction(QStringLiteral("entry%1").arg(e));
            a->setMenu(menu);
        }
    }
    return bar;
}
} // namespace

class TestRecordForm : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompts;
    std::unique_ptr<QWidget> m_main;
    QToolBar* m_toolbar = nullptr;

    Connection& db() { return m_fx->db(); }
    // Adds rows R1 to Rn with SQty equal to their number. The tables are created fresh in init, so
    // SNo runs 1 to n when the table starts empty.
    void addRows(int n)
    {
        for (int i = 1; i <= n; ++i)
            db().execute(QStringLiteral("INSERT INTO Scratch (SName, SQty) VALUES (?, ?)"),
                         {QStringLiteral("R%1").arg(i), i});
    }
    // "1010..." for toolbar buttons 1 to 8 (separators never among them).
    QString toolbarState() const
    {
        QString s;
        // For example, "11001111" means buttons 3 and 4 are off and the rest are on.
        const auto actions = m_toolbar->actions();
        for (int i = 0; i < 8; ++i)
            s += actions[i]->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
    QString printEntries() const
    {
        QString s;
        // One character per entry of button 7's menu, "1" when the entry is visible.
        for (QAction* a : m_toolbar->actions()[6]->menu()->actions())
            s += a->isVisible() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
    // Collects every prompt text titled "Error Result" shown so far, so its size counts the errors
    // reported.
    QStringList errors() const { return m_prompts->textsTitled(QStringLiteral("Error Result")); }
    void setReg(const QString& name, int value)
    {
        // Writes a DWORD under the database's registry key; prompts and
        // deleteMovesOnAndEmptiesQuietly use it for PromptUpd and PromptDel.
        SetRegValue(kRegDatabase, name, value, REG_DWORD);
    }

private Q_SLOTS:
    void init()
    {
        // A new fixture for every test, so each starts with empty Scratch and ScratchItem tables.
        m_fx = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompter>();
        db().exec(QStringLiteral(
            "CREATE TABLE Scratch (SNo INTEGER PRIMARY KEY AUTOINCREMENT, SName TEXT, SQty "
            "INTEGER NOT NULL DEFAULT 0);"
            "CREATE TABLE ScratchItem (INo INTEGER PRIMARY KEY AUTOINCREMENT, SNo INTEGER, "
            "IText TEXT);"));
        m_main = std::make_unique<QWidget>();
        m_toolbar = makeToolbar(m_main.get());
        MainWindowParts parts;
        parts.window = m_main.get();
        parts.toolbar = m_toolbar;
        RegisterMainWindow(parts);
        // The card preview of entries 1 and 5 is there.
        PrintPreviewTargets().memberCard = [](const MemberCardRequest&) {};
    }
    void cleanup()
    {
        // The KeyList settings are set on the class rather than on a form, so they are reset here
        // or they would carry into the next test.
        KeyList::setKeysPerRead(0);
        KeyList::setForwardReach(0);
        KeyList::setCountProbe({});
        // Registrations are cleared before m_main is destroyed, so nothing registered points at a
        // deleted main window or toolbar.
        PrintPreviewTargets() = {};
        RegisterMainWindow({});
        m_main.reset();
        m_prompts.reset();
        m_fx.reset();
    }

    void emptyTable()
    {
        QList<int> progress;
        // Records only the "Fetching" percentages. Even an empty table reports 0 and then 100
        // while the form loads.
        SetProgressHandler([&](const QString& caption, int percent) {
            if (caption == QLatin1String("Fetching"))
                progress << percent;
        });
        ScratchForm f;
        SetProgressHandler({});
        QCOMPARE(progress, (QList<int>{0, 100}));
        QCOMPARE(f.statusText(), QStringLiteral("Record: None"));
        QVERIFY(!f.findChild<QPushButton*>("cmdEdit")->isEnabled());
        QCOMPARE(f.grid->model()->rowCount(), 0);
        QCOMPARE(toolbarState(), QStringLiteral("11001111")); // no Edit without a row
        // Next and Previous on an empty table are quiet, while First and Last each report one
        // error.
        f.cmdNext_Click();
        f.cmdPrevious_Click();
        QVERIFY(m_prompts->shown().isEmpty());
        QCOMPARE(f.statusText(), QStringLiteral("Record: None"));
        f.cmdFirst_Click();
        f.cmdLast_Click();
        QCOMPARE(errors().size(), 2); // there is no row to move to
        QCOMPARE(f.statusText(), QStringLiteral("Record: None"));

        // Add then Update on an empty table stores the first row, which becomes "Record: 1".
        f.cmdAdd_Click();
        QCOMPARE(f.state(), RecordForm::State::Adding);
        f.name->setText(QStringLiteral("First"));
        f.cmdUpdate_Click();
        QCOMPARE(f.state(), RecordForm::State::Browsing);
        QCOMPARE(f.statusText(), QStringLiteral("Record: 1"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT SName FROM Scratch")).toString(),
                 QStringLiteral("First"));
    }

    void navigation_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expected");
        // Five rows, start position, action and expected position. For example, PgDown from 1
        // reaches the last row, 5. RecMoveTo(6), past the last row, lands on 1, while 0 and -1
        // leave the position where it was.
        QTest::newRow("next") << 2 << "next" << 3;
        QTest::newRow("next on last stays") << 5 << "next" << 5;
        QTest::newRow("previous on first stays") << 1 << "previous" << 1;
        QTest::newRow("first") << 4 << "first" << 1;
        QTest::newRow("last") << 2 << "last" << 5;
        QTest::newRow("key down") << 2 << "Down" << 3;
        QTest::newRow("key up") << 2 << "Up" << 1;
        QTest::newRow("ctrl+up") << 4 << "Ctrl+Up" << 1;
        QTest::newRow("ctrl+down") << 2 << "Ctrl+Down" << 5;
        QTest::newRow("ctrl+shift+up is previous") << 4 << "Ctrl+Shift+Up" << 3;
        QTest::newRow("page down") << 1 << "PgDown" << 5;
        QTest::newRow("page up") << 5 << "PgUp" << 1;
        QTest::newRow("move to 3") << 1 << "to 3" << 3;
        QTest::newRow("move to 0 stays") << 4 << "to 0" << 4;
        QTest::newRow("move to -1 stays") << 4 << "to -1" << 4;
        QTest::newRow("move past the last lands first") << 4 << "to 6" << 1;
    }
    void navigation()
    {
        QFETCH(int, start);
        QFETCH(QString, action);
        QFETCH(int, expected);
        addRows(5);
        ScratchForm f;
        f.show();
        QVERIFY(f.RecMoveTo(start));
        QCOMPARE(f.position(), start);
        if (action == QLatin1String("next"))
            f.cmdNext_Click();
        else if (action == QLatin1String("previous"))
            f.cmdPrevious_Click();
        else if (action == QLatin1String("first"))
            f.cmdFirst_Click();
        else if (action == QLatin1String("last"))
            f.cmdLast_Click();
        else if (action.startsWith(QLatin1String("to ")))
            f.RecMoveTo(action.mid(3).toInt());
        else {
            // The action text is parsed as a key sequence, and its first key with its modifiers is
            // sent to the focused widget, as at the counter.
            const QKeySequence seq(action == QLatin1String("PgDown") ? QStringLiteral("PgDown")
                                                                     : action);
            pressKey(f, seq[0].key(), seq[0].keyboardModifiers());
        }
        QCOMPARE(f.position(), expected);
        QCOMPARE(f.statusText(), QStringLiteral("Record: %1").arg(expected));
        QCOMPARE(f.shownName(), QStringLiteral("R%1").arg(expected));
        QVERIFY(errors().isEmpty());
    }

    void keysAreIgnoredWhileChanging()
    {
        addRows(3);
        auto* f = new ScratchForm; // closing deletes it
        QPointer<ScratchForm> alive(f);
        f->show();
        f->cmdEdit_Click();
        // While Editing, Down, PageDown and Esc all do nothing: the position stays 1 and the
        // window stays open.
        pressKey(*f, Qt::Key_Down);
        pressKey(*f, Qt::Key_PageDown);
        pressKey(*f, Qt::Key_Escape);
        QCOMPARE(f->position(), 1);
        QVERIFY(f->isVisible());
        QCOMPARE(f->state(), RecordForm::State::Editing);
        // Browsing: Esc closes.
        f->cmdCancel_Click();
        pressKey(*f, Qt::Key_Escape);
        // Closing deletes the window later, so the check waits until the QPointer clears.
        QTRY_VERIFY(!alive);

        // Enter in a box presses Close, the window's default button.
        auto* g = new ScratchForm;
        QPointer<ScratchForm> gAlive(g);
        g->show();
        QVERIFY(QTest::qWaitForWindowActive(g));
        g->name->setFocus();
        QTest::keyClick(g->name, Qt::Key_Return);
        QTRY_VERIFY(!gAlive);
    }

    void moveFromOutsideNeverLeavesAPendingRow()
    {
        addRows(3);
        ScratchForm f;
        f.RecMoveTo(2);
        f.cmdEdit_Click();
        f.name->setText(QStringLiteral("typed"));
        // Both moves are refused while editing and return false. The typing stays in the box and
        // the stored row is unchanged.
        QVERIFY(!f.RecMoveTo(3));
        QVERIFY(!f.RecMoveToKey(3));
        QCOMPARE(f.position(), 2);
        QCOMPARE(f.name->text(), QStringLiteral("typed"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT SName FROM Scratch WHERE SNo=2")).toString(),
                 QStringLiteral("R2"));
        f.cmdAdd_Click(); // refused while editing
        QCOMPARE(f.state(), RecordForm::State::Editing);
        f.cmdCancel_Click();
        QVERIFY(f.RecMoveToKey(3));
        QCOMPARE(f.position(), 3);
        // No row has key 99, so the move fails.
        QVERIFY(!f.RecMoveToKey(99));
    }

    void updateWritesOnlyChangedColumns()
    {
        addRows(3);
        ScratchForm f;
        f.RecMoveTo(2);
        // Another station changes the quantity meanwhile; the window saves only the name.
        db().execute(QStringLiteral("UPDATE Scratch SET SQty=77 WHERE SNo=2"));
        f.cmdEdit_Click();
        f.name->setText(QStringLiteral("Renamed"));
        f.cmdUpdate_Click();
        QVERIFY(errors().isEmpty());
        QCOMPARE(f.state(), RecordForm::State::Browsing);
        // "Renamed/77": the name was saved and the other station's quantity kept, so Update wrote
        // only the column that was changed.
        QCOMPARE(db().scalar(QStringLiteral("SELECT SName || '/' || SQty FROM Scratch WHERE "
                                            "SNo=2"))
                     .toString(),
                 QStringLiteral("Renamed/77"));
    }

    void conflictingSaveIsAnErrorAndKeepsTheTyping_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("changed") << "UPDATE Scratch SET SName='Other' WHERE SNo=2";
        QTest::newRow("deleted") << "DELETE FROM Scratch WHERE SNo=2";
    }
    void conflictingSaveIsAnErrorAndKeepsTheTyping()
    {
        QFETCH(QString, meanwhile);
        addRows(3);
        ScratchForm f;
        f.RecMoveTo(2);
        db().execute(meanwhile);
        f.cmdEdit_Click();
        f.name->setText(QStringLiteral("Mine"));
        // Whether the row was changed or deleted meanwhile, Update reports one error, stays in
        // Editing with the typing in the box, and writes nothing.
        f.cmdUpdate_Click();
        QCOMPARE(errors().size(), 1);
        QCOMPARE(f.state(), RecordForm::State::Editing);
        QCOMPARE(f.name->text(), QStringLiteral("Mine"));
        QVERIFY(db().scalar(QStringLiteral("SELECT count(*) FROM Scratch WHERE SName='Mine'"))
                    .toInt() == 0);
        f.cmdCancel_Click();
        QCOMPARE(f.state(), RecordForm::State::Browsing);
    }

    void badNumberIsRefusedBeforeSaving()
    {
        addRows(1);
        ScratchForm f;
        f.cmdEdit_Click();
        f.name->setText(QStringLiteral("Changed"));
        f.qty->setText(QStringLiteral("12x"));
        // "12x" is refused with one error while still in Editing, and the name is not written
        // either. After "12", Update saves both columns and the error count stays at 1.
        f.cmdUpdate_Click();
        QCOMPARE(errors().size(), 1);
        QCOMPARE(f.state(), RecordForm::State::Editing);
        QCOMPARE(db().scalar(QStringLiteral("SELECT SName FROM Scratch")).toString(),
                 QStringLiteral("R1"));
        f.qty->setText(QStringLiteral("12"));
        f.cmdUpdate_Click();
        QCOMPARE(errors().size(), 1);
        QCOMPARE(db().scalar(QStringLiteral("SELECT SName || SQty FROM Scratch")).toString(),
                 QStringLiteral("Changed12"));
    }

    void prompts_data()
    {
        QTest::addColumn<int>("promptUpd"); // -1: absent
        QTest::addColumn<int>("promptDel");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("updAsked");
        QTest::addColumn<bool>("delAsked");
        QTest::addColumn<bool>("done");
        // With neither setting written, Update does not ask and Delete does. With both off,
        // nothing is asked, so a No answer still lets both go through.
        QTest::newRow("absent: delete asks")
            << -1 << -1 << int(Prompter::Yes) << false << true << true;
        QTest::newRow("absent, no keeps the row")
            << -1 << -1 << int(Prompter::No) << false << true << false;
        QTest::newRow("both on, yes") << 1 << 1 << int(Prompter::Yes) << true << true << true;
        QTest::newRow("both on, no") << 1 << 1 << int(Prompter::No) << true << true << false;
        QTest::newRow("both off") << 0 << 0 << int(Prompter::No) << false << false << true;
    }
    void prompts()
    {
        QFETCH(int, promptUpd);
        QFETCH(int, promptDel);
        QFETCH(int, answer);
        QFETCH(bool, updAsked);
        QFETCH(bool, delAsked);
        QFETCH(bool, done);
        // Only the settings given in the row are written, so "absent" rows test the behaviour with
        // neither value stored.
        if (promptUpd >= 0)
            setReg(QStringLiteral("PromptUpd"), promptUpd);
        if (promptDel >= 0)
            setReg(QStringLiteral("PromptDel"), promptDel);
        addRows(2);
        ScratchForm f;
        f.cmdEdit_Click();
        f.name->setText(QStringLiteral("Asked"));
        // The answer given to the prompts that follow, here the update confirmation.
        m_prompts->answer(answer);
        f.cmdUpdate_Click();
        QCOMPARE(m_prompts->titles().contains(QStringLiteral("Update Confirmation")), updAsked);
        const bool saved =
            db().scalar(QStringLiteral("SELECT SName FROM Scratch WHERE SNo=1")).toString() ==
            QLatin1String("Asked");
        // The name is saved unless the update was asked and refused. The window goes back to
        // Browsing only when it was saved.
        QCOMPARE(saved, !updAsked || done);
        QCOMPARE(f.state(), saved ? RecordForm::State::Browsing : RecordForm::State::Editing);
        f.cmdCancel_Click();

        m_prompts->clear();
        m_prompts->answer(answer);
        f.cmdDelete_Click();
        QCOMPARE(m_prompts->titles().contains(QStringLiteral("Delete Confirmation")), delAsked);
        const int left = db().scalar(QStringLiteral("SELECT count(*) FROM Scratch")).toInt();
        // From two rows, one is left when the delete went through and two when it was refused.
        QCOMPARE(left, (!delAsked || done) ? 1 : 2);
        QVERIFY(errors().isEmpty());
    }

    void cancelKeepsThePlace()
    {
        addRows(8);
        ScratchForm f;
        // Cancel after Edit of row 7: the row stays, with its stored values.
        f.RecMoveTo(7);
        f.cmdEdit_Click();
        f.name->setText(QStringLiteral("dropped"));
        f.cmdCancel_Click();
        QCOMPARE(f.position(), 7);
        QCOMPARE(f.shownName(), QStringLiteral("R7"));
        QCOMPARE(f.statusText(), QStringLiteral("Record: 7"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT SName FROM Scratch WHERE SNo=7")).toString(),
                 QStringLiteral("R7"));
        // Cancel after Add: the new row is dropped, back on the row where Add began.
        f.RecMoveTo(4);
        f.cmdAdd_Click();
        f.name->setText(QStringLiteral("never"));
        f.cmdCancel_Click();
        QCOMPARE(f.position(), 4);
        QCOMPARE(f.shownName(), QStringLiteral("R4"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM Scratch")).toInt(), 8);
        // An earlier Add does not pull a later edit's Cancel back to where it began.
        f.cmdAdd_Click();
        f.name->setText(QStringLiteral("New"));
        f.cmdUpdate_Click();
        // The new row goes last, as row 9 of 9.
        QCOMPARE(f.position(), 9);
        QCOMPARE(f.statusText(), QStringLiteral("Record: 9"));
        f.RecMoveTo(2);
        f.cmdEdit_Click();
        f.cmdCancel_Click();
        QCOMPARE(f.position(), 2);
        // An Add on an empty table, cancelled: no row, no error.
        db().execute(QStringLiteral("DELETE FROM Scratch"));
        f.cmdRefresh_Click();
        f.cmdAdd_Click();
        f.cmdCancel_Click();
        QCOMPARE(f.statusText(), QStringLiteral("Record: None"));
        QVERIFY(errors().isEmpty());
    }

    void deleteMovesOnAndEmptiesQuietly()
    {
        // With PromptDel off, each delete goes through without a confirmation.
        setReg(QStringLiteral("PromptDel"), 0);
        addRows(3);
        ScratchForm f;
        // Deleting the last of three rows moves to the new last row, 2. Deleting the first then
        // shows the row after it. Deleting the only remaining row empties the window without an
        // error.
        f.cmdLast_Click();
        f.cmdDelete_Click();
        QCOMPARE(f.position(), 2);
        QCOMPARE(f.statusText(), QStringLiteral("Record: 2"));
        f.cmdFirst_Click();
        f.cmdDelete_Click();
        QCOMPARE(f.shownName(), QStringLiteral("R2")); // the next row took its place
        f.cmdDelete_Click();
        QCOMPARE(f.statusText(), QStringLiteral("Record: None"));
        QVERIFY(!f.findChild<QPushButton*>("cmdEdit")->isEnabled());
        QCOMPARE(f.shownName(), QString());
        QVERIFY(errors().isEmpty());
        QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM Scratch")).toInt(), 0);
    }

    void refreshKeepsThePosition()
    {
        addRows(10);
        // Two windows over the same table: other adds the row that f must only see after its
        // Refresh.
        ScratchForm other;
        ScratchForm f;
        f.RecMoveTo(5);
        // f keeps showing R5 until Refresh. After it, position 5 among the remaining 4 to 10 is
        // SNo 8, so R8 is shown.
        db().execute(QStringLiteral("DELETE FROM Scratch WHERE SNo <= 3"));
        QCOMPARE(f.shownName(), QStringLiteral("R5")); // not seen before Refresh
        f.cmdRefresh_Click();
        QCOMPARE(f.position(), 5);
        QCOMPARE(f.shownName(), QStringLiteral("R8"));
        // A row added in one window shows in another after its Refresh.
        other.cmdAdd_Click();
        other.name->setText(QStringLiteral("Added"));
        other.cmdUpdate_Click();
        // Before its Refresh, f's Last is still R10, the last row it had read.
        f.cmdLast_Click();
        QCOMPARE(f.shownName(), QStringLiteral("R10"));
        f.cmdRefresh_Click();
        f.cmdLast_Click();
        QCOMPARE(f.shownName(), QStringLiteral("Added"));
    }

    void gridFollowsTheCurrentRow()
    {
        addRows(3);
        // Row 1 has two items, row 2 one and row 3 one, with texts of different widths so column
        // widths can be compared.
        db().execute(QStringLiteral("INSERT INTO ScratchItem (SNo, IText) VALUES "
                                    "(1,'a much longer item text'),(1,'b'),(2,'c'),"
                                    "(3,'an item text longer than any before it')"));
        ScratchForm f;
        QCOMPARE(f.grid->model()->rowCount(), 2);
        QCOMPARE(f.grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Text"));
        // Each column as wide as what it shows, its whole caption included, so that a narrow
        // column does not take the room of the widest.
        QHeaderView* header = f.grid->horizontalHeader();
        for (int c = 0; c < 3; ++c)
            QVERIFY(header->sectionSize(c) >= header->sectionSizeHint(c));
        QVERIFY(f.grid->columnWidth(2) >
                f.grid->fontMetrics().horizontalAdvance(QStringLiteral("a much longer item")));
        QVERIFY(f.grid->columnWidth(0) < f.grid->columnWidth(2));
        // A move keeps the columns where they were, and widens one for a wider value.
        const int wide = f.grid->columnWidth(2);
        f.cmdNext_Click();
        QCOMPARE(f.grid->model()->rowCount(), 1);
        QCOMPARE(f.grid->columnWidth(2), wide);
        f.cmdAdd_Click();
        QCOMPARE(f.grid->model()->rowCount(), 0); // unbound while adding
        f.cmdCancel_Click();                      // back on the second row, where Add began
        QCOMPARE(f.grid->model()->rowCount(), 1);
        f.cmdNext_Click();
        QVERIFY(f.grid->columnWidth(2) > f.grid->fontMetrics().horizontalAdvance(QStringLiteral(
                                             "an item text longer than any before it")));
    }

    // A grid read a page at a time shows every related row, scrolled to its end, after a
    // move and back; its row numbers fit the last one.
    void pagedGridShowsEveryRow_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("rowNumbers");
        QTest::newRow("fewer than a page") << 3 << true;
        QTest::newRow("many pages") << 250 << true;
        QTest::newRow("row numbers hidden") << 250 << false;
    }
    void pagedGridShowsEveryRow()
    {
        QFETCH(int, items);
        QFETCH(bool, rowNumbers);
        addRows(2);
        {
            // The inserts are committed in one transaction before the form is built, so it reads
            // every item.
            Transaction t(db());
            for (int i = 1; i <= items; ++i)
                db().execute(QStringLiteral("INSERT INTO ScratchItem (SNo, IText) VALUES (1, ?)"),
                             {QStringLiteral("item %1").arg(i)});
            db().execute(QStringLiteral("INSERT INTO ScratchItem (SNo, IText) VALUES (2, 'x')"));
            t.commit();
        }
        ScratchForm f(true, true, rowNumbers);
        f.show();
        // Waits until every row is read, then scrolls to the end and repaints so the last pages
        // are drawn. It checks each row's text from the last to the first, and that the row
        // numbers are shown or hidden as asked and wide enough for the last number.
        const auto everyRowShown = [&] {
            QAbstractItemModel* m = f.grid->model();
            QTRY_COMPARE(m->rowCount(), items);
            f.grid->scrollToBottom();
            f.grid->viewport()->repaint();
            for (int r = items - 1; r >= 0; --r)
                QCOMPARE(m->data(m->index(r, 2)).toString(), QStringLiteral("item %1").arg(r + 1));
            QCOMPARE(f.grid->verticalHeader()->isVisible(), rowNumbers);
            const QString last = QString::number(items);
            if (rowNumbers)
                QVERIFY(f.grid->verticalHeader()->width() >
                        f.grid->verticalHeader()->fontMetrics().horizontalAdvance(last));
        };
        everyRowShown();
        // QTRY_COMPARE and QCOMPARE inside the lambda return only from the lambda, so a failure is
        // checked here before the test goes on.
        if (QTest::currentTestFailed())
            return;
        // Row 2 has a single item "x". Previous then returns to row 1, whose paged grid must again
        // show every item.
        f.cmdNext_Click();
        QCOMPARE(f.grid->model()->rowCount(), 1);
        QCOMPARE(f.grid->model()->data(f.grid->model()->index(0, 2)).toString(),
                 QStringLiteral("x"));
        f.cmdPrevious_Click();
        everyRowShown();
        QCOMPARE(f.statusText(), QStringLiteral("Record: 1"));
    }

    void fieldsLockWhileBrowsing()
    {
        addRows(1);
        ScratchForm f;
        QVERIFY(f.name->isReadOnly());
        f.cmdEdit_Click();
        QVERIFY(!f.name->isReadOnly());
        // While editing, Add is hidden and Update shown.
        QVERIFY(!f.findChild<QPushButton*>("cmdAdd")->isVisible() ||
                !f.findChild<QPushButton*>("cmdAdd")->isVisibleTo(&f));
        QVERIFY(f.findChild<QPushButton*>("cmdUpdate")->isVisibleTo(&f));
        QVERIFY(!f.findChild<QPushButton*>("cmdNext")->isEnabled());
        f.cmdCancel_Click();
        QVERIFY(f.name->isReadOnly());
        QVERIFY(f.findChild<QPushButton*>("cmdNext")->isEnabled());
    }

    void toolbarFollowsTheState_data()
    {
        QTest::addColumn<bool>("withPrint");
        QTest::addColumn<bool>("withPreview");
        QTest::addColumn<QString>("browse");
        QTest::addColumn<QString>("entries");
        // While browsing, "11101111" has only button 4 off. Without printout or preview, button 7
        // is off too and no print entry is visible.
        QTest::newRow("printable") << true << true << "11101111"
                                   << "10001";
        QTest::newRow("no printout") << false << true << "11101101"
                                     << "00000";
        // Print stays off while the window's preview is not there.
        QTest::newRow("no preview yet") << true << false << "11101101"
                                        << "00000";
    }
    void toolbarFollowsTheState()
    {
        QFETCH(bool, withPrint);
        QFETCH(bool, withPreview);
        QFETCH(QString, browse);
        QFETCH(QString, entries);
        if (!withPreview)
            PrintPreviewTargets().memberCard = {};
        addRows(2);
        ScratchForm f(withPrint);
        QCOMPARE(toolbarState(), browse);
        QCOMPARE(printEntries(), entries);
        f.cmdAdd_Click();
        // Adding and Editing leave only button 4 on.
        QCOMPARE(toolbarState(), QStringLiteral("00010000"));
        f.cmdCancel_Click();
        QCOMPARE(toolbarState(), browse);
        f.cmdEdit_Click();
        QCOMPARE(toolbarState(), QStringLiteral("00010000"));
        f.cmdUpdate_Click();
        QCOMPARE(toolbarState(), browse);
        // Deactivate turns off all eight buttons and hides every print entry; Activate puts back
        // the browsing pattern.
        f.Deactivate();
        QCOMPARE(toolbarState(), QStringLiteral("00000000"));
        QCOMPARE(printEntries(), QStringLiteral("00000"));
        f.Activate();
        QCOMPARE(toolbarState(), browse);
        QCOMPARE(printEntries(), entries);
    }

    void activationBetweenChildWindows()
    {
        addRows(2);
        auto* area = new QMdiArea(m_main.get());
        // MainWindow() returns the current registration, which is re-registered with the MDI area
        // added.
        MainWindowParts parts = MainWindow();
        parts.mdiArea = area;
        RegisterMainWindow(parts);
        m_main->resize(1000, 800);
        area->resize(1000, 800);
        m_main->show();
        auto* a = new ScratchForm(true);
        auto* b = new ScratchForm(false);
        ShowChildWindow(a);
        ShowChildWindow(b);
        QMdiSubWindow* subA = area->subWindowList().at(0);
        QMdiSubWindow* subB = area->subWindowList().at(1);
        area->setActiveSubWindow(subA);
        a->cmdAdd_Click();
        QCOMPARE(toolbarState(), QStringLiteral("00010000"));
        // Activating b shows b's own browsing pattern, without print. Back on a, its adding
        // pattern returns and stays when the inactive b moves.
        area->setActiveSubWindow(subB);
        QCOMPARE(toolbarState(), QStringLiteral("11101101"));
        QCOMPARE(printEntries(), QStringLiteral("00000"));
        // b, inactive, must not touch the toolbar of a.
        area->setActiveSubWindow(subA);
        QCOMPARE(toolbarState(), QStringLiteral("00010000"));
        b->cmdNext_Click();
        QCOMPARE(toolbarState(), QStringLiteral("00010000"));
        a->cmdCancel_Click();
        QCOMPARE(toolbarState(), QStringLiteral("11101111"));
        QCOMPARE(printEntries(), QStringLiteral("10001"));
        QPointer<ScratchForm> closed(a);
        // CloseRec deletes the window later, after which one subwindow is left.
        a->CloseRec();
        QTRY_VERIFY(!closed);
        QCOMPARE(area->subWindowList().size(), 1);
    }

    // A table larger than one read of keys, changed by others while the window reads them.
    void largeTableChangedByOthers()
    {
        addRows(30);
        // Keys are read eight at a time, so the grid first holds eight rows.
        KeyList::setKeysPerRead(8);
        ScratchLogForm f;
        QCOMPARE(f.grid->model()->rowCount(), 8);
        QCOMPARE(f.statusText(), QStringLiteral("Record: 1"));
        // The key list stays as it was when the window first read it: 30 keys that still include 3
        // and 20 but not 31. So Last is record 30, and a deleted key's row reads as null.
        db().execute(QStringLiteral("DELETE FROM Scratch WHERE SNo IN (3, 20)"));
        db().execute(QStringLiteral("INSERT INTO Scratch (SName) VALUES ('Late')"));
        f.cmdLast_Click();
        QCOMPARE(f.current("SName").toString(), QStringLiteral("R30"));
        QTRY_COMPARE(f.statusText(), QStringLiteral("Record: 30"));
        QCOMPARE(f.current("SName").toString(), QStringLiteral("R30"));
        QCOMPARE(f.grid->model()->rowCount(), 30);
        QCOMPARE(f.grid->currentIndex().row(), 29);
        // The search pane moves by key and by position.
        QVERIFY(f.RecMoveToKey(12));
        QCOMPARE(f.statusText(), QStringLiteral("Record: 12"));
        QCOMPARE(f.current("SName").toString(), QStringLiteral("R12"));
        QVERIFY(!f.RecMoveToKey(31)); // added after the window read its keys
        QVERIFY(f.RecMoveTo(20));
        QCOMPARE(f.currentKey().toInt(), 20);
        QVERIFY(f.current("SName").isNull()); // deleted meanwhile
        // Refresh keeps the position among the rows as they are now.
        QVERIFY(f.RecMoveTo(25));
        // After Refresh the keys are 1, 2, 4 to 19 and 21 to 31, 29 in all. Position 25 is then
        // key 27 and key 31 is position 29.
        f.cmdRefresh_Click();
        QCOMPARE(f.statusText(), QStringLiteral("Record: 25"));
        QCOMPARE(f.current("SName").toString(), QStringLiteral("R27"));
        QVERIFY(f.RecMoveToKey(31));
        QCOMPARE(f.statusText(), QStringLiteral("Record: 29"));
        QCOMPARE(f.current("SName").toString(), QStringLiteral("Late"));
        // The rest arrives while the window is idle.
        f.cmdRefresh_Click();
        QTRY_VERIFY(f.primaryRecordset()->allKeysRead());
        QCOMPARE(f.grid->model()->rowCount(), 29);
        QVERIFY(m_prompts->textsTitled(QStringLiteral("Error Result")).isEmpty());
    }

    // Near the end of a long table Last and Refresh answer without reading every key; the
    // record numbers, rows and bookmarks are as if every key had been read.
    void lastAndRefreshNearTheEnd()
    {
        addRows(300);
        KeyList::setKeysPerRead(8);
        // With keys read eight at a time and a forward reach of 20, Last shows the last row
        // without reading every key. Its number shows as "…" until the rows are counted.
        KeyList::setForwardReach(20);
        ScratchForm f;
        // The last row is shown at once; its number follows once the rows are counted.
        f.cmdLast_Click();
        QVERIFY(!f.primaryRecordset()->allKeysRead());
        QVERIFY(!f.primaryRecordset()->countKnown());
        QCOMPARE(f.statusText(), QStringLiteral("Record: \u2026"));
        QCOMPARE(f.shownName(), QStringLiteral("R300"));
        QTRY_COMPARE(f.statusText(), QStringLiteral("Record: 300"));
        QCOMPARE(f.shownName(), QStringLiteral("R300"));
        f.cmdPrevious_Click();
        QCOMPARE(f.statusText(), QStringLiteral("Record: 299"));
        QVERIFY(f.RecMoveTo(290));
        QCOMPARE(f.shownName(), QStringLiteral("R290"));
        // Others delete three rows before it and add one.
        db().execute(QStringLiteral("DELETE FROM Scratch WHERE SNo <= 3"));
        db().execute(QStringLiteral("INSERT INTO Scratch (SName) VALUES ('Late')"));
        f.cmdRefresh_Click();
        QVERIFY(!f.primaryRecordset()->allKeysRead());
        // The same position, now another row (once the rows are counted: found again from
        // the end at first).
        QTRY_COMPARE(f.statusText(), QStringLiteral("Record: 290"));
        QCOMPARE(f.shownName(), QStringLiteral("R293"));
        f.cmdLast_Click();
        QTRY_COMPARE(f.statusText(), QStringLiteral("Record: 298"));
        QCOMPARE(f.shownName(), QStringLiteral("Late"));
        QVERIFY(f.RecMoveToKey(295));
        QCOMPARE(f.statusText(), QStringLiteral("Record: 292"));
        // A bookmark taken at position 292 brings the window back there after First.
        const QVariant mark = f.primaryRecordset()->bookmark();
        f.cmdFirst_Click();
        QCOMPARE(f.shownName(), QStringLiteral("R4"));
        QVERIFY(f.primaryRecordset()->moveToBookmark(mark));
        QCOMPARE(f.primaryRecordset()->absolutePosition(), 292);
        // Refresh on the last row stays the last.
        f.cmdLast_Click();
        f.cmdRefresh_Click();
        QTRY_COMPARE(f.statusText(), QStringLiteral("Record: 298"));
        QCOMPARE(f.shownName(), QStringLiteral("Late"));
        // Next on the last row stays on 298.
        f.cmdNext_Click();
        QCOMPARE(f.statusText(), QStringLiteral("Record: 298"));
        QTRY_VERIFY(f.primaryRecordset()->allKeysRead());
        QCOMPARE(f.primaryRecordset()->recordCount(), 298);
        QVERIFY(f.RecMoveToKey(150));
        QCOMPARE(f.statusText(), QStringLiteral("Record: 147"));
        QVERIFY(errors().isEmpty());
    }

    void closeOrRefreshDuringACount_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("Close") << true;
        QTest::newRow("Refresh") << false;
    }
    // After Last the rows are counted on a thread of their own. Closing the window or Refresh
    // meanwhile breaks the count off, wherever the engine is in it: the count here is held
    // inside the engine's step, half done, until it is told to stop, so a window that waited
    // for it would not get on.
    void closeOrRefreshDuringACount()
    {
        QFETCH(bool, close);
        // Inserts 3000 rows R1 to R3000 with a recursive query.
        db().exec(QStringLiteral(
            "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 3000) "
            "INSERT INTO Scratch (SName, SQty) SELECT 'R' || i, i FROM k"));
        KeyList::setKeysPerRead(8);
        KeyList::setForwardReach(20);
        std::atomic<bool> hold{true};
        std::atomic<int> held{0}, stopped{0};
        // Runs inside the count step on the counting thread. While hold is set it blocks until the
        // count is told to stop or 30 seconds pass, and held and stopped show the test whether the
        // count was inside it and whether it was stopped.
        KeyList::setCountProbe([&](const std::atomic<bool>& stop) {
            if (!hold)
                return;
            ++held;
            // Long enough for any wait to show; a count never told to stop goes on after it.
            QDeadlineTimer deadline(30000);
            while (hold && !stop && !deadline.hasExpired())
                QThread::msleep(1);
            if (stop)
                ++stopped;
            --held;
        });
        ScratchForm f;
        f.cmdLast_Click();
        QCOMPARE(f.shownName(), QStringLiteral("R3000"));
        // Waits until the counting thread is held inside the probe.
        QTRY_COMPARE(held.load(), 1);
        QCOMPARE(f.statusText(), QStringLiteral("Record: \u2026"));
        // By the time cmdClose_Click returns, the recordset is gone and the held count has been
        // told to stop and has left the probe.
        if (close) {
            f.cmdClose_Click();
            QVERIFY(!f.primaryRecordset());
            QCOMPARE(stopped.load(), 1);
            QCOMPARE(held.load(), 0);
        } else {
            // Refresh stops the held count. Releasing hold then lets the new count finish at 3000.
            f.cmdRefresh_Click();
            QCOMPARE(stopped.load(), 1);
            QCOMPARE(f.shownName(), QStringLiteral("R3000"));
            // Refresh on the last row counts the rows again; let that count run.
            hold = false;
            QTRY_COMPARE(f.statusText(), QStringLiteral("Record: 3000"));
            QCOMPARE(f.shownName(), QStringLiteral("R3000"));
        }
        // The probe is cleared while hold, held and stopped, which it captures by reference, are
        // still in scope.
        KeyList::setCountProbe({});
        QVERIFY(errors().isEmpty());
    }

    void gridOnlyWindow()
    {
        addRows(5);
        // All eight buttons are turned off first; the grid-only window must leave them so through
        // load, activation and deactivation.
        EnableToolbarButtons(m_toolbar, 1, 8, false);
        auto* f = new ScratchLogForm;
        QPointer<ScratchLogForm> alive(f);
        QCOMPARE(toolbarState(), QStringLiteral("00000000")); // never touched
        QCOMPARE(f->grid->model()->rowCount(), 5);
        QCOMPARE(f->grid->model()->headerData(2, Qt::Horizontal).toString(),
                 QStringLiteral("Quantity"));
        QCOMPARE(f->grid->currentIndex().row(), 0);
        // A click on a row moves there; a move marks the row.
        f->grid->setCurrentIndex(f->grid->model()->index(3, 1));
        QCOMPARE(f->position(), 4);
        f->cmdPrevious_Click();
        QCOMPARE(f->grid->currentIndex().row(), 2);
        // While a row is edited the grid stays on it.
        f->cmdEdit_Click();
        // While editing, selecting row 0 is undone: the position stays 3 and the grid goes back to
        // row 2.
        f->grid->setCurrentIndex(f->grid->model()->index(0, 1));
        QCOMPARE(f->position(), 3);
        QCOMPARE(f->grid->currentIndex().row(), 2);
        f->cmdCancel_Click();
        f->Activate();
        f->Deactivate();
        QCOMPARE(toolbarState(), QStringLiteral("00000000"));
        // Enter does not close it; Esc does.
        f->show();
        QVERIFY(QTest::qWaitForWindowActive(f));
        f->grid->setFocus();
        // Close is not the default button here, so Enter leaves the window open and only Esc
        // closes it.
        QTest::keyClick(f->grid, Qt::Key_Return);
        QVERIFY(alive);
        QTest::keyClick(f->grid, Qt::Key_Escape);
        QTRY_VERIFY(!alive);
    }

    void findRecTargetsThePaneAndForgetsAClosedWindow()
    {
        QWidget* seen = nullptr;
        QString table;
        // Records the window and table each FindRec hands to the search target.
        SetFindTargetHandler([&](QWidget* w, const QString& t) {
            seen = w;
            table = t;
        });
        auto* f = new ScratchForm;
        f->FindRec();
        QCOMPARE(seen, f);
        // Activation while the search pane shows re-targets it; hidden, it does not.
        auto* pane = new QWidget(m_main.get());
        MainWindowParts parts = MainWindow();
        // A left pane is registered. While it is hidden, activating other keeps f as the target;
        // once shown, activation re-targets the search.
        parts.leftPane = pane;
        RegisterMainWindow(parts);
        ScratchForm other;
        pane->hide();
        other.Activate();
        QCOMPARE(FindTargetForm(), f);
        m_main->show();
        pane->show();
        other.Activate();
        QCOMPARE(FindTargetForm(), &other);
        f->FindRec();
        QCOMPARE(table, QStringLiteral("Scratch"));
        QCOMPARE(FindTargetForm(), f);
        QCOMPARE(qobject_cast<RecordCommands*>(FindTargetForm())->RecTable(),
                 QStringLiteral("Scratch"));
        // Deleting the target window clears both the target form and its table.
        delete f;
        QCOMPARE(FindTargetForm(), nullptr);
        QCOMPARE(FindTargetTable(), QString());
        SetFindTargetHandler({});
    }

    void databaseThatCannotBeOpened()
    {
        addRows(1);
        // A wrong database password in the settings means the form gets no recordset: it shows
        // "Record: None", and Add reports one error and stays Browsing.
        m_fx->settings().write(QStringLiteral("Database"), QStringLiteral("DBPassword"),
                               QStringLiteral("wrong-key"), SettingsStore::Type::Text);
        ScratchForm f;
        QCOMPARE(f.statusText(), QStringLiteral("Record: None"));
        QVERIFY(f.primaryRecordset() == nullptr);
        f.cmdAdd_Click();
        QCOMPARE(errors().size(), 1);
        QCOMPARE(f.state(), RecordForm::State::Browsing);
    }
};

QTEST_MAIN(TestRecordForm)
#include "tst_recordform.moc"
