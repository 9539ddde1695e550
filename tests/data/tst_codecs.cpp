/*
 * Tests the conversions the data layer makes between stored values and screen text. These cover
 * day numbers counted from 30-12-1899 and their dd-MM-yyyy form, and dates built from typed parts
 * or split back into them. They also cover minutes from a day and seconds, times of day,
 * identity-card and phone numbers split and joined, and money rounded to the cent. Most slots are
 * data-driven: each row of a _data slot is fed through QFETCH into the slot of the same name.
 */
#include "data/Codecs.h"

#include <QtTest>

class TestCodecs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dayNumbers_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("day");
        // Day 0 is 30-12-1899. Earlier dates give negative numbers, such as -363 for 1-1-1899.
        QTest::newRow("day zero") << QDate(1899, 12, 30) << 0;
        QTest::newRow("before zero") << QDate(1899, 1, 1) << -363;
        QTest::newRow("5 July 2003") << QDate(2003, 7, 5) << 37807;
        QTest::newRow("leap day") << QDate(2024, 2, 29) << 45351;
    }
    void dayNumbers()
    {
        QFETCH(QDate, date);
        QFETCH(int, day);
        // Each row is checked both ways and through the text form, so ToDayNumber and
        // FromDayNumber must be exact inverses.
        QCOMPARE(ToDayNumber(date), day);
        QCOMPARE(FromDayNumber(day), date);
        QCOMPARE(FormatDayNumber(day), date.toString(QStringLiteral("dd-MM-yyyy")));
    }

    void dateFromParts_data()
    {
        QTest::addColumn<QString>("d");
        QTest::addColumn<QString>("m");
        QTest::addColumn<QString>("y");
        QTest::addColumn<int>("day");
        // DateFromParts returns a day number. Single digits and zero-padded parts both give 37807.
        QTest::newRow("typed") << "5"
                               << "7"
                               << "2003" << 37807;
        QTest::newRow("padded") << "05"
                                << "07"
                                << "2003" << 37807;
        // An impossible date such as 31 February is refused with 0, the same value every failing
        // row expects.
        QTest::newRow("31 February") << "31"
                                     << "02"
                                     << "2003" << 0;
        QTest::newRow("29 February leap") << "29"
                                          << "02"
                                          << "2004" << 38046;
        QTest::newRow("all empty") << ""
                                   << ""
                                   << "" << 0;
        // The year must be four digits, so 03 is refused.
        QTest::newRow("two-digit year") << "1"
                                        << "1"
                                        << "03" << 0;
        QTest::newRow("letters") << "a1"
                                 << "01"
                                 << "2003" << 0;
        QTest::newRow("month 13") << "01"
                                  << "13"
                                  << "2003" << 0;
        // A day of three characters is refused even though its value is 1.
        QTest::newRow("day too long") << "001"
                                      << "01"
                                      << "2003" << 0;
        QTest::newRow("day 0") << "0"
                               << "01"
                               << "2003" << 0;
    }
    void dateFromParts()
    {
        QFETCH(QString, d);
        QFETCH(QString, m);
        QFETCH(QString, y);
        QFETCH(int, day);
        QCOMPARE(DateFromParts(d, m, y), day);
    }

    void splitDate()
    {
        QString d, m, y;
        // Each part comes back padded to two digits: day 37807 gives 05, 07 and 2003.
        SplitDate(37807, d, m, y);
        QCOMPARE(QStringList({d, m, y}), QStringList({"05", "07", "2003"}));
        SplitDate(0, d, m, y);
        QCOMPARE(QStringList({d, m, y}), QStringList({"30", "12", "1899"}));
    }

    void toMinutes_data()
    {
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("secs");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("minutes");
        // Day 1 at 5400 seconds is 1440 + 90 = 1530 minutes.
        QTest::newRow("day 1 01:30") << 1 << 5400 << true << 1530;
        // Leftover seconds are dropped: 86399 seconds is 1439 minutes, not 1440.
        QTest::newRow("seconds dropped") << 0 << 86399 << true << 1439;
        QTest::newRow("midnight day 0 is a valid 0") << 0 << 0 << true << 0;
        // The seconds must lie within one day, so 86400 and -1 are both refused.
        QTest::newRow("not a time") << 5 << 86400 << false << 0;
        QTest::newRow("negative") << 5 << -1 << false << 0;
        // Day 2000000 times 1440 is 2880000000, above the int range, so no value is returned.
        QTest::newRow("overflow") << 2000000 << 0 << false << 0;
    }
    void toMinutes()
    {
        QFETCH(int, day);
        QFETCH(int, secs);
        QFETCH(bool, ok);
        QFETCH(int, minutes);
        const auto m = ToMinutes(day, secs);
        // The minutes are compared only when a value comes back.
        QCOMPARE(m.has_value(), ok);
        if (ok)
            QCOMPARE(*m, minutes);
    }

    void times()
    {
        // Formatting drops the seconds: 13:05:59 shows as 13:05.
        QCOMPARE(FormatTimeOfDay(ToTimeOfDay(QTime(13, 5, 59))), QStringLiteral("13:05"));
        QCOMPARE(FormatTimeOfDay(0), QStringLiteral("00:00"));
        // Below a minute the result is 60: 00:00:00 and 00:00:59 both give 60, while 00:01:05
        // gives 65.
        QCOMPARE(SessionTimeOfDay(QTime(0, 0, 0)), 60);
        QCOMPARE(SessionTimeOfDay(QTime(0, 0, 59)), 60);
        QCOMPARE(SessionTimeOfDay(QTime(0, 1, 5)), 65);
    }

    void identityCards()
    {
        QString a, b, c;
        // A well-formed number splits and joins back unchanged. A five-digit first group, or an
        // empty text, is refused.
        QVERIFY(SplitICNo(QStringLiteral("800101-14-5567"), a, b, c));
        QCOMPARE(JoinICNo(a, b, c), QStringLiteral("800101-14-5567"));
        QVERIFY(!SplitICNo(QStringLiteral("80010-14-5567"), a, b, c));
        QVERIFY(!SplitICNo(QString(), a, b, c));
    }

    void phones()
    {
        QCOMPARE(JoinPhoneNo(QStringLiteral("03"), QStringLiteral("12345678")),
                 QStringLiteral("03-12345678"));
        // An empty number gives an empty result, not an area code with a hyphen.
        QCOMPARE(JoinPhoneNo(QStringLiteral("03"), QString()), QString());
        QString area, number;
        // The text is split at the hyphen into the area code and the number.
        SplitPhoneNo(QStringLiteral("012-3456789"), area, number);
        QCOMPARE(area, QStringLiteral("012"));
        QCOMPARE(number, QStringLiteral("3456789"));
    }

    // Half a cent goes away from zero on the decimal value: the nearest doubles of 1.005,
    // 2.675 and 0.175 lie below the half, that of 0.125 on it.
    void money_data()
    {
        // Each row pins the shown text, the whole cents and the rounded double together.
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<qlonglong>("cents");
        QTest::newRow("0.005") << 0.005 << "0.01" << 1LL;
        QTest::newRow("0.125") << 0.125 << "0.13" << 13LL;
        QTest::newRow("0.175") << 0.175 << "0.18" << 18LL;
        QTest::newRow("1.005") << 1.005 << "1.01" << 101LL;
        QTest::newRow("2.675") << 2.675 << "2.68" << 268LL;
        // Negative amounts also round away from zero: -0.005 gives -0.01.
        QTest::newRow("-0.005") << -0.005 << "-0.01" << -1LL;
        QTest::newRow("-2.675") << -2.675 << "-2.68" << -268LL;
        QTest::newRow("below the half") << 0.0049999 << "0.00" << 0LL;
        // -0.004 rounds to zero and shows without a minus sign.
        QTest::newRow("no minus zero") << -0.004 << "0.00" << 0LL;
        QTest::newRow("zero") << 0.0 << "0.00" << 0LL;
        QTest::newRow("whole") << 1.5 << "1.50" << 150LL;
        // What rate arithmetic leaves: 1.5 x 5/60 and a single-precision 1.1 x 60/60.
        QTest::newRow("1.5 for 5 minutes") << 1.5 * (5 / 60.0) << "0.13" << 13LL;
        QTest::newRow("single 1.1") << double(1.1f) << "1.10" << 110LL;
        QTest::newRow("large") << 12345678.905 << "12345678.91" << 1234567891LL;
        // 0.1 + 0.2 lies just above 0.3 as a double and still shows 0.30.
        QTest::newRow("sum of cents") << 0.1 + 0.2 << "0.30" << 30LL;
    }
    void money()
    {
        QFETCH(double, amount);
        QFETCH(QString, shown);
        QFETCH(qlonglong, cents);
        QCOMPARE(FormatMoney(amount), shown);
        QCOMPARE(ToCents(amount), cents);
        // RoundToCent must equal cents / 100 exactly.
        QCOMPARE(RoundToCent(amount), double(cents) / 100.0);
        QCOMPARE(FormatMoney(RoundToCent(amount)), shown); // rounding twice changes nothing
    }

    void decimalOfSingle()
    {
        // DecimalOf(3.3f) must equal the double 3.3, which plainly widening 3.3f does not give.
        // 1.5f is exact either way.
        QCOMPARE(DecimalOf(3.3f), 3.3);
        QCOMPARE(DecimalOf(1.1f), 1.1);
        QCOMPARE(DecimalOf(0.9f), 0.9);
        QCOMPARE(DecimalOf(1.5f), 1.5);
    }
};

// A QCoreApplication is enough, because the slots only call functions and compare their results.
QTEST_GUILESS_MAIN(TestCodecs)
#include "tst_codecs.moc"
