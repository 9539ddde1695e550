// The billing arithmetic: money to time, minutes to time, the minutes a member's credit
// buys, and the rates a station is charged at.
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "server/Rates.h"
#include "server/ServerErrors.h"

#include <QTest>

class TestRates : public QObject
{
    Q_OBJECT
private slots:
    void init() { ResetServerErrorReports(); }
    void moneyToTime_data();
    void moneyToTime();
    void minutesToTime_data();
    void minutesToTime();
    void memberMinutes_data();
    void memberMinutes();
    void stationRates();
    void memberMinutesFromDatabase();
    void memberMinutesPriceRoundsToZero();
    void chargesToTheCent_data();
    void chargesToTheCent();
};

void TestRates::moneyToTime_data()
{
    QTest::addColumn<float>("rate");
    QTest::addColumn<double>("money");
    QTest::addColumn<float>("discount");
    QTest::addColumn<QString>("time");
    QTest::newRow("10") << 1.5f << 10.0 << 0.0f << "00:06:40";
    QTest::newRow("half cent to even") << 1.5f << 1.125 << 0.0f << "00:00:44";
    QTest::newRow("discount 20") << 1.5f << 2.0 << 20.0f << "00:01:40";
    QTest::newRow("over a day") << 1.5f << 60.0 << 0.0f << "01:16:00";
    QTest::newRow("rate 2") << 2.0f << 500.0 << 0.0f << "10:10:00";
    QTest::newRow("100 days") << 1.5f << 5000.0 << 0.0f << "00:00:00";
    QTest::newRow("discount 100") << 1.5f << 3.0 << 100.0f << "10:00:00";
    QTest::newRow("rate 0") << 0.0f << 10.0 << 0.0f << "00:00:00";
    QTest::newRow("below a minute") << 1.5f << 0.02 << 0.0f << "00:00:00";
    QTest::newRow("rounds to 0 cents") << 1.5f << 0.004 << 0.0f << "00:00:00";
    QTest::newRow("negative discount") << 1.5f << 10.0 << -5.0f << "00:06:40";
    QTest::newRow("credit of 7.625") << 1.5f << 7.625 << 0.0f << "00:05:04";
    QTest::newRow("overflow before discount") << 1.5f << 3e7 << 100.0f << "00:00:00";
}

void TestRates::moneyToTime()
{
    QFETCH(float, rate);
    QFETCH(double, money);
    QFETCH(float, discount);
    QTEST(MoneyToTimeAtRate(rate, money, discount), "time");
}

void TestRates::minutesToTime_data()
{
    QTest::addColumn<double>("minutes");
    QTest::addColumn<QString>("time");
    QTest::newRow("90") << 90.0 << "00:01:30";
    QTest::newRow("1500") << 1500.0 << "01:01:00";
    QTest::newRow("143999") << 143999.0 << "99:23:59";
    QTest::newRow("144000") << 144000.0 << "00:00:00";
    QTest::newRow("59") << 59.0 << "00:00:59";
    QTest::newRow("60") << 60.0 << "00:01:00";
    QTest::newRow("1439") << 1439.0 << "00:23:59";
    QTest::newRow("1440") << 1440.0 << "01:00:00";
    QTest::newRow("0") << 0.0 << "00:00:00";
    QTest::newRow("negative") << -90.0 << "00:00:00";
}

void TestRates::minutesToTime()
{
    QFETCH(double, minutes);
    QTEST(MinutesToTime(minutes), "time");
}

void TestRates::memberMinutes_data()
{
    QTest::addColumn<float>("rate");
    QTest::addColumn<double>("maxUsage");
    QTest::addColumn<double>("curUsage");
    QTest::addColumn<float>("discount");
    QTest::addColumn<int>("minutes");
    QTest::newRow("10 of credit") << 1.5f << 10.0 << 0.0 << 0.0f << 400;
    QTest::newRow("credit 7.625") << 1.5f << 10.0 << 2.375 << 0.0f << 304;
    QTest::newRow("discount 20") << 1.5f << 10.0 << 0.0 << 20.0f << 500;
    QTest::newRow("discount 100 pays full") << 1.5f << 10.0 << 0.0 << 100.0f << 400;
    // 10.496 of credit is 1049.6 cents: 1050 whole cents buy exactly 7 hours, and the
    // whole hours and the remainder must both come from those 1050.
    QTest::newRow("whole cents agree") << 1.5f << 10.496 << 0.0 << 0.0f << 420;
    QTest::newRow("no credit") << 1.5f << 10.0 << 10.0 << 0.0f << 0;
    QTest::newRow("over the credit") << 1.5f << 10.0 << 12.0 << 0.0f << 0;
    QTest::newRow("rate 0") << 0.0f << 10.0 << 0.0 << 0.0f << 0;
    QTest::newRow("rate 1.1") << 1.1f << 1.1 << 0.0 << 0.0f << 60;
    // Credit 12.75 at 1.5 an hour: the exact whole minutes the credit pays for at the
    // discounted price, which is never rounded to whole cents.
    QTest::newRow("12.75, discount 0") << 1.5f << 12.75 << 0.0 << 0.0f << 510;
    QTest::newRow("12.75, discount 5") << 1.5f << 12.75 << 0.0 << 5.0f << 536;
    QTest::newRow("12.75, discount 15") << 1.5f << 12.75 << 0.0 << 15.0f << 600;
    QTest::newRow("12.75, discount 20") << 1.5f << 12.75 << 0.0 << 20.0f << 637;
    QTest::newRow("12.75, discount 50") << 1.5f << 12.75 << 0.0 << 50.0f << 1020;
    QTest::newRow("12.75, discount 95") << 1.5f << 12.75 << 0.0 << 95.0f << 10200;
    QTest::newRow("12.75, discount 100") << 1.5f << 12.75 << 0.0 << 100.0f << 510;
    QTest::newRow("rate of 1.125") << 1.125f << 2.25 << 0.0 << 0.0f << 120;
}

void TestRates::memberMinutes()
{
    QFETCH(float, rate);
    QFETCH(double, maxUsage);
    QFETCH(double, curUsage);
    QFETCH(float, discount);
    int minutes = -1;
    QVERIFY(MemberMinutesAtRate(rate, maxUsage, curUsage, discount, minutes));
    QTEST(minutes, "minutes");
}

void TestRates::stationRates()
{
    TestDatabase fx;
    ScriptedPrompter prompter;
    Connection& db = fx.db();
    db.execute("INSERT INTO Computer (ComNo, IPAddr, Pay, OPay) VALUES (1, '10.0.0.1', 3, 4)");
    db.execute("INSERT INTO Computer (ComNo, IPAddr, Pay, OPay) VALUES (2, '10.0.0.2', 0, 0)");
    QCOMPARE(GetPayRate("10.0.0.1"), 3.0f);
    QCOMPARE(GetOPayRate("10.0.0.1"), 4.0f);
    QCOMPARE(GetPayRate("10.0.0.2"), 0.0f);
    QCOMPARE(MoneyToTime("10.0.0.2", 10, 0), QString("00:00:00"));
    // An unknown station, or one whose address would break a spliced query, takes the
    // settings row's rates.
    QCOMPARE(GetPayRate("10.0.0.9"), 1.5f);
    QCOMPARE(GetOPayRate("10.0.0.1' OR '1'='1"), 2.0f);
    db.execute("UPDATE Options SET PayUnit=2.5, OPayUnit=5");
    QCOMPARE(GetPayRate("10.0.0.9"), 2.5f);
    QCOMPARE(GetOPayRate("10.0.0.9"), 5.0f);
    QVERIFY(prompter.shown().isEmpty());
}

void TestRates::memberMinutesFromDatabase()
{
    TestDatabase fx;
    ScriptedPrompter prompter;
    Connection& db = fx.db();
    db.execute(
        "INSERT INTO Member (MemNo, MaxUsage, CurUsage, Discount) VALUES (15, 10, 2.375, 0)");
    db.execute("INSERT INTO Member (MemNo, MaxUsage, CurUsage, Discount) VALUES (16, 10, 0, 20)");
    QCOMPARE(GetMemberMinutes("10.0.0.9", 15), 304);
    QCOMPARE(GetMemberMinutes("10.0.0.9", 16), 500);
    QCOMPARE(GetMemberMinutes("10.0.0.9", 99), 0);
    QCOMPARE(GetMemberDiscount(16), 20.0f);
    QCOMPARE(GetMemberDiscount(99), 0.0f);
}

void TestRates::memberMinutesPriceRoundsToZero()
{
    TestDatabase fx;
    ScriptedPrompter prompter;
    Connection& db = fx.db();
    db.execute("INSERT INTO Computer (ComNo, IPAddr, Pay, OPay) VALUES (1, '10.0.0.1', 0.01, 1)");
    db.execute("INSERT INTO Member (MemNo, MaxUsage, Discount) VALUES (15, 10, 99)");
    // A price below a cent an hour still buys its exact minutes.
    int minutes = -1;
    QVERIFY(MemberMinutesAtRate(0.01f, 10, 0, 99, minutes));
    QCOMPARE(minutes, 6000000);
    QCOMPARE(GetMemberMinutes("10.0.0.1", 15), 6000000);
    // A discount that leaves nothing to pay is a failure, reported without blocking.
    QVERIFY(!MemberMinutesAtRate(1.5f, 10, 0, 99.999f, minutes));
    db.execute("UPDATE Member SET Discount=99.999 WHERE MemNo=15");
    QCOMPARE(GetMemberMinutes("10.0.0.1", 15), 0);
    QCOMPARE(prompter.shown().size(), 0); // silent with the character off
}

QTEST_GUILESS_MAIN(TestRates)
#include "tst_rates.moc"

// Every charge from 1 to 600 minutes at the rates 1.1, 1.5, 2.0 and 3.3 is the exact decimal
// price rounded to the cent, half away from zero: 15 minutes at 3.3 cost 0.83 (0.825), not
// the 0.82 that the single-precision 3.2999999523 gives; 2 minutes at 1.5 less 10% 0.05.
void TestRates::chargesToTheCent_data()
{
    QTest::addColumn<int>("rateCents"); // per hour
    QTest::addColumn<int>("discount");
    for (int rate : {110, 150, 200, 330})
        for (int discount : {0, 10, 15, 25, 33, 50})
            QTest::addRow("rate %d.%02d, discount %d", rate / 100, rate % 100, discount)
                << rate << discount;
}

void TestRates::chargesToTheCent()
{
    QFETCH(int, rateCents);
    QFETCH(int, discount);
    const float rate = float(rateCents / 100.0);
    const float factor = DiscountFactor(float(discount));
    for (int minutes = 1; minutes <= 600; ++minutes) {
        // rate x (100 - discount)% x minutes / 60, in hundredths of a cent x 60.
        const qint64 exact = qint64(rateCents) * (100 - discount) * minutes;
        const qint64 cents = (2 * exact + 6000) / 12000; // halves up
        const double charge = ChargeAtRate(rate, factor, minutes);
        if (charge != double(cents) / 100.0)
            QFAIL(qPrintable(QStringLiteral("%1 minutes: %2, not %3")
                                 .arg(minutes)
                                 .arg(charge, 0, 'g', 17)
                                 .arg(FormatMoney(double(cents) / 100.0))));
    }
    QCOMPARE(ChargeAtRate(3.3f, 1.0f, 15), 0.83);
    QCOMPARE(ChargeAtRate(1.5f, DiscountFactor(10), 2), 0.05);
}
