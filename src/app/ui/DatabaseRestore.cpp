#include "app/ui/DatabaseRestore.h"

#include "app/ui/RestoreCheckWindow.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/maintenance/DatabaseMaintenance.h"
#include "data/maintenance/RestoreCheck.h"
#include "operators/CurrentOperator.h"
#include "platform/EndSignals.h"
#include "platform/HelpAgent.h"
#include "platform/Progress.h"
#include "server/ActiveServer.h"
#include "server/StationServer.h"
#include "windows/DatabaseWindows.h"
#include "windows/MainServices.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <memory>
#include <optional>

namespace {
void reportError(const QString& text)
{
    AgentSay(text, QStringLiteral("Database Error"), QStringLiteral("Alert"), false, true, false,
             true);
}

void tell(const QString& text, const QString& animation)
{
    AgentSay(text, QStringLiteral("Database Result"), animation, false, true, false, true);
}

void tellUnsavedChange()
{
    tell(RestoreRefusal(QStringLiteral("A window holds a change that is not saved.")),
         QStringLiteral("Explain"));
}

// The operator's open row in the operator log went with the replaced file: the session
// goes on in the restored one, from the time it began.
void keepOperatorSession()
{
    const OperatorSession session = CurrentOperatorSession();
    if (session.rowId <= 0)
        return;
    try {
        Connection& db = SharedConnection();
        const bool open =
            db.scalar(QStringLiteral("SELECT 1 FROM OpLog WHERE rowid = ? AND OCode = ? AND "
                                     "LoginDate = ? AND LoginTime = ? AND LogoutDate = 0 AND "
                                     "LogoutTime = 0"),
                      {session.rowId, session.opCode, session.loginDate, session.loginTime})
                .isValid();
        if (open)
            return;
        db.execute(QStringLiteral("INSERT INTO OpLog (LoginDate, LoginTime, LogoutDate, "
                                  "LogoutTime, OCode) VALUES (?, ?, 0, 0, ?)"),
                   {session.loginDate, session.loginTime, session.opCode});
        OperatorSession moved = session;
        moved.rowId = db.lastInsertRowId();
        SetCurrentOperatorSession(moved);
    } catch (const DbError& e) {
        qWarning("restore: the operator's session row: %s", qPrintable(e.text()));
    }
}

// The backup's checks (the engine's check of the whole file, the room on the disk) run on a
// thread of their own while the stations are served; a window that waits on them keeps
// other work away from the database and stops them with Cancel, or when the program ends.
// The backup as checked, for the restore; nothing after a refusal, told here, or a stop.
std::optional<CheckedBackup> backupFitsTheRestore(const QString& backup)
{
    std::unique_ptr<RestoreCheck> check;
    try {
        check = std::make_unique<RestoreCheck>(backup);
    } catch (const DbError& e) {
        reportError(RestoreRefusal(e.text()));
        return {};
    }
    RestoreCheckWindow waiting;
    waiting.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&check] { check->run(); }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    const auto stop = [&check, &loop] {
        check->stop();
        loop.quit();
    };
    QObject::connect(&waiting, &QDialog::rejected, &loop, stop);
    worker->start();
    waiting.show();
    if (!worker->isFinished())
        loop.exec();
    // Left early on a Cancel or when the program ends: the check stops at its next read.
    if (!worker->isFinished())
        check->stop();
    worker->wait();
    waiting.hide();
    if (check->stopped())
        return {};
    if (!check->error().isEmpty()) {
        reportError(check->error());
        return {};
    }
    return check->checked();
}
// How long another program's write lock on the database is waited for before the restore is
// refused: as long as the engine waits for a lock.
constexpr int kLockWaitMs = 5000;
constexpr int kLockTryMs = 20;

// SettleRestore, with another program's write lock tried for between the window's events, so
// that the stations are answered while it is waited for. Why the restore is refused, or
// empty.
QString settle(const CheckedBackup& checked)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            SettleRestore(checked, false);
            return {};
        } catch (const DbError& e) {
            if (!e.lockHeldElsewhere() || waited.elapsed() >= kLockWaitMs || EndSignals::received())
                return e.text();
        }
        // No input meanwhile: the question was answered, and the restore is under way.
        QEventLoop pause;
        QTimer::singleShot(kLockTryMs, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    }
}
} // namespace

bool RestoreDatabaseNow(const QString& backup)
{
    // A backup being made is left to finish (it replaces the very file a restore would
    // read): nothing is read and no station let go.
    if (BackupRunning()) {
        reportError(kRestoreDuringBackup);
        return false;
    }
    // A backup that cannot take the database's place, or a disk without room for the
    // restore, stops everything before a question is asked or a station is let go.
    std::optional<CheckedBackup> checked = backupFitsTheRestore(backup);
    if (!checked)
        return false;
    // Every question before anything stops: the stations are served until the restore
    // really runs.
    if (!ConfirmDropUnsavedEdits(ChildWindows(),
                                 QStringLiteral("Close them without saving the changes?"),
                                 QStringLiteral("Restore Confirmation"))) {
        tellUnsavedChange();
        return false;
    }
    // Whatever can still refuse the restore does so now, with the stations served: the
    // backup changed since its check, the room taken meanwhile, another program's write lock
    // on the database.
    if (const QString refused = settle(*checked); !refused.isEmpty()) {
        checked.reset(); // other programs may write into the backup while the box stands
        if (EndSignals::received())
            qInfo("restore: %s", qPrintable(refused));
        else
            reportError(refused);
        return false;
    }
    // From here on, no station frame is recorded into the file that is replaced, and no
    // session end the server still waits to make reaches the restored one.
    StationServer* server = ActiveStationServer();
    const int port = server ? server->requestedPort() : 0;
    if (server && port)
        server->releaseAll();
    auto resume = [&] {
        if (server && port)
            server->resume();
    };
    // The edits were dropped on the answer above: no window asks again.
    if (!CloseChildWindowsAsking(QStringLiteral("Restore Confirmation"))) {
        resume();
        tellUnsavedChange();
        return false;
    }
    ReleaseDatabaseHolders();
    QString kept, unfinished;
    try {
        BusyCursor busy;
        // Checked once, above; the program's end stops the copies at their next read or
        // write, since this thread hears of it only afterwards.
        kept = RestoreDatabaseFrom(*checked, &unfinished, [] { return EndSignals::received(); });
    } catch (const DbError& e) {
        checked.reset();
        // The database file is as it was: everything goes on with it.
        ReopenDatabaseHolders();
        resume();
        if (EndSignals::received())
            qInfo("restore: %s", qPrintable(e.text()));
        else
            reportError(e.text());
        return false;
    }
    checked.reset();
    keepOperatorSession();
    ReopenDatabaseHolders();
    resume();
    if (!unfinished.isEmpty()) {
        if (EndSignals::received())
            return true; // in the log already
        reportError(unfinished + (kept.isEmpty() ? QString()
                                                 : QStringLiteral(" The replaced database is "
                                                                  "kept as %1.")
                                                       .arg(QFileInfo(kept).fileName())));
        return true;
    }
    tell(kept.isEmpty()
             ? QStringLiteral("The database has been restored from the backup.")
             : QStringLiteral("The database has been restored from the backup. The replaced "
                              "database is kept as %1.")
                   .arg(QFileInfo(kept).fileName()),
         QStringLiteral("Pleased"));
    return true;
}
