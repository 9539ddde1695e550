// The yearly income chart over a café with a million bookings (or as many as the first
// argument says; a second names a folder whose database is kept), against the bare GROUP BY
// by year on the same file in the same run; then every chart window beside the bare sums of
// its range, and with a third argument "logout" what the chart's index costs a station's
// LOGOUT.
#include "BenchDatabase.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "data/Statement.h"
#include "operators/CurrentOperator.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"
#include "reporting/ChartData.h"
#include "reporting/ui/ChartWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
double ms(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

// The best of a few runs: what the work costs without the machine's other noise.
double best(int runs, const std::function<void()>& work)
{
    double fastest = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        fastest = std::min(fastest, ms(t));
    }
    return fastest;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int bookings = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;
    // A second argument names a folder whose database is kept and used again.
    QTemporaryDir temp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    QDir().mkpath(folder);
    MemorySettingsStore settings;
    const bool reuse = !UseBenchDatabase(settings, folder);
    LogPrompter prompter;
    Prompter::setInstance(&prompter);
    CurrentOpCode = kSupervisorCode;

    // Bookings spread evenly over the ten years up to today: the whole yearly chart.
    const int last = ToDayNumber(QDate::currentDate()), first = last - 3653;
    QElapsedTimer t;
    t.start();
    if (!reuse) {
        auto db = OpenDatabase();
        db->exec("BEGIN");
        Statement& ins = db->cached(
            "INSERT INTO Booking (ComNo,MemNo,CustIC,BDate,BDur,BStart,BEnd,Pay,OPay,OLog,BDone) "
            "VALUES (?1,NULL,'800101-01-1234',?2,60,36000,39600,?3,?4,1,1)");
        QRandomGenerator rng(42);
        for (int i = 0; i < bookings; ++i) {
            ins.reset();
            ins.bind(1, 1 + i % 40)
                .bind(2, first + int(qint64(i) * (last - first + 1) / bookings))
                .bind(3, 1.5 * (1 + rng.bounded(4)))
                .bind(4, i % 7 == 0 ? 2.0 : 0.0);
            ins.step();
        }
        db->exec("COMMIT");
    }
    std::printf("setup: %d bookings over %d days in %.1f s\n", bookings, last - first + 1,
                ms(t) / 1000);

    auto db = OpenDatabase();
    const int runs = 5;
    double chartSum = 0;
    const double chart = best(runs, [&] {
        const ChartData c =
            LoadChartData(*db, ChartFamily::Income, ChartPeriod::Yearly, first, last);
        chartSum = 0;
        for (const auto& cell : c.cells[0])
            chartSum += cell.value_or(0);
    });
    // The bare query: the database groups by year itself (day 0 is Julian day 2415018.5).
    double bareSum = 0;
    const double bare = best(runs, [&] {
        Statement st(*db,
                     QStringLiteral("SELECT CAST(strftime('%Y',BDate+2415018.5) AS INTEGER) AS Y,"
                                    "SUM(Pay),SUM(OPay) FROM Booking WHERE BDate>=?1 AND BDate<=?2 "
                                    "GROUP BY Y"));
        st.bind(1, first).bind(2, last);
        bareSum = 0;
        while (st.step())
            bareSum += st.value(1).toDouble();
    });
    // And the bare grouping by day that the chart's own query is.
    const double bareDays = best(runs, [&] {
        Statement st(*db, QStringLiteral("SELECT BDate,SUM(Pay),SUM(OPay) FROM Booking WHERE "
                                         "BDate>=?1 AND BDate<=?2 GROUP BY BDate"));
        st.bind(1, first).bind(2, last);
        while (st.step())
            st.value(1);
    });
    std::printf("yearly income chart data: best of %d %.0f ms; bare GROUP BY year: %.0f ms, "
                "ratio %.2f (same totals: %s); bare GROUP BY day: %.0f ms, ratio %.2f\n",
                runs, chart, bare, chart / bare, qAbs(chartSum - bareSum) < 0.01 ? "yes" : "NO",
                bareDays, chart / bareDays);

    // The whole window as the user gets it: its own connection, the rows, the chart drawn.
    const double window = best(3, [&] {
        ChartWindow w(ChartFamily::Income, ChartPeriod::Yearly);
        w.FromDate = first;
        w.ToDate = last;
        w.show();
        w.Load();
        w.grab();
    });
    std::printf("yearly income chart window (open, read, draw): best of 3 %.0f ms; ratio to the "
                "bare query %.2f\n",
                window, window / bare);

    // Every chart window, each beside the bare sums of its own range (by day, as the engine
    // reads them) on the same file.
    const char* const periodNames[] = {"daily", "weekly", "monthly", "yearly"};
    for (ChartFamily family : {ChartFamily::Income, ChartFamily::Spending})
        for (int p = 0; p < 4; ++p) {
            const auto period = ChartPeriod(p);
            const int from = std::max(0, last - ChartSpan(period));
            const double shown = best(3, [&] {
                ChartWindow w(family, period);
                w.FromDate = from;
                w.ToDate = last;
                w.show();
                w.Load();
                w.grab();
            });
            const double bareRange = best(3, [&] {
                const char* sql = family == ChartFamily::Income
                                      ? "SELECT BDate,SUM(Pay),SUM(OPay) FROM Booking WHERE "
                                        "BDate>=?1 AND BDate<=?2 GROUP BY BDate"
                                      : "SELECT HPDate,SUM(HUnit*HUCost) FROM Hardware WHERE "
                                        "HPDate>=?1 AND HPDate<=?2 GROUP BY HPDate";
                Statement st(*db, QString::fromLatin1(sql));
                st.bind(1, from).bind(2, last);
                while (st.step())
                    st.value(1);
            });
            std::printf("%-8s %-7s chart window: best of 3 %6.0f ms; bare sums by day %6.0f ms\n",
                        family == ChartFamily::Income ? "income" : "spending", periodNames[p],
                        shown, bareRange);
        }

    // What the chart's index costs a station's LOGOUT: the same update of a waiting booking,
    // each in its own transaction as the server writes it, with the index and without it.
    if (argc > 3 && QByteArray(argv[3]) == "logout") {
        const auto logouts = [&](int n) {
            std::vector<qint64> keys;
            db->exec("BEGIN");
            for (int i = 0; i < n; ++i) {
                db->execute("INSERT INTO Booking (ComNo,CustIC,BDate,BDur,BStart) VALUES "
                            "(?,'800101-01-1234',?,60,36000)",
                            {1 + i % 40, last});
                keys.push_back(db->lastInsertRowId());
            }
            db->exec("COMMIT");
            QElapsedTimer lt;
            lt.start();
            for (qint64 k : keys) {
                db->exec("BEGIN");
                db->execute("UPDATE Booking SET ComNo=?, BEnd=?, BDur=?, Pay=?, OPay=?, BDone=1 "
                            "WHERE BookNo=? AND BEnd=0 AND Pay=0 AND BDone=0",
                            {1, 39600, 60, 1.5, 0.0, k});
                db->exec("COMMIT");
            }
            return ms(lt) / n;
        };
        const int n = 300;
        const double with = logouts(n);
        db->exec("DROP INDEX BookingChartOrder");
        const double without = logouts(n);
        QElapsedTimer it;
        it.start();
        AddSearchIndexes(*db);
        std::printf("LOGOUT update: %.3f ms with the chart's index, %.3f ms without (%+.3f ms); "
                    "the index made again in %.1f s\n",
                    with, without, with - without, ms(it) / 1000);
    }
    db.reset();
    Prompter::setInstance(nullptr);
    CloseSharedConnection();
    SettingsStore::setInstance(nullptr);
    return 0;
}
