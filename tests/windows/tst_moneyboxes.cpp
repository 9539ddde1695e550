/*
 * Checks the money boxes of each listed window: that the shared entry code finds as many boxes as
 * each window declares, and that typing over a zero or over a selection leaves exactly the typed
 * text. A static table of windows drives the data rows. Each entry has an opener that builds the
 * window ready for entry. everyMoneyBox opens and closes each window once, only to name its boxes,
 * and each test row then reopens its window through openMoneyBox. One open window is kept in
 * m_window, and cleanup closes it after every row, so no row inherits the last row's window.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "bookings/ui/frmAddMaxUsage.h"
#include "bookings/ui/frmCalculator.h"
#include "bookings/ui/frmMember.h"
#include "bookings/ui/frmPrintBRcpt.h"
#include "inventory/ui/frmComputer.h"
#include "inventory/ui/frmHardware.h"
#include "inventory/ui/frmSoftware.h"
#include "operators/CurrentOperator.h"
#include "operators/ui/frmOpDef.h"
#include "windows/EntryFilter.h"
#include "windows/RecordForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>
#include <functional>

namespace {
// Every window with money boxes, opened as the user has it when typing an amount: the
// table windows adding a record.
struct MoneyWindow
{
    const char* name;
    int boxes; // how many money boxes it has
    // Builds a new window on each call. Except for the top-up strip, which comes from
    // frmAddMaxUsage::instance(), the caller keeps it in m_window and close() deletes it.
    std::function<QWidget*()> open;
};

// AddRec puts the table window straight into adding a record, the state in which its money boxes
// take an amount.
template <typename Form> QWidget* adding()
{
    auto* form = new Form;
    form->AddRec();
    return form;
}

// A function-local static, built on first use, so the data functions and the test functions index
// the very same list and the same window numbers.
const QList<MoneyWindow>& moneyWindows()
{
    static const QList<MoneyWindow> windows = {
        {"member", 1, adding<frmMember>},
        {"computer", 2, adding<frmComputer>},
        {"hardware", 1, adding<frmHardware>},
        {"software", 1, adding<frmSoftware>},
        {"default settings", 4, [] { return static_cast<QWidget*>(new frmOpDef); }},
        {"converter", 2, [] { return static_cast<QWidget*>(new frmCalculator); }},
        {"receipt", 1,
         [] {
             // A fixed receipt request, built afresh on every open, so the receipt window has a
             // payment and a second amount in its boxes.
             BookingReceiptRequest r;
             r.BookNum = 7;
             r.UserID = 3;
             r.BookDate = 46023;
             r.BookDur = 60;
             r.TimeStart = 9 * 3600;
             r.TimeEnd = 10 * 3600;
             r.Payment = 0.25;
             r.OPayment = 0.14;
             return static_cast<QWidget*>(new frmPrintBRcpt(r));
         }},
        {"top-up strip", 1, [] { return static_cast<QWidget*>(frmAddMaxUsage::instance()); }},
    };
    return windows;
}

bool isZeroAmount(const QString& text)
{
    bool ok = false;
    return !text.isEmpty() && text.toDouble(&ok) == 0 && ok;
}

// The focusable control before the box, if the window has one.
QWidget* before(QWidget* box)
{
    // Walks the focus chain backwards from the box and stops if it comes round to the box again.
    // It returns the first widget of the same window that takes Tab focus and is visible and
    // enabled, and nullptr when no such widget comes before the box.
    for (QWidget* w = box->previousInFocusChain(); w && w != box; w = w->previousInFocusChain())
        if (w->window() == box->window() && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() &&
            w->isEnabled())
            return w;
    return nullptr;
}
} // namespace

// An amount typed into a money box that shows the zero amount is the amount typed, however
// the box got the focus and wherever the caret stood.
class TestMoneyBoxes : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompts;
    // A QPointer, so a window deleted by its own code reads as null here and the delete in close()
    // then does nothing.
    QPointer<QWidget> m_window;

    void close()
    {
        // The window that frmAddMaxUsage::loaded() returns is first closed through its own
        // Command2_Click. Then m_window is deleted, and posted deferred deletions are run at once
        // so that deleteLater'd widgets are gone before the next row opens its window.
        if (m_window == frmAddMaxUsage::loaded())
            frmAddMaxUsage::loaded()->Command2_Click();
        delete m_window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens the window and gives its money box.
    QLineEdit* openMoneyBox(int window, int box)
    {
        // Replaces m_window with a newly opened window. value(box) yields nullptr past the last
        // box found, and qobject_cast yields nullptr for a box that is not a QLineEdit; both are
        // caught by the callers' QVERIFY(money).
        m_window = moneyWindows()[window].open();
        return qobject_cast<QLineEdit*>(EntryFilter::moneyBoxes(m_window).value(box));
    }

    // Every money box of every window, named for the data rows.
    struct MoneyBox
    {
        int window;
        int box;
        QByteArray name;
    };
    QList<MoneyBox> everyMoneyBox()
    {
        QList<MoneyBox> all;
        for (int i = 0; i < moneyWindows().size(); ++i) {
            // Each window is opened only to read its boxes' object names for the row names, and
            // close() runs before the next window opens, so the data functions leave nothing open.
            m_window = moneyWindows()[i].open();
            const QList<QWidget*> boxes = EntryFilter::moneyBoxes(m_window);
            for (int b = 0; b < boxes.size(); ++b)
                all.append(
                    {i, b,
                     QByteArray(moneyWindows()[i].name) + ' ' + boxes[b]->objectName().toLatin1()});
            close();
        }
        return all;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompter>();
        CurrentOpCode = 0; // the supervisor: every money box is open to change
    }
    void cleanupTestCase()
    {
        // Puts the current operator back to nobody before the prompter and the database fixture
        // go.
        CurrentOpCode = kNobodyLoggedIn;
        m_prompts.reset();
        m_fx.reset();
    }
    void cleanup() { close(); }

    // The shared entry code knows every money box of every window.
    void everyMoneyBoxIsKnown_data()
    {
        QTest::addColumn<int>("window");
        // One row per window, tagged with its name from the table.
        for (int i = 0; i < moneyWindows().size(); ++i)
            QTest::newRow(moneyWindows()[i].name) << i;
    }
    void everyMoneyBoxIsKnown()
    {
        QFETCH(int, window);
        m_window = moneyWindows()[window].open();
        QCOMPARE(int(EntryFilter::moneyBoxes(m_window).size()), moneyWindows()[window].boxes);
    }

    void typingOverTheZero_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("way");
        // Five ways of giving the box the focus. Every box of every window is tried with each of
        // them, giving five rows per box.
        const char* ways[] = {"opened focused", "click", "click when focused", "Tab", "shortcut"};
        for (const MoneyBox& m : everyMoneyBox())
            for (const char* way : ways)
                QTest::addRow("%s, %s", m.name.constData(), way)
                    << m.window << m.box << QString::fromLatin1(way);
    }
    void typingOverTheZero()
    {
        QFETCH(int, window);
        QFETCH(int, box);
        QFETCH(QString, way);
        QLineEdit* money = openMoneyBox(window, box);
        QVERIFY(money);
        QVERIFY(!money->isReadOnly() && money->isEnabled());
        // "0.00" is set only when the box does not already show a zero, so a box that opened with
        // its own zero, such as "0", is tested as the window left it.
        if (!isZeroAmount(money->text()))
            money->setText(QStringLiteral("0.00"));
        // A label with the mnemonic &Q, buddied to the box, gives Alt+Q as the shortcut way in. It
        // is parented to the window, so it goes when the window is deleted.
        auto* label = new QLabel(QStringLiteral("&Q"), m_window);
        label->setBuddy(money);
        label->move(0, 0);

        // Focus is set before the window is shown, so the box already has the focus when the
        // window opens. For "click when focused", the later click then lands on an already focused
        // box.
        if (way == QLatin1String("opened focused") || way == QLatin1String("click when focused"))
            money->setFocus();
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QCoreApplication::processEvents();
        // Three pixels in from the left edge at mid-height, so the click puts the caret before the
        // first character.
        const QPoint atStart(3, money->height() / 2);
        if (way == QLatin1String("click") || way == QLatin1String("click when focused")) {
            // At the very start, the caret's worst place.
            QTest::mouseClick(money, Qt::LeftButton, {}, atStart);
        } else if (way == QLatin1String("Tab")) {
            // Tab is pressed from the control just before the box. With no such control, the focus
            // is cleared and Tab goes to the window itself.
            if (QWidget* prev = before(money)) {
                prev->setFocus(Qt::OtherFocusReason);
                QCoreApplication::processEvents();
                QTest::keyClick(prev, Qt::Key_Tab);
            } else {
                money->clearFocus();
                QTest::keyClick(m_window, Qt::Key_Tab);
            }
        } else if (way == QLatin1String("shortcut")) {
            // A box that already had the focus would make the shortcut prove nothing, so its focus
            // is cleared before Alt+Q.
            if (money->hasFocus())
                money->clearFocus();
            QTest::keyClick(m_window, Qt::Key_Q, Qt::AltModifier);
        }
        // Lets the focus change and anything queued by the entry code run before the focus is
        // checked.
        QCoreApplication::processEvents();
        QVERIFY(money->hasFocus());
        // The converter's rate box gets its rate back when another box is left.
        if (!isZeroAmount(money->text()))
            money->setText(QStringLiteral("0.00"));
        // Typed one key at a time. A plain line edit with its caret at the start of "0.00" would
        // end up as "25.500.00", so the exact text shows the zero was typed over.
        QTest::keyClicks(money, QStringLiteral("25.50"));
        QCOMPARE(money->text(), QStringLiteral("25.50"));

        // A zero the user types stays the start of the amount.
        money->selectAll();
        // The first key "0" must replace the whole selection and stay as the start of the amount,
        // rather than be taken as the shown zero.
        QTest::keyClicks(money, QStringLiteral("0.05"));
        QCOMPARE(money->text(), QStringLiteral("0.05"));
    }

    // Keys typed over a selection replace it: a "." is kept out only by a dot that stays.
    void typingOverASelection_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("from"); // the selection in "1.50"
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        struct Case
        {
            const char* name;
            int from, length;
            const char* keys;
            const char* shown;
        };
        // Each case starts from "1.50". For example, 2 and 2 select "50", and the "." is refused
        // because the dot at 1 stays, so the text remains "1.50". Selecting 0 and 3 ("1.5") and
        // typing ".2" gives ".20". With all four selected, "..5" loses its second dot and gives
        // ".5".
        const Case cases[] = {
            {"all selected, .75", 0, 4, ".75", ".75"},
            {"the dot selected, .", 1, 1, ".", "1.50"},
            {"1.5 selected, .2", 0, 3, ".2", ".20"},
            {"the dot kept, second dot", 2, 2, ".", "1.50"},
            {"nothing selected, second dot", 4, 0, ".", "1.50"},
            {"all selected, two dots", 0, 4, "..5", ".5"},
        };
        for (const MoneyBox& m : everyMoneyBox())
            for (const Case& c : cases)
                QTest::addRow("%s, %s", m.name.constData(), c.name)
                    << m.window << m.box << c.from << c.length << QString::fromLatin1(c.keys)
                    << QString::fromLatin1(c.shown);
    }
    void typingOverASelection()
    {
        QFETCH(int, window);
        QFETCH(int, box);
        QFETCH(int, from);
        QFETCH(int, length);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QLineEdit* money = openMoneyBox(window, box);
        QVERIFY(money);
        money->setFocus();
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QCoreApplication::processEvents();
        QVERIFY(money->hasFocus());
        // The text and selection are set after the focus checks, so whatever the box does on
        // gaining the focus cannot change the starting "1.50".
        money->setText(QStringLiteral("1.50"));
        money->setSelection(from, length);
        QTest::keyClicks(money, keys);
        QCOMPARE(money->text(), shown);
    }
};

QTEST_MAIN(TestMoneyBoxes)
#include "tst_moneyboxes.moc"
