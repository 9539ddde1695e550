// The rounding of an older file's money at start-up over one million bookings: the first
// start, which writes every booking, and each start after it, which finds nothing to round;
// beside them the bare engine's scan of the same columns with its own round(). Prints its
// figures.
#include "BenchDatabase.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/Transaction.h"
#include "data/maintenance/DatabaseMaintenance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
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
    QTemporaryDir dir;
    MemorySettingsStore settings;
    UseBenchDatabase(settings, dir.path() + QLatin1Char('/'));
    Connection& db = SharedConnection();
    {
        // Charges as the rate arithmetic left them: 1.5 x minutes / 60.
        Transaction tx(db);
        for (int i = 0; i < kBookings; ++i)
            db.execute(QStringLiteral("INSERT INTO Booking (ComNo, CustIC, BDate, BDur, BStart, "
                                      "BEnd, Pay, OPay, BDone) VALUES (?, '800101-14-0001', ?, "
                                      "?, 36000, 39600, ?, ?, 1)"),
                       {i % 40 + 1, 40000 + i / 200, i % 600 + 1, 1.5 * ((i % 600 + 1) / 60.0),
                        i % 4 ? 0.0 : 2.0 * ((i % 7 + 1) / 60.0)});
        tx.commit();
    }
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const QString bare = QStringLiteral(
        "SELECT count(*) FROM Booking WHERE Pay<>round(Pay,2) OR OPay<>round(OPay,2)");

    QElapsedTimer t;
    t.start();
    const qlonglong unrounded = db.scalar(bare).toLongLong();
    const double bareBefore = ms(t);
    // The same writes by the engine alone (its own round()), taken back afterwards.
    t.restart();
    db.exec(QStringLiteral("BEGIN"));
    db.exec(QStringLiteral("UPDATE Booking SET Pay=round(Pay,2), OPay=round(OPay,2) WHERE "
                           "Pay<>round(Pay,2) OR OPay<>round(OPay,2)"));
    const double bareUpdate = ms(t);
    db.exec(QStringLiteral("ROLLBACK"));
    t.restart();
    RoundStoredMoney(db);
    const double first = ms(t);
    t.restart();
    RoundStoredMoney(db);
    const double again = ms(t);
    t.restart();
    db.scalar(bare);
    const double bareAfter = ms(t);
    const qlonglong left =
        db.scalar(QStringLiteral("SELECT count(*) FROM Booking WHERE "
                                 "Pay<>RoundToCent(Pay) OR OPay<>RoundToCent(OPay)"))
            .toLongLong();

    std::printf("%d bookings, %lld not in whole cents\n", kBookings, unrounded);
    std::printf("first start, rounding them: %.0f ms (bare engine UPDATE with round(): %.0f "
                "ms)\n",
                first, bareUpdate);
    std::printf("every later start, nothing to round: %.0f ms\n", again);
    std::printf("bare engine scan of Pay, OPay with round(): %.0f ms (%.0f ms once rounded)\n",
                bareBefore, bareAfter);
    std::printf("left unrounded: %lld\n", left);
    CloseSharedConnection();
    return 0;
}
