#pragma once

#include "bookings/BookingRow.h"

#include <QString>
#include <optional>

// The booking window's rules, apart from its widgets.

// A running session: on a station, for a card, dated, started, not ended, not charged,
// not done. Only such a row may be locked or recovered, and it may not be changed.
bool IsRunningSession(const BookingRow& row);
// A row that may still be edited: not running, not ended and not charged.
bool IsEditableBooking(const BookingRow& row);
// Edit itself asks for more: the session has not started (start and end 00:00).
bool IsWaitingBooking(const BookingRow& row);

// What the user typed for a save.
struct BookingEntry
{
    QString memberText; // the member lookup's text, "" when none is picked
    QString ic1, ic2, ic3;
    QString day, month, year;
};

// A refused save: the user error's number and its message.
struct BookingError
{
    int number = 0;
    QString text;
};

// The columns that a valid entry gives.
struct BookingValues
{
    QString custIC;
    int bDate = 0;
};

inline constexpr int kErrNoMemberOrCustomer = 604;
inline constexpr int kErrBadIdentityCard = 605;
inline constexpr int kErrNoBookingDate = 606;
inline constexpr int kErrNoSuchDate = 611;

// Checks an entry in the order the window reports: member or card (604), card format
// (605), date given (606), date real (611).
std::optional<BookingError> ValidateBookingEntry(const BookingEntry& entry, BookingValues& out);

// The duration box's text as whole minutes: empty or below 1 gives 1 (as the box does when
// it is left); the top-up strip may write fractions, which are rounded half to even.
// Nothing when the text is no number.
std::optional<int> BookingMinutes(const QString& text);

// The key that names the row's session to the station server's log-out: booking "%Mem%"
// member "%" day, or booking "%Cust%" card "%" day.
QString RecoverySessionKey(const BookingRow& row, int startDay);
