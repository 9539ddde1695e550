// What the engine's check of the database file costs at start-up, on a file of one million
// bookings: the quick check (every page read and its structure checked) and the full check
// (also every index against its table), each beside the bare engine's own pragma on the
// same file.
#include "TestDatabase.h"

#include "BarePragma.h"
#include "BookingGenerator.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DatabaseMaintenance.h"
#include "data/Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

namespace {
constexpr int kBookings = 1000000;

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestDatabase fx;
    QElapsedTimer t;
    t.start();
    GenerateBookings(fx.db(), kBookings);
    fx.db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    std::printf("database: %d bookings, %.1f MB, made in %.0f ms\n", kBookings,
                QFileInfo(fx.file()).size() / 1048576.0, ms(t));
    CloseSharedConnection();

    for (int round = 1; round <= 2; ++round) {
        t.restart();
        CheckDatabaseFile(fx.file(), IntegrityCheck::Quick);
        const double quick = ms(t);
        const double bareQuick = BarePragmaMs(fx.file(), DatabaseKey(), "PRAGMA quick_check(1)");
        t.restart();
        CheckDatabaseFile(fx.file(), IntegrityCheck::Full);
        const double full = ms(t);
        const double bareFull = BarePragmaMs(fx.file(), DatabaseKey(), "PRAGMA integrity_check(1)");
        std::printf("round %d: quick check %.0f ms (bare engine quick_check %.0f ms), "
                    "full check %.0f ms (bare engine integrity_check %.0f ms)\n",
                    round, quick, bareQuick, full, bareFull);
    }
    t.restart();
    const bool usable = CheckDatabaseIntegrity(IntegrityCheck::Quick);
    std::printf("start-up check (quick) as the start-up runs it: %.0f ms, %s\n", ms(t),
                usable ? "usable" : "refused");
    return 0;
}
