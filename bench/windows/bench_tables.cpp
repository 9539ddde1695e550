// Figures of every table window over a large café: opening (until the window shows its
// first row), the background read of the remaining keys, moving row by row, Refresh, Last
// and Refresh at the end of a window just opened (until the last row is drawn, and until
// its record number follows), closing, Refresh and a new query while the rows are counted,
// the first drop-down of a lookup list, and the process's
// growth, each beside the bare query on the same file in the same run.
// The first argument is a folder whose database holds the café (bench_reports makes one
// with a million bookings); members and log rows are added to it once when it has few.
// A second argument names the one window to measure ("booking", "member", "results", ...).
// Options: --bookings=N makes the café's bookings up to N (40 stations) when it has fewer,
// --members=N its members up to N (20,000 by default).
#include "BenchDatabase.h"
#include "BookingGenerator.h"
#include "bookings/SessionList.h"
#include "bookings/ui/frmBook.h"
#include "bookings/ui/frmMember.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/Statement.h"
#include "data/Transaction.h"
#include "inventory/StationLink.h"
#include "inventory/ui/frmComputer.h"
#include "inventory/ui/frmHardware.h"
#include "inventory/ui/frmSoftware.h"
#include "inventory/ui/frmVendor.h"
#include "operators/CurrentOperator.h"
#include "operators/ui/frmOperator.h"
#include "operators/ui/frmULog.h"
#include "platform/Prompter.h"
#include "reporting/SearchCatalogue.h"
#include "reporting/SearchResult.h"
#include "reporting/ui/frmFindRes.h"
#include "server/ui/frmRecList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Every station connected: the computer window's move writes no status, as in a running café.
class EveryStationConnected : public StationLink
{
public:
    bool ChkExistIP(const QString&) const override { return true; }
    void AskRemote(const QString&, const QString&, const QString&) override {}
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Resident memory of the process in megabytes.
double residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The bare reads of a window's query on the same file: the first keys and one page of
// rows (what the window reads before it shows) and every key (the background read).
struct Bare
{
    double first = 0, allKeys = 0, moves = 0;
};

Bare bareReads(Connection& db, const QString& select, const QString& key)
{
    Bare b;
    std::vector<double> first, all;
    QElapsedTimer t;
    for (int i = 0; i < 5; ++i) {
        t.start();
        {
            Statement keys(db, QStringLiteral("SELECT %1 FROM (%2) LIMIT 1000").arg(key, select));
            while (keys.step())
                keys.value(0);
            Statement rows(db, QStringLiteral("SELECT * FROM (%1) LIMIT 100").arg(select));
            while (rows.step())
                for (int c = 0; c < rows.columnCount(); ++c)
                    rows.value(c);
        }
        first.push_back(ms(t));
        t.restart();
        {
            Statement keys(db, QStringLiteral("SELECT %1 FROM (%2)").arg(key, select));
            while (keys.step())
                keys.value(0);
        }
        all.push_back(ms(t));
    }
    b.first = median(first);
    b.allKeys = median(all);
    return b;
}

void fillIfSmall(Connection& db, qint64 bookings, int members)
{
    // As the program's start-up does for a file made before its indexes.
    AddSearchIndexes(db);
    if (db.scalar(QStringLiteral("SELECT count(*) FROM Computer")).toInt() == 0) {
        Transaction t(db);
        for (int s = 1; s <= 40; ++s)
            db.execute(QStringLiteral("INSERT INTO Computer (IPAddr,AsDate,ComStatus,Pay,OPay) "
                                      "VALUES (?,40000,'Free',1.5,2)"),
                       {QStringLiteral("192.168.1.%1").arg(s)});
        t.commit();
    }
    if (const qint64 have = db.scalar(QStringLiteral("SELECT count(*) FROM Booking")).toLongLong();
        have < bookings)
        GenerateBookings(db, bookings - have);
    if (const int have = db.scalar(QStringLiteral("SELECT count(*) FROM Member")).toInt();
        have < members) {
        Transaction t(db);
        for (int m = have + 1; m <= members; ++m)
            db.execute(QStringLiteral("INSERT INTO Member (MName, MemIC, MPhone, MaxUsage, "
                                      "MEDate) VALUES (?, ?, '012-3456789', 20, 46000)"),
                       {QStringLiteral("Member %1").arg(m),
                        QStringLiteral("%1-12-3456").arg(m % 1000000, 6, 10, QLatin1Char('0'))});
        t.commit();
    }
    if (db.scalar(QStringLiteral("SELECT count(*) FROM OpLog")).toInt() < 50000) {
        Transaction t(db);
        for (int i = 0; i < 50000; ++i)
            db.execute(
                QStringLiteral("INSERT INTO OpLog (OCode, LoginDate, LoginTime, "
                               "LogoutDate, LogoutTime) VALUES (?, ?, ?, ?, ?)"),
                {i % 8 + 1, 44000 + i / 20, (i % 20) * 60, 44000 + i / 20, (i % 20) * 60 + 45});
        t.commit();
    }
}

struct Window
{
    const char* name;
    std::function<RecordForm*()> make;
    // The rows a move reads besides the window's own row (its grid), by the row's key.
    const char* related = nullptr;
};

// The bare reads of the moves: each visited row by its key and its related rows whole.
double bareMoves(Connection& db, const QString& select, const QString& key, const char* related,
                 const QVector<QVariant>& visited)
{
    if (visited.isEmpty())
        return 0;
    QElapsedTimer t;
    t.start();
    for (const QVariant& k : visited) {
        Statement row(db, QStringLiteral("SELECT * FROM (%1) WHERE %2=?").arg(select, key));
        row.bind(1, k);
        while (row.step())
            for (int c = 0; c < row.columnCount(); ++c)
                row.value(c);
        if (related) {
            Statement rows(db, QString::fromLatin1(related));
            rows.bind(1, k);
            while (rows.step())
                for (int c = 0; c < rows.columnCount(); ++c)
                    rows.value(c);
        }
    }
    return ms(t) / double(visited.size());
}
} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    qint64 wantBookings = 0;
    int wantMembers = 20000;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--bookings=")))
            wantBookings = a.mid(11).toLongLong();
        else if (a.startsWith(QLatin1String("--members=")))
            wantMembers = a.mid(10).toInt();
        else
            args << a;
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_tables FOLDER [WINDOW] [--bookings=N] "
                             "[--members=N]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LogPrompter prompter;
    Prompter::setInstance(&prompter);
    EveryStationConnected stations;
    StationLink::setInstance(&stations);
    CurrentOpCode = 0;
    MemorySettingsStore settings;
    UseBenchDatabase(settings, args[0]);
    auto db = OpenDatabase();
    fillIfSmall(*db, wantBookings, wantMembers);
    std::printf("%lld bookings, %lld members, %lld log rows\n",
                db->scalar("SELECT count(*) FROM Booking").toLongLong(),
                db->scalar("SELECT count(*) FROM Member").toLongLong(),
                db->scalar("SELECT count(*) FROM OpLog").toLongLong());

    const std::vector<Window> windows = {
        {"booking", [] { return new frmBook; }},
        {"member", [] { return new frmMember; },
         "SELECT BookNo,ComNo,MemNo,BDate,BDur,BStart,BEnd,Pay,OPay,OLog FROM Booking WHERE "
         "MemNo=? ORDER BY BookNo"},
        {"computer", [] { return new frmComputer; },
         "SELECT BookNo FROM Booking WHERE ComNo=? ORDER BY BookNo"},
        {"operator log", [] { return new frmULog; }},
        {"operator", [] { return new frmOperator; }},
        {"vendor", [] { return new frmVendor; }},
        {"hardware", [] { return new frmHardware; }},
        {"software", [] { return new frmSoftware; }},
    };
    std::printf("%-13s %8s %9s %9s %8s %8s %8s %8s | %8s %8s %8s | %6s %6s %6s\n", "window", "rows",
                "open", "all keys", "move", "move max", "refresh", "growth", "b.first", "b.keys",
                "b.move", "open/b", "keys/b", "move/b");
    // A second argument measures only the window of that name.
    const QString only = args.value(1);
    for (const Window& w : windows) {
        if (!only.isEmpty() && only != QLatin1String(w.name))
            continue;
        QElapsedTimer t;
        const double before = residentMb();
        std::vector<double> opens;
        double allKeys = 0;
        // Opening: the constructor, until the first row is drawn, and with the events after
        // it (an idle slice of reading keys).
        std::vector<double> made, drawn;
        for (int i = 0; i < 5; ++i) {
            t.start();
            RecordForm* f = w.make();
            made.push_back(ms(t));
            f->show();
            f->repaint();
            drawn.push_back(ms(t));
            app.processEvents();
            opens.push_back(ms(t));
            while (!f->primaryRecordset()->allKeysRead())
                app.processEvents();
            allKeys = ms(t);
            delete f;
        }
        std::printf("%-13s open: constructor %.1f ms, first row drawn %.1f ms, with the events "
                    "after it %.1f ms (medians)\n",
                    w.name, median(made), median(drawn), median(opens));
        RecordForm* f = w.make();
        f->show();
        app.processEvents();
        while (!f->primaryRecordset()->allKeysRead())
            app.processEvents();
        Recordset* rs = f->primaryRecordset();
        const int rows = rs->recordCount();
        // A move: until the window has drawn the new row; what it reads later while idle
        // (the rest of a grid's keys) is not the move's.
        std::vector<double> moves;
        QVector<QVariant> visited;
        // And until the events after it are handled (an idle slice of reading keys).
        std::vector<double> movesIdle;
        const auto moved = [&] {
            f->repaint();
            moves.push_back(ms(t));
            visited.append(f->currentKey());
            app.processEvents();
            movesIdle.push_back(ms(t));
        };
        for (int i = 0; i < std::min(rows - 1, 300); ++i) {
            t.restart();
            f->cmdNext_Click();
            moved();
        }
        // Moves far apart: a page not read yet each time.
        for (int i = 1; i <= 50 && rows > 1; ++i) {
            t.restart();
            f->RecMoveTo(int(qint64(rows) * i / 51) + 1);
            moved();
        }
        t.restart();
        f->cmdRefresh_Click();
        app.processEvents();
        const double refresh = ms(t);
        const double growth = residentMb() - before;
        const QString select = rs->fieldNames().isEmpty() ? QString() : f->definition().select;
        Bare bare = bareReads(*db, select, rs->keyColumn());
        bare.moves = bareMoves(*db, select, rs->keyColumn(), w.related, visited);
        // The end of a window just opened, before its keys are read: Last, then Refresh on
        // the last row and on a row near the end, then Last again; each until the last row
        // is drawn, and until its record number follows. Beside them the bare reads of the
        // end: the rows counted, and the last page in reverse.
        const double beforeEnd = residentMb();
        double last = 0, refreshLast = 0, refreshNear = 0, lastAgain = 0;
        double lastNumber = 0, refreshLastNumber = 0, refreshNearNumber = 0;
        {
            RecordForm* e = w.make();
            e->show();
            app.processEvents();
            static const QRegularExpression number(QStringLiteral("^Record: \\d+$"));
            const auto timed = [&](const std::function<void()>& step, double* numbered) {
                t.restart();
                step();
                e->repaint();
                const double drawn = ms(t);
                while (numbered && !number.match(e->statusText()).hasMatch() && ms(t) < 60000)
                    app.processEvents();
                if (numbered)
                    *numbered = ms(t);
                return drawn;
            };
            last = timed([&] { e->cmdLast_Click(); }, &lastNumber);
            const QString lastStatus = e->statusText();
            refreshLast = timed([&] { e->cmdRefresh_Click(); }, &refreshLastNumber);
            e->RecMoveTo(std::max(1, e->primaryRecordset()->recordCount() - 500));
            refreshNear = timed([&] { e->cmdRefresh_Click(); }, &refreshNearNumber);
            lastAgain = timed([&] { e->cmdLast_Click(); }, nullptr);
            std::printf("%-13s end: last %.1f ms (%s after %.1f ms), refresh on the last row "
                        "%.1f ms (number after %.1f ms), refresh near the end %.1f ms (number "
                        "after %.1f ms), last after it %.1f ms, growth %.1f MB\n",
                        w.name, last, lastStatus.toLatin1().constData(), lastNumber, refreshLast,
                        refreshLastNumber, refreshNear, refreshNearNumber, lastAgain,
                        residentMb() - beforeEnd);
            delete e;
        }
        double bareCount = 1e18, bareLastPage = 1e18;
        for (int i = 0; i < 3; ++i) {
            t.restart();
            {
                Statement count(
                    *db, QStringLiteral("SELECT count(*) FROM %1").arg(f->definition().table));
                count.step();
            }
            bareCount = std::min(bareCount, ms(t));
            t.restart();
            Statement rows(*db, QStringLiteral("SELECT * FROM %1 ORDER BY %2 DESC LIMIT 100")
                                    .arg(f->definition().table, rs->keyColumn()));
            while (rows.step())
                for (int c = 0; c < rows.columnCount(); ++c)
                    rows.value(c);
            bareLastPage = std::min(bareLastPage, ms(t));
        }
        std::printf("%-13s end: bare count %.1f ms, bare last page %.2f ms; last/bare page %.1f, "
                    "refresh near the end/bare page %.1f, number after last/bare count %.2f\n",
                    w.name, bareCount, bareLastPage, last / bareLastPage,
                    refreshNear / bareLastPage, lastNumber / bareCount);
        // Closing the window, Refresh and a new query while the rows are counted after Last
        // (the count under way for a moment, as when the user looks at the last row first):
        // none of them waits for the count.
        {
            const QString table = f->definition().table, key = rs->keyColumn();
            const auto duringCount = [&](const char* what,
                                         const std::function<void(RecordForm*)>& step) {
                std::vector<double> took;
                int counting = 0;
                for (int i = 0; i < 3; ++i) {
                    RecordForm* c = w.make();
                    c->show();
                    app.processEvents();
                    c->cmdLast_Click();
                    QElapsedTimer under;
                    under.start();
                    while (under.elapsed() < 30)
                        app.processEvents();
                    if (!c->primaryRecordset()->countKnown())
                        ++counting;
                    t.restart();
                    step(c);
                    took.push_back(ms(t));
                    delete c;
                }
                std::printf("%-13s during the count: %s %.1f ms (worst %.1f, %d of 3 while "
                            "counting), bare count %.1f ms\n",
                            w.name, what, median(took), *std::max_element(took.begin(), took.end()),
                            counting, bareCount);
            };
            duringCount("close", [](RecordForm* c) { c->cmdClose_Click(); });
            duringCount("refresh", [](RecordForm* c) { c->cmdRefresh_Click(); });
            duringCount("new query", [&](RecordForm* c) {
                Recordset* r = c->primaryRecordset();
                r->setQuery(
                    QStringLiteral("SELECT * FROM %1 WHERE %2 > ? ORDER BY %2").arg(table, key),
                    {1});
                r->open();
            });
        }
        // A lookup list's first drop-down (the member list of the booking window), beside the
        // bare read of its first entries and of all of them.
        auto* list = QLatin1String(w.name) == QLatin1String("booking")
                         ? f->findChild<QComboBox*>(QStringLiteral("DataCombo1_1"))
                         : nullptr;
        if (list) {
            t.restart();
            list->showPopup();
            app.processEvents();
            const double dropped = ms(t);
            const int entries = list->count();
            list->hidePopup();
            t.restart();
            {
                Statement first(*db, QStringLiteral("SELECT MemNo FROM Member ORDER BY MemNo "
                                                    "LIMIT 100"));
                while (first.step())
                    first.value(0);
            }
            const double bareFirst = ms(t);
            t.restart();
            {
                Statement every(*db, QStringLiteral("SELECT MemNo FROM Member ORDER BY MemNo"));
                while (every.step())
                    every.value(0);
            }
            std::printf("%-13s member list: first drop-down %.1f ms (%d entries read); bare first "
                        "entries %.2f ms, bare every entry %.1f ms\n",
                        w.name, dropped, entries, bareFirst, ms(t));
        }
        double moveMean = 0, idleMean = 0;
        for (double m : moves)
            moveMean += m;
        moveMean = moves.empty() ? 0 : moveMean / double(moves.size());
        for (double m : movesIdle)
            idleMean += m;
        idleMean = movesIdle.empty() ? 0 : idleMean / double(movesIdle.size());
        std::printf("%-13s move with the events after it: %.2f ms average, %.1f ms worst\n", w.name,
                    idleMean,
                    movesIdle.empty() ? 0 : *std::max_element(movesIdle.begin(), movesIdle.end()));
        std::printf("%-13s %8d %7.1fms %7.1fms %6.2fms %6.1fms %6.1fms %6.1fMB | %6.2fms %6.1fms "
                    "%6.3fms | %6.1f %6.2f %6.1f\n",
                    w.name, rows, median(opens), allKeys, moveMean,
                    moves.empty() ? 0 : *std::max_element(moves.begin(), moves.end()), refresh,
                    growth, bare.first, bare.allKeys, bare.moves, median(opens) / bare.first,
                    allKeys / bare.allKeys, moveMean / bare.moves);
        delete f;
    }
    // The session list: the bookings not charged yet, running and waiting.
    if (only.isEmpty() || only == QLatin1String("session list")) {
        std::vector<double> opens, bare;
        QElapsedTimer t;
        for (int i = 0; i < 5; ++i) {
            t.start();
            auto* list = new frmRecList;
            list->show();
            app.processEvents();
            opens.push_back(ms(t));
            delete list;
            t.restart();
            for (const QString& sql : {kOnlineSessionsSql, kOfflineSessionsSql}) {
                Statement st(*db, sql);
                while (st.step())
                    for (int c = 0; c < st.columnCount(); ++c)
                        st.value(c);
            }
            bare.push_back(ms(t));
        }
        std::printf("session list: open %.1f ms; the bare reads of its two lists %.2f ms\n",
                    median(opens), median(bare));
    }
    // The results window of a List over every booking: its first rows drawn, then every key
    // read while idle with the grid following, beside the bare reads of the same rows.
    if (only.isEmpty() || only == QLatin1String("results")) {
        const SearchTable& booking = *SearchCatalogue::table(QStringLiteral("Booking"));
        const CompiledCriteria every =
            SearchCriteria::compile(booking, QStringLiteral("BookNo > 0"));
        QElapsedTimer t;
        const double before = residentMb();
        t.start();
        auto* w = new frmFindRes;
        w->tTableName = QStringLiteral("Booking");
        w->Criteria = every;
        w->Load();
        w->show();
        w->repaint();
        const double first = ms(t);
        while (!w->result()->allKeysRead())
            app.processEvents();
        const double all = ms(t);
        const int rows = w->result()->recordCount();
        delete w;
        const double growth = residentMb() - before;
        t.restart();
        {
            Statement st(*db, QStringLiteral("SELECT * FROM Booking WHERE BookNo > 0 ORDER BY "
                                             "BookNo LIMIT 40"));
            while (st.step())
                for (int c = 0; c < st.columnCount(); ++c)
                    st.value(c);
        }
        const double bareFirst = ms(t);
        t.restart();
        {
            Statement st(*db, QStringLiteral("SELECT BookNo FROM Booking WHERE BookNo > 0 ORDER "
                                             "BY BookNo"));
            while (st.step())
                st.value(0);
        }
        const double bareAll = ms(t);
        std::printf("results of every booking (%d rows): first rows drawn %.1f ms (bare %.2f), "
                    "every key %.1f ms (bare %.1f, ratio %.2f), growth %.1f MB\n",
                    rows, first, bareFirst, all, bareAll, all / bareAll, growth);
    }
    StationLink::setInstance(nullptr);
    Prompter::setInstance(nullptr);
    return 0;
}
