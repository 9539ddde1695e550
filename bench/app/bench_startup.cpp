// From launch to the login window on a database of one million bookings, and the
// maintenance work of the start-up (compaction, backup). Prints its figures.
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "app/ui/AppGlobals.h"
#include "app/ui/ShellRoutines.h"
#include "app/ui/StartupSequence.h"
#include "app/ui/frmLogin.h"
#include "app/ui/frmMain.h"
#include "app/ui/frmSplash.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/Transaction.h"
#include "data/maintenance/DatabaseMaintenance.h"
#include "operators/ui/frmIdleTimer.h"
#include "server/ui/frmServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

namespace {
// The one count used both to fill the table and in the printed line.
constexpr int kBookings = 1000000;

void fill(Connection& db)
{
    // The million inserts share one transaction, so they are committed once at the end.
    Transaction tx(db);
    for (int i = 0; i < kBookings; ++i) {
        const bool member = i % 3 == 0;
        // Every third row (i % 3 == 0) is a member with a MemNo and a fixed CustIC; the rest get
        // none and a CustIC built from i. For example, i = 1 gives ComNo 2, CustIC
        // "800102-14-0001", BDate 40000, BStart 36001 and BEnd 39601. BDate advances every 200
        // rows.
        db.execute(QStringLiteral("INSERT INTO Booking (ComNo, MemNo, CustIC, BDate, BDur, "
                                  "BStart, BEnd, Pay, OPay, OLog, BDone) VALUES "
                                  "(?, ?, ?, ?, 60, ?, ?, 1.5, 0, 0, 1)"),
                   {i % 40 + 1, member ? QVariant(i % 5000 + 1) : QVariant(),
                    member ? QStringLiteral("000000-00-0000")
                           : QStringLiteral("%1-14-%2")
                                 .arg(800101 + i % 900)
                                 .arg(i % 10000, 4, 10, QLatin1Char('0')),
                    40000 + i / 200, 36000 + i % 3600, 39600 + i % 3600});
    }
    tx.commit();
}

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer launch;
    launch.start();
    QApplication app(argc, argv);
    // Taken before the database is made, so it can be added to the login time printed below.
    const double appMs = ms(launch);

    TestDatabase fx;
    ScriptedPrompter prompter;
    QElapsedTimer t;
    t.start();
    fill(fx.db());
    // Truncating the log first means the size printed is the whole file, and the start-up finds no
    // pending -wal.
    fx.db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    std::printf("database: %d bookings, %.1f MB, made in %.0f ms\n", kBookings,
                QFileInfo(fx.file()).size() / 1048576.0, ms(t));
    CloseSharedConnection();

    // The start-up as the program runs it, from the splash to the login window.
    launch.restart();
    QList<StartupStep> steps = StartupSequence::standardSteps();
    QList<double> stepMs;
    for (StartupStep& s : steps) {
        auto work = s.work;
        // Each step is timed even when it has no work. stepMs fills in the order the steps run,
        // which is the order the printout pairs with steps[i].
        s.work = [work, &stepMs] {
            QElapsedTimer st;
            st.start();
            if (work)
                work();
            stepMs << ms(st);
        };
    }
    {
        frmSplash splash;
        splash.Load();
        splash.setSteps(steps);
        splash.show();
        splash.RunStartup();
    }
    double toLogin = 0;
    // toLogin is set only when this runner is called and stays 0 otherwise. The runner logs in as
    // Admin with the supervisor password and returns whether the form accepted it.
    SetLoginRunner([&] {
        frmLogin w;
        w.Load();
        w.show();
        QCoreApplication::processEvents();
        toLogin = ms(launch);
        w.txtUserName->setText(QStringLiteral("Admin"));
        w.txtPassword->setText(kSupervisorPassword);
        w.cmdOK->click();
        return w.OK;
    });
    QElapsedTimer mainTimer;
    mainTimer.start();
    auto* main = new frmMain;
    main->Load();
    main->show();
    QCoreApplication::processEvents();
    // Measured from the same restart, so it includes the time to the login window.
    const double toMain = ms(launch);

    std::printf("QApplication: %.1f ms\n", appMs);
    for (int i = 0; i < stepMs.size(); ++i)
        std::printf("  step %d \"%s\": %.1f ms\n", i + 1, qPrintable(steps[i].status), stepMs[i]);
    std::printf("launch to login window: %.1f ms (with QApplication: %.1f ms)\n", toLogin,
                toLogin + appMs);
    std::printf("launch to main window after login: %.1f ms\n", toMain);

    // Compaction when there is something to give back, and the backup of the whole file.
    fx.db().execute(QStringLiteral("DELETE FROM Booking WHERE BookNo % 10 = 0"));
    fx.db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const qlonglong freePages =
        fx.db().scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong();
    const qlonglong pages = fx.db().scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
    t.restart();
    CompactDatabaseFile(1, 1);
    std::printf("compaction with %lld free pages of %lld (%s): %.0f ms\n", freePages, pages,
                CompactionWorthIt(pages, freePages) ? "rewritten" : "not worth rewriting", ms(t));
    t.restart();
    CompactDatabaseFile(1, 1);
    std::printf("compaction with nothing to reclaim: %.1f ms\n", ms(t));
    t.restart();
    BackupDatabaseTo(GetBackupFolder(1) + QStringLiteral("Backup.mdb"));
    std::printf("backup (online copy) of %.1f MB: %.0f ms\n",
                QFileInfo(fx.file()).size() / 1048576.0, ms(t));

    // The runner captures local variables by reference, so it is cleared before they go out of
    // scope.
    SetLoginRunner({});
    delete main;
    delete ServerForm.data();
    delete IdleTimerForm.data();
    delete BalloonForm.data();
    return 0;
}
