/*
 * Qt Test cases for the entry rules of EntryFilter and the parsing and display of FieldBinder.
 * They check which typed characters a key rule keeps, what leaving a box does to its text, how
 * entering a box selects its text, and how a pick list answers keys. They also check how text
 * becomes a value and a value becomes text. Each data slot's rows feed the test slot of the same
 * name. Tests that move focus show a real window and wait until it is active, since the leave and
 * select rules act on focus changes.
 */
#include "windows/EntryFilter.h"
#include "windows/FieldBinder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

class TestEntryRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keys_data()
    {
        QTest::addColumn<int>("keys");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        using K = EntryFilter::Keys;
        // Only the digits survive: "1a2.-3" keeps 1, 2 and 3.
        QTest::newRow("digits only") << int(K::Digits) << ""
                                     << "1a2.-3"
                                     << "123";
        // A second point is refused while the text already holds one: "1.5.0" keeps "1.50".
        QTest::newRow("one point") << int(K::Decimal) << ""
                                   << "1.5.0"
                                   << "1.50";
        // Typed over the selection, the point replaces the point it holds.
        QTest::newRow("point over the selected point") << int(K::Decimal) << "2.5"
                                                       << "."
                                                       << ".";
        // The two non-ASCII characters are dropped and the letters kept.
        QTest::newRow("password refuses 128 and 166")
            << int(K::Password) << "" << QStringLiteral("a\u20ACb\u00A6c") << "abc";
        QTest::newRow("any") << int(K::Any) << ""
                             << "a-1 ."
                             << "a-1 .";
    }
    // Types each row's characters into a box under one key rule, then checks that Backspace still
    // removes the last character.
    void keys()
    {
        QFETCH(int, keys);
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QLineEdit box(start);
        EntryFilter::apply(&box, EntryFilter::Keys(keys));
        // With a start text the whole of it is selected, so the first character typed replaces it;
        // the point row starts with "2.5" selected, and "." leaves ".".
        box.selectAll();
        if (start.isEmpty())
            box.deselect();
        for (QChar c : typed) {
            // Characters as the keyboard delivers them, whatever their key.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            // Key_unknown with only the text set, so the filter must judge by the character and
            // not by the key code.
            QApplication::sendEvent(&box, &press);
        }
        QCOMPARE(box.text(), result);
        // The caret goes to the end with no selection, so Backspace removes one character, as in
        // "1.50" becoming "1.5".
        box.end(false);
        QTest::keyClick(&box, Qt::Key_Backspace); // always passes
        QCOMPARE(box.text(), result.left(result.size() - 1));
    }

    // PadZeros pads on the left to the given length: "123" at 6 gives "000123", empty at 4 gives
    // "0000", and "12" at 2 is already full.
    void leaveRules_data()
    {
        QTest::addColumn<int>("leave");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        using L = EntryFilter::Leave;
        QTest::newRow("empty becomes 0") << int(L::ZeroWhenEmpty) << 0 << ""
                                         << "0";
        QTest::newRow("number stays") << int(L::ZeroWhenEmpty) << 0 << "42"
                                      << "42";
        QTest::newRow("padded to six") << int(L::PadZeros) << 6 << "123"
                                       << "000123";
        QTest::newRow("empty part all zeros") << int(L::PadZeros) << 4 << ""
                                              << "0000";
        QTest::newRow("full part stays") << int(L::PadZeros) << 2 << "12"
                                         << "12";
    }
    void leaveRules()
    {
        QFETCH(int, leave);
        QFETCH(int, length);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QWidget w;
        auto* box = new QLineEdit(&w);
        auto* next = new QLineEdit(&w);
        next->move(0, 40);
        // The box takes digits, selects all on entry and gets the row's leave rule and length;
        // `next` exists only to take focus away.
        EntryFilter::apply(box, EntryFilter::Keys::Digits, EntryFilter::Select::All,
                           EntryFilter::Leave(leave), length);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        box->setFocus();
        QTest::keyClicks(box, typed);
        // Moving focus to the other box is the leave that applies the rule.
        next->setFocus();
        QCOMPARE(box->text(), result);
        // A locked box is left as it is.
        box->clear();
        EntryFilter::setLocked(box, true);
        box->setFocus();
        next->setFocus();
        QCOMPARE(box->text(), QString());
    }

    // Three boxes entered by Tab, one per select rule: All selects with the caret at the end,
    // AllFromEnd selects with the caret at the start, Nothing selects nothing.
    void selectOnEntry()
    {
        QWidget w;
        auto* all = new QLineEdit(QStringLiteral("12345"), &w);
        auto* fromEnd = new QLineEdit(QStringLiteral("a@b.c"), &w);
        auto* nothing = new QLineEdit(QStringLiteral("Name"), &w);
        fromEnd->move(0, 30);
        nothing->move(0, 60);
        EntryFilter::apply(all, EntryFilter::Keys::Digits, EntryFilter::Select::All);
        EntryFilter::apply(fromEnd, EntryFilter::Keys::Any, EntryFilter::Select::AllFromEnd);
        EntryFilter::apply(nothing, EntryFilter::Keys::Any, EntryFilter::Select::Nothing);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        all->setFocus(Qt::TabFocusReason);
        // QTRY_ retries until a timeout, so a selection made after the focus event still counts.
        QTRY_COMPARE(all->selectedText(), QStringLiteral("12345"));
        QCOMPARE(all->cursorPosition(), 5);
        fromEnd->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(fromEnd->cursorPosition(), 0);
        QCOMPARE(fromEnd->selectedText(), QStringLiteral("a@b.c"));
        nothing->setFocus(Qt::TabFocusReason);
        // Gives any later selection time to appear before the check that there is none.
        QTest::qWait(10);
        QCOMPARE(nothing->selectedText(), QString());
    }

    // A money box showing "0.00" entered by a click (the caret falls before the zeros) or by
    // Tab: what is typed replaces the amount shown.
    void typingReplacesTheAmountShown_data()
    {
        QTest::addColumn<bool>("click");
        QTest::newRow("click") << true;
        QTest::newRow("Tab") << false;
    }
    // The money box takes decimals, selects all on entry, writes 0 when left empty and takes a
    // length of 9.
    void typingReplacesTheAmountShown()
    {
        QFETCH(bool, click);
        QWidget w;
        auto* before = new QLineEdit(&w);
        auto* money = new QLineEdit(QStringLiteral("0.00"), &w);
        money->move(0, 40);
        EntryFilter::apply(money, EntryFilter::Keys::Decimal, EntryFilter::Select::All,
                           EntryFilter::Leave::ZeroWhenEmpty, 9);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        before->setFocus();
        if (click) {
            // A click as a hand makes it: the button held a moment, the mouse not quite still.
            const QPoint at(2, money->height() / 2);
            QTest::mousePress(money, Qt::LeftButton, {}, at);
            QTest::qWait(20);
            // The release comes one pixel to the right of the press, as a slightly moving hand
            // would make it, and the whole amount must still be selected afterwards.
            QTest::mouseMove(money, at + QPoint(1, 0));
            QTest::mouseRelease(money, Qt::LeftButton, {}, at + QPoint(1, 0));
        } else {
            QTest::keyClick(before, Qt::Key_Tab);
        }
        QVERIFY(money->hasFocus());
        QTRY_COMPARE(money->selectedText(), QStringLiteral("0.00"));
        QTest::keyClicks(money, QStringLiteral("25.50"));
        // The typed amount replaces "0.00" instead of joining it.
        QCOMPARE(money->text(), QStringLiteral("25.50"));
    }

    // The list starts with no item chosen. A letter no item starts with leaves it so, and "m" and
    // "F" choose by first letter in either case. While locked, neither letters nor Down change the
    // choice, and unlocking lets letters choose again.
    void pickList()
    {
        QComboBox sex;
        sex.addItems({QStringLiteral("Female"), QStringLiteral("Male")});
        sex.setCurrentIndex(-1);
        EntryFilter::apply(&sex, EntryFilter::Keys::PickList);
        QTest::keyClick(&sex, Qt::Key_X);
        QCOMPARE(sex.currentIndex(), -1);
        QTest::keyClicks(&sex, QStringLiteral("m"));
        QCOMPARE(sex.currentText(), QStringLiteral("Male"));
        QTest::keyClicks(&sex, QStringLiteral("F"));
        QCOMPARE(sex.currentText(), QStringLiteral("Female"));
        EntryFilter::setLocked(&sex, true);
        QTest::keyClicks(&sex, QStringLiteral("M"));
        QTest::keyClick(&sex, Qt::Key_Down);
        QCOMPARE(sex.currentText(), QStringLiteral("Female"));
        EntryFilter::setLocked(&sex, false);
        QTest::keyClicks(&sex, QStringLiteral("M"));
        QCOMPARE(sex.currentText(), QStringLiteral("Male"));
    }

    // Integers are trimmed, and an empty one parses to a null value. Money is rounded to the cent,
    // half away from zero: 10.125 gives 10.13. Dates are day-month-year, so 31-02 is refused.
    // Percentages keep every decimal typed.
    void binderParses_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariant>("value");
        using K = FieldBinder::Kind;
        QTest::newRow("integer") << int(K::Integer) << " 42 " << true << QVariant(qlonglong(42));
        QTest::newRow("integer with letters") << int(K::Integer) << "4x" << false << QVariant();
        QTest::newRow("integer decimal") << int(K::Integer) << "4.5" << false << QVariant();
        QTest::newRow("empty integer") << int(K::Integer) << "" << true << QVariant();
        QTest::newRow("money to the cent, half away from zero")
            << int(K::Money) << "10.125" << true << QVariant(10.13);
        // As a double, 1.005 lies just below 1.005, so the row passes only if rounding follows the
        // decimal text, giving 1.01.
        QTest::newRow("money half a cent on its decimal value")
            << int(K::Money) << "1.005" << true << QVariant(1.01);
        QTest::newRow("money minus only") << int(K::Money) << "-" << false << QVariant();
        QTest::newRow("integer minus only") << int(K::Integer) << "-" << false << QVariant();
        QTest::newRow("money") << int(K::Money) << "25.5" << true << QVariant(25.5);
        QTest::newRow("money two points") << int(K::Money) << "1.2.3" << false << QVariant();
        QTest::newRow("money point only") << int(K::Money) << "." << false << QVariant();
        QTest::newRow("date") << int(K::DayNumber) << "01-01-2006" << true << QVariant(38718);
        QTest::newRow("bad date") << int(K::DayNumber) << "31-02-2006" << false << QVariant();
        QTest::newRow("text kept") << int(K::Text) << " a " << true << QVariant(" a ");
        // A percentage is a ratio, not money: kept as typed.
        QTest::newRow("percent kept to the thousandth")
            << int(K::Percent) << "12.345" << true << QVariant(12.345);
        QTest::newRow("percent below a cent's step")
            << int(K::Percent) << "0.125" << true << QVariant(0.125);
        QTest::newRow("percent whole") << int(K::Percent) << "50" << true << QVariant(50.0);
        QTest::newRow("percent two points") << int(K::Percent) << "1.2.3" << false << QVariant();
    }
    void binderParses()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QVariant, value);
        QVariant out;
        // When parsing succeeds, the result's nullness is compared first, and then values as text,
        // so doubles such as 10.13 are not compared for exact equality.
        QCOMPARE(FieldBinder::parse(text, FieldBinder::Kind(kind), QVariant(), out), ok);
        if (ok) {
            QCOMPARE(out.isNull() || !out.isValid(), value.isNull() || !value.isValid());
            if (value.isValid())
                QCOMPARE(out.toString(), value.toString());
        }
    }

    // Money always shows two decimals, rounded: 12.345 shows "12.35". A percentage shows at least
    // two decimals and more when it has them: 12.5 shows "12.50", 12.345 stays "12.345", text
    // "7.5" shows "7.50", and no value shows nothing.
    void binderShows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        using K = FieldBinder::Kind;
        QTest::newRow("money to the cent") << int(K::Money) << QVariant(12.345) << "12.35";
        QTest::newRow("percent nothing") << int(K::Percent) << QVariant(0) << "0.00";
        QTest::newRow("percent half") << int(K::Percent) << QVariant(12.5) << "12.50";
        QTest::newRow("percent thousandths") << int(K::Percent) << QVariant(12.345) << "12.345";
        QTest::newRow("percent an eighth") << int(K::Percent) << QVariant(0.125) << "0.125";
        QTest::newRow("percent whole") << int(K::Percent) << QVariant(100) << "100.00";
        QTest::newRow("percent stored as text") << int(K::Percent) << QVariant("7.5") << "7.50";
        QTest::newRow("percent empty") << int(K::Percent) << QVariant() << "";
    }
    void binderShows()
    {
        QFETCH(int, kind);
        QFETCH(QVariant, value);
        // QTEST compares the formatted text with the row's "shown" column.
        QTEST(FieldBinder::format(value, FieldBinder::Kind(kind)), "shown");
    }
};

// QTEST_MAIN makes the application object that the widgets and windows of these tests need.
QTEST_MAIN(TestEntryRules)
#include "tst_entryrules.moc"
