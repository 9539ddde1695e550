// Figures of opening connections and a table window with the program's own key: the first
// connection to a file derives the key, later ones open with the derived key.
#include "BenchDatabase.h"
#include "bookings/ui/frmMember.h"
#include "data/Connection.h"
#include "data/Statement.h"
#include "data/Transaction.h"
#include "inventory/ui/frmComputer.h"
#include "operators/CurrentOperator.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlcipher/sqlite3.h>
#include <vector>

namespace {
double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Takes the vector by value, so the sort leaves the caller's samples in order; with an even count
// it returns the upper middle, e.g. index 10 of 20.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LogPrompter prompter;
    Prompter::setInstance(&prompter);
    CurrentOpCode = 0;
    QTemporaryDir dir;
    MemorySettingsStore settings;
    UseBenchDatabase(settings, dir.path());

    QElapsedTimer t;
    t.start();
    {
        auto db = OpenDatabase();
        std::printf("first connection to the file (derives the key): %.1f ms\n", ms(t));
        Transaction tr(*db);
        // One transaction for all 10,000 inserts; MemIC is zero-padded to six digits, e.g. m=42
        // gives "000042-12-3456".
        for (int m = 1; m <= 10000; ++m)
            db->execute(QStringLiteral("INSERT INTO Member (MName, MemIC, MPhone, MaxUsage, "
                                       "MEDate) VALUES (?, ?, '012-3456789', 20, 46000)"),
                        {QStringLiteral("Member %1").arg(m),
                         QStringLiteral("%1-12-3456").arg(m, 6, 10, QLatin1Char('0'))});
        tr.commit();
    }
    std::vector<double> connections;
    // Each connection's close happens at the end of its iteration, after its time was taken, so
    // only the open is counted.
    for (int i = 0; i < 20; ++i) {
        t.restart();
        auto db = OpenDatabase();
        connections.push_back(ms(t));
    }
    std::printf("later connections: median %.2f ms, worst %.2f ms\n", median(connections),
                *std::max_element(connections.begin(), connections.end()));
    // The engine's own open with the passphrase on the same file, for comparison.
    std::vector<double> bare;
    // Both are kept as byte arrays for the C API, and the key's length is passed explicitly.
    const QByteArray file = DatabaseFile().toUtf8(), key = DatabaseKey();
    for (int i = 0; i < 5; ++i) {
        t.restart();
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_key(db, key.constData(), key.size());
        // Keying alone does not read the file, so this query forces the engine to decrypt a page
        // with the key and makes the timing include that work.
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        bare.push_back(ms(t));
    }
    std::printf("bare engine open with the passphrase: median %.1f ms (ratio later/bare %.3f)\n",
                median(bare), median(connections) / median(bare));

    std::vector<double> windows;
    for (int i = 0; i < 10; ++i) {
        t.restart();
        // processEvents lets the work queued by show run inside the timing, and deleting the
        // window each round makes every open start afresh.
        auto* f = new frmMember;
        f->show();
        app.processEvents();
        windows.push_back(ms(t));
        delete f;
    }
    std::printf("member window on 10,000 members: open median %.1f ms, worst %.1f ms\n",
                median(windows), *std::max_element(windows.begin(), windows.end()));
    // The computer window over a large café: a folder whose database holds it (made by
    // bench_reports, for example) is the first argument.
    if (argc > 1) {
        MemorySettingsStore large;
        UseBenchDatabase(large, QString::fromLocal8Bit(argv[1]));
        // This first, untimed open pays the key derivation for the new file, so the window timings
        // below see only later opens.
        OpenDatabase();
        const qint64 bookings = OpenDatabase()->scalar("SELECT count(*) FROM Booking").toLongLong();
        std::vector<double> opens;
        for (int i = 0; i < 10; ++i) {
            t.restart();
            auto* f = new frmComputer;
            f->show();
            app.processEvents();
            opens.push_back(ms(t));
            delete f;
        }
        // The bare read the window does for its first station, on the same file.
        std::vector<double> bare;
        // One connection serves all ten bare reads, so they time the query alone.
        auto db = OpenDatabase();
        for (int i = 0; i < 10; ++i) {
            t.restart();
            // The subquery picks the lowest ComNo among the computers, and each row's BookNo is
            // read so every row is fetched.
            Statement st(*db, "SELECT BookNo FROM Booking WHERE ComNo=(SELECT min(ComNo) FROM "
                              "Computer) ORDER BY BookNo");
            while (st.step())
                st.value(0);
            bare.push_back(ms(t));
        }
        std::printf("computer window on %lld bookings: open median %.1f ms, worst %.1f ms; the "
                    "bare read of its first station's bookings %.1f ms\n",
                    bookings, median(opens), *std::max_element(opens.begin(), opens.end()),
                    median(bare));
    }
    // The prompter is cleared before the local one it points at is destroyed.
    Prompter::setInstance(nullptr);
    return 0;
}
