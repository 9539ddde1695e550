/*
 * Tests the chart windows: their names and captions, the bar values a load produces from booking
 * and hardware rows, the amount axis format, the warnings for an empty period, a failed query or a
 * bad end date, opening charts through the graph menu and its date dialog, and closing them. A
 * fake clock fixed at kToday is installed for the whole run, so every date is an offset from that
 * day. Each test gets a fresh TestDatabase seeded in init. Cleanup closes any visible chart,
 * flushes deferred deletes, drops the database and logs the operator out, so no window, row or
 * login carries over to the next test.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "operators/CurrentOperator.h"
#include "platform/Clock.h"
#include "reporting/ui/ChartWindow.h"
#include "reporting/ui/ReportMenu.h"
#include "reporting/ui/frmGphOpt.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QValueAxis>
#include <QtTest>

namespace {
// The day the fake clock reports; the seeded rows and every range below are counted in days from
// it.
const QDate kToday(2024, 3, 20);
// Converts a date to the day number that the date columns store and that FromDate and ToDate take.
int day(const QDate& d)
{
    return ToDayNumber(d);
}
// Only visible top-level chart windows are returned, so this finds what the menu opened; windows
// built with load() and never shown are not included.
QList<ChartWindow*> charts()
{
    QList<ChartWindow*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<ChartWindow*>(w); c && c->isVisible())
            found << c;
    return found;
}
// Reads one bar set of the chart's first series, which these tests expect to be a QBarSeries; in
// the income charts set 0 is "Payment" and set 1 is "Overdue Payment".
QList<qreal> barValues(ChartWindow& w, int series)
{
    auto* bars = qobject_cast<QBarSeries*>(w.chart()->series().value(0));
    QList<qreal> values;
    const QBarSet* set = bars->barSets().value(series);
    for (int i = 0; i < set->count(); ++i)
        values << set->at(i);
    return values;
}
} // namespace

class TestChartWindows : public QObject
{
    Q_OBJECT
    FakeClock m_clock{QDateTime(kToday, QTime(10, 0))};
    // Recreated in init and reset in cleanup, so each test starts from the same seeded rows.
    std::unique_ptr<TestDatabase> m_fx;

    // The range is set before Load so the load uses it; the window is returned unshown and owned
    // by the caller.
    std::unique_ptr<ChartWindow> load(ChartFamily family, ChartPeriod period, int from, int to)
    {
        auto w = std::make_unique<ChartWindow>(family, period);
        w->FromDate = from;
        w->ToDate = to;
        w->Load();
        return w;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fixes the locale so day names and formatted numbers come out in English on any machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The code under test reads time through Clock, so it sees the fake clock; cleanupTestCase
        // removes it again.
        Clock::setInstance(&m_clock);
    }
    void cleanupTestCase() { Clock::setInstance(nullptr); }
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        // Two bookings today on computer 1 (Pay 3.0 + 1.0 = 4.0, OPay 0.5 + 0 = 0.5) and one six
        // days back (2.0 and 1.0); dailyIncomeChart expects exactly these sums at its ends.
        const int t = day(kToday);
        m_fx->db().execute("INSERT INTO Booking (ComNo,CustIC,BDate,Pay,OPay) VALUES "
                           "(1,'x',?1,3.0,0.5),(1,'x',?1,1.0,0),(2,'x',?2,2.0,1.0)",
                           {t, t - 6});
        // A spending row dated yesterday, 2 units at 300; it counts only in the spending charts.
        m_fx->db().execute("INSERT INTO Hardware (HName,HUnit,HUCost,HPDate) VALUES "
                           "('Screen',2,300,?)",
                           {t - 1});
    }
    void cleanup()
    {
        // Windows still scheduled for deletion are deleted by the flush that follows, before the
        // database goes.
        for (ChartWindow* w : charts())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_fx.reset();
        // graphMenu logs in as supervisor; this keeps that login from reaching the next test.
        CurrentOpCode = kNobodyLoggedIn;
    }

    // family and period are stored as ints and cast to ChartFamily and ChartPeriod; the rows show
    // 0 as profit and 1 as budget, and periods 0 to 3 as daily, weekly, monthly and yearly.
    void namesAndCaptions_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        QTest::newRow("daily profit") << 0 << 0 << "frmDProfitGph"
                                      << "Daily Booking Profit"
                                      << "DAILY PROFIT";
        QTest::newRow("yearly profit") << 0 << 3 << "frmYProfitGph"
                                       << "Yearly Booking Profit"
                                       << "YEARLY PROFIT";
        QTest::newRow("weekly budget") << 1 << 1 << "frmWHSGph"
                                       << "Weekly Budget"
                                       << "WEEKLY BUDGET";
        QTest::newRow("monthly budget") << 1 << 2 << "frmMHSGph"
                                        << "Monthly Budget"
                                        << "MONTHLY BUDGET";
    }
    void namesAndCaptions()
    {
        QFETCH(int, family);
        QFETCH(int, period);
        QFETCH(QString, form);
        QFETCH(QString, caption);
        QFETCH(QString, title);
        // Constructed without Load: the name, caption and chart title come from family and period
        // alone.
        ChartWindow w{ChartFamily(family), ChartPeriod(period)};
        QCOMPARE(w.objectName(), form);
        QCOMPARE(w.windowTitle(), caption);
        QCOMPARE(w.chart()->title(), title);
        // The window marks itself for supervisors through a dynamic property.
        QVERIFY(w.property("supervisorOnly").toBool());
        QCOMPARE(w.findChild<QPushButton*>("cmdClose")->text(), QStringLiteral("&Close"));
    }

    void dailyIncomeChart()
    {
        ScriptedPrompter prompter;
        const int t = day(kToday);
        // Seven days ending today give seven rows, one per weekday.
        auto w = load(ChartFamily::Income, ChartPeriod::Daily, t - 6, t);
        QVERIFY(prompter.shown().isEmpty());
        // 20 March 2024 is a Wednesday: the rows run Thursday to Wednesday.
        QCOMPARE(w->chartData().rows.first(), QStringLiteral("Thursday"));
        QCOMPARE(w->chartData().rows.last(), QStringLiteral("Wednesday"));
        // The booking six days back fills the first row (2.0) and today's two fill the last (3.0 +
        // 1.0 = 4.0); the days between have no rows and stay 0.
        QCOMPARE(barValues(*w, 0), (QList<qreal>{2.0, 0, 0, 0, 0, 0, 4.0}));
        QCOMPARE(barValues(*w, 1), (QList<qreal>{1.0, 0, 0, 0, 0, 0, 0.5}));
        // The footnote prints both range ends as dd-MM-yyyy: t - 6 is 14-03-2024 and t is
        // 20-03-2024.
        QCOMPARE(w->footnote(),
                 QStringLiteral("Note: This result is extracted from 14-03-2024 to 20-03-2024."));
        auto* bars = qobject_cast<QBarSeries*>(w->chart()->series().value(0));
        QCOMPARE(bars->barSets()[0]->label(), QStringLiteral("Payment"));
        QCOMPARE(bars->barSets()[1]->label(), QStringLiteral("Overdue Payment"));
    }

    // Every chart's amounts read in cents, the large sums of a year as well.
    void amountAxisShowsCents_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("from");
        // The yearly rows start 3652 days back and the monthly row 364 days back; the daily row
        // covers the last seven days.
        const int t = day(kToday);
        QTest::newRow("daily income, thousands") << 0 << 0 << t - 6;
        QTest::newRow("yearly income, thousands") << 0 << 3 << t - 3652;
        QTest::newRow("yearly spending, thousands") << 1 << 3 << t - 3652;
        QTest::newRow("monthly spending, thousands") << 1 << 2 << t - 364;
    }
    void amountAxisShowsCents()
    {
        QFETCH(int, family);
        QFETCH(int, period);
        QFETCH(int, from);
        ScriptedPrompter prompter;
        const int t = day(kToday);
        // Amounts in the thousands, dated two days back so they fall inside every range below;
        // bookings feed the income rows and hardware the spending rows.
        m_fx->db().execute("INSERT INTO Booking (ComNo,CustIC,BDate,Pay,OPay) VALUES "
                           "(1,'x',?,2500.25,10)",
                           {t - 2});
        m_fx->db().execute("INSERT INTO Hardware (HName,HUnit,HUCost,HPDate) VALUES "
                           "('Server',1,4200.5,?)",
                           {t - 2});
        auto w = load(ChartFamily(family), ChartPeriod(period), from, t);
        QVERIFY(prompter.shown().isEmpty());
        const auto axes = w->chart()->axes(Qt::Vertical);
        // Exactly one vertical axis, which must be a value axis reaching at least 1000.
        QCOMPARE(axes.size(), 1);
        auto* amounts = qobject_cast<QValueAxis*>(axes[0]);
        QVERIFY(amounts);
        QVERIFY(amounts->max() >= 1000);
        // The printf-style format gives two decimals, so 2500.25 reads with its cents.
        QCOMPARE(amounts->labelFormat(), QStringLiteral("%.2f"));
    }

    void emptyPeriodWarns()
    {
        // Also with the help agent off the warning is shown; the chart holds no amounts.
        ScriptedPrompter prompter;
        // The range ends 100 days before today, and every seeded row lies within the last six
        // days, so the year before it holds none.
        const int t = day(kToday) - 100;
        for (ChartFamily family : {ChartFamily::Income, ChartFamily::Spending}) {
            // Cleared on each pass so each family must raise its own single warning.
            prompter.clear();
            auto w = load(family, ChartPeriod::Monthly, t - 364, t);
            QCOMPARE(prompter.titles(), QStringList{"Graph Error"});
            QCOMPARE(prompter.lastText(),
                     QStringLiteral("There is no data existed in the selected period!"));
            QCOMPARE(w->footnote(),
                     QStringLiteral("Warning: No data exist in the selected period!"));
            // A monthly range from t - 364 to t yields 13 rows, each 0 in both bar sets.
            QCOMPARE(w->chartData().rows.size(), 13);
            QCOMPARE(barValues(*w, 0), QList<qreal>(13, 0.0));
            QCOMPARE(barValues(*w, 1), QList<qreal>(13, 0.0));
        }
    }

    void failureLeavesTheChartEmpty()
    {
        ScriptedPrompter prompter;
        // Renaming the table makes the booking query fail; the message is expected to name the
        // table.
        m_fx->db().exec("ALTER TABLE Booking RENAME TO BookingGone");
        const int t = day(kToday);
        // A 30-day weekly range still lays out 5 rows, all 0; unlike the empty-period case, no
        // footnote is set.
        auto w = load(ChartFamily::Income, ChartPeriod::Weekly, t - 29, t);
        QCOMPARE(prompter.titles(), QStringList{"Graph Error"});
        QVERIFY(prompter.lastText().contains("Booking"));
        QCOMPARE(barValues(*w, 0), QList<qreal>(5, 0.0));
        QVERIFY(w->footnote().isEmpty());
    }

    void endDateZeroIsRefused()
    {
        ScriptedPrompter prompter;
        // An end day of 0 is refused before any row is built.
        auto w = load(ChartFamily::Spending, ChartPeriod::Yearly, -3653, 0);
        QCOMPARE(prompter.titles(), QStringList{"Graph Error"});
        QCOMPARE(prompter.lastText(), QStringLiteral("The ending date is not a valid date."));
        QVERIFY(w->chartData().rows.isEmpty());
    }

    // item picks the menu entry and period the menu's own period number, which in these rows runs
    // one above ChartPeriod (2 weekly, 3 monthly, 4 yearly); endDate lists the day, month and year
    // typed into the dialog, empty to keep its preset; from is the FromDate the opened chart must
    // have.
    void graphMenu_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("endDate");
        QTest::addColumn<int>("from");
        QTest::newRow("weekly booking, as preset")
            << 0 << 2 << "frmWProfitGph" << QStringList{} << day(kToday) - 29;
        QTest::newRow("weekly hardware, end edited")
            << 1 << 2 << "frmWHSGph" << QStringList{"15", "03", "2024"} << day(QDate(2024, 2, 15));
        QTest::newRow("monthly software opens the budget")
            << 2 << 3 << "frmMHSGph" << QStringList{} << day(kToday) - 364;
        QTest::newRow("yearly near day 0: starts on day 0")
            << 0 << 4 << "frmYProfitGph" << QStringList{"02", "01", "1900"} << 0;
        // An empty form means no chart may open; 31 February is refused with a Date Error.
        QTest::newRow("no such end date") << 0 << 1 << "" << QStringList{"31", "02", "2024"} << 0;
    }
    void graphMenu()
    {
        QFETCH(int, item);
        QFETCH(int, period);
        QFETCH(QString, form);
        QFETCH(QStringList, endDate);
        QFETCH(int, from);
        ScriptedPrompter prompter;
        CurrentOpCode = kSupervisorCode;
        // Queued before RunGraphMenu and run by the event loop once the menu is processing events,
        // so it drives frmGphOpt from inside the menu's call.
        QTimer::singleShot(0, [endDate] {
            frmGphOpt& dialog = frmGphOpt::instance();
            for (int i = 0; i < endDate.size(); ++i)
                dialog.dateBox(i)->setText(endDate[i]);
            dialog.okButton()->click();
            // A refused date keeps the dialog open; the user gives up.
            if (dialog.isVisible())
                dialog.cancelButton()->click();
        });
        // Returns only after the dialog is done, so the charts it opened can be looked up right
        // away.
        RunGraphMenu(nullptr, item, period);
        const auto shown = charts();
        if (form.isEmpty()) {
            QVERIFY(shown.isEmpty());
            QCOMPARE(prompter.titles(), QStringList{"Date Error"});
            QCOMPARE(prompter.lastText(),
                     QStringLiteral("The end date 31-02-2024 does not exist."));
            return;
        }
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0]->objectName(), form);
        // FromDate is compared as a long, so the int from the row is widened to match.
        QCOMPARE(shown[0]->FromDate, long(from));
    }

    void graphMenuIsTheSupervisors()
    {
        ScriptedPrompter prompter;
        // An operator code other than kSupervisorCode; the menu refuses with "Error Result" and
        // opens nothing.
        CurrentOpCode = 3;
        RunGraphMenu(nullptr, 0, 1);
        QCOMPARE(prompter.titles(), QStringList{"Error Result"});
        QVERIFY(charts().isEmpty());
    }

    void closeKeys()
    {
        ChartWindow w{ChartFamily::Income, ChartPeriod::Daily};
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Escape closes the window like the close button, leaving it hidden.
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        // It never shrinks below its design size.
        w.resize(10, 10);
        // A resize below the minimum is clamped to minimumSize.
        QCOMPARE(w.size(), w.minimumSize());
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs the slots in order.
QTEST_MAIN(TestChartWindows)
#include "tst_chart_windows.moc"
