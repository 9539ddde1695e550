/*
 * Draws every report of a small test database page by page through a recording paint device and
 * compares the result, line by line, with the text files kept under KOV_REPORT_PAGES, or rewrites
 * those files when KOV_WRITE_PAGES is set. initTestCase fixes the clock and fills one shared
 * database that every test reads, and tests that add their own rows take them back afterwards with
 * a rollback or a restore from a temporary copy. The helpers in the anonymous namespace turn a
 * layout and loaded ReportData into recorded page items or printed texts. Later tests check the
 * report's totals, its query plans, its memory bound and its isolation from concurrent writers.
 */
#include "PaintRecorder.h"
#include "QueryPlans.h"
#include "TestDatabase.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Statement.h"
#include "platform/Clock.h"
#include "reporting/ComputerDetails.h"
#include "reporting/ComputerReportLayouts.h"
#include "reporting/PeriodReportLayouts.h"
#include "reporting/ReportRenderer.h"
#include "reporting/ui/ReportPreview.h"
#include "reporting/ui/modReport.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QScopeGuard>
#include <QtTest>

// Every report of a small café drawn page by page: what each page draws is kept in
// pages/<report>.txt, and a report must draw exactly that. Setting KOV_WRITE_PAGES writes
// the files anew instead.
namespace {
// Fixed "today" shared by the fake clock and the day numbers below, so every relative date in the
// rows and periods lands on the same days on each run.
const QDate kToday(2024, 3, 20);

// Paper size in twips, the unit ReportRenderer::paginate takes here.
QSizeF paperTwips(QPageSize::PageSizeId id)
{
    // Twenty twips to the point, so A4 at 595 x 842 points becomes 11900 x 16840 twips.
    const QSizeF points = QPageSize(id).size(QPageSize::Point);
    return {points.width() * 20, points.height() * 20};
}

// Each page of the report on A4 and on Letter, as the recorder saw it.
QStringList drawnPages(const ReportLayout& layout, const ReportData& data)
{
    // Both papers' pages go into one list, each page preceded by a header line, so one kept file
    // covers A4 and Letter.
    QStringList out;
    ReportRenderer renderer(layout, data);
    for (auto paper : {QPageSize::A4, QPageSize::Letter}) {
        const QSizeF twips = paperTwips(paper);
        // Paginating again for the second paper replaces the A4 page breaks with Letter ones, so
        // pageCount below is the current paper's.
        renderer.paginate(twips);
        const int dpi = 144;
        // Pixels are twips x dpi / 1440, since 1440 twips make an inch: A4 gives 11900 x 144 /
        // 1440 = 1190 by 1684.
        PaintRecorder device(
            QSize(int(twips.width() * dpi / 1440), int(twips.height() * dpi / 1440)), dpi);
        for (int page = 0; page < renderer.pageCount(); ++page) {
            // Emptied before each page so the recorder holds only that page's items.
            device.clear();
            QPainter painter(&device);
            renderer.renderPage(painter, page, dpi, dpi);
            // Ending the painter finishes the page before its items are read.
            painter.end();
            // A header such as "== A4 page 2 of 5" keeps a mismatch traceable to its paper and
            // page.
            out << QStringLiteral("== %1 page %2 of %3")
                       .arg(QPageSize::name(paper))
                       .arg(page + 1)
                       .arg(renderer.pageCount());
            out << device.items();
        }
    }
    return out;
}

// What one page of the report draws, on A4.
QStringList pageItems(const ReportRenderer& renderer, int page)
{
    // A fixed device a little larger than an A4 page at 144 dpi (1190 x 1684), so nothing on A4
    // falls outside it.
    PaintRecorder device(QSize(1200, 1700), 144);
    QPainter painter(&device);
    renderer.renderPage(painter, page, 144, 144);
    painter.end();
    return device.items();
}

// What every page of the report draws, on A4.
QList<QStringList> allPages(const ReportLayout& layout, const ReportData& data)
{
    // Paginated for A4 only, unlike drawnPages.
    ReportRenderer renderer(layout, data);
    renderer.paginate(paperTwips(QPageSize::A4));
    QList<QStringList> pages;
    for (int page = 0; page < renderer.pageCount(); ++page)
        pages << pageItems(renderer, page);
    return pages;
}

// The texts every page draws, in the order drawn, on A4.
QStringList printedTexts(const ReportLayout& layout, const ReportData& data)
{
    QStringList texts;
    // Only items starting with "text " are kept; the string is cut after the first ']' and its
    // first character dropped, so an item of the form "text …] Total Cost:" yields "Total Cost:".
    for (const QStringList& page : allPages(layout, data))
        for (const QString& item : page)
            if (item.startsWith(QLatin1String("text ")))
                texts << item.section(QLatin1Char(']'), 1).mid(1);
    return texts;
}

// True only for an optional minus, digits, a point and exactly two digits: "-0.26" and "12.35"
// match, while "12.5", "7" and "1,000.00" do not.
bool isMoney(const QString& text)
{
    static const QRegularExpression money(QStringLiteral("^-?\\d+\\.\\d\\d$"));
    return money.match(text).hasMatch();
}

// Turns a printed amount back into whole cents, so sums are compared exactly rather than as
// doubles.
qint64 cents(const QString& text)
{
    return ToCents(text.toDouble());
}

// Like printedTexts but for the last A4 page alone, where the last group's totals are printed.
QStringList lastPageTexts(const ReportLayout& layout, const ReportData& data)
{
    ReportRenderer renderer(layout, data);
    renderer.paginate(paperTwips(QPageSize::A4));
    QStringList texts;
    // pageCount() - 1 presumes at least one page.
    for (const QString& item : pageItems(renderer, renderer.pageCount() - 1))
        if (item.startsWith(QLatin1String("text ")))
            texts << item.section(QLatin1Char(']'), 1).mid(1);
    return texts;
}
} // namespace

// Tests share one fixture built in initTestCase; the fake clock member is installed before the
// database is created and removed after it is destroyed.
class TestReportPages : public QObject
{
    Q_OBJECT
    FakeClock m_clock{QDateTime(kToday, QTime(10, 0))};
    // Created in initTestCase and reset in cleanupTestCase, so the database lives for the whole
    // run.
    std::unique_ptr<TestDatabase> m_fx;
    // Day number of kToday; every date in the fixture and in the periods is an offset from it.
    int m_today = ToDayNumber(kToday);

    // Writes the drawn lines when KOV_WRITE_PAGES is set, otherwise reads the kept file and fails
    // on the first differing line, naming the report and the 1-based line.
    void compareWithKept(const QString& name, const QStringList& pages)
    {
        // KOV_REPORT_PAGES must expand to a string literal naming the directory of kept files.
        const QString file = QStringLiteral(KOV_REPORT_PAGES "/") + name + QStringLiteral(".txt");
        if (qEnvironmentVariableIsSet("KOV_WRITE_PAGES")) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // A newline after the last line too, which is why the read side subtracts one.
            out.write(pages.join(QLatin1Char('\n')).toUtf8() + '\n');
            return;
        }
        QFile in(file);
        QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(file));
        const QStringList kept = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
        // The file ends in '\n', so splitting gives one empty string after the last line:
        // "a\nb\nc\n" splits into four items for three drawn lines.
        QCOMPARE(kept.size() - 1, pages.size());
        for (int i = 0; i < pages.size(); ++i)
            if (kept[i] != pages[i])
                QFAIL(qPrintable(QStringLiteral("%1 line %2: drawn \"%3\", kept \"%4\"")
                                     .arg(name)
                                     .arg(i + 1)
                                     .arg(pages[i], kept[i])));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Installed before the database is made, so anything reading the clock sees kToday at
        // 10:00.
        Clock::setInstance(&m_clock);
        m_fx = std::make_unique<TestDatabase>();
        Connection& db = m_fx->db();
        // One transaction around all inserts, committed at the end.
        db.exec("BEGIN");
        // Forty days of bookings, a few a day: walk-ins and members, some overdue, one in
        // nine not finished; one tomorrow that no report of the past shows.
        for (int i = 0; i < 160; ++i) {
            // Every third booking is a member's, with a MemNo and kNoCustomerIC; the others carry
            // one of seven customer ICs.
            const bool member = i % 3 == 0;
            // BDate = today - 39 + (i*7) % 40 covers the forty days up to today; every fifth
            // booking has OPay 1.5, and i % 9 == 4 leaves BDone 0, one in nine.
            db.execute("INSERT INTO Booking (ComNo,MemNo,CustIC,BDate,BDur,BStart,BEnd,Pay,OPay,"
                       "BDone) VALUES (?,?,?,?,?,?,?,?,?,?)",
                       {1 + i % 5, member ? QVariant(10 + i % 4) : QVariant(),
                        member ? kNoCustomerIC : QStringLiteral("800101-01-%1").arg(1000 + i % 7),
                        m_today - 39 + (i * 7) % 40, 30 + i % 3 * 30, 28800 + i * 97,
                        28800 + i * 97 + 1800, 0.75 + (i % 6) * 1.25, i % 5 == 0 ? 1.5 : 0.0,
                        i % 9 == 4 ? 0 : 1});
        }
        // Dated tomorrow and unfinished, so only periods ending after m_today include it.
        db.execute("INSERT INTO Booking (ComNo,CustIC,BDate,Pay,OPay,BDone) VALUES "
                   "(1,'800101-01-9999',?,9,9,0)",
                   {m_today + 1});
        const char* const hardwareCats[] = {"Display", "Input", "Network"};
        // HUCost is null for i % 11 == 5 (parts 5, 16, 27, 38), and HWEDate is 365 days after
        // HPDate.
        for (int i = 0; i < 45; ++i)
            db.execute("INSERT INTO Hardware (HName,HCat,HVNo,HUnit,HUCost,HPDate,HWEDate) VALUES "
                       "(?,?,?,?,?,?,?)",
                       {QStringLiteral("Part %1").arg(i), hardwareCats[i % 3], 1 + i % 4, 1 + i % 3,
                        i % 11 == 5 ? QVariant() : QVariant(9.5 * (1 + i % 8)), m_today - i,
                        m_today - i + 365});
        // A part without a category.
        db.execute("INSERT INTO Hardware (HName,HUnit,HUCost,HPDate) VALUES ('Loose',1,3,?)",
                   {m_today - 2});
        const char* const softwareCats[] = {"Games", "Office"};
        // Categories alternate Games and Office; SPDate steps back two days per title, so a month
        // covers only the newer titles.
        for (int i = 0; i < 25; ++i)
            db.execute("INSERT INTO Software (SName,SCat,SVNo,SLicense,SVer,SDDate,SPDate,SUnit,"
                       "SUCost) VALUES (?,?,2,'Single','1.0',?,?,?,?)",
                       {QStringLiteral("Title %1").arg(i), softwareCats[i % 2], m_today - 400,
                        m_today - i * 2, 1 + i % 5, 19.9 + i});
        // Five stations, all 'Free', with AsDate 100 + s days back.
        for (int s = 1; s <= 5; ++s)
            db.execute("INSERT INTO Computer (IPAddr,AsDate,ComStatus) VALUES (?,?,'Free')",
                       {QStringLiteral("10.0.0.%1").arg(s), m_today - 100 - s});
        for (int i = 0; i < 60; ++i) {
            // Station 4 has nothing installed.
            const int station = i % 5 == 3 ? 5 : 1 + i % 5;
            // Part numbers 1 + (i*7) % 45 run over 1 to 45.
            db.execute("INSERT INTO CompHard VALUES (?,?,?,1)",
                       {station, 1 + (i * 7) % 45, m_today - i});
            // Software goes only with even i, so each station gets about half as many titles as
            // parts.
            if (i % 2 == 0)
                db.execute("INSERT INTO CompSoft VALUES (?,?,?,1)",
                           {station, 1 + i % 25, m_today - i});
        }
        db.exec("COMMIT");
    }
    void cleanupTestCase()
    {
        // The database goes first, then the fake clock is uninstalled, so nothing reads the clock
        // after it leaves.
        m_fx.reset();
        Clock::setInstance(nullptr);
    }

    void periodReportsDrawTheirKeptPages_data()
    {
        // kind picks the report: 1 bookings, 2 hardware, 3 software, matching the layout chosen in
        // the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("name");
        // from = 0 starts the period before every dated row; to = m_today leaves out tomorrow's
        // booking.
        QTest::newRow("every booking") << 1 << 0 << m_today << "bookings-all";
        QTest::newRow("one week of bookings") << 1 << m_today - 6 << m_today << "bookings-week";
        QTest::newRow("one day of bookings") << 1 << m_today - 1 << m_today - 1 << "bookings-day";
        QTest::newRow("hardware") << 2 << 0 << m_today << "hardware";
        QTest::newRow("software of a month") << 3 << m_today - 29 << m_today << "software";
    }
    void periodReportsDrawTheirKeptPages()
    {
        QFETCH(int, kind);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, name);
        ReportData data;
        LoadPeriodReport(m_fx->db(), kind, from, to, data);
        // Same kind-to-layout mapping as the data rows: 1 bookings, 2 hardware, anything else
        // software.
        const ReportLayout layout = kind == 1 ? drBookDet() : kind == 2 ? drHardDet() : drSoftDet();
        compareWithKept(name, drawnPages(layout, data));
    }

    void computerReportsDrawTheirKeptPages_data()
    {
        // hardware picks drComDet, otherwise drComDet2; station 0 stands for every station.
        QTest::addColumn<bool>("hardware");
        QTest::addColumn<int>("station");
        QTest::addColumn<QString>("name");
        QTest::newRow("hardware of every station") << true << 0 << "computers-hardware";
        QTest::newRow("software of every station") << false << 0 << "computers-software";
        QTest::newRow("hardware of station 2") << true << 2 << "computer-2-hardware";
    }
    void computerReportsDrawTheirKeptPages()
    {
        QFETCH(bool, hardware);
        QFETCH(int, station);
        QFETCH(QString, name);
        ReportData data;
        LoadComputerDetails(m_fx->db(),
                            hardware ? InstalledItems::Hardware : InstalledItems::Software,
                            station ? std::optional<int>(station) : std::nullopt, data);
        compareWithKept(name, drawnPages(hardware ? drComDet() : drComDet2(), data));
    }

    // The last group's totals, on the last page, are the database's own sums.
    void lastPageTotalsAreTheDatabaseSums_data()
    {
        // Each column of the query's one result row, formatted with FormatMoney, must appear among
        // the last page's texts.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("sumSql");
        QTest::newRow("bookings")
            << 1
            << "SELECT sum(Pay),sum(OPay),sum(Pay+OPay) FROM Booking WHERE BDate<=?1 AND BDone=1";
        QTest::newRow("hardware")
            << 2 << "SELECT sum(HUnit*HUCost) FROM Hardware WHERE HPDate<=?1 AND HCat='Network'";
    }
    void lastPageTotalsAreTheDatabaseSums()
    {
        QFETCH(int, kind);
        QFETCH(QString, sumSql);
        ReportData data;
        LoadPeriodReport(m_fx->db(), kind, 0, m_today, data);
        const QStringList texts = lastPageTexts(kind == 1 ? drBookDet() : drHardDet(), data);
        Statement sums(m_fx->db(), sumSql);
        sums.bind(1, m_today);
        // step() must return a row, and the aggregate query always yields one.
        QVERIFY(sums.step());
        for (int c = 0; c < sums.columnCount(); ++c) {
            const QString total = FormatMoney(sums.value(c).toDouble());
            QVERIFY2(texts.contains(total), qPrintable(total + " in " + texts.join('|')));
        }
    }

    // Amounts an older file holds as the rate arithmetic left them are printed to the cent,
    // and every group's totals are the sums of the amounts printed above them, on whichever
    // page they fall: 0.125 + 0.125 prints 0.13 + 0.13 = 0.26, not 0.25.
    void groupTotalsAreTheSumsOfThePrintedRows_data()
    {
        // Same kind numbers as periodReportsDrawTheirKeptPages.
        QTest::addColumn<int>("kind");
        QTest::newRow("bookings") << 1;
        QTest::newRow("hardware") << 2;
        QTest::newRow("software") << 3;
    }
    void groupTotalsAreTheSumsOfThePrintedRows()
    {
        QFETCH(int, kind);
        Connection& db = m_fx->db();
        // Days of their own, long before the other rows; taken back at the end.
        const int first = 2000;
        // Amounts on or near a half cent, where rounding each row and rounding a sum differ, as
        // the test's comment shows with 0.125.
        const double amounts[] = {0.125,     0.175, 1.005,          2.675,
                                  1.0999999, 0.065, 1.5 * 5 / 60.0, 3.2999999523162842 * 15 / 60,
                                  0.005,     12.345};
        db.exec("BEGIN");
        // The guard rolls back when the test returns, including early returns from a failed
        // QVERIFY or QCOMPARE, so the 60 rows never reach other tests.
        auto rollback = qScopeGuard([&db] { db.exec("ROLLBACK"); });
        for (int i = 0; i < 60; ++i) {
            // b uses a different step through the table than a, so payments and overdue payments
            // pair up in varied ways.
            const double a = amounts[i % 10], b = amounts[(i * 3 + 1) % 10];
            if (kind == 1)
                db.execute("INSERT INTO Booking (ComNo,CustIC,BDate,BDur,BStart,BEnd,Pay,OPay,"
                           "BDone) VALUES (1,'800101-01-4444',?,30,36000,37800,?,?,?)",
                           {first + i % 20, a, i % 4 == 0 ? b : 0.0, i % 7 == 3 ? 0 : 1});
            else if (kind == 2)
                db.execute("INSERT INTO Hardware (HName,HCat,HVNo,HUnit,HUCost,HPDate) VALUES "
                           "('Cable','Input',1,?,?,?)",
                           {1 + i % 7, a, first + i % 20});
            else
                db.execute("INSERT INTO Software (SName,SCat,SVNo,SLicense,SVer,SPDate,SUnit,"
                           "SUCost) VALUES ('Suite','Games',2,'Single','1.0',?,?,?)",
                           {first + i % 20, 1 + i % 3, a + 10});
        }
        ReportData data;
        LoadPeriodReport(db, kind, first, first + 30, data);
        const QStringList texts = printedTexts(kind == 1   ? drBookDet()
                                               : kind == 2 ? drHardDet()
                                                           : drSoftDet(),
                                               data);

        // Rows print their amounts one after the other (a booking its payment and overdue
        // payment; an item its unit, unit cost and total), a group footer its captions and
        // then its totals.
        QVector<qint64> sums(3, 0);
        int rows = 0, groups = 0;
        for (int i = 0; i < texts.size(); ++i) {
            const QString& t = texts[i];
            // A footer caption: the next one (items) or three (bookings) money texts are that
            // group's totals.
            if (t == QLatin1String("Total Payment:") || t == QLatin1String("Total Cost:")) {
                QStringList totals;
                for (int j = i + 1; j < texts.size() && totals.size() < (kind == 1 ? 3 : 1); ++j)
                    if (isMoney(texts[j]))
                        totals << texts[j];
                QVERIFY2(totals.size() == (kind == 1 ? 3 : 1), qPrintable(t));
                if (kind == 1) {
                    QCOMPARE(cents(totals[0]), sums[0]);
                    QCOMPARE(cents(totals[1]), sums[1]);
                    // The third booking total must equal the payment and overdue sums together,
                    // not a separately rounded figure.
                    QCOMPARE(cents(totals[2]), sums[0] + sums[1]); // the grand total
                } else {
                    QCOMPARE(cents(totals[0]), sums[2]);
                }
                sums.fill(0);
                ++groups;
                // Steps past the footer texts just read so they are not taken for the start of a
                // row.
                i += kind == 1 ? 5 : 1;
                continue;
            }
            if (!isMoney(t))
                continue;
            // A row's second amount is the next money text, skipping captions and other texts
            // between.
            int next = i + 1;
            while (next < texts.size() && !isMoney(texts[next]))
                ++next;
            QVERIFY(next < texts.size());
            if (kind == 1) {
                sums[0] += cents(t);
                sums[1] += cents(texts[next]);
            } else {
                // Units x the unit cost printed is the total printed.
                const qint64 units = texts[i - 1].toLongLong();
                QCOMPARE(cents(texts[next]), units * cents(t));
                sums[2] += cents(texts[next]);
            }
            ++rows;
            // Continues after the row's second amount, so it is not read as the start of the next
            // row.
            i = next;
        }
        // Every inserted row is seen exactly once, whichever pages they fall on.
        QCOMPARE(rows, 60);
        // Bookings give two footers, items one; the group count is fixed by the footer captions
        // found.
        QCOMPARE(groups, kind == 1 ? 2 : 1);
        // More than twenty rows, so the report runs past one page.
        QVERIFY(data.rowCount() > 20); // more than a page
    }

    // Rows are read again as pages are drawn: a page is the same whichever page was drawn
    // before it, and only a few blocks of rows stay in memory.
    void pagesInAnyOrderAndBoundedRows()
    {
        Connection& db = m_fx->db();
        db.exec("BEGIN");
        // The 900 extra bookings are committed and stay for the later tests.
        for (int i = 0; i < 900; ++i)
            db.execute("INSERT INTO Booking (ComNo,CustIC,BDate,Pay,OPay,BDone) VALUES "
                       "(?,'800101-01-5555',?,?,0,?)",
                       {1 + i % 5, m_today - 200 + i % 150, 1 + i % 4, i % 13 == 0 ? 0 : 1});
        db.exec("COMMIT");
        // Two loads of the same period, one drawn in page order and one out of order.
        ReportData inOrder, shuffled;
        LoadPeriodReport(db, 1, 0, m_today, inOrder);
        LoadPeriodReport(db, 1, 0, m_today, shuffled);
        const ReportLayout layout = drBookDet();
        ReportRenderer first(layout, inOrder), second(layout, shuffled);
        first.paginate(paperTwips(QPageSize::A4));
        second.paginate(paperTwips(QPageSize::A4));
        const int pages = first.pageCount();
        // More than 50 pages makes the row window turn over many times.
        QVERIFY(pages > 50);
        QCOMPARE(second.pageCount(), pages);
        QVector<QStringList> expected;
        for (int page = 0; page < pages; ++page)
            expected << pageItems(first, page);
        // After drawing every page in order, at most 6 x 64 = 384 rows may be held.
        QVERIFY(inOrder.heldRows() <= 6 * 64);
        // The last page first, then from both ends towards the middle, then one at random.
        QVector<int> order{pages - 1, pages / 2};
        for (int i = 0; i < pages / 2; ++i)
            order << i << pages - 2 - i;
        order << 7;
        for (int page : order)
            QCOMPARE(pageItems(second, page), expected[page]);
        // The same bound holds after the out-of-order walk.
        QVERIFY(shuffled.heldRows() <= 6 * 64);
    }

    // Whatever the period, the booking report never sorts nor scans the table: its rows and
    // totals come in order from its index.
    void bookingReportReadsThroughItsIndex_data()
    {
        QTest::addColumn<int>("to");
        QTest::newRow("up to today") << m_today;
        // m_today + 1 also takes in tomorrow's booking.
        QTest::newRow("every booking") << m_today + 1;
    }
    void bookingReportReadsThroughItsIndex()
    {
        QFETCH(int, to);
        Connection& db = m_fx->db();
        const ReportLayout layout = drBookDet();
        // Records every statement the connection runs until stop(), covering both the load and the
        // four pages drawn.
        StatementTrace trace(db);
        ReportData data;
        LoadPeriodReport(db, 1, 0, to, data);
        ReportRenderer renderer(layout, data);
        renderer.paginate(paperTwips(QPageSize::A4));
        const int pages = renderer.pageCount();
        // First, last, second last and middle pages, to reach reads at several offsets.
        for (int page : {0, pages - 1, pages - 2, pages / 2})
            pageItems(renderer, page);
        trace.stop();
        int pageReads = 0, sums = 0;
        for (const QString& sql : trace.statements()) {
            if (!sql.contains(QLatin1String("FROM Booking")))
                continue;
            const QString plan = QueryPlan(db, sql);
            // "TEMP B-TREE" in a plan means a sort; "SCAN TABLE Booking" not followed by " USING"
            // means a full table scan. The negative lookahead lets a scan through an index pass.
            QVERIFY2(!plan.contains(QLatin1String("TEMP B-TREE")) &&
                         !plan.contains(QRegularExpression("SCAN TABLE Booking(?! USING)")),
                     qPrintable(sql + " => " + plan));
            // Page reads are recognised by OFFSET and totals by SUM(, and both must name the
            // BookingReportOrder index.
            if (sql.contains(QLatin1String("OFFSET")) || sql.contains(QLatin1String("SUM("))) {
                QVERIFY2(plan.contains(QLatin1String("BookingReportOrder")),
                         qPrintable(sql + " => " + plan));
                ++(sql.contains(QLatin1String("OFFSET")) ? pageReads : sums);
            }
        }
        // At least three page reads, since the four pages drawn may share reads.
        QVERIFY(pageReads >= 3);
        QVERIFY(sums >= 1);
    }

    // A period holding every booking counts its groups without their dates; a booking
    // without a date is in no period either way.
    void periodOfEveryRow()
    {
        Connection& db = m_fx->db();
        const ReportLayout layout = drBookDet();
        ReportData whole;
        // to = m_today + 1 reaches the last dated booking.
        LoadPeriodReport(db, 1, 0, m_today + 1, whole);
        const QList<QStringList> pages = allPages(layout, whole);
        // A booking with no BDate, removed again right after the second load.
        db.execute("INSERT INTO Booking (ComNo,CustIC,Pay,OPay,BDone) VALUES "
                   "(1,'800101-01-8888',5,0,0)");
        ReportData dated;
        LoadPeriodReport(db, 1, 0, m_today + 1, dated);
        db.execute("DELETE FROM Booking WHERE CustIC='800101-01-8888'");
        QCOMPARE(dated.rowCount(), whole.rowCount());
        // Both page lists are drawn after the undated row is deleted and must be identical.
        QCOMPARE(allPages(layout, dated), pages);
        // The second group's TotalPay must equal the sum over finished, dated bookings, so the
        // undated row adds nothing.
        QCOMPARE(whole.groupValue(1, whole.groupColumn("TotalPay")),
                 db.scalar("SELECT sum(Pay) FROM Booking WHERE BDone=1 AND BDate IS NOT NULL"));
    }

    // An open report is one moment: sessions ended, bookings deleted and added from another
    // connection while it is open change none of its pages, and each group's totals are the
    // sums of the rows it lists.
    void oneMomentWhileOpen()
    {
        Connection& writer = m_fx->db();
        // Temporary copy of every booking, copied back at the end of the test.
        writer.exec("CREATE TEMP TABLE Kept AS SELECT * FROM Booking");
        const ReportLayout layout = drBookDet();
        const int from = m_today - 6, to = m_today;
        // Each report gets its own connection; keepConnection moves it into the ReportData, which
        // keeps it as long as the data lives.
        auto ownConnection = [&] { return writer.openAnother(); };
        // Drawn whole before anything changes.
        QList<QStringList> before;
        {
            ReportData drawn;
            auto c = ownConnection();
            LoadPeriodReport(*c, 1, from, to, drawn);
            drawn.keepConnection(std::move(c));
            // Drawn completely before any change, to serve as the reference.
            before = allPages(layout, drawn);
        }
        ReportData open;
        {
            auto c = ownConnection();
            LoadPeriodReport(*c, 1, from, to, open);
            open.keepConnection(std::move(c));
        }
        // Only the first page drawn, as a preview that has just opened.
        ReportRenderer first(layout, open);
        first.paginate(paperTwips(QPageSize::A4));
        // Only page 0 of the open report is drawn before the writes.
        QCOMPARE(pageItems(first, 0), before.first());

        // The sessions of the period end, one booking goes and two come.
        const int unfinished =
            writer
                .scalar("SELECT count(*) FROM Booking WHERE BDone=0 AND BDate BETWEEN ? AND ?",
                        {from, to})
                .toInt();
        // There must be unfinished bookings in the week, or the UPDATE below would change nothing.
        QVERIFY(unfinished > 0);
        // Finishing them and raising Pay by 2 changes both which rows count and their amounts.
        writer.execute("UPDATE Booking SET BDone=1, Pay=Pay+2 WHERE BDone=0 AND BDate BETWEEN ? "
                       "AND ?",
                       {from, to});
        // Deletes the finished booking with the lowest BookNo in the week.
        writer.execute("DELETE FROM Booking WHERE BookNo=(SELECT min(BookNo) FROM Booking WHERE "
                       "BDone=1 AND BDate BETWEEN ? AND ?)",
                       {from, to});
        // One booking on each of the first two days of the period, the first unfinished and the
        // second finished.
        for (int i = 0; i < 2; ++i)
            writer.execute("INSERT INTO Booking (ComNo,CustIC,BDate,Pay,OPay,BDone) VALUES "
                           "(1,'800101-01-7777',?,5,0,?)",
                           {from + i, i});

        // Every page of the report opened earlier, including those first drawn now, must match the
        // reference.
        QCOMPARE(allPages(layout, open), before);
        const int pay = open.detailColumn("Pay");
        for (int g = 0; g < open.groups().size(); ++g) {
            const ReportData::Group& group = open.groups()[g];
            qint64 cents = 0;
            for (int row = group.firstRow; row < group.firstRow + group.rowCount; ++row) {
                QVERIFY(!open.detail(row, pay).isNull());
                // Each row's Pay rounded to cents; a null would stand for a row that vanished
                // under the report.
                cents += qRound64(open.detail(row, pay).toDouble() * 100);
            }
            // A group's TotalPay in cents must equal the sum of its rows' cents.
            QCOMPARE(qRound64(open.groupValue(g, open.groupColumn("TotalPay")).toDouble() * 100),
                     cents);
        }

        // A report opened now shows the new moment.
        {
            ReportData fresh;
            auto c = ownConnection();
            LoadPeriodReport(*c, 1, from, to, fresh);
            fresh.keepConnection(std::move(c));
            // The new load must count every booking dated in the period, finished or not.
            QCOMPARE(
                fresh.rowCount(),
                writer
                    .scalar("SELECT count(*) FROM Booking WHERE BDate BETWEEN ? AND ?", {from, to})
                    .toInt());
        }
        // Puts back the bookings saved in Kept and drops the copy.
        writer.exec("DELETE FROM Booking; INSERT INTO Booking SELECT * FROM Kept; DROP TABLE "
                    "Kept");
    }

    // A preview left open holds its moment until the engine's log behind it passes the
    // limit; then it takes a fresh moment and stays on its page.
    void previewTakesAFreshMomentPastTheLogLimit()
    {
        Connection& writer = m_fx->db();
        writer.exec("CREATE TEMP TABLE Kept AS SELECT * FROM Booking");
        // Each call builds a new ReportData on a new connection, used for the first load and for
        // each renewal.
        auto load = [&]() -> std::shared_ptr<const ReportData> {
            auto data = std::make_shared<ReportData>();
            auto c = writer.openAnother();
            LoadPeriodReport(*c, 1, 0, m_today, *data);
            data->keepConnection(std::move(c));
            return data;
        };
        {
            ReportPreview preview(drBookDet(), load());
            const int rows = preview.data().rowCount();
            // More than two pages, so page 1 has a page after it too.
            QVERIFY(preview.pageCount() > 2);
            // A limit of 2^40 bytes, which the one insert below cannot reach.
            preview.setRenewal(load, qint64(1) << 40);
            preview.showPage(1);
            writer.execute("INSERT INTO Booking (ComNo,CustIC,BDate,Pay,OPay,BDone) VALUES "
                           "(1,'800101-01-6666',?,5,0,1)",
                           {m_today - 1});
            // The writer's insert after the preview's load shows up as log held behind the
            // preview's data.
            QVERIFY(preview.data().heldLogBytes() > 0);
            // Below the limit no renewal happens, so the preview still shows the old row count.
            QVERIFY(!preview.renewIfLogTooLong());
            QCOMPARE(preview.data().rowCount(), rows);

            // A limit of 0, which any held log passes.
            preview.setRenewal(load, 0);
            QVERIFY(preview.renewIfLogTooLong());
            // The renewed data includes the booking inserted above.
            QCOMPARE(preview.data().rowCount(), rows + 1);
            // Renewal keeps the preview on page 1.
            QCOMPARE(preview.currentPage(), 1);
        }
        // The preview was destroyed with its block, so the restore runs after it is gone.
        writer.exec("DELETE FROM Booking; INSERT INTO Booking SELECT * FROM Kept; DROP TABLE "
                    "Kept");
    }
};

QTEST_MAIN(TestReportPages)
#include "tst_report_pages.moc"
