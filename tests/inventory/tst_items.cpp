/*
 * Drives the hardware and software windows against a fresh test database per test, with a fake
 * clock and a scripted prompter that records message boxes. The Shape table maps each window to
 * its table, key and date columns and to the numbered controls the tests reach, so most slots run
 * once per window from a bool row column. Tests type into the boxes and call the window's Add,
 * Edit, Update, Cancel and navigation methods directly. They then read the stored columns back
 * through SQL and compare the shown texts. init resets the clock, database, prompter and current
 * operator before every test, and cleanup tears them down in reverse.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "inventory/ui/frmHardware.h"
#include "inventory/ui/frmSoftware.h"
#include "operators/CurrentOperator.h"
#include "platform/Clock.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

namespace {
// A fixed day for the fake clock keeps shown and stored dates predictable. init resets the clock
// to 09:00 on this day.
const QDate kToday(2024, 3, 20);

// Where the two windows keep what the tests reach.
struct Shape
{
    // The three strings name the table, its key column, the typed-date column and the
    // purchase-date column. The ints are suffixes for the Text1_, Label1_ and DataCombo1_ control
    // names, and lookups is how many DataCombo1_ lists the window has.
    const char* table;
    const char* key;
    const char* typedDate;
    const char* boughtDate;
    // firstDateBox is the first of three consecutive boxes that hold day, month and year in that
    // order.
    int firstDateBox, unitBox, costBox, totalLabel, boughtLabel;
    int lookups;
};
// Hardware: dates in Text1_3..5, units and cost in Text1_1 and Text1_2, total in Label1_3,
// purchase day in Label1_2, two lists. Software: dates in Text1_2..4, units and cost in Text1_5
// and Text1_6, total in Label1_2, purchase day in Label1_1, three lists.
const Shape kHardware{"Hardware", "HardNo", "HWEDate", "HPDate", 3, 1, 2, 3, 2, 2};
const Shape kSoftware{"Software", "SoftNo", "SDDate", "SPDate", 2, 5, 6, 2, 1, 3};

// Lets data rows carry only a bool and map it to the matching window's shape.
const Shape& shapeOf(bool software)
{
    return software ? kSoftware : kHardware;
}
} // namespace

// The hardware and software windows: their lookups and errors, the typed date, the
// purchase date set once, the total amount and the installations grid.
class TestItems : public QObject
{
    Q_OBJECT
    FakeClock m_clock{QDateTime(kToday, QTime(9, 0))};
    // The database is recreated in init and released in cleanup, so no rows carry over between
    // tests.
    std::unique_ptr<TestDatabase> m_fx;
    // Records message boxes; errors() reads the ones titled Error Result.
    std::unique_ptr<ScriptedPrompter> m_prompts;

    Connection& db() { return m_fx->db(); }
    // Returns either window through the PurchaseItemForm base, so one slot can drive both the same
    // way.
    static std::unique_ptr<PurchaseItemForm> open(bool software)
    {
        if (software)
            return std::make_unique<frmSoftware>();
        return std::make_unique<frmHardware>();
    }
    // A missing control stops the whole run with qFatal, since every later use of the result would
    // dereference null.
    template <typename T> static T* child(QWidget& w, const QString& name)
    {
        T* c = w.findChild<T*>(name);
        if (!c)
            qFatal("no control %s", qPrintable(name));
        return c;
    }
    // Boxes, labels and lists are found by their numbered object names, with i as the suffix after
    // the underscore.
    static QLineEdit* box(QWidget& w, int i)
    {
        return child<QLineEdit>(w, QStringLiteral("Text1_%1").arg(i));
    }
    static QLabel* label(QWidget& w, int i)
    {
        return child<QLabel>(w, QStringLiteral("Label1_%1").arg(i));
    }
    static QComboBox* lookup(QWidget& w, int i)
    {
        return child<QComboBox>(w, QStringLiteral("DataCombo1_%1").arg(i));
    }
    static QStringList dateBoxes(QWidget& w, const Shape& s)
    {
        return {box(w, s.firstDateBox)->text(), box(w, s.firstDateBox + 1)->text(),
                box(w, s.firstDateBox + 2)->text()};
    }
    // Sets the text directly, so textChanged handlers run but no focus or key events are sent.
    static void typeDate(QWidget& w, const Shape& s, const QStringList& parts)
    {
        for (int i = 0; i < 3; ++i)
            box(w, s.firstDateBox + i)->setText(parts[i]);
    }
    // Index 0 picks the first entry of each list. With one vendor added, that is the only vendor.
    static void pickAll(QWidget& w, const Shape& s)
    {
        for (int i = 0; i < s.lookups; ++i)
            lookup(w, i)->setCurrentIndex(0);
    }
    QStringList errors() const { return m_prompts->textsTitled(QStringLiteral("Error Result")); }
    // Returns the new vendor's row id. addItem hardcodes vendor 1, so tests add their first vendor
    // before inserting items.
    int addVendor(const QString& name)
    {
        db().execute("INSERT INTO Vendor (VName) VALUES (?)", {name});
        return int(db().lastInsertRowId());
    }
    // Inserts one item with 2 units at cost 10 and operator 5, so a window opened on it shows a
    // total of 20.00. bought and typed are day numbers or null.
    int addItem(const Shape& s, const QVariant& bought, const QVariant& typed = {})
    {
        // Table and column names from the shapes above only.
        if (&s == &kHardware)
            db().execute("INSERT INTO Hardware (HName,HCat,HVNo,HUnit,HUCost,HPDate,HWEDate,OLog) "
                         "VALUES ('Mouse','Mouse',1,2,10,?,?,5)",
                         {bought, typed});
        else
            db().execute("INSERT INTO Software (SName,SCat,SVNo,SLicense,SVer,SDDate,SPDate,SUnit,"
                         "SUCost,OLog) VALUES ('Editor','Office',1,'OEM','1.0',?,?,2,10,5)",
                         {typed, bought});
        // This key is later passed to stored() to read the row back.
        return int(db().lastInsertRowId());
    }
    // Column, table and key names are spliced into the SQL as text; only the key value is bound.
    QVariant stored(const Shape& s, const char* column, int key)
    {
        return db().scalar(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3=?")
                .arg(QLatin1String(column), QLatin1String(s.table), QLatin1String(s.key)),
            {key});
    }

private Q_SLOTS:
    // The fake clock becomes the global clock for the whole run and is detached again in
    // cleanupTestCase.
    void initTestCase() { Clock::setInstance(&m_clock); }
    void cleanupTestCase() { Clock::setInstance(nullptr); }
    void init()
    {
        // Tests move the clock forward, so each test starts again at 09:00 on kToday.
        m_clock.set(QDateTime(kToday, QTime(9, 0)));
        m_fx = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompter>();
        // Operator code 3 is the value a save is expected to stamp into OLog.
        CurrentOpCode = 3;
    }
    void cleanup()
    {
        // The prompter and database are released before the operator is cleared, the reverse of
        // the order in init.
        m_prompts.reset();
        m_fx.reset();
        CurrentOpCode = kNobodyLoggedIn;
    }

    // As the row names say, Add leaves the vendor list (and, for software, the licence list)
    // empty, so saving straight after Add hits this error.
    void emptyLookupRefusesTheSave_data()
    {
        QTest::addColumn<bool>("software");
        QTest::addColumn<int>("emptied"); // the lookup left empty, -1 for none
        QTest::addColumn<QString>("error");
        const QString hw = "Neither category or vendor ID can obtain empty value.";
        const QString sw = "Neither category or vendor ID or license can obtain empty value.";
        QTest::newRow("hardware, vendor as Add leaves it") << false << 1 << hw;
        QTest::newRow("hardware, category") << false << 0 << hw;
        QTest::newRow("hardware, both filled") << false << -1 << QString();
        QTest::newRow("software, licence as Add leaves it") << true << 2 << sw;
        QTest::newRow("software, vendor") << true << 1 << sw;
        QTest::newRow("software, all filled") << true << -1 << QString();
    }
    // Flow: Add, fill every list, empty the one named by the row, then try to save.
    void emptyLookupRefusesTheSave()
    {
        QFETCH(bool, software);
        QFETCH(int, emptied);
        QFETCH(QString, error);
        const Shape& s = shapeOf(software);
        addVendor("Acme");
        auto w = open(software);
        w->AddRec();
        // Add preselects "Other" and leaves the other lists empty.
        QCOMPARE(lookup(*w, 0)->currentText(), QStringLiteral("Other"));
        for (int i = 1; i < s.lookups; ++i)
            QCOMPARE(lookup(*w, i)->currentText(), QString());
        pickAll(*w, s);
        // pickAll moved the category to its first entry, so it is set back to Other here.
        lookup(*w, 0)->setCurrentText("Other");
        if (emptied >= 0)
            lookup(*w, emptied)->setCurrentIndex(-1);
        box(*w, 0)->setText("Keyboard");
        // With a list empty, the save must show exactly one error, stay in Adding and insert
        // nothing.
        w->UpdateRec();
        const int rows =
            db().scalar(QStringLiteral("SELECT count(*) FROM %1").arg(s.table)).toInt();
        if (error.isEmpty()) {
            QCOMPARE(errors(), QStringList());
            QCOMPARE(w->state(), RecordForm::State::Browsing);
            QCOMPARE(rows, 1);
            QCOMPARE(w->statusText(), QStringLiteral("Record: 1"));
            return;
        }
        QCOMPARE(errors(), QStringList{error});
        QCOMPARE(w->state(), RecordForm::State::Adding);
        QCOMPARE(rows, 0);
        // What was typed stays; picking the missing one saves.
        QCOMPARE(box(*w, 0)->text(), QStringLiteral("Keyboard"));
        // The failed save must not clear the form, so one pick and a second save are enough to
        // insert the row.
        lookup(*w, emptied)->setCurrentIndex(0);
        w->UpdateRec();
        QCOMPARE(w->state(), RecordForm::State::Browsing);
        QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM %1").arg(s.table)).toInt(), 1);
    }

    // Hardware preloads the warranty date as today plus HWEPeriod days, or 365 days when the
    // option is null; software preloads today. Example: 20-03-2024 plus 30 days shows 19, 04,
    // 2024.
    void addSavesDefaultsAndPurchaseDay_data()
    {
        QTest::addColumn<bool>("software");
        QTest::addColumn<QVariant>("period"); // HWEPeriod
        QTest::addColumn<QDate>("typed");
        QTest::newRow("hardware, warranty of the option")
            << false << QVariant(30) << kToday.addDays(30);
        QTest::newRow("hardware, option not set") << false << QVariant() << kToday.addDays(365);
        QTest::newRow("software, design date today") << true << QVariant(30) << kToday;
    }
    void addSavesDefaultsAndPurchaseDay()
    {
        QFETCH(bool, software);
        QFETCH(QVariant, period);
        QFETCH(QDate, typed);
        const Shape& s = shapeOf(software);
        // Options is updated for every row, but only the hardware rows are expected to read
        // HWEPeriod.
        db().execute("UPDATE Options SET HWEPeriod=?", {period});
        addVendor("Acme");
        auto w = open(software);
        w->AddRec();
        QCOMPARE(dateBoxes(*w, s),
                 QStringList({typed.toString("dd"), typed.toString("MM"), typed.toString("yyyy")}));
        // The purchase label shows the day of the Add in dd-MM-yyyy form.
        QCOMPARE(label(*w, s.boughtLabel)->text(), QStringLiteral("20-03-2024"));
        QCOMPARE(box(*w, s.unitBox)->text(), QStringLiteral("0"));
        QCOMPARE(box(*w, s.costBox)->text(), QStringLiteral("0.00"));
        QCOMPARE(label(*w, s.totalLabel)->text(), QStringLiteral("0.00"));
        pickAll(*w, s);
        // Saved the next day: the purchase day is the day of the Add.
        m_clock.set(QDateTime(kToday.addDays(1), QTime(0, 5)));
        // The clock now reads just past midnight, so a save that re-read the clock would store the
        // next day instead of kToday.
        w->UpdateRec();
        QCOMPARE(errors(), QStringList());
        const int key = w->currentKey().toInt();
        QCOMPARE(stored(s, s.boughtDate, key).toInt(), ToDayNumber(kToday));
        QCOMPARE(stored(s, s.typedDate, key).toInt(), ToDayNumber(typed));
        QCOMPARE(stored(s, "OLog", key).toInt(), 3);

        // Editing later keeps the purchase day and stamps the operator.
        m_clock.set(QDateTime(kToday.addDays(40), QTime(10, 0)));
        // A different operator for the edit shows that OLog follows the last saver, while the
        // purchase day stays untouched.
        CurrentOpCode = 4;
        w->EditRec();
        box(*w, 0)->setText("renamed");
        w->UpdateRec();
        QCOMPARE(stored(s, s.boughtDate, key).toInt(), ToDayNumber(kToday));
        QCOMPARE(stored(s, "OLog", key).toInt(), 4);
    }

    // Checks that a purchase day held in the window stays with the row it belongs to.
    void purchaseDayNeverReachesAnotherRow_data()
    {
        QTest::addColumn<bool>("software");
        QTest::newRow("hardware") << false;
        QTest::newRow("software") << true;
    }
    void purchaseDayNeverReachesAnotherRow()
    {
        QFETCH(bool, software);
        const Shape& s = shapeOf(software);
        addVendor("Acme");
        // The first row has a purchase day and the second has none. The window opens on the first.
        const int dated = addItem(s, ToDayNumber(QDate(2020, 1, 2)));
        const int undated = addItem(s, QVariant());
        auto w = open(software);
        QCOMPARE(label(*w, s.boughtLabel)->text(), QStringLiteral("02-01-2020"));
        w->cmdNext_Click();
        QCOMPARE(label(*w, s.boughtLabel)->text(), QString());
        // Cancelling an Add leaves a held day behind; the save of the undated row ignores it.
        w->AddRec();
        // An Add prepares a purchase day for a new row. After the cancel, that day must not be
        // written into the undated row when it is edited and saved.
        w->cmdCancel_Click();
        w->cmdLast_Click();
        w->EditRec();
        box(*w, 0)->setText("changed");
        w->UpdateRec();
        QCOMPARE(errors(), QStringList());
        // The undated row must stay null, and the dated row must keep its own day.
        QVERIFY(stored(s, s.boughtDate, undated).isNull());
        QCOMPARE(stored(s, s.boughtDate, dated).toInt(), ToDayNumber(QDate(2020, 1, 2)));
    }

    void typedDate_data()
    {
        QTest::addColumn<bool>("software");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QVariant>("stored"); // a date, or null; invalid = refused
        QTest::addColumn<QStringList>("shown");
        // Every case runs for both windows, with a row-name prefix naming the window.
        for (bool sw : {false, true}) {
            const char* w = sw ? "software" : "hardware";
            QTest::addRow("%s, single digits", w)
                << sw << QStringList{"5", "3", "2004"} << QVariant(QDate(2004, 3, 5))
                << QStringList{"05", "03", "2004"};
            // Clearing any one box saves a null date and blanks all three boxes.
            QTest::addRow("%s, year box emptied", w)
                << sw << QStringList{"5", "3", ""} << QVariant() << QStringList{"", "", ""};
            // A bool in the stored column marks a row the save refuses; the boxes then keep
            // exactly what was typed.
            QTest::addRow("%s, day 31 of April", w)
                << sw << QStringList{"31", "04", "2024"} << QVariant(QVariant::fromValue(false))
                << QStringList{"31", "04", "2024"};
            QTest::addRow("%s, two-digit year", w)
                << sw << QStringList{"1", "1", "24"} << QVariant(QVariant::fromValue(false))
                << QStringList{"1", "1", "24"};
        }
    }
    void typedDate()
    {
        QFETCH(bool, software);
        QFETCH(QStringList, typed);
        QFETCH(QVariant, stored);
        QFETCH(QStringList, shown);
        const Shape& s = shapeOf(software);
        addVendor("Acme");
        const QDate before(2023, 6, 1);
        // A purchase day is given only so the row has one. The typed date starts at 1 June 2023,
        // so a refused save can be told apart from a stored one.
        const int key = addItem(s, 45000, ToDayNumber(before));
        auto w = open(software);
        w->EditRec();
        typeDate(*w, s, typed);
        w->UpdateRec();
        const QVariant now = this->stored(s, s.typedDate, key);
        // The type of the expected value picks the branch: a bool means refused, null means
        // cleared, and a date means saved.
        if (stored.typeId() == QMetaType::Bool) {
            // Refused with a message; the window stays editing with what was typed.
            QCOMPARE(errors().size(), 1);
            // The message must quote the typed parts joined by dashes, for example "31-04-2024".
            QVERIFY2(errors().first().contains(typed.join('-')), qPrintable(errors().first()));
            QCOMPARE(w->state(), RecordForm::State::Editing);
            QCOMPARE(now.toInt(), ToDayNumber(before));
        } else {
            QCOMPARE(errors(), QStringList());
            QCOMPARE(w->state(), RecordForm::State::Browsing);
            if (stored.isNull())
                QVERIFY(now.isNull());
            else
                QCOMPARE(now.toInt(), ToDayNumber(stored.toDate()));
        }
        // After a save, the boxes are redrawn from the stored day, so "5", "3" comes back as "05",
        // "03".
        QCOMPARE(dateBoxes(*w, s), shown);
    }

    void totalAmountFollowsTheBoxes_data()
    {
        QTest::addColumn<bool>("software");
        QTest::newRow("hardware") << false;
        QTest::newRow("software") << true;
    }
    // Covers the live total while editing, the stored values, the unit box on losing focus, and
    // the figure after a cancel and on a row without units.
    void totalAmountFollowsTheBoxes()
    {
        QFETCH(bool, software);
        const Shape& s = shapeOf(software);
        addVendor("Acme");
        const int key = addItem(s, 45000);
        auto w = open(software);
        // addItem stores 2 units at cost 10, which the window shows as 10.00 and a total of 20.00.
        QCOMPARE(box(*w, s.costBox)->text(), QStringLiteral("10.00"));
        QCOMPARE(label(*w, s.totalLabel)->text(), QStringLiteral("20.00"));
        const QLocale saved;
        // With a German default locale, typed dots must still read as decimal points.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        w->EditRec();
        box(*w, s.unitBox)->setText("12");
        box(*w, s.costBox)->setText("2.5");
        // 12 × 2.5 = 30 and 3 × 99.9 = 299.7. The total is recomputed on each text change, before
        // any save.
        QCOMPARE(label(*w, s.totalLabel)->text(), QStringLiteral("30.00"));
        box(*w, s.unitBox)->setText("3");
        box(*w, s.costBox)->setText("99.9");
        QCOMPARE(label(*w, s.totalLabel)->text(), QStringLiteral("299.70"));
        w->UpdateRec();
        // The locale is restored right after the save, so the remaining checks run in the original
        // locale.
        QLocale::setDefault(saved);
        QCOMPARE(errors(), QStringList());
        QCOMPARE(stored(s, software ? "SUCost" : "HUCost", key).toDouble(), 99.9);
        QCOMPARE(stored(s, software ? "SUnit" : "HUnit", key).toInt(), 3);

        // An emptied unit box becomes "0" when left, and the total follows.
        w->EditRec();
        box(*w, s.unitBox)->setText("");
        // An empty unit box leaves the last total shown until the box loses focus.
        QCOMPARE(label(*w, s.totalLabel)->text(), QStringLiteral("299.70"));
        // A synthetic focus-out event is sent, so the check needs no real window focus.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(box(*w, s.unitBox), &out);
        QCOMPARE(box(*w, s.unitBox)->text(), QStringLiteral("0"));
        QCOMPARE(label(*w, s.totalLabel)->text(), QStringLiteral("0.00"));
        // Cancel shows the stored row again, so the total returns to 299.70.
        w->cmdCancel_Click();
        QCOMPARE(label(*w, s.totalLabel)->text(), QStringLiteral("299.70"));

        // A row without units shows no figure of the row before it.
        db().execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (NULL)")
                         .arg(s.table, software ? "SUnit" : "HUnit"));
        // The row was inserted behind the window's back; RefreshRec reloads, so the next record is
        // the new one.
        w->RefreshRec();
        w->cmdNext_Click();
        QCOMPARE(w->statusText(), QStringLiteral("Record: 2"));
        // A null unit count gives an empty total, not the 299.70 left from the previous row.
        QCOMPARE(label(*w, s.totalLabel)->text(), QString());
    }

    // A count or an amount typed into a box that shows one replaces it, whether the box was
    // entered by a click (the caret falling before "0.00") or by Tab.
    void typedNumbersReplaceTheShownOnes_data()
    {
        // In the click rows the mouse lands at x = 2, which puts the caret at the start of the
        // shown text.
        QTest::addColumn<bool>("software");
        QTest::addColumn<bool>("click");
        QTest::newRow("hardware, click") << false << true;
        QTest::newRow("hardware, Tab") << false << false;
        QTest::newRow("software, click") << true << true;
        QTest::newRow("software, Tab") << true << false;
    }
    void typedNumbersReplaceTheShownOnes()
    {
        QFETCH(bool, software);
        QFETCH(bool, click);
        const Shape& s = shapeOf(software);
        addVendor("Acme");
        auto w = open(software);
        // Real focus and mouse events need the window to be shown and active.
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->AddRec();
        pickAll(*w, s);
        // Units 4 and cost 25.50 are typed in turn, each into its own box.
        for (auto [index, typed] : {std::pair{s.unitBox, "4"}, std::pair{s.costBox, "25.50"}}) {
            QLineEdit* b = box(*w, index);
            if (click) {
                QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(2, b->height() / 2));
            } else {
                b->setFocus(Qt::TabFocusReason);
            }
            // Entering the box either way must select its whole text. QTRY_ retries for a while,
            // which allows the selection to be made by a later event.
            QTRY_COMPARE(b->selectedText(), b->text());
            QTest::keyClicks(b, QLatin1String(typed));
            // The typed keys replace the selection, so the box holds only the new text.
            QCOMPARE(b->text(), QLatin1String(typed));
        }
        // 4 × 25.50 = 102.00.
        QCOMPARE(label(*w, s.totalLabel)->text(), QStringLiteral("102.00"));
        w->UpdateRec();
        QCOMPARE(errors(), QStringList());
        const int key = w->currentKey().toInt();
        QCOMPARE(stored(s, software ? "SUnit" : "HUnit", key).toInt(), 4);
        QCOMPARE(stored(s, software ? "SUCost" : "HUCost", key).toDouble(), 25.5);
    }

    // Text that is not one amount (pasted: the keys could not type it) is refused with a
    // message when the row is saved, never stored as some other number.
    void textThatIsNoAmountIsRefused_data()
    {
        QTest::addColumn<bool>("software");
        QTest::addColumn<bool>("cost");
        QTest::addColumn<QString>("text");
        // Each text goes in through setText. Cost rows try several dots or a lone minus; unit rows
        // try a minus or a fraction.
        QTest::newRow("hardware cost 1.2.3") << false << true << "1.2.3";
        QTest::newRow("software cost minus") << true << true << "-";
        QTest::newRow("hardware units minus") << false << false << "-";
        QTest::newRow("software units 1.5") << true << false << "1.5";
    }
    void textThatIsNoAmountIsRefused()
    {
        QFETCH(bool, software);
        QFETCH(bool, cost);
        QFETCH(QString, text);
        const Shape& s = shapeOf(software);
        addVendor("Acme");
        const int key = addItem(s, 45000);
        auto w = open(software);
        w->EditRec();
        box(*w, cost ? s.costBox : s.unitBox)->setText(text);
        w->UpdateRec();
        // Exactly one error quoting the text; the window stays in Editing and the stored cost 10
        // and units 2 are unchanged.
        QCOMPARE(errors().size(), 1);
        QVERIFY2(errors().first().contains(text), qPrintable(errors().first()));
        QCOMPARE(w->state(), RecordForm::State::Editing);
        QCOMPARE(stored(s, software ? "SUCost" : "HUCost", key).toDouble(), 10.0);
        QCOMPARE(stored(s, software ? "SUnit" : "HUnit", key).toInt(), 2);
    }

    // The grid shows only the current item's installations, ordered by computer number (inserted
    // as 2, 1, 1, shown as 1, 1, 2), and empties during an Add.
    void gridFollowsTheCurrentItem()
    {
        addVendor("Acme");
        const int first = addItem(kHardware, 45000);
        const int second = addItem(kHardware, 45000);
        for (int com : {2, 1, 1})
            db().execute("INSERT INTO CompHard (ComNo,HardNo,IDate,OLog) VALUES (?,?,45001,1)",
                         {com, first});
        db().execute("INSERT INTO CompHard (ComNo,HardNo,IDate,OLog) VALUES (7,?,45002,1)",
                     {second});
        frmHardware w;
        auto* grid = child<QTableView>(w, "grdDataGrid");
        QCOMPARE(grid->model()->rowCount(), 3);
        // The third column's header reads Install Date.
        QCOMPARE(grid->model()->headerData(2, Qt::Horizontal).toString(),
                 QStringLiteral("Install Date"));
        QCOMPARE(grid->model()->index(0, 0).data().toInt(), 1);
        QCOMPARE(grid->model()->index(2, 0).data().toInt(), 2);
        w.cmdNext_Click();
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(grid->model()->index(0, 0).data().toInt(), 7);
        w.AddRec();
        // An Add shows no installations; cancelling brings back the current item's single row.
        QCOMPARE(grid->model()->rowCount(), 0);
        w.cmdCancel_Click();
        QCOMPARE(grid->model()->rowCount(), 1);
    }

    // The lists are filled when the window opens and again on RefreshRec, so a vendor added in
    // between appears only after the refresh.
    void refreshListsVendorsAddedMeanwhile()
    {
        addVendor("Acme");
        frmSoftware w;
        QCOMPARE(lookup(w, 1)->count(), 1);
        QCOMPARE(lookup(w, 2)->count(), 9); // the licences that come with the file
        addVendor("Beta");
        QCOMPARE(lookup(w, 1)->count(), 1);
        w.RefreshRec();
        QCOMPARE(lookup(w, 1)->count(), 2);
        // The vendor list shows ids, so the second vendor appears as "2".
        QCOMPARE(lookup(w, 1)->itemText(1), QStringLiteral("2"));
    }

    void enterClosesOnlyTheSoftwareWindow_data()
    {
        QTest::addColumn<bool>("software");
        QTest::newRow("hardware stays") << false;
        QTest::newRow("software closes") << true;
    }
    void enterClosesOnlyTheSoftwareWindow()
    {
        QFETCH(bool, software);
        // A QPointer turns null if the window deletes itself. The window is released from the
        // unique_ptr so it is not deleted twice.
        QPointer<PurchaseItemForm> w = open(software).release();
        w->show();
        // Enter in the name box while browsing.
        box(*w, 0)->setFocus();
        QWidget* focus = QApplication::focusWidget();
        // The key goes to the focused box if it belongs to the window, otherwise to the window
        // itself.
        QTest::keyClick(focus && w->isAncestorOf(focus) ? focus : w.data(), Qt::Key_Return);
        // Runs pending deferred deletions, so a window removed with deleteLater is really gone
        // before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(w.isNull(), software);
        // Deleting a null pointer does nothing, so this frees only a window that is still open.
        delete w.data();
    }

    // An empty table shows no record, blank boxes and labels, a disabled Edit button, and
    // read-only controls.
    void emptyTable()
    {
        frmHardware w;
        QCOMPARE(w.statusText(), QStringLiteral("Record: None"));
        QCOMPARE(dateBoxes(w, kHardware), QStringList({"", "", ""}));
        QCOMPARE(label(w, 2)->text(), QString());
        QCOMPARE(lookup(w, 0)->currentText(), QString());
        QVERIFY(!child<QWidget>(w, "cmdEdit")->isEnabled());
        // The lists are pick-only and locked while browsing.
        QVERIFY(box(w, 0)->isReadOnly());
        // Typing into a pick-only list while browsing must leave its text unchanged.
        QTest::keyClicks(lookup(w, 0), "Mo");
        QCOMPARE(lookup(w, 0)->currentText(), QString());
    }
};

// QTEST_MAIN builds a full application because these tests create widgets.
QTEST_MAIN(TestItems)
#include "tst_items.moc"
