#pragma once

#include "bookings/BookingRow.h"

#include <QString>

class Connection;
class StationControl;

// The station commands of the booking window. Each gives what the window must tell the
// user: nothing when the command went through.
struct BookingActionResult
{
    bool done = false;
    QString message; // "" when there is nothing to say
};

// Sends LOCK to the station of a running session, so that it logs out and is charged.
BookingActionResult TransactionDone(StationControl& stations, const BookingRow& row);
// Ends and charges at the counter the session of a station that can no longer report,
// and marks the station "Free" once the session was really ended ("Disconnect" when it has no
// connection). startDay is the day the session began.
BookingActionResult TransactionRecovery(StationControl& stations, const BookingRow& row,
                                        int startDay);

// The refusal of a delete or an edit save because the row, as stored now, is (or was)
// running; "" when the change may go ahead.
QString RefuseDeleteOfRunning(const BookingRow& stored);
// The same for a booking by its number, as stored now on the connection; "" also when the
// booking is gone.
QString RefuseBookingDelete(Connection& connection, const QVariant& bookNo);
QString RefuseSaveOfStarted(const BookingRow& stored);
