/*
 * Checks the conversion helpers behind the inventory windows without opening any window.
 * ReadTypedDate turns three date boxes into an Empty, Valid or Invalid result with a day number,
 * and DateBoxTexts turns a day number back into padded box texts. TotalAmountText multiplies units
 * by cost into a two-decimal figure or returns no value. PhoneToStore combines the area and number
 * boxes with a shown phone. Each test slot is paired with a _data table, and QtTest runs the slot
 * once per row.
 */
#include "data/Codecs.h"
#include "inventory/InventoryEntry.h"

#include <QLocale>
#include <QtTest>

// The typed dates, totals and phone numbers of the inventory windows, apart from the boxes
// (how the vendor window shows each stored phone is tested with the window).
class TestInventoryEntry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rows cover padding of single digits, month lengths, leap years, out-of-range parts,
    // short years and stray letters. The empty-day and empty-year rows expect Empty rather than
    // Invalid.
    void typedDate_data()
    {
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<int>("kind"); // TypedDate::Kind
        QTest::addColumn<QDate>("date");
        // The kinds are converted to int once, so each row can stream them into the int column.
        const int empty = int(TypedDate::Kind::Empty), valid = int(TypedDate::Kind::Valid),
                  invalid = int(TypedDate::Kind::Invalid);
        QTest::newRow("single digits padded")
            << QStringList{"5", "3", "2004"} << valid << QDate(2004, 3, 5);
        QTest::newRow("two digits")
            << QStringList{"31", "12", "2024"} << valid << QDate(2024, 12, 31);
        QTest::newRow("leap day") << QStringList{"29", "02", "2024"} << valid << QDate(2024, 2, 29);
        // This row sits on the boundary its name gives, so a bound check that is off by one would
        // turn it Invalid.
        QTest::newRow("the first day itself")
            << QStringList{"30", "12", "1899"} << valid << QDate(1899, 12, 30);
        QTest::newRow("day 31 of a 30-day month")
            << QStringList{"31", "04", "2024"} << invalid << QDate();
        QTest::newRow("no leap day") << QStringList{"29", "2", "2023"} << invalid << QDate();
        QTest::newRow("day 00") << QStringList{"00", "05", "2024"} << invalid << QDate();
        QTest::newRow("month 13") << QStringList{"01", "13", "2024"} << invalid << QDate();
        // A year must be typed in full: "24" is refused rather than widened to a century.
        QTest::newRow("two-digit year") << QStringList{"01", "05", "24"} << invalid << QDate();
        QTest::newRow("pasted letters") << QStringList{"1a", "05", "2024"} << invalid << QDate();
        QTest::newRow("empty day") << QStringList{"", "05", "2024"} << empty << QDate();
        QTest::newRow("empty year") << QStringList{"01", "05", ""} << empty << QDate();
    }
    void typedDate()
    {
        QFETCH(QStringList, boxes);
        QFETCH(int, kind);
        QFETCH(QDate, date);
        // Every row supplies exactly three boxes, so these indexes stay in range.
        const TypedDate t = ReadTypedDate(boxes[0], boxes[1], boxes[2]);
        QCOMPARE(int(t.kind), kind);
        // Only Valid rows carry a date, so the day-number and round-trip checks are skipped for
        // Empty and Invalid results.
        if (date.isValid()) {
            QCOMPARE(t.dayNumber, ToDayNumber(date));
            // Shown again in the boxes with their full widths.
            const QStringList shown = DateBoxTexts(t.dayNumber);
            // The boxes come back padded to full width. For example, the row 5 / 3 / 2004 must be
            // shown as "05", "03", "2004".
            QCOMPARE(shown, QStringList(
                                {date.toString("dd"), date.toString("MM"), date.toString("yyyy")}));
        }
    }

    // Worked example: 12 × 2.5 = 30, shown as "30.00". A cost of "7." reads as 7, so 2 × 7 gives
    // "14.00".
    void totalAmount_data()
    {
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("total"); // "" = the shown figure stays
        QTest::newRow("12 x 2.5") << "12"
                                  << "2.5"
                                  << "30.00";
        QTest::newRow("3 x 99.9") << "3"
                                  << "99.9"
                                  << "299.70";
        // A zero product still yields a figure ("0.00"), not an absent value.
        QTest::newRow("zero units") << "0"
                                    << "0.00"
                                    << "0.00";
        QTest::newRow("cost ending in a dot") << "2"
                                              << "7."
                                              << "14.00";
        // Any empty or unreadable part gives no value. The test turns that into the empty string
        // expected in these rows.
        QTest::newRow("empty units") << ""
                                     << "2.5"
                                     << "";
        QTest::newRow("empty cost") << "4"
                                    << ""
                                    << "";
        QTest::newRow("a lone dot") << "4"
                                    << "."
                                    << "";
        // This row must give no value under both locales below, so the decimal sign is the dot
        // whatever the default locale is.
        QTest::newRow("a comma is no decimal point") << "4"
                                                     << "2,5"
                                                     << "";
    }
    void totalAmount()
    {
        QFETCH(QString, units);
        QFETCH(QString, cost);
        QFETCH(QString, total);
        // The figures read the same on a machine whose own decimal sign is a comma.
        const QLocale saved;
        // The default locale is process-wide, so it is saved before the loop and restored after
        // it. German is tried because its own decimal sign is a comma.
        for (const QLocale& l : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
            QLocale::setDefault(l);
            // An absent total becomes an empty string, which matches rows whose expected total is
            // empty.
            QCOMPARE(TotalAmountText(units, cost).value_or(QString()), total);
        }
        QLocale::setDefault(saved);
    }

    // An empty area still stores the dash before the number, while an empty number clears the
    // stored text altogether.
    void phoneToStore_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("stored");
        QTest::newRow("area and number") << "03"
                                         << "555"
                                         << "03-555";
        QTest::newRow("no area") << ""
                                 << "555"
                                 << "-555";
        QTest::newRow("no number clears") << "03"
                                          << ""
                                          << "";
    }
    void phoneToStore()
    {
        QFETCH(QString, area);
        QFETCH(QString, number);
        QFETCH(QString, stored);
        // Shown from the stored text, typed as the row says.
        const auto text = PhoneToStore(ShowPhone(QVariant("09-111")), {area, number});
        // Every row starts from the same shown phone. A nullopt would print as "(kept)", and no
        // row here expects that.
        QCOMPARE(text.value_or(QStringLiteral("(kept)")), stored);
    }
};

// GUI-less main: these checks build no widgets, so only a core application is created.
QTEST_GUILESS_MAIN(TestInventoryEntry)
#include "tst_inventoryentry.moc"
