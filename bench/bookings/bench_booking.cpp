// The booking window over a large Booking table: opening it (every row is read into the
// window), stepping through every row (the row display with the running-session test),
// and a Refresh.
#include "BenchDatabase.h"
#include "bookings/ui/frmBook.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/Transaction.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    // The platform must be set before QApplication is built, since it is picked then; offscreen
    // lets the window be created and shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LogPrompter prompter;
    Prompter::setInstance(&prompter);
    QTemporaryDir dir;
    MemorySettingsStore settings;
    UseBenchDatabase(settings, dir.path());

    // Each size starts from an empty Booking table, so the rows of the previous size never add to
    // the next one's figures.
    for (const int rows : {1000, 10000, 50000}) {
        {
            // The inner scope closes this connection after the commit, before the window's timing
            // starts.
            auto db = OpenDatabase();
            db->exec(QStringLiteral("DELETE FROM Booking"));
            Transaction tx(*db);
            for (int i = 0; i < rows; ++i) {
                // One in ten running, the rest finished.
                const bool running = i % 10 == 0;
                // ComNo cycles 1..40 and BDate moves one day per 100 rows: i=250 gives ComNo 11,
                // BDate 40002. Running rows keep BEnd, Pay and BDone at zero.
                db->execute(
                    QStringLiteral("INSERT INTO Booking (ComNo,CustIC,BDate,BDur,BStart,"
                                   "BEnd,Pay,OPay,BDone,OLog) VALUES (?,?,?,?,?,?,?,?,?,1)"),
                    {i % 40 + 1, QStringLiteral("123456-12-%1").arg(i % 10000, 4, 10, QChar('0')),
                     40000 + i / 100, 60, 36000, running ? 0 : 39600, running ? 0.0 : 1.5, 0.0,
                     running ? 0 : 1});
            }
            tx.commit();
        }
        QElapsedTimer t;
        t.start();
        auto* w = new frmBook;
        w->show();
        const double openMs = t.nsecsElapsed() / 1e6;
        t.restart();
        // With 1000 rows, 999 presses move from the first row to the last, so the per-row time
        // divides by rows-1.
        for (int i = 1; i < rows; ++i)
            w->cmdNext_Click();
        const double stepUs = t.nsecsElapsed() / 1e3 / (rows - 1);
        t.restart();
        w->RefreshRec();
        const double refreshMs = t.nsecsElapsed() / 1e6;
        std::printf("%6d bookings: open %.1f ms, next row %.1f us each, refresh %.1f ms\n", rows,
                    openMs, stepUs, refreshMs);
        delete w;
    }
    CloseSharedConnection();
    return 0;
}
