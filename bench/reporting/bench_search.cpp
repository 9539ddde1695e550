// Find, Next, List and Delete All over one million bookings, in a database made here in a
// temporary folder.
#include "BenchDatabase.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/Statement.h"
#include "data/Transaction.h"
#include "reporting/SearchCursor.h"
#include "reporting/SearchResult.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Converts the timer's nanoseconds to milliseconds as a double, so sub-millisecond times survive:
// 1,234,567 ns gives 1.234567 ms.
double ms(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

// Inserts `rows` bookings through one prepared statement inside one transaction, so the whole set
// commits once. Every fifth row (i % 5 == 0) is a member's, with MemNo 1 to 3000 and
// kNoCustomerIC. The others get a card number built from i. For i = 1, (7919 % 199999) + 800101
// gives 808020, then 1 % 14 + 1 gives "02" and 31 gives "0031", so the card is "808020-02-0031",
// the single card searched for below.
void fill(Connection& db, int rows)
{
    Transaction t(db);
    Statement st(db, QStringLiteral("INSERT INTO Booking (ComNo, MemNo, CustIC, BDate, BDur, "
                                    "BStart, BEnd, Pay, OPay, OLog, BDone) "
                                    "VALUES (?,?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < rows; ++i) {
        const bool member = i % 5 == 0;
        const QString ic = member ? kNoCustomerIC
                                  : QStringLiteral("%1-%2-%3")
                                        .arg(800101 + (i * 7919) % 199999, 6, 10, QLatin1Char('0'))
                                        .arg(i % 14 + 1, 2, 10, QLatin1Char('0'))
                                        .arg((i * 31) % 10000, 4, 10, QLatin1Char('0'));
        // The statement is reset before rebinding so that it can be stepped again for the next
        // row.
        st.reset();
        // Each day holds 400 bookings (BDate 43000 + i / 400) across ComNo 1 to 40. Starts run
        // from 9:00 (32400 s) in whole minutes over 720 minutes, and each ends an hour later. Only
        // the last 40 rows have BDone 0.
        st.bindAll({1 + i % 40, member ? QVariant(1 + i % 3000) : QVariant(), ic, 43000 + i / 400,
                    60, 32400 + (i % 720) * 60, 32400 + (i % 720) * 60 + 3600, 1.5, 0.0, 1 + i % 5,
                    i < rows - 40 ? 1 : 0});
        st.step();
    }
    t.commit();
}

// The same question asked of the engine alone: the first matching key in the table's order.
double bareMs(Connection& db, const SearchTable& table, const CompiledCriteria& c)
{
    QElapsedTimer t;
    t.start();
    // The timer also covers preparing this statement, not only its single step. It selects only
    // the order keys, ordered as the table is, and stops at the first match.
    Statement st(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %1 LIMIT 1")
                         .arg(table.order.join(QLatin1Char(',')), table.name, c.where));
    st.bindAll(c.params);
    st.step();
    return ms(t);
}

// The bare query runs before Find on the same connection, so it is the first to read those pages
// after the cold open.
void timeFind(Connection& db, const SearchTable& table, const char* label, const QString& criteria)
{
    SearchCursor cur(db, table);
    const CompiledCriteria c = SearchCriteria::compile(table, criteria);
    const double bare = bareMs(db, table, c);
    QElapsedTimer t;
    t.start();
    const auto found = cur.find(c);
    const double findMs = ms(t);
    const QVariant key = cur.foundKey();
    double nextMs = 0;
    int nexts = 0;
    // Next is tried only after a hit, at most five times, keeping the slowest time. `nexts` counts
    // the calls that found again, because the loop breaks before counting the first that does not.
    if (found == SearchCursor::Outcome::Found) {
        for (; nexts < 5; ++nexts) {
            t.restart();
            const auto n = cur.next(c);
            nextMs = std::max(nextMs, ms(t));
            if (n != SearchCursor::Outcome::Found)
                break;
        }
    }
    // The bare time is floored at 0.001 ms, so a zero reading cannot divide by zero.
    std::printf("  %-42s Find %7.1f ms (%s %s), slowest of %d Next %7.1f ms; bare query %7.1f ms, "
                "Find/bare %.1f\n",
                label, findMs, found == SearchCursor::Outcome::Found ? "found" : "none",
                qPrintable(key.toString()), nexts, nextMs, bare, findMs / std::max(bare, 0.001));
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A first argument that is not a number gives 0 rows.
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;
    // A second argument names a folder whose database is kept between runs.
    QTemporaryDir tmp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();
    MemorySettingsStore settings;
    QElapsedTimer t;
    // Bookings are made only when UseBenchDatabase returns true; otherwise the folder's existing
    // file is searched as it stands.
    if (UseBenchDatabase(settings, folder)) {
        auto db = OpenDatabase();
        t.start();
        fill(*db, rows);
        std::printf("Made %d bookings in %.1f s\n", rows, ms(t) / 1000);
    }
    {
        // A file made before the search's indexes gets them as at start-up.
        auto db = OpenDatabase();
        // This block's connection closes at the brace, before the connection that the searches use
        // is opened.
        t.restart();
        AddSearchIndexes(*db);
        std::printf("Search indexes present or added in %.1f s\n", ms(t) / 1000);
    }
    std::unique_ptr<Connection> db;
    db = OpenDatabase(); // a window's fresh connection, cold cache
    const SearchTable& booking = *SearchCatalogue::table(QStringLiteral("Booking"));

    std::printf("Find and Next (limit 500 ms):\n");
    timeFind(*db, booking, "Booking ID = 999990", QStringLiteral("BookNo = 999990"));
    timeFind(*db, booking, "Customer ID like *12", QStringLiteral("CustIC like '*12'"));
    timeFind(*db, booking, "Customer ID like 9* (rare)", QStringLiteral("CustIC like '9*'"));
    timeFind(*db, booking, "Customer ID = one card", QStringLiteral("CustIC = '808020-02-0031'"));
    timeFind(*db, booking, "Customer ID <> member (most rows)",
             QStringLiteral("CustIC <> '000000-00-0000'"));
    timeFind(*db, booking, "Customer ID = nobody (whole table)",
             QStringLiteral("CustIC = 'nobody'"));
    timeFind(*db, booking, "Computer ID = 7", QStringLiteral("ComNo = 7"));
    timeFind(*db, booking, "Membership ID = 2996", QStringLiteral("MemNo = 2996"));
    // With 1,000,000 rows, rows / 400 is 2500, and the last day written is 43000 + 2499. This
    // date, 43000 + 2498, therefore matches the last two days.
    timeFind(*db, booking, "Booking Date >= late date",
             QStringLiteral("BDate >= #%1#").arg(FormatDayNumber(43000 + rows / 400 - 2)));
    timeFind(*db, booking, "Booking Date = late day",
             QStringLiteral("BDate = #%1#").arg(FormatDayNumber(43000 + rows / 400 - 2)));
    timeFind(*db, booking, "Booking Date >= first day (every row)",
             QStringLiteral("BDate >= #%1#").arg(FormatDayNumber(43000)));
    timeFind(*db, booking, "Booking Date <= last day (every row)",
             QStringLiteral("BDate <= #%1#").arg(FormatDayNumber(43000 + rows / 400)));
    timeFind(*db, booking, "Computer ID > 0 (every row)", QStringLiteral("ComNo > 0"));
    timeFind(*db, booking, "Membership ID = '' (customers)", QStringLiteral("MemNo = ''"));
    timeFind(*db, booking, "Customer ID > '0' (every row)", QStringLiteral("CustIC > '0'"));
    // Only the last 40 rows were written with BDone 0.
    timeFind(*db, booking, "Transaction Status = False (last rows)",
             QStringLiteral("BDone = False"));
    // A start at 10:00 needs i % 720 == 60. Because 40 divides 720, those rows all have i % 40 ==
    // 20, which is ComNo 21. The second term therefore narrows nothing.
    timeFind(*db, booking, "Start Time = 10:00 and ComNo = 21",
             QStringLiteral("BStart = #10:00# and ComNo = 21"));
    // The latest end is 32400 + 719 * 60 + 3600 s, which is 21:59, and the earliest start is 9:00.
    // Both of these searches find nothing.
    timeFind(*db, booking, "End Time > 23:59 (none)", QStringLiteral("BEnd > #23:59#"));
    timeFind(*db, booking, "Start Time < 01:00 (none)", QStringLiteral("BStart < #01:00#"));
    timeFind(*db, booking, "Customer ID like nob* (none)", QStringLiteral("CustIC like 'nob*'"));
    timeFind(*db, booking, "Customer ID > 'zz' (none)", QStringLiteral("CustIC > 'zz'"));

    if (qEnvironmentVariableIsSet("KOV_BENCH_FIND_ONLY"))
        return 0;
    std::printf("List (first rows shown, then the rest of the keys read while idle), beside "
                "the bare reads:\n");
    for (const auto& [label, criteria] :
         {std::pair{"every booking", QStringLiteral("BookNo > 0")},
          std::pair{"Customer ID like *12", QStringLiteral("CustIC like '*12'")},
          std::pair{"Computer ID = 7", QStringLiteral("ComNo = 7")}}) {
        const CompiledCriteria compiled = SearchCriteria::compile(booking, criteria);
        const QString order = booking.order.join(QLatin1Char(','));
        t.restart();
        SearchResult list(*db, booking, compiled);
        list.open();
        // This reads every column of the first 40 rows through the model, as a view's first screen
        // would.
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < list.columnCount(); ++c)
                list.data(list.index(r, c));
        const double first = ms(t);
        // The rest of the keys are read while the event loop is idle, so events are pumped until
        // the list reports them all read.
        while (!list.allKeysRead())
            QCoreApplication::processEvents();
        const double all = ms(t);
        // The same reads alone: the first 40 rows, and every matching key.
        t.restart();
        {
            // These are the same two reads made directly on the engine: the first 40 full rows,
            // then every matching key in the table's order.
            Statement st(*db, QStringLiteral("SELECT * FROM Booking WHERE %1 ORDER BY %2 LIMIT 40")
                                  .arg(compiled.where, order));
            st.bindAll(compiled.params);
            while (st.step())
                for (int c = 0; c < st.columnCount(); ++c)
                    st.value(c);
        }
        const double bareFirst = ms(t);
        t.restart();
        {
            Statement st(*db, QStringLiteral("SELECT BookNo FROM Booking WHERE %1 ORDER BY %2")
                                  .arg(compiled.where, order));
            st.bindAll(compiled.params);
            while (st.step())
                st.value(0);
        }
        const double bareAll = ms(t);
        std::printf("  %-24s %7d rows: first rows %7.1f ms (bare %6.1f, ratio %5.1f), every key "
                    "%7.1f ms (bare %6.1f, ratio %4.2f)\n",
                    label, list.recordCount(), first, bareFirst, first / bareFirst, all, bareAll,
                    all / bareAll);
        t.restart();
        // This reads the last 40 rows. std::max keeps the index at 0 when fewer rows matched; with
        // 12 rows, r starts at -28 and row 0 is read repeatedly.
        for (int r = list.recordCount() - 40; r < list.recordCount(); ++r)
            list.data(list.index(std::max(r, 0), 0));
        std::printf("  %-24s jump to the last rows %7.1f ms\n", "", ms(t));
    }

    std::printf("Delete All (limit 10 s):\n");
    {
        SearchResult list(*db, booking,
                          SearchCriteria::compile(booking, QStringLiteral("BookNo <= 100000")));
        t.restart();
        list.open();
        const double openMs = ms(t);
        int steps = 0;
        t.restart();
        // The callback only counts how many times deleteAll reports progress. The list's
        // recordCount afterwards shows what remained listed.
        list.deleteAll([&](int) { ++steps; });
        std::printf("  %d listed rows (listed in %.1f ms) deleted in %.2f s, %d progress steps; "
                    "%d rows left in the list\n",
                    100000, openMs, ms(t) / 1000, steps, list.recordCount());
    }
    return 0;
}
