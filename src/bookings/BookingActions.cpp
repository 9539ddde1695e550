#include "bookings/BookingActions.h"

#include "bookings/BookingRules.h"
#include "bookings/StationControl.h"

namespace {
// The station's address, or the message that says why there is none. A booking on a
// station that has no Computer row must not fall back to some default address: a command
// sent there would reach whatever station happens to be there.
std::optional<QString> addressOf(StationControl& stations, int comNo, QString& message)
{
    const std::optional<QString> address = stations.stationAddress(comNo);
    if (!address) {
        message = QStringLiteral("Computer ID %1 is not registered: no command can be sent to it.")
                      .arg(comNo);
        return std::nullopt;
    }
    if (address->trimmed().isEmpty()) {
        message = QStringLiteral("Computer ID %1 has no network address: no command can be sent "
                                 "to it.")
                      .arg(comNo);
        return std::nullopt;
    }
    return address->trimmed();
}
} // namespace

BookingActionResult TransactionDone(StationControl& stations, const BookingRow& row)
{
    BookingActionResult r;
    const int comNo = row.comNo.toInt();
    if (comNo <= 0)
        return r;
    const std::optional<QString> address = addressOf(stations, comNo, r.message);
    if (!address)
        return r;
    if (!stations.isConnected(*address)) {
        r.message = QStringLiteral("Computer ID %1 (%2) is not connected: the lock was not sent.")
                        .arg(comNo)
                        .arg(*address);
        return r;
    }
    stations.askRemote(*address, QStringLiteral("LOCK"), QString());
    r.done = true;
    return r;
}

BookingActionResult TransactionRecovery(StationControl& stations, const BookingRow& row,
                                        int startDay)
{
    BookingActionResult r;
    const int comNo = row.comNo.toInt();
    if (comNo <= 0 || row.bDone.toInt() != 0)
        return r;
    const std::optional<QString> address = addressOf(stations, comNo, r.message);
    if (!address)
        return r;
    if (!stations.logoutStation(*address, RecoverySessionKey(row, startDay))) {
        // The station keeps its status: marking it "Free" would hide a session that still runs.
        r.message = QStringLiteral("No running session of booking %1 could be ended; computer ID "
                                   "%2 was left as it is.")
                        .arg(row.bookNo.toString())
                        .arg(comNo);
        return r;
    }
    // Ended at the counter, the station is free while it stays connected; one that has gone
    // is not shown free.
    stations.setComStatus(*address, stations.isConnected(*address) ? QStringLiteral("Free")
                                                                   : QStringLiteral("Disconnect"));
    r.done = true;
    return r;
}

QString RefuseDeleteOfRunning(const BookingRow& stored)
{
    if (!IsRunningSession(stored))
        return {};
    return QStringLiteral("Booking %1 is a running session and cannot be deleted. End it first "
                          "(Transaction Done or Transaction Recovery).")
        .arg(stored.bookNo.toString());
}

QString RefuseBookingDelete(Connection& connection, const QVariant& bookNo)
{
    const auto stored = BookingRow::load(connection, bookNo);
    return stored ? RefuseDeleteOfRunning(*stored) : QString();
}

QString RefuseSaveOfStarted(const BookingRow& stored)
{
    if (IsWaitingBooking(stored))
        return {};
    return QStringLiteral("Booking %1 was started at a station after it was read, so the changes "
                          "were not saved. Refresh to see it.")
        .arg(stored.bookNo.toString());
}
