/*
 * Empties the operator log down to the current session's open row, and parses values typed into
 * log columns. DeleteAllButSession counts the rows outside a keep condition, then deletes them in
 * slices of kDeleteSlice inside one transaction, reporting a percentage after each slice.
 * ParseEntry picks its parse from the column name: OCode, a name ending in Date, or one ending in
 * Time.
 */
#include "operators/OperatorLogRows.h"

#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Transaction.h"
#include "operators/CurrentOperator.h"

#include <QRegularExpression>
#include <cmath>

namespace OperatorLogRows {

namespace {
// Deletes in slices so the progress moves on a long log.
constexpr int kDeleteSlice = 500;
} // namespace

qlonglong DeleteAllButSession(Connection& db, const std::function<void(int)>& progress)
{
    const OperatorSession& s = CurrentOperatorSession();
    // The kept row must match the session's rowid, code, login date and time, and still have a
    // logout of 0; once that session is closed, its row is deleted too.
    const QString keep =
        QStringLiteral("NOT (rowid = ? AND OCode = ? AND LoginDate = ? AND LoginTime = ? AND "
                       "LogoutDate = 0 AND LogoutTime = 0)");
    const QVariantList keepParams = {s.rowId, s.opCode, s.loginDate, s.loginTime};
    Transaction tx(db);
    // The count is taken inside the transaction before any delete and serves as 100 percent.
    const qlonglong n =
        db.scalar(QStringLiteral("SELECT count(*) FROM OpLog WHERE ") + keep, keepParams)
            .toLongLong();
    qlonglong done = 0;
    while (done < n) {
        QVariantList params = keepParams;
        // The slice size goes after the four keep values, matching the order of the placeholders.
        params << kDeleteSlice;
        const int deleted = db.execute(
            QStringLiteral("DELETE FROM OpLog WHERE rowid IN (SELECT rowid FROM OpLog WHERE ") +
                keep + QStringLiteral(" LIMIT ?)"),
            params);
        // A slice that deletes nothing ends the loop, so it cannot spin when fewer rows remain
        // than were counted.
        if (deleted <= 0)
            break;
        done += deleted;
        if (progress)
            progress(int(std::nearbyint(100.0 * double(done) / double(n))));
    }
    // The commit comes once, after the last slice.
    tx.commit();
    return done;
}

std::optional<QVariant> ParseEntry(const QString& column, const QString& text, QString* why)
{
    const QString t = text.trimmed();
    auto refuse = [why](const QString& reason) -> std::optional<QVariant> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // Only the logout columns may be left empty as a date.
    const bool logout = column.startsWith(QLatin1String("Logout"), Qt::CaseInsensitive);
    if (column.compare(QLatin1String("OCode"), Qt::CaseInsensitive) == 0) {
        if (!IsDigits(t))
            return refuse(QStringLiteral("The user ID must be a whole number."));
        return QVariant(t.toInt());
    }
    if (column.endsWith(QLatin1String("Date"), Qt::CaseInsensitive)) {
        // An empty logout date is stored as 0 for an open session; an empty login date falls
        // through to the pattern and is refused.
        if (t.isEmpty() && logout)
            return QVariant(0);
        static const QRegularExpression date(QStringLiteral("^(\\d{1,2})-(\\d{1,2})-(\\d{4})$"));
        const auto m = date.match(t);
        // Day and month take one or two digits and the year four; a result of 0 from DateFromParts
        // counts as no date.
        const int day =
            m.hasMatch() ? DateFromParts(m.captured(1), m.captured(2), m.captured(3)) : 0;
        if (day == 0)
            return refuse(QStringLiteral("\"%1\" is no date: type it as dd-mm-yyyy.").arg(t));
        return QVariant(day);
    }
    if (column.endsWith(QLatin1String("Time"), Qt::CaseInsensitive)) {
        // An empty time in any time column is stored as 0.
        if (t.isEmpty())
            return QVariant(0);
        // "H:mm" takes both "9:05" and "09:05"; the form with seconds is tried only after it
        // fails.
        QTime time = QTime::fromString(t, QStringLiteral("H:mm"));
        if (!time.isValid())
            time = QTime::fromString(t, QStringLiteral("H:mm:ss"));
        if (!time.isValid())
            return refuse(QStringLiteral("\"%1\" is no time of day: type it as hh:mm.").arg(t));
        return QVariant(ToTimeOfDay(time));
    }
    // Reached by any column that is neither OCode nor ends in Date or Time.
    return refuse(QStringLiteral("The log has no column %1.").arg(column));
}

} // namespace OperatorLogRows
