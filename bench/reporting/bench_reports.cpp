// The computer window and the booking reports over a café with a million bookings (or as
// many as the first argument says; a second names a folder whose database is kept):
// opening the window, moving between stations, the yearly report and the report of every
// booking, with the memory the process holds, each beside the bare queries on the same file.
#include "BenchDatabase.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/Options.h"
#include "data/Schema.h"
#include "data/Statement.h"
#include "inventory/StationLink.h"
#include "inventory/ui/frmComputer.h"
#include "operators/CurrentOperator.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"
#include "reporting/PeriodReportLayouts.h"
#include "reporting/ui/ReportPageView.h"
#include "reporting/ui/ReportPreview.h"
#include "reporting/ui/modReport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

namespace {
long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

class NoStations : public StationLink
{
public:
    bool ChkExistIP(const QString&) const override { return true; }
    void AskRemote(const QString&, const QString&, const QString&) override {}
};

double ms(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

// The booking report of the range, as the program opens it: counted on a connection of
// its own, which then reads the pages.
std::shared_ptr<ReportData> bookingReport(int from, int to)
{
    auto data = std::make_shared<ReportData>();
    std::unique_ptr<Connection> db = OpenDatabase();
    LoadPeriodReport(*db, 1, from, to, *data);
    data->keepConnection(std::move(db));
    return data;
}

// Steps through every row of the statement; the time it took.
double bareRead(Connection& db, const char* sql, const QVariantList& params)
{
    QElapsedTimer t;
    t.start();
    Statement st(db, QString::fromLatin1(sql));
    st.bindAll(params);
    qint64 n = 0;
    while (st.step())
        n += st.value(0).isValid();
    return ms(t);
}

// The bare queries of a booking report on the same file. Plain: the SQL one would write
// for the whole report (its sums, and the rows of its first and last page in order).
// Through the index: what the report itself asks, group by group (each group's count, the
// last group's sums, the rows of the first and last page).
struct BareReport
{
    double sums = 0, firstRows = 0, lastRows = 0;
    double counts = 0, lastSums = 0, groupFirstRows = 0, groupLastRows = 0;
};
BareReport bareBookingReport(int from, int to, int rowsPerPage)
{
    auto db = OpenDatabase();
    const QVariantList range{from, to, rowsPerPage};
    BareReport bare;
    bare.sums = bareRead(*db,
                         "SELECT BDone,count(*),sum(Pay),sum(OPay),sum(Pay+OPay) FROM Booking "
                         "WHERE BDate>=?1 AND BDate<=?2 GROUP BY BDone",
                         {from, to});
    bare.firstRows = bareRead(*db,
                              "SELECT * FROM Booking WHERE BDate>=?1 AND BDate<=?2 "
                              "ORDER BY BDone,BDate,BookNo LIMIT ?3",
                              range);
    bare.lastRows = bareRead(*db,
                             "SELECT * FROM Booking WHERE BDate>=?1 AND BDate<=?2 "
                             "ORDER BY BDone DESC,BDate DESC,BookNo DESC LIMIT ?3",
                             range);
    for (int done : {0, 1})
        bare.counts += bareRead(*db,
                                "SELECT count(*) FROM Booking WHERE BDone=?3 AND BDate>=?1 AND "
                                "BDate<=?2",
                                {from, to, done});
    bare.lastSums = bareRead(*db,
                             "SELECT sum(Pay),sum(OPay),sum(Pay+OPay) FROM Booking WHERE BDone=1 "
                             "AND BDate>=?1 AND BDate<=?2",
                             {from, to});
    bare.groupFirstRows = bareRead(*db,
                                   "SELECT * FROM Booking WHERE BDone=0 AND BDate>=?1 AND "
                                   "BDate<=?2 ORDER BY BDate,BookNo LIMIT ?3",
                                   range);
    bare.groupLastRows = bareRead(*db,
                                  "SELECT * FROM Booking WHERE BDone=1 AND BDate>=?1 AND "
                                  "BDate<=?2 ORDER BY BDate DESC,BookNo DESC LIMIT ?3",
                                  range);
    return bare;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int bookings = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;
    const int stations = 40;
    // A second argument names a folder whose database is kept and used again.
    QTemporaryDir temp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    QDir().mkpath(folder);
    QTemporaryDir dir(folder + QStringLiteral("/pdf-XXXXXX"));
    MemorySettingsStore settings;
    const bool reuse = !UseBenchDatabase(settings, folder);
    LogPrompter prompter;
    Prompter::setInstance(&prompter);
    NoStations link;
    StationLink::setInstance(&link);
    CurrentOpCode = kSupervisorCode;

    // Bookings spread evenly over the nine years up to today.
    const QDate today = QDate::currentDate();
    const int last = ToDayNumber(today), first = last - 9 * 365;
    QElapsedTimer t;
    t.start();
    if (!reuse) {
        auto db = OpenDatabase();
        db->exec("BEGIN");
        for (int s = 1; s <= stations; ++s)
            db->execute("INSERT INTO Computer (IPAddr,AsDate,ComStatus,Pay,OPay) VALUES "
                        "(?,?,'Free',1.5,2)",
                        {QStringLiteral("192.168.1.%1").arg(s), first});
        Statement& ins = db->cached(
            "INSERT INTO Booking (ComNo,MemNo,CustIC,BDate,BDur,BStart,BEnd,Pay,OPay,OLog,BDone) "
            "VALUES (?1,?2,?3,?4,60,?5,?6,?7,?8,1,?9)");
        QRandomGenerator rng(42);
        for (int i = 0; i < bookings; ++i) {
            const bool member = i % 4 == 0;
            const int start = 8 * 3600 + int(rng.bounded(14 * 3600));
            ins.reset();
            ins.bind(1, 1 + i % stations)
                .bind(2, member ? QVariant(1 + i % 500) : QVariant())
                .bind(3,
                      member
                          ? kNoCustomerIC
                          : QStringLiteral("800101-01-%1").arg(i % 10000, 4, 10, QLatin1Char('0')))
                .bind(4, first + int(qint64(i) * (last - first + 1) / bookings))
                .bind(5, start)
                .bind(6, start + 3600)
                .bind(7, 1.5)
                .bind(8, i % 7 == 0 ? 2.0 : 0.0)
                .bind(9, i % 50 == 0 ? 0 : 1);
            ins.step();
        }
        db->exec("COMMIT");
    }
    std::printf("setup: %d bookings on %d stations in %.1f s\n", bookings, stations, ms(t) / 1000);
    {
        // What start-up does to a file made before the program had them.
        t.restart();
        auto db = OpenDatabase();
        AddSearchIndexes(*db);
        std::printf("indexes made or found at start-up in %.1f s\n", ms(t) / 1000);
    }
    const long rssStart = rssKb();

    // The program is running: its shared connection is open and its main window shown.
    GetOption(QStringLiteral("CurSym"), QStringLiteral("RM"));
    {
        QWidget warm;
        warm.show();
        app.processEvents();
    }
    t.restart();
    OpenDatabase();
    std::printf("opening a keyed connection (part of opening any window): %.1f ms\n", ms(t));

    // The computer window.
    t.restart();
    auto* window = new frmComputer;
    window->show();
    app.processEvents();
    std::printf("computer window: opened in %.1f ms\n", ms(t));
    double worst = 0, total = 0;
    const int moves = stations - 1;
    for (int i = 0; i < moves; ++i) {
        t.restart();
        window->cmdNext_Click();
        app.processEvents();
        worst = std::max(worst, ms(t));
        total += ms(t);
    }
    std::printf("computer window: %d moves, %.1f ms average, %.1f ms worst (%d bookings "
                "per station)\n",
                moves, total / moves, worst, bookings / stations);
    delete window;
    {
        // The bare read each move makes: the station's booking numbers in order.
        auto db = OpenDatabase();
        double bare = 0;
        for (int s = 2; s <= stations; ++s) {
            t.restart();
            Statement st(*db, "SELECT BookNo FROM Booking WHERE ComNo=?1 ORDER BY BookNo");
            st.bind(1, s);
            int n = 0;
            while (st.step())
                n += st.value(0).toLongLong() > 0;
            bare += ms(t);
        }
        std::printf("bare read of a station's booking numbers: %.1f ms average; move/bare %.2f\n",
                    bare / moves, (total / moves) / (bare / moves));
    }

    // A custom range from day 0: every booking of the café, the first report this process
    // shows, so that its growth also holds what the first preview of any report costs.
    {
        const long before = rssKb();
        long peak = before;
        QStringList stages;
        auto sample = [&](const char* stage) {
            const long now = rssKb();
            peak = std::max(peak, now);
            stages << QStringLiteral("%1 %2").arg(QLatin1String(stage)).arg((now - before) / 1024);
        };
        QElapsedTimer all;
        all.start();
        std::shared_ptr<ReportData> everything = bookingReport(0, last);
        const double counted = ms(all);
        sample("counted");
        ReportPreview report(drBookDet(), everything);
        report.show();
        app.processEvents();
        report.pageView()->pageImage();
        const double first = ms(all);
        sample("first page");
        t.restart();
        // The last group's totals may end the last page or the one before it.
        report.showPage(report.pageCount() - 1);
        report.pageView()->pageImage();
        report.showPage(report.pageCount() - 2);
        report.pageView()->pageImage();
        const double lastPage = ms(t);
        sample("last page");
        t.restart();
        report.showPage(report.pageCount() / 2);
        report.pageView()->pageImage();
        const double middle = ms(t);
        t.restart();
        report.showPage(report.pageCount() / 2 + 1);
        report.pageView()->pageImage();
        const double next = ms(t);
        sample("middle");
        t.restart();
        for (int p = 0; p < 200; ++p)
            report.showPage(p * (report.pageCount() / 200)), report.pageView()->pageImage();
        const double across = ms(t);
        sample("200 pages");
        t.restart();
        const QString every = dir.filePath(QStringLiteral("every.pdf"));
        {
            QPdfWriter writer(every);
            writer.setPageSize(QPageSize(QPageSize::A4));
            report.printTo(writer, report.pageCount() / 3, report.pageCount() / 3 + 1999);
        }
        const double printed = ms(t);
        sample("2000 pages printed");

        // The bare queries after, so that their memory is not counted as the report's. The
        // plain ones sort in memory.
        const BareReport bare = bareBookingReport(0, last, 18);
        std::printf("every booking: %d rows, %d pages; counted in %.0f ms (bare counts through "
                    "the index %.0f ms, ratio %.2f; plain sums %.0f ms)\n",
                    everything->rowCount(), report.pageCount(), counted, bare.counts,
                    counted / bare.counts, bare.sums);
        std::printf("every booking: first page after %.0f ms (bare counts + first rows through "
                    "the index %.0f ms, ratio %.2f; plain sums + first rows %.0f ms, ratio "
                    "%.2f)\n",
                    first, bare.counts + bare.groupFirstRows,
                    first / (bare.counts + bare.groupFirstRows), bare.sums + bare.firstRows,
                    first / (bare.sums + bare.firstRows));
        std::printf("every booking: the last two pages in %.0f ms, the last group summed there "
                    "(bare last group's sums + last rows through the index %.0f ms, ratio %.2f; "
                    "plain last rows %.0f ms, ratio %.2f)\n",
                    lastPage, bare.lastSums + bare.groupLastRows,
                    lastPage / (bare.lastSums + bare.groupLastRows), bare.lastRows,
                    lastPage / bare.lastRows);
        std::printf("every booking: a page in the middle reached in %.1f ms, the next one in "
                    "%.1f ms; 200 pages across the report in %.0f ms (%.1f ms a page); 2000 "
                    "pages printed to PDF in %.0f ms (%.1f ms a page)\n",
                    middle, next, across, across / 200, printed, printed / 2000);
        std::printf("every booking: process growth %+ld MB at most (RSS %ld MB before, %ld MB "
                    "at most; growth in MB after each step: %s); %d rows held\n",
                    (peak - before) / 1024, before / 1024, peak / 1024,
                    qPrintable(stages.join(QStringLiteral(", "))), everything->heldRows());
    }
    // The yearly booking report.
    const long rssBeforeReport = rssKb();
    t.restart();
    std::shared_ptr<ReportData> data = bookingReport(last - 364, last);
    const double loaded = ms(t);
    auto preview = std::make_unique<ReportPreview>(drBookDet(), data);
    preview->show();
    app.processEvents();
    preview->pageView()->pageImage();
    const double yearFirst = ms(t);
    const BareReport yearBare = bareBookingReport(last - 364, last, 18);
    std::printf("yearly booking report: %d rows, %d pages; counted in %.0f ms, first page shown "
                "after %.0f ms; bare sums + first rows %.0f ms plain (ratio %.2f), counts + "
                "first rows %.0f ms through the index (ratio %.2f)\n",
                data->rowCount(), preview->pageCount(), loaded, yearFirst,
                yearBare.sums + yearBare.firstRows,
                yearFirst / (yearBare.sums + yearBare.firstRows),
                yearBare.counts + yearBare.groupFirstRows,
                yearFirst / (yearBare.counts + yearBare.groupFirstRows));
    const long rssAfterFirst = rssKb();
    t.restart();
    for (int p = 0; p < 200; ++p)
        preview->showPage(p * (preview->pageCount() / 200)), preview->pageView()->pageImage();
    std::printf("paging: 200 pages across the report in %.0f ms (%.1f ms a page)\n", ms(t),
                ms(t) / 200);
    const long rssAfterPaging = rssKb();
    t.restart();
    const QString pdf = dir.filePath(QStringLiteral("year.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        preview->printTo(writer, 0, 499);
    }
    std::printf("printing: 500 pages to PDF in %.0f ms (%.1f ms a page), file %.1f MB\n", ms(t),
                ms(t) / 500, QFile(pdf).size() / 1e6);
    const long rssAfterPrint = rssKb();
    std::printf("memory (RSS): %ld MB after setup, %ld MB before the report, %ld MB with "
                "the report shown, %ld MB after paging, %ld MB after printing\n",
                rssStart / 1024, rssBeforeReport / 1024, rssAfterFirst / 1024,
                rssAfterPaging / 1024, rssAfterPrint / 1024);
    preview.reset();
    data.reset();

    StationLink::setInstance(nullptr);
    Prompter::setInstance(nullptr);
    CloseSharedConnection();
    SettingsStore::setInstance(nullptr);
    return 0;
}
