// The computer window and the yearly booking report over a café with a million bookings:
// opening the window, moving between stations, and the first page of the report, with
// the memory the process holds before and after.
#include "BenchDatabase.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/Options.h"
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

    // The yearly booking report.
    const long rssBeforeReport = rssKb();
    t.restart();
    auto data = std::make_shared<ReportData>();
    {
        auto db = OpenDatabase();
        LoadPeriodReport(*db, 1, last - 364, last, *data);
    }
    const double loaded = ms(t);
    ReportPreview preview(drBookDet(), data);
    preview.show();
    app.processEvents();
    const QImage page = preview.pageView()->pageImage();
    std::printf("yearly booking report: %d rows, %d pages; rows read in %.0f ms, first page "
                "shown after %.0f ms; rows held in %.1f MB\n",
                data->rowCount(), preview.pageCount(), loaded, ms(t), data->detailBytes() / 1e6);
    const long rssAfterFirst = rssKb();
    t.restart();
    for (int p = 0; p < 200; ++p)
        preview.showPage(p * (preview.pageCount() / 200)), preview.pageView()->pageImage();
    std::printf("paging: 200 pages across the report in %.0f ms (%.1f ms a page)\n", ms(t),
                ms(t) / 200);
    const long rssAfterPaging = rssKb();
    t.restart();
    const QString pdf = dir.filePath(QStringLiteral("year.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        preview.printTo(writer, 0, 499);
    }
    std::printf("printing: 500 pages to PDF in %.0f ms (%.1f ms a page), file %.1f MB\n", ms(t),
                ms(t) / 500, QFile(pdf).size() / 1e6);
    const long rssAfterPrint = rssKb();
    std::printf("memory (RSS): %ld MB after setup, %ld MB before the report, %ld MB with "
                "the report shown, %ld MB after paging, %ld MB after printing\n",
                rssStart / 1024, rssBeforeReport / 1024, rssAfterFirst / 1024,
                rssAfterPaging / 1024, rssAfterPrint / 1024);
    // A custom range from day 0: every booking of the café.
    {
        const long before = rssKb();
        QElapsedTimer all;
        all.start();
        ReportData everything;
        auto db = OpenDatabase();
        LoadPeriodReport(*db, 1, 0, last, everything);
        std::printf("custom booking report of every booking: %d rows read in %.0f ms, held in "
                    "%.1f MB (RSS %+ld MB)\n",
                    everything.rowCount(), ms(all), everything.detailBytes() / 1e6,
                    (rssKb() - before) / 1024);
    }
    StationLink::setInstance(nullptr);
    Prompter::setInstance(nullptr);
    CloseSharedConnection();
    SettingsStore::setInstance(nullptr);
    return 0;
}
