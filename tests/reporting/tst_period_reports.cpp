/*
 * Checks the period reports of bookings, hardware and software, with a fake clock at 20 March 2024
 * and a fresh database that init fills with rows around that day. PeriodReportTitle gives the
 * titles, and LoadPeriodReport fills a ReportData with detail rows in groups, each group with its
 * own totals. ShowPeriodReport and RunPeriodReportMenu either open ReportPreview windows or say
 * why not; the tests see this through a scripted prompter and the application's top-level widgets.
 * The last test pages a large preview and prints it to PDF files.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "operators/CurrentOperator.h"
#include "platform/Clock.h"
#include "reporting/PeriodReportLayouts.h"
#include "reporting/ui/ReportMenu.h"
#include "reporting/ui/ReportPageView.h"
#include "reporting/ui/ReportPreview.h"
#include "reporting/ui/modReport.h"

#include <QApplication>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QDate kToday(2024, 3, 20);
// Day number of a date, the unit the report ranges use.
int day(const QDate& d)
{
    return ToDayNumber(d);
}

// Every ReportPreview among the top-level widgets; previews are found this way because
// ShowPeriodReport returns only a bool.
QList<ReportPreview*> previews()
{
    QList<ReportPreview*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<ReportPreview*>(w))
            found << p;
    return found;
}
// Deletes those previews so that windows from one test are not counted in the next.
void closePreviews()
{
    for (ReportPreview* p : previews())
        delete p;
}
} // namespace

class TestPeriodReports : public QObject
{
    Q_OBJECT
    FakeClock m_clock{QDateTime(kToday, QTime(10, 0))};
    std::unique_ptr<TestDatabase> m_fx;

    // Adds a one-hour booking on day bdate. Without a member number the booking carries a customer
    // IC; with one, it carries kNoCustomerIC.
    void addBooking(int bdate, int done, double pay, double opay, int comNo = 1,
                    const QVariant& memNo = {})
    {
        m_fx->db().execute("INSERT INTO Booking (ComNo,MemNo,CustIC,BDate,BDur,BStart,BEnd,Pay,"
                           "OPay,BDone) VALUES (?,?,?,?,60,36000,39600,?,?,?)",
                           {comNo, memNo, memNo.isNull() ? "800101-01-1234" : kNoCustomerIC, bdate,
                            pay, opay, done});
    }

private Q_SLOTS:
    void initTestCase() { Clock::setInstance(&m_clock); }
    void cleanupTestCase() { Clock::setInstance(nullptr); }
    // A new database for each test. Three bookings are today: two finished, paying 3.0 + 0.5 and
    // 2.0 + 1.0, and one open, paying 1.5, by member 7. The others are one finished yesterday, one
    // open tomorrow and one finished 400 days ago.
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        const int t = day(kToday);
        addBooking(t, 1, 3.0, 0.5, 2);
        addBooking(t, 0, 1.5, 0, 1, 7);
        addBooking(t, 1, 2.0, 1.0, 1);
        addBooking(t - 1, 1, 10.0, 0);  // yesterday: in the weekly range only
        addBooking(t + 1, 0, 10.0, 0);  // tomorrow: never
        addBooking(t - 400, 1, 4.0, 0); // over a year ago
        auto hw = [&](const char* name, const char* cat, int units, double cost, int pdate) {
            m_fx->db().execute("INSERT INTO Hardware (HName,HCat,HVNo,HUnit,HUCost,HPDate,HWEDate)"
                               " VALUES (?,?,1,?,?,?,?)",
                               {name, cat, units, cost, pdate, pdate + 365});
        };
        // Hardware by purchase day: Mouse and Screen sit on the two ends of the week t-6 to t, and
        // Old screen lies one day before it.
        hw("Mouse", "Input", 4, 12.5, t - 6); // first day of the week
        hw("Screen", "Display", 2, 300, t);   // last day
        hw("Keyboard", "Input", 3, 20, t - 3);
        hw("Old screen", "Display", 1, 100, t - 7); // the day before the week
        auto sw = [&](const char* name, const char* cat, int units, double cost, int pdate) {
            m_fx->db().execute("INSERT INTO Software (SName,SCat,SVNo,SLicense,SVer,SDDate,SPDate,"
                               "SUnit,SUCost) VALUES (?,?,2,'Single','1.0',?,?,?,?)",
                               {name, cat, pdate - 100, pdate, units, cost});
        };
        // Software bought 20 days ago, 2 days ago and today; Editor costs 0.
        sw("Office", "Office", 5, 100, t - 20);
        sw("Game", "Games", 10, 35.5, t - 2);
        sw("Editor", "Office", 1, 0, t);
    }
    void cleanup()
    {
        closePreviews();
        m_fx.reset();
    }

    // Kind 1 to 3 picks bookings, hardware or software, and period 1 to 4 picks daily to yearly.
    // custom overrides the period, and an unknown kind gives an empty title.
    void titles_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("period");
        QTest::addColumn<bool>("custom");
        QTest::addColumn<QString>("title");
        QTest::newRow("daily booking") << 1 << 1 << false << "Daily Booking Report";
        QTest::newRow("weekly hardware") << 2 << 2 << false << "Weekly Hardware Report";
        QTest::newRow("monthly software") << 3 << 3 << false << "Monthly Software Report";
        QTest::newRow("yearly booking") << 1 << 4 << false << "Yearly Booking Report";
        QTest::newRow("custom wins") << 2 << 4 << true << "Custom Hardware Report";
        QTest::newRow("unknown kind") << 4 << 1 << false << "";
    }
    void titles()
    {
        QFETCH(int, kind);
        QFETCH(int, period);
        QFETCH(bool, custom);
        QFETCH(QString, title);
        QCOMPARE(PeriodReportTitle(kind, period, custom), title);
    }

    void bookingRowsGroupsAndTotals()
    {
        ReportData data;
        const int t = day(kToday);
        // Booking kind over the week: today's three and yesterday's are in, while tomorrow's and
        // the old one are out.
        LoadPeriodReport(m_fx->db(), 1, t - 6, t, data);
        QCOMPARE(data.rowCount(), 4);
        QCOMPARE(data.groups().size(), 2);
        // Unfinished first (BDone 0), then finished, each with its own three totals.
        const auto& open = data.groups()[0];
        const auto& done = data.groups()[1];
        QCOMPARE(data.groupValue(0, data.groupColumn("BDone")).toInt(), 0);
        QCOMPARE(open.rowCount, 1);
        QCOMPARE(data.groupValue(0, data.groupColumn("TotalPay")).toDouble(), 1.5);
        QCOMPARE(data.groupValue(0, data.groupColumn("GrandTotal")).toDouble(), 1.5);
        QCOMPARE(done.rowCount, 3);
        // Finished: pay 3.0 + 2.0 + 10.0 = 15.0, other pay 0.5 + 1.0 = 1.5, grand total 16.5.
        QCOMPARE(data.groupValue(1, data.groupColumn("TotalPay")).toDouble(), 15.0);
        QCOMPARE(data.groupValue(1, data.groupColumn("TotalOPay")).toDouble(), 1.5);
        QCOMPARE(data.groupValue(1, data.groupColumn("GrandTotal")).toDouble(), 16.5);
        // Within a group by date, then booking number.
        const int bdate = data.detailColumn("BDate"), bookNo = data.detailColumn("BookNo");
        QCOMPARE(data.detail(done.firstRow, bdate).toInt(), t - 1);
        QVERIFY(data.detail(done.firstRow + 1, bookNo).toInt() <
                data.detail(done.firstRow + 2, bookNo).toInt());
        // The open group's single row is member 7's booking.
        QCOMPARE(data.detail(open.firstRow, data.detailColumn("MemNo")).toInt(), 7);
        // The packed rows give back each value as it was read.
        const QVector<QVariant> row = data.detailRow(done.firstRow);
        QCOMPARE(row.value(data.detailColumn("CustIC")).toString(),
                 QStringLiteral("800101-01-1234"));
        QVERIFY(row.value(data.detailColumn("MemNo")).isNull());
        QCOMPARE(row.value(data.detailColumn("Pay")).typeId(), int(QMetaType::Double));
        // That row, yesterday's, pays 10.0 with no other pay, and its Total is 10.0.
        QCOMPARE(row.value(data.detailColumn("Total")).toDouble(), 10.0);
        QCOMPARE(data.detail(done.firstRow, data.detailColumn("BDone")).toInt(), 1);
        QCOMPARE(data.heldRows(), 4); // the rows read so far
    }

    void rangeBounds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QList<double>>("totals");
        const int t = day(kToday);
        // Today only: open 1.5; finished 3.5 + 3.0 = 6.5.
        QTest::newRow("daily bookings")
            << 1 << t << t << 3 << QStringList{"0", "1"} << QList<double>{1.5, 6.5};
        // From day 0 the old booking joins and tomorrow's stays out: finished 6.5 + 10 + 4 = 20.5.
        QTest::newRow("bookings from day 0")
            << 1 << 0 << t << 5 << QStringList{"0", "1"} << QList<double>{1.5, 20.5};
        // Mouse at t-6 and Screen at t are in, and Old screen at t-7 is out: Display 2 x 300 =
        // 600, Input 4 x 12.5 + 3 x 20 = 110.
        QTest::newRow("weekly hardware, both ends")
            << 2 << t - 6 << t << 3 << QStringList{"Display", "Input"} << QList<double>{600, 110};
        // Games 10 x 35.5 = 355, Office 5 x 100 + 1 x 0 = 500; the groups come in name order.
        QTest::newRow("monthly software")
            << 3 << t - 29 << t << 3 << QStringList{"Games", "Office"} << QList<double>{355, 500};
        // No hardware is bought after today, so there are no rows and no groups.
        QTest::newRow("empty range")
            << 2 << t + 1 << t + 5 << 0 << QStringList{} << QList<double>{};
    }
    void rangeBounds()
    {
        QFETCH(int, kind);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, rows);
        QFETCH(QStringList, groups);
        QFETCH(QList<double>, totals);
        ReportData data;
        LoadPeriodReport(m_fx->db(), kind, from, to, data);
        QCOMPARE(data.rowCount(), rows);
        QStringList keys;
        QList<double> sums;
        const int last = int(data.groupFields().size()) - 1; // the grand total or total cost
        for (int g = 0; g < data.groups().size(); ++g) {
            // Field 0 is the group key: BDone for bookings, the category otherwise.
            keys << data.groupValue(g, 0).toString();
            sums << data.groupValue(g, last).toDouble();
        }
        QCOMPARE(keys, groups);
        QCOMPARE(sums, totals);
    }

    void showsReportWithItsCaption()
    {
        ScriptedPrompter prompter;
        const int t = day(kToday);
        // Two booking previews at once, a daily one and a custom week; the first stays open when
        // the second shows.
        QVERIFY(ShowPeriodReport(1, 1, t, t, false));
        QVERIFY(ShowPeriodReport(1, 2, t - 6, t, true));
        const auto shown = previews();
        QCOMPARE(shown.size(), 2); // side by side
        QStringList captions{shown[0]->windowTitle(), shown[1]->windowTitle()};
        captions.sort();
        QCOMPARE(captions, (QStringList{"Custom Booking Report", "Daily Booking Report"}));
        // Both previews are booking reports, so whichever comes first has the drBookDet name and
        // the supervisorOnly property.
        QCOMPARE(shown[0]->objectName(), QStringLiteral("drBookDet"));
        QVERIFY(shown[0]->property("supervisorOnly").toBool());
        QVERIFY(prompter.shown().isEmpty());
    }

    void emptyFailedAndUnknown()
    {
        ScriptedPrompter prompter;
        const int t = day(kToday);
        // An unknown kind returns false without a message.
        QVERIFY(!ShowPeriodReport(4, 1, t, t, false));
        QVERIFY(prompter.shown().isEmpty());

        // A range with no software returns false and says so once.
        QVERIFY(!ShowPeriodReport(3, 1, t + 10, t + 20, false));
        QCOMPARE(prompter.shown().size(), 1);
        QCOMPARE(prompter.lastText(),
                 QStringLiteral("There are no software purchases in this date range."));

        // With the help agent off a failure still reaches the user.
        m_fx->db().exec("ALTER TABLE Hardware RENAME TO HardwareGone");
        // With the table renamed, the hardware query fails: the user gets a Report Error naming
        // the table, and no preview opens.
        QVERIFY(!ShowPeriodReport(2, 1, t, t, false));
        QCOMPARE(prompter.shown().size(), 2);
        QCOMPARE(prompter.shown().last().title, QStringLiteral("Report Error"));
        QVERIFY(prompter.lastText().contains("Hardware"));
        QVERIFY(previews().isEmpty());
    }

    void reportsAreTheSupervisors()
    {
        ScriptedPrompter prompter;
        // Operator 3 is logged in only for the menu call, and nobody is logged in again before the
        // checks.
        CurrentOpCode = 3;
        RunPeriodReportMenu(nullptr, 1, 1); // refused before any dialog shows
        CurrentOpCode = kNobodyLoggedIn;
        QCOMPARE(prompter.shown().size(), 1);
        QCOMPARE(prompter.shown()[0].title, QStringLiteral("Error Result"));
        QVERIFY(previews().isEmpty());
    }

    void pagesAndPdf()
    {
        // Enough bookings for several pages, in both groups.
        const int t = day(kToday);
        // Adds 130 more bookings today in one transaction: every third, 44 of them, is open and 86
        // are finished, on top of the three from init.
        m_fx->db().exec("BEGIN");
        for (int i = 0; i < 130; ++i)
            addBooking(t, i % 3 == 0 ? 0 : 1, 1.0, 0.25);
        m_fx->db().exec("COMMIT");
        auto data = std::make_shared<ReportData>();
        LoadPeriodReport(m_fx->db(), 1, t, t, *data);
        ReportPreview preview(drBookDet(), data);
        QVERIFY(preview.pageCount() > 3);
        preview.showPage(preview.pageCount() - 1);
        QCOMPARE(preview.currentPage(), preview.pageCount() - 1);
        // A page past the end is clamped to the last page.
        preview.showPage(1000);
        QCOMPARE(preview.currentPage(), preview.pageCount() - 1);
        const QImage page = preview.pageView()->pageImage();
        QVERIFY(!page.isNull());

        QTemporaryDir dir;
        const QString file = dir.filePath("report.pdf");
        {
            QPdfWriter pdf(file);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            QVERIFY(preview.printTo(pdf));
        }
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        // The /Count of the PDF page tree must equal the preview's page count.
        QVERIFY2(bytes.contains(
                     QByteArray(QByteArray("/Count ") + QByteArray::number(preview.pageCount()))),
                 "the PDF holds every page of the preview");
        // Only pages 2 and 3.
        const QString part = dir.filePath("part.pdf");
        {
            QPdfWriter pdf(part);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            // Printing with 1 and 2 yields pages 2 and 3 only, so the page tree counts 2.
            QVERIFY(preview.printTo(pdf, 1, 2));
        }
        QFile p(part);
        QVERIFY(p.open(QIODevice::ReadOnly));
        QVERIFY(p.readAll().contains("/Count 2"));
    }
};

QTEST_MAIN(TestPeriodReports)
#include "tst_period_reports.moc"
