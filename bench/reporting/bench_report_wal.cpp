// What an open period report costs the database file while the stations go on working: the
// report holds one read snapshot for as long as its preview is open, and the engine cannot
// reuse the write-ahead log behind a snapshot, so the -wal file grows with every commit
// made meanwhile.
//
// An hour of steady station traffic is played as fast as it runs, through the server's own
// session routines on the shared connection: every station runs sessions one after the
// other (a booking made at the counter, LOGIN, LOGOUT with its charge). The -wal size is
// printed after each simulated quarter of an hour for three cases on the same file: no
// reader, a bare engine reader holding `BEGIN; SELECT count(*) FROM Booking`, and the daily
// booking report open as its preview holds it.
//
//   bench_report_wal [--bookings 200000] [--stations 40] [--session-minutes 30] [--hours 1]
#include "BenchDatabase.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "reporting/ReportData.h"
#include "reporting/ui/ReportPreview.h"
#include "reporting/ui/modReport.h"
#include "server/Sessions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>
#include <sqlcipher/sqlite3.h>

namespace {
struct Options
{
    int bookings = 200000;
    int stations = 40;
    int sessionMinutes = 30;
    double hours = 1;
};

Options parseArgs(const QStringList& args)
{
    Options o;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString a = args[i], v = args[i + 1];
        if (a == "--bookings")
            o.bookings = v.toInt();
        else if (a == "--stations")
            o.stations = v.toInt();
        else if (a == "--session-minutes")
            o.sessionMinutes = std::max(1, v.toInt());
        else if (a == "--hours")
            o.hours = v.toDouble();
    }
    return o;
}

class QuietPrompter : public Prompter
{
public:
    void message(const QString& text, const QString& title, Icon) override
    {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(title), qPrintable(text));
    }
    int question(const QString&, const QString&) override { return No; }
    void notice(const QString& text, const QString& title) override { message(text, title, {}); }
};

class NoUsers : public StationUsers
{
public:
    bool ChkExistUser(const QString&, const QString&) const override { return false; }
    void SetUserName(const QString&, int) override {}
};

QString ipOf(int station)
{
    return QStringLiteral("10.1.%1.%2").arg(station / 200).arg(1 + station % 200);
}

qint64 walBytes()
{
    return QFileInfo(DatabaseFile() + QStringLiteral("-wal")).size();
}

double mb(qint64 bytes)
{
    return bytes / 1048576.0;
}

// Plays `hours` of traffic; prints the -wal size after each quarter hour (each hour in a
// long run). The sessions
// played.
int playTraffic(const Options& o, FakeClock& clock, const char* label,
                const std::function<void()>& afterSession = {})
{
    NoUsers users;
    Connection& db = SharedConnection();
    const int quarters = std::max(1, int(o.hours * 4 + 0.5));
    // Each station starts its first session at a different minute, so that sessions end
    // evenly over the hour.
    const int sessionSecs = o.sessionMinutes * 60;
    QVector<QString> keys(o.stations);
    QVector<qint64> ends(o.stations);
    const qint64 start = clock.now().toSecsSinceEpoch();
    for (int s = 0; s < o.stations; ++s)
        ends[s] = start + qint64(s) * sessionSecs / o.stations;
    int sessions = 0;
    std::printf("  %-34s", label);
    for (int q = 1; q <= quarters; ++q) {
        const qint64 until = start + qint64(q) * 15 * 60;
        // Events in time order: the next station whose session ends.
        for (;;) {
            int next = -1;
            for (int s = 0; s < o.stations; ++s)
                if (ends[s] < until && (next < 0 || ends[s] < ends[next]))
                    next = s;
            if (next < 0)
                break;
            clock.set(QDateTime::fromSecsSinceEpoch(ends[next]));
            const QString ip = ipOf(next);
            if (!keys[next].isEmpty())
                LogoutStation(ip, keys[next], LogoutBy::Station);
            // The counter books the next customer, who logs in at once.
            const int today = ToDayNumber(clock.now().date());
            const QString card = QStringLiteral("900101-01-%1").arg(next, 4, 10, QLatin1Char('0'));
            db.execute("INSERT INTO Booking (CustIC, BDate, BDur, Pay, OPay, BDone) VALUES "
                       "(?, ?, ?, 0, 0, 0)",
                       {card, today, o.sessionMinutes});
            QString msg = QStringLiteral("Cust%%1%%2").arg(card).arg(today), key;
            if (LoginStation(ip, next + 1, msg, key, &users))
                keys[next] = key;
            ++sessions;
            ends[next] += sessionSecs;
            if (afterSession)
                afterSession();
        }
        // Long runs print once an hour.
        if (quarters < 16 || q % 4 == 0)
            std::printf(" %7.1f", mb(walBytes()));
        std::fflush(stdout);
    }
    std::printf("   (%d sessions)\n", sessions);
    clock.set(QDateTime::fromSecsSinceEpoch(start + qint64(quarters) * 15 * 60));
    return sessions;
}

void settle()
{
    // Every run starts from an empty log.
    SharedConnection().exec("PRAGMA wal_checkpoint(TRUNCATE)");
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const Options o = parseArgs(app.arguments());
    QTemporaryDir temp;
    MemorySettingsStore settings;
    UseBenchDatabase(settings, temp.path() + QLatin1Char('/'));
    QuietPrompter prompter;
    Prompter::setInstance(&prompter);
    FakeClock clock(QDateTime(QDate(2026, 6, 1), QTime(9, 0)));
    Clock::setInstance(&clock);

    const int today = ToDayNumber(clock.now().date());
    {
        auto db = OpenDatabase();
        db->exec("BEGIN");
        for (int s = 0; s < o.stations; ++s) {
            db->execute("INSERT INTO IP (IPAddr) VALUES (?)", {ipOf(s)});
            db->execute("INSERT INTO Computer (IPAddr, AsDate, ComStatus, Pay, OPay) VALUES "
                        "(?, ?, 'Free', 1.5, 2)",
                        {ipOf(s), today - 100});
        }
        // Bookings over the last three years, a few of today's still running.
        for (int i = 0; i < o.bookings; ++i)
            db->execute("INSERT INTO Booking (ComNo, CustIC, BDate, BDur, BStart, BEnd, Pay, OPay, "
                        "BDone) VALUES (?, ?, ?, 60, 36000, 39600, ?, 0, 1)",
                        {1 + i % o.stations, QStringLiteral("800101-01-%1").arg(i % 9000),
                         today - (i % 1095), 1.5 + (i % 4) * 0.5});
        db->exec("COMMIT");
    }
    settle();
    std::printf("%d bookings, %d stations, sessions of %d minutes, %.2g hour(s) of traffic\n",
                o.bookings, o.stations, o.sessionMinutes, o.hours);
    std::printf("-wal size in MB after each %s:\n", o.hours < 4 ? "quarter hour" : "hour");

    playTraffic(o, clock, "no reader");
    settle();

    {
        sqlite3* bare = nullptr;
        auto holder = OpenDatabase(); // keyed the program's way, then used bare
        bare = holder->handle();
        sqlite3_exec(bare, "BEGIN; SELECT count(*) FROM Booking;", nullptr, nullptr, nullptr);
        playTraffic(o, clock, "bare engine reader");
        sqlite3_exec(bare, "COMMIT;", nullptr, nullptr, nullptr);
    }
    settle();

    {
        auto data = std::make_shared<ReportData>();
        auto connection = OpenDatabase();
        QElapsedTimer t;
        t.start();
        LoadPeriodReport(*connection, 1, today, today, *data);
        data->keepConnection(std::move(connection));
        (void)data->detailRow(0);
        const double firstPage = t.nsecsElapsed() / 1e6;
        playTraffic(o, clock, "daily report open");
        std::printf("  (the report opened in %.1f ms; it holds %d rows in memory)\n", firstPage,
                    data->heldRows());
    }
    settle();

    {
        // As the preview does it: past the limit, a fresh moment of the same report.
        auto load = [today] { return OpenPeriodReport(1, today, today); };
        std::shared_ptr<ReportData> data = load();
        int renewed = 0;
        char label[64];
        std::snprintf(label, sizeof label, "report open, limit %.0f MB",
                      mb(ReportPreview::kHeldLogLimitBytes));
        playTraffic(o, clock, label, [&] {
            if (data->heldLogBytes() > ReportPreview::kHeldLogLimitBytes) {
                data->releaseMoment();
                data = load();
                ++renewed;
            }
        });
        std::printf("  (a fresh moment taken %d time(s))\n", renewed);
    }
    settle();
    std::printf("after the report closed: %.1f MB\n", mb(walBytes()));
    Clock::setInstance(nullptr);
    Prompter::setInstance(nullptr);
    return 0;
}
