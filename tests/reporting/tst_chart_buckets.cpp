/*
 * Checks how chart data is bucketed: ChartRowOf maps a day number to a row for each period, or to
 * -1 outside it, and ChartRowLabels and ChartRowCount name and size those rows. LoadChartData is
 * fed bookings, hardware or software rows through the helpers below. It sums each row per series,
 * rounding amounts to whole cents, and leaves a cell empty where no record fell. Each slot gets a
 * fresh TestDatabase from init and drops it in cleanup, so rows never carry over between slots.
 */
#include "QueryPlans.h"
#include "TestDatabase.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "reporting/ChartData.h"

#include <QtTest>

namespace {
// Dates in the tables and in ChartRowOf are day numbers, so every test date passes through this
// conversion.
int day(int y, int m, int d)
{
    return ToDayNumber(QDate(y, m, d));
}
// A fixed locale keeps the weekday and month labels in English on any machine.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
using Cells = QVector<std::optional<double>>;
} // namespace

class TestChartBuckets : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;

    // Only the date and the two amounts vary; the customer, computer, duration and BDone are the
    // same for every booking.
    void addBooking(int bdate, double pay, double opay)
    {
        m_fx->db().execute("INSERT INTO Booking (ComNo,CustIC,BDate,BDur,Pay,OPay,BDone) "
                           "VALUES (1,'800101-01-1234',?,60,?,?,1)",
                           {bdate, pay, opay});
    }
    // Units and cost are QVariants so a test can store Null in either column.
    void addHardware(int pdate, const QVariant& units, const QVariant& cost)
    {
        m_fx->db().execute("INSERT INTO Hardware (HName,HCat,HUnit,HUCost,HPDate) "
                           "VALUES ('Mouse','Input',?,?,?)",
                           {units, cost, pdate});
    }
    void addSoftware(int pdate, const QVariant& units, const QVariant& cost)
    {
        m_fx->db().execute("INSERT INTO Software (SName,SCat,SUnit,SUCost,SPDate) "
                           "VALUES ('Office','Office',?,?,?)",
                           {units, cost, pdate});
    }

private Q_SLOTS:
    void init() { m_fx = std::make_unique<TestDatabase>(); }
    void cleanup() { m_fx.reset(); }

    // Periods 0 to 3 are daily, weekly, monthly and yearly. Daily rows wrap by weekday, so thu+7
    // is row 0 again. Weekly rows are offsets 0–5, then seven days each; offset 34 falls past the
    // fifth row.
    void rowOfDay_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("date");
        QTest::addColumn<int>("row");
        const int thu = day(2024, 3, 14);
        QTest::newRow("daily: the start") << 0 << thu << thu << 0;
        QTest::newRow("daily: the seventh day") << 0 << thu << thu + 6 << 6;
        QTest::newRow("daily: a week on, same weekday") << 0 << thu << thu + 7 << 0;
        QTest::newRow("daily: before the start") << 0 << thu << thu - 1 << -1;
        QTest::newRow("weekly: day 6 still week 1") << 1 << thu << thu + 4 << 0;
        QTest::newRow("weekly: 7th day opens week 2") << 1 << thu << thu + 6 << 1;
        QTest::newRow("weekly: day 30 in week 5") << 1 << thu << thu + 29 << 4;
        QTest::newRow("weekly: day 34 in week 5") << 1 << thu << thu + 33 << 4;
        QTest::newRow("weekly: day 35 has no row") << 1 << thu << thu + 34 << -1;
        const int mar1 = day(2024, 3, 1);
        // Months count by calendar month: from March 2024, January 2025 is row 10 and March 2025
        // is row 12, the last of 13.
        QTest::newRow("monthly: first month") << 2 << mar1 << day(2024, 3, 31) << 0;
        QTest::newRow("monthly: across the year") << 2 << mar1 << day(2025, 1, 15) << 10;
        QTest::newRow("monthly: 13th month") << 2 << mar1 << day(2025, 3, 1) << 12;
        QTest::newRow("monthly: 14th month") << 2 << mar1 << day(2025, 4, 1) << -1;
        // The start is 21 March 2024, so the period's 365th day, 20 March 2025, lands in the 13th
        // month.
        QTest::newRow("monthly: a 365-day period ends in row 13")
            << 2 << day(2025, 3, 20) - 364 << day(2025, 3, 20) << 12;
        const int jun = day(2015, 6, 1);
        // Years count by calendar year from the start's year, with 11 rows; 2026 is past them.
        QTest::newRow("yearly: end of the first year") << 3 << jun << day(2015, 12, 31) << 0;
        QTest::newRow("yearly: 11th year") << 3 << jun << day(2025, 1, 1) << 10;
        QTest::newRow("yearly: 12th year") << 3 << jun << day(2026, 1, 1) << -1;
        // 3653 days from 1 Jan 2015, with 2016, 2020 and 2024 as leap years, is 1 Jan 2025, row
        // 10.
        QTest::newRow("yearly: 3654 days from 1 Jan reach the 11th year")
            << 3 << day(2015, 1, 1) << day(2015, 1, 1) + 3653 << 10;
    }
    void rowOfDay()
    {
        QFETCH(int, period);
        QFETCH(int, from);
        QFETCH(int, date);
        QFETCH(int, row);
        QCOMPARE(ChartRowOf(ChartPeriod(period), from, date), row);
    }

    void weekRowsOfAThirtyDayPeriod()
    {
        const int from = day(2024, 2, 20);
        QList<int> days(5, 0);
        // The inclusive bound walks ChartSpan + 1 days; the counts summing to 30 show the weekly
        // span is 29.
        for (int d = from; d <= from + ChartSpan(ChartPeriod::Weekly); ++d)
            ++days[ChartRowOf(ChartPeriod::Weekly, from, d)];
        QCOMPARE(days, (QList<int>{6, 7, 7, 7, 3}));
    }

    void labels_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("from");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("daily from a Sunday")
            << 0 << day(2024, 3, 17) << QStringList{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                    "Thursday", "Friday", "Saturday"};
        QTest::newRow("weekly") << 1 << day(2024, 3, 17)
                                << QStringList{"1st Week", "2nd Week", "3rd Week", "4th Week",
                                               "5th Week"};
        QStringList months{"March 2003",    "April 2003",    "May 2003",       "June 2003",
                           "July 2003",     "August 2003",   "September 2003", "October 2003",
                           "November 2003", "December 2003", "January 2004",   "February 2004",
                           "March 2004"};
        // The label rows follow calendar months, so a start on the 15th still begins at March.
        QTest::newRow("monthly from mid-March") << 2 << day(2003, 3, 15) << months;
        QStringList years;
        for (int y = 2014; y <= 2024; ++y)
            years << QString::number(y);
        // A start on the last day of 2014 still opens with 2014, followed by ten later years.
        QTest::newRow("yearly") << 3 << day(2014, 12, 31) << years;
    }
    void labels()
    {
        QFETCH(int, period);
        QFETCH(int, from);
        QFETCH(QStringList, labels);
        QCOMPARE(ChartRowLabels(ChartPeriod(period), from, kEnglish), labels);
        // The label count matches the row count for each period: 7, 5, 13 and 11.
        QCOMPARE(labels.size(), ChartRowCount(ChartPeriod(period)));
    }

    void footnote()
    {
        // Both dates are printed day-month-year with two-digit days and months.
        QCOMPARE(ChartFootnote(day(2003, 3, 1), day(2003, 3, 7)),
                 QStringLiteral("Note: This result is extracted from 01-03-2003 to 07-03-2003."));
    }

    void incomeSumsPerRow()
    {
        // A weekly income chart over 30 days: rows of 6, 7, 7, 7 and 3 days.
        const int to = day(2024, 3, 20), from = to - 29;
        // Row 0 gets 1.5 + 2.0 = 3.5 paid and 0 + 1.0 overdue.
        addBooking(from, 1.5, 0);       // week 1
        addBooking(from + 5, 2.0, 1.0); // week 1, its last day
        // Row 1 has a booking with no overdue amount, so its overdue cell is 0.0, not empty.
        addBooking(from + 6, 4.0, 0);   // week 2
        // to is from + 29, the last day of row 4: 3.0 + 1.0 = 4.0 paid, 0.5 overdue; rows 2 and 3
        // had no booking and stay empty.
        addBooking(to, 3.0, 0.5);       // week 5
        addBooking(to, 1.0, 0);
        addBooking(from - 1, 100, 100); // outside
        addBooking(to + 1, 100, 100);
        const ChartData c =
            LoadChartData(m_fx->db(), ChartFamily::Income, ChartPeriod::Weekly, from, to, kEnglish);
        QVERIFY(!c.isEmpty());
        QCOMPARE(c.seriesNames, (QStringList{"Payment", "Overdue Payment"}));
        QCOMPARE(c.cells[0], (Cells{3.5, 4.0, {}, {}, 4.0}));
        QCOMPARE(c.cells[1], (Cells{1.0, 0.0, {}, {}, 0.5}));
    }

    // An older file's amounts that are not whole cents: each bar is the sum of the amounts
    // as the reports print them (0.13 + 0.13 + 0.07), in whole cents.
    void barsAreSumsOfTheAmountsShown()
    {
        const int d = day(2024, 3, 20);
        // Each amount is rounded before it is added: 0.125 gives 0.13 twice and 0.1 + 0.2 gives
        // 0.30, so the bar is 0.56, whereas the unrounded sum would be 0.55.
        addBooking(d, 0.125, 2 / 30.0);
        addBooking(d, 0.125, 0.0);
        addBooking(d, 0.1 + 0.2, 0.0);
        // The unit cost is rounded before multiplying: 2.675 becomes 2.68, times 3 is 8.04;
        // software 1.005 becomes 1.01.
        addHardware(d, 3, 2.675);
        addSoftware(d, 1, 1.005);
        const ChartData income =
            LoadChartData(m_fx->db(), ChartFamily::Income, ChartPeriod::Daily, d, d, kEnglish);
        QCOMPARE(income.cells[0][0], std::optional<double>(0.56));
        QCOMPARE(income.cells[1][0], std::optional<double>(0.07));
        const ChartData spending =
            LoadChartData(m_fx->db(), ChartFamily::Spending, ChartPeriod::Daily, d, d, kEnglish);
        QCOMPARE(spending.cells[0][0], std::optional<double>(8.04)); // 3 x 2.68
        QCOMPARE(spending.cells[1][0], std::optional<double>(1.01));
    }

    // The income sums come from an index alone, and each day's amounts (in whole cents) are
    // still added in booking order, so the sums are exactly those added up booking by booking.
    void incomeSumsFromTheIndexInBookingOrder_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("days");
        // Each days value is the period's span, so from = to - days covers exactly one chart
        // period.
        QTest::newRow("daily") << int(ChartPeriod::Daily) << 6;
        QTest::newRow("weekly") << int(ChartPeriod::Weekly) << 29;
        QTest::newRow("monthly") << int(ChartPeriod::Monthly) << 364;
        QTest::newRow("yearly") << int(ChartPeriod::Yearly) << 3653;
    }
    void incomeSumsFromTheIndexInBookingOrder()
    {
        QFETCH(int, period);
        QFETCH(int, days);
        const auto p = ChartPeriod(period);
        const int to = day(2024, 3, 20), from = to - days;
        // Amounts whose binary sums depend on the order they are added in, booked in an
        // order other than by amount.
        const double amounts[] = {0.7, 0.1, 0.2, 0.3, 1.13, 0.01, 2.675, 0.1, 0.35, 0.2};
        QVector<QVector<double>> added(2,
                                       QVector<double>(ChartRowLabels(p, from, kEnglish).size()));
        QVector<QVector<bool>> any(2, QVector<bool>(added[0].size()));
        // Spreading by i * 37 scatters the 400 bookings over the days, so each day's amounts
        // arrive out of date order.
        for (int i = 0; i < 400; ++i) {
            const int d = from + (i * 37) % (days + 1);
            addBooking(d, amounts[i % 10], amounts[(i * 3) % 10]);
        }
        // Booking by booking per day, then the days in order into their rows.
        QMap<int, QPair<double, double>> perDay;
        for (int i = 0; i < 400; ++i) {
            const int d = from + (i * 37) % (days + 1);
            auto& s = perDay[d];
            s.first += RoundToCent(amounts[i % 10]);
            s.second += RoundToCent(amounts[(i * 3) % 10]);
        }
        for (auto it = perDay.cbegin(); it != perDay.cend(); ++it) {
            const int row = ChartRowOf(p, from, it.key());
            // Every day lies inside the period, so no row should be -1; the skip only guards the
            // index.
            if (row < 0)
                continue;
            added[0][row] = RoundToCent(added[0][row] + it.value().first);
            added[1][row] = RoundToCent(added[1][row] + it.value().second);
            // A row counts as having values once any day of it had a booking, even if the sum is
            // zero.
            any[0][row] = any[1][row] = true;
        }
        const ChartData c = LoadChartData(m_fx->db(), ChartFamily::Income, p, from, to, kEnglish);
        for (int s = 0; s < 2; ++s)
            for (int r = 0; r < added[s].size(); ++r) {
                QCOMPARE(c.cells[s][r].has_value(), bool(any[s][r]));
                // Exactly, not merely close.
                QVERIFY2(c.cells[s][r].value_or(0) == added[s][r],
                         qPrintable(QStringLiteral("series %1 row %2: %3 against %4")
                                        .arg(s)
                                        .arg(r)
                                        .arg(c.cells[s][r].value_or(0), 0, 'g', 17)
                                        .arg(added[s][r], 0, 'g', 17)));
            }
        // The bounds 1 and 2 only make the query valid; what is checked is the plan's shape: one
        // covering index and no temporary sort.
        const QString plan = QueryPlan(
            m_fx->db(),
            QStringLiteral("SELECT BDate,SUM(RoundToCent(Pay)),SUM(RoundToCent(OPay)) FROM Booking "
                           "WHERE BDate>=1 AND BDate<=2 GROUP BY BDate "
                           "ORDER BY BDate"));
        QVERIFY2(plan.contains(QStringLiteral("COVERING INDEX BookingChartOrder")),
                 qPrintable(plan));
        QVERIFY2(!plan.contains(QStringLiteral("TEMP B-TREE")), qPrintable(plan));
    }
    void spendingSeriesAndNullAmounts()
    {
        // A yearly spending chart; every year without a purchase keeps an empty cell.
        const int to = day(2024, 3, 20), from = to - 3653;
        // The start is 20 March 2014, so two units at 10.0 make row 0 (2014) 20.0.
        addHardware(from, 2, 10.0);                           // 2014
        addHardware(day(2020, 5, 1), 1, 99.5);                // 2020
        // The Null units count as zero, so 2020 stays at 99.5.
        addHardware(day(2020, 6, 1), QVariant(), 50.0);       // no units: Null, counts as 0
        // A year with only Null values still gets a cell of 0.0 rather than an empty one.
        addHardware(day(2022, 1, 1), QVariant(), QVariant()); // a year of Null only: 0
        const ChartData c = LoadChartData(m_fx->db(), ChartFamily::Spending, ChartPeriod::Yearly,
                                          from, to, kEnglish);
        QCOMPARE(c.rows.first(), QStringLiteral("2014"));
        QCOMPARE(c.rows.last(), QStringLiteral("2024"));
        QVERIFY(c.seriesHasRows[0]);
        QVERIFY(!c.seriesHasRows[1]); // hardware only: the software column holds no values
        QVERIFY(!c.isEmpty());
        QCOMPARE(c.cells[0], (Cells{20.0, {}, {}, {}, {}, {}, 99.5, {}, 0.0, {}, {}}));
        QCOMPARE(c.cells[1], Cells(11));

        // Three units at 5.0 on the last day give 15.0 in the last monthly row; the hardware dates
        // fall outside this year, so the hardware series has no rows.
        addSoftware(day(2024, 3, 20), 3, 5.0);
        const ChartData d = LoadChartData(m_fx->db(), ChartFamily::Spending, ChartPeriod::Monthly,
                                          to - 364, to, kEnglish);
        QVERIFY(!d.seriesHasRows[0]);
        QCOMPARE(d.cells[1].last(), std::optional<double>(15.0));
        QCOMPARE(d.rows.last(), QStringLiteral("March 2024"));
    }

    void emptyPeriod()
    {
        // Both records are dated the day after the period, so neither may be counted.
        addBooking(day(2024, 1, 1), 5, 0);
        addHardware(day(2024, 1, 1), 1, 5);
        const int to = day(2023, 12, 31);
        for (ChartFamily family : {ChartFamily::Income, ChartFamily::Spending}) {
            const ChartData c =
                LoadChartData(m_fx->db(), family, ChartPeriod::Daily, to - 6, to, kEnglish);
            // An empty chart still has all seven daily rows, each cell empty.
            QVERIFY(c.isEmpty());
            QCOMPARE(c.rows.size(), 7);
            for (const Cells& series : c.cells)
                QCOMPARE(series, Cells(7));
        }
    }
};

// No GUI application is created; these slots only need the database and locale code.
QTEST_GUILESS_MAIN(TestChartBuckets)
#include "tst_chart_buckets.moc"
