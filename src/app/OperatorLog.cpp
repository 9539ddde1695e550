/*
 * Keeps the operator log. LogOperator opens, closes or clears rows of OpLog, and
 * CloseOperatorLogAtEnd closes the session's row at shutdown without waiting for a lock. The row
 * opened at login (its rowid, operator code, login day and time) is stored with
 * SetCurrentOperatorSession, and every close matches on all of those values. When the shutdown
 * write finds another program holding the lock, the close is stored in the PendingLogout setting
 * as seven lines. The next login in mode 0 replays the stored entries of the same database file
 * before inserting its new row. Database failures are shown with AgentSay and turned into false.
 */
#include "app/OperatorLog.h"

#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "operators/CurrentOperator.h"
#include "operators/OperatorLogRows.h"
#include "platform/Clock.h"
#include "platform/HelpAgent.h"
#include "platform/Progress.h"
#include "platform/Registry.h"

#include <optional>

namespace {
const QString kPendingLogout = QStringLiteral("PendingLogout");

// Closes the session's row, by its identity, while it is still open; a row the operator log
// window deleted meanwhile leaves nothing to close.
const QString kCloseRow = QStringLiteral(
    "UPDATE OpLog SET LogoutDate = ?, LogoutTime = ? WHERE rowid = ? AND OCode = ? AND "
    "LoginDate = ? AND LoginTime = ? AND LogoutDate = 0 AND LogoutTime = 0");

// The order must follow the placeholders of kCloseRow: LogoutDate, LogoutTime, rowid, OCode,
// LoginDate, LoginTime.
QVariantList closeRowParams(const OperatorSession& session, int day, int time)
{
    return {day, time, session.rowId, session.opCode, session.loginDate, session.loginTime};
}

// Logouts the program's end could not write, kept for the next login: for each, the database
// file, then the values of kCloseRow. Each is written only into its own file; those of other
// files wait for theirs.
constexpr int kPendingLines = 7;

QStringList pendingLogouts()
{
    const QString text = GetRegText(kRegDatabase, kPendingLogout, QString());
    // Splitting an empty text would give one empty line, so an empty setting is turned into an
    // empty list instead.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void makePendingLogout(Connection& db)
{
    const QStringList kept = pendingLogouts();
    QStringList others;
    for (qsizetype at = 0; at + kPendingLines <= kept.size(); at += kPendingLines) {
        // An entry for another database file is kept unchanged for a login to that file.
        if (kept[at] != db.path()) {
            others << kept.mid(at, kPendingLines);
            continue;
        }
        QVariantList params;
        for (int k = 1; k < kPendingLines; ++k)
            params << kept[at + k].toLongLong();
        // If this throws, the DbError reaches LogOperator before the setting is rewritten, so
        // every stored entry stays for the next login.
        db.execute(kCloseRow, params);
    }
    // The setting is written only when an entry was replayed or a remnant was dropped.
    if (others != kept)
        SetRegValue(kRegDatabase, kPendingLogout, others.join(QLatin1Char('\n')), REG_SZ);
}
} // namespace

bool LogOperator(int mode)
{
    const QDateTime now = Clock::instance().now();
    // One clock reading supplies both the day and the time, so they describe the same moment.
    const int today = ToDayNumber(now.date());
    const int time = ToTimeOfDay(now.time());
    try {
        Connection& db = SharedConnection();
        if (mode == 0) {
            // Stored logouts are written before the new session's row is inserted.
            makePendingLogout(db);
            db.execute(QStringLiteral("INSERT INTO OpLog (LoginDate, LoginTime, LogoutDate, "
                                      "LogoutTime, OCode) VALUES (?, ?, 0, 0, ?)"),
                       {today, time, CurrentOpCode});
            // The rowid is read right after the insert and stored with the session, so mode 1
            // closes exactly this row.
            SetCurrentOperatorSession({today, time, CurrentOpCode, db.lastInsertRowId()});
        } else if (mode == 1) {
            const OperatorSession& session = CurrentOperatorSession();
            // With no row opened in this session, nothing is closed and the call still succeeds.
            if (session.rowId > 0)
                db.execute(kCloseRow, closeRowParams(session, today, time));
        } else if (mode == 2) {
            const qlonglong total =
                db.scalar(QStringLiteral("SELECT count(*) FROM OpLog")).toLongLong();
            // An empty log gives no progress and no message.
            if (total == 0)
                return true;
            // Every row but the current session's open row, other operators' too.
            std::optional<ProgressScope> progress;
            // The progress display is created at the first callback only, so nothing is shown if
            // none arrives. It is reset before the message, so it is gone when AgentSay speaks.
            OperatorLogRows::DeleteAllButSession(db, [&progress](int percent) {
                if (!progress)
                    progress.emplace(QStringLiteral("Deleting"));
                progress->set(percent);
            });
            progress.reset();
            AgentSay(QStringLiteral("The user logs has been cleaned up."),
                     QStringLiteral("Database Result"), QStringLiteral("Pleased"), false, false,
                     false, true);
        }
        return true;
    } catch (const DbError& e) {
        AgentSay(e.text(), QStringLiteral("Log Result"), QStringLiteral("Alert"), false, true, true,
                 true);
        return false;
    }
}

QString GetCurrentUserName()
{
    // The supervisor code is checked before the negative codes.
    if (CurrentOpCode == kSupervisorCode)
        return QStringLiteral("Administrator");
    if (CurrentOpCode < 0)
        return QStringLiteral("Unregister User");
    try {
        Connection& db = SharedConnection();
        const QVariant name =
            db.scalar(QStringLiteral("SELECT coalesce(OpName, '') FROM Operator WHERE OCode = ?"),
                      {CurrentOpCode});
        // coalesce turns a NULL OpName into "", so any found operator gives a valid value. An
        // invalid value is taken to mean there is no such operator.
        if (name.isValid())
            return name.toString();
        const qlonglong count =
            db.scalar(QStringLiteral("SELECT count(*) FROM Operator")).toLongLong();
        // With an empty Operator table the name is "", not "Unknown User".
        return count == 0 ? QString() : QStringLiteral("Unknown User");
    } catch (const DbError& e) {
        AgentSay(e.text(), QStringLiteral("Database Error"), QStringLiteral("Alert"), false, true,
                 false, true);
        return {};
    }
}

bool CloseOperatorLogAtEnd()
{
    const OperatorSession& session = CurrentOperatorSession();
    // If no row was opened, there is nothing to close and the end goes on.
    if (session.rowId <= 0)
        return true;
    const QDateTime now = Clock::instance().now();
    // The moment is taken before the write is tried, so a stored logout keeps the shutdown time,
    // not the time of the next login.
    const QVariantList params =
        closeRowParams(session, ToDayNumber(now.date()), ToTimeOfDay(now.time()));
    try {
        Connection& db = SharedConnection();
        try {
            db.executeWithoutWaiting(kCloseRow, params);
            return true;
        } catch (const DbError& e) {
            // Any error other than another program's lock goes to the outer catch, which reports
            // it and returns false.
            if (!e.lockHeldElsewhere())
                throw;
            QStringList kept = pendingLogouts();
            // A value cut short is not read as the start of another.
            kept.resize(kept.size() - kept.size() % kPendingLines);
            // The entry is the file path, then the six values in closeRowParams order, which is
            // the layout makePendingLogout reads.
            kept << db.path();
            for (const QVariant& v : params)
                kept << v.toString();
            // If the setting cannot be written, the bare throw rethrows the lock error, which is
            // then reported and gives false.
            if (!SetRegValue(kRegDatabase, kPendingLogout, kept.join(QLatin1Char('\n')), REG_SZ))
                throw;
            qWarning("shut-down: another program holds the database's write lock; the "
                     "operator's logout is written at the next login");
            return true;
        }
    } catch (const DbError& e) {
        AgentSay(e.text(), QStringLiteral("Log Result"), QStringLiteral("Alert"), false, true, true,
                 true);
        return false;
    }
}
