/*
 * Carries out the counter's actions on the online and offline session lists against the Booking
 * table: forcing a running session to end through TransactionRecovery, and the supervisor's cell
 * edits and deletes of waiting bookings. Each action reloads its row with BookingRow::load before
 * acting. It answers with a message instead of throwing, except for database errors in the
 * single-booking calls. ForceDoneAll turns a DbError from one booking into a problem line and goes
 * on with the rest.
 */
#include "bookings/SessionList.h"

#include "bookings/BookingActions.h"
#include "bookings/BookingRow.h"
#include "bookings/BookingRules.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "operators/CurrentOperator.h"

#include <cmath>

namespace {
bool isSet(const QVariant& v)
{
    // BStart and Pay hold 0 for "not yet", so an empty or zero value both count as unset.
    return !IsEmptyColumn(v) && v.toDouble() != 0.0;
}

QString noRight()
{
    return QStringLiteral("Only the supervisor may change the online and offline lists.");
}

// A whole number typed into a cell; nothing for anything else.
std::optional<int> wholeNumber(const QVariant& value)
{
    bool ok = false;
    // The text is trimmed first, so " 12 " gives 12, while "12a" or "" gives nothing.
    const int n = value.toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}
} // namespace

ForcedDone ForceDone(StationControl& stations, Connection& db, const QVariant& bookNo)
{
    ForcedDone r;
    const std::optional<BookingRow> row = BookingRow::load(db, bookNo);
    if (!row) {
        r.message = QStringLiteral("Booking %1 no longer exists.").arg(bookNo.toString());
        return r;
    }
    // Read again: a station may have ended the session since the list was read.
    if (!isSet(row->bStart) || isSet(row->pay)) {
        r.message = QStringLiteral("Booking %1 is no longer running.").arg(bookNo.toString());
        return r;
    }
    // A booking with station 0 or below has no station to end a session on.
    if (row->comNo.toInt() <= 0) {
        r.message =
            QStringLiteral("Booking %1 has no computer: nothing was ended.").arg(bookNo.toString());
        return r;
    }
    // An empty BDone counts as not done; only a nonzero value blocks the recovery.
    if (!IsEmptyColumn(row->bDone) && row->bDone.toInt() != 0) {
        r.message =
            QStringLiteral("Booking %1 is marked done: nothing was ended.").arg(bookNo.toString());
        return r;
    }
    // The recovery's own message is passed on whether or not the session ended.
    const BookingActionResult result = TransactionRecovery(stations, *row, row->bDate.toInt());
    r.ended = result.done;
    r.message = result.message;
    return r;
}

ForcedDoneAll ForceDoneAll(StationControl& stations, Connection& db, const QVariantList& bookNos,
                           const std::function<void(int)>& progress)
{
    ForcedDoneAll all;
    // The count is taken once from the snapshot, so the loop ends no matter how the lists change
    // meanwhile.
    const int n = int(bookNos.size());
    for (int k = 0; k < n; ++k) {
        if (progress)
            progress(int(std::nearbyint(double(k) / n * 100.0)));
        try {
            const ForcedDone one = ForceDone(stations, db, bookNos[k]);
            // A booking that was not ended but has an empty message adds no problem line.
            if (one.ended)
                ++all.ended;
            else if (!one.message.isEmpty())
                all.problems << one.message;
        } catch (const DbError& e) {
            // The failing booking's key heads the line, and the loop goes on with the next
            // booking.
            all.problems << QStringLiteral("Booking %1: %2").arg(bookNos[k].toString(), e.text());
        }
    }
    // An empty list gets no progress call at all.
    if (progress && n > 0)
        progress(100);
    return all;
}

bool IsSessionColumnEditable(const QString& column)
{
    // Only these five names may reach the UPDATE below, where the column name is joined into the
    // SQL text.
    static const QStringList editable = {QStringLiteral("ComNo"), QStringLiteral("MemNo"),
                                         QStringLiteral("CustIC"), QStringLiteral("BDate"),
                                         QStringLiteral("BDur")};
    return editable.contains(column);
}

QString EditSessionCell(Connection& db, const QVariant& bookNo, const QString& column,
                        const QVariant& value, int opCode)
{
    // The right is checked before anything is read.
    if (opCode != kSupervisorCode)
        return noRight();
    if (!IsSessionColumnEditable(column))
        return QStringLiteral("This column cannot be changed here.");
    const std::optional<BookingRow> stored = BookingRow::load(db, bookNo);
    if (!stored)
        return QStringLiteral("Booking %1 no longer exists.").arg(bookNo.toString());
    // Both rules are applied to the row as stored now, not as the grid shows it.
    if (!IsEditableBooking(*stored) || !IsWaitingBooking(*stored))
        return QStringLiteral("Booking %1 has started: only a booking that waits can be changed.")
            .arg(bookNo.toString());

    const QString text = value.toString().trimmed();
    QVariant stored_value;
    if (column == QLatin1String("ComNo")) {
        const auto n = wholeNumber(value);
        // The number must be whole and found in Computer; an invalid scalar result is taken as no
        // such row.
        if (!n ||
            !db.scalar(QStringLiteral("SELECT 1 FROM Computer WHERE ComNo=?"), {*n}).isValid())
            return QStringLiteral("Computer ID \"%1\" is not registered.").arg(text);
        stored_value = *n;
    } else if (column == QLatin1String("MemNo")) {
        // An empty member text leaves stored_value a default QVariant, which the update binds in
        // place of a member number.
        if (!text.isEmpty()) {
            const auto n = wholeNumber(value);
            if (!n ||
                !db.scalar(QStringLiteral("SELECT 1 FROM Member WHERE MemNo=?"), {*n}).isValid())
                return QStringLiteral("Membership ID \"%1\" is not registered.").arg(text);
            stored_value = *n;
        }
    } else if (column == QLatin1String("CustIC")) {
        QString a, b, c;
        // SplitICNo only checks the form here; its parts are dropped and the whole text is stored.
        if (!SplitICNo(text, a, b, c))
            return QStringLiteral("Invalid identification card format.");
        stored_value = text;
    } else if (column == QLatin1String("BDate")) {
        const QStringList parts = text.split(QLatin1Char('-'));
        // Anything without exactly two dashes, such as "5/3", gives day 0 and is refused.
        const int day = parts.size() == 3 ? DateFromParts(parts[0], parts[1], parts[2]) : 0;
        if (day <= 0)
            return QStringLiteral("Booking date \"%1\" is not a valid date (dd-mm-yyyy).")
                .arg(text);
        stored_value = day;
    } else if (column == QLatin1String("BDur")) {
        const auto minutes = BookingMinutes(text);
        if (!minutes)
            return QStringLiteral("Booking duration \"%1\" is not a number of minutes.").arg(text);
        stored_value = *minutes;
    }
    // Guarded by the start, so that a session started meanwhile is not changed.
    const int changed = db.execute(QStringLiteral("UPDATE Booking SET ") + column +
                                       QStringLiteral("=?, OLog=? WHERE BookNo=? AND BStart=0 "
                                                      "AND BEnd=0 AND Pay=0"),
                                   {stored_value, opCode, bookNo});
    // No row changed means the booking started, was charged or vanished between the load and the
    // update; every such case gets the same answer.
    if (changed == 0)
        return QStringLiteral("Booking %1 has started: only a booking that waits can be changed.")
            .arg(bookNo.toString());
    return {};
}

QString DeleteSession(Connection& db, const QVariant& bookNo, int opCode)
{
    if (opCode != kSupervisorCode)
        return noRight();
    const std::optional<BookingRow> stored = BookingRow::load(db, bookNo);
    if (!stored)
        return QStringLiteral("Booking %1 no longer exists.").arg(bookNo.toString());
    const QString refusal = RefuseDeleteOfRunning(*stored);
    if (!refusal.isEmpty())
        return refusal;
    db.execute(QStringLiteral("DELETE FROM Booking WHERE BookNo=?"), {bookNo});
    return {};
}
