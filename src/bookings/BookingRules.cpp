/*
 * Decides a booking row's state from its columns and checks what the user typed before a save.
 * Columns are read as variants, so IsEmptyColumn tells NULL from 0, and numbers are compared as
 * doubles.
 */
#include "bookings/BookingRules.h"

#include "data/Codecs.h"

#include <cmath>
#include <limits>

namespace {
// A number column that holds something other than 0.
bool isSetNumber(const QVariant& v)
{
    return !IsEmptyColumn(v) && v.toDouble() != 0.0;
}
bool isAboveZero(const QVariant& v)
{
    return !IsEmptyColumn(v) && v.toDouble() > 0.0;
}
bool isDigits(const QString& s, int length)
{
    return s.size() == length && IsDigits(s);
}
} // namespace

bool IsRunningSession(const BookingRow& row)
{
    // Example: ComNo 3, a card, BDate 45000, BStart 0.5, BEnd empty, Pay empty, OPay 0 and BDone 0
    // is running. The same row with an empty BDone is not, because BDone must hold a 0.
    return isSetNumber(row.comNo) && !IsEmptyColumn(row.custIC) && isAboveZero(row.bDate) &&
           isSetNumber(row.bStart) && !isSetNumber(row.bEnd) && !isAboveZero(row.pay) &&
           !isAboveZero(row.oPay) && !IsEmptyColumn(row.bDone) && row.bDone.toInt() == 0;
}

bool IsEditableBooking(const BookingRow& row)
{
    return !IsRunningSession(row) && !isAboveZero(row.pay) && !isSetNumber(row.bEnd);
}

bool IsWaitingBooking(const BookingRow& row)
{
    // Only start and end are looked at, so a charged row with no times still counts as waiting.
    return !isSetNumber(row.bStart) && !isSetNumber(row.bEnd);
}

std::optional<BookingError> ValidateBookingEntry(const BookingEntry& e, BookingValues& out)
{
    if (e.memberText.isEmpty() && (e.ic1.isEmpty() || e.ic2.isEmpty() || e.ic3.isEmpty()))
        return BookingError{
            kErrNoMemberOrCustomer,
            QStringLiteral("Either Membership ID or Customer ID must obtain value.")};
    // Pasted text can pass the key filter, so digits are checked here as well.
    if (!isDigits(e.ic1, 6) || !isDigits(e.ic2, 2) || !isDigits(e.ic3, 4))
        return BookingError{kErrBadIdentityCard,
                            QStringLiteral("Invalid identification card format.")};
    if (e.day.isEmpty() || e.month.isEmpty() || e.year.isEmpty())
        return BookingError{kErrNoBookingDate, QStringLiteral("Booking date cannot empty.")};
    // Day 0 stands for "no date" everywhere, so a date that does not exist (or lies on or
    // before 30-12-1899) is refused rather than stored as 0.
    const int day = DateFromParts(e.day, e.month, e.year);
    // A day of 0 or below is refused, so no saved booking carries the "no date" value.
    if (day <= 0)
        return BookingError{kErrNoSuchDate,
                            QStringLiteral("Booking date %1-%2-%3 is not a valid date.")
                                .arg(e.day, e.month, e.year)};
    // The output is written only once every check has passed.
    out.custIC = JoinICNo(e.ic1, e.ic2, e.ic3);
    out.bDate = day;
    return std::nullopt;
}

std::optional<int> BookingMinutes(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 1;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    // Values at or above the int maximum are refused so that the cast below cannot overflow;
    // negative values fall through to 1.
    if (v >= double(std::numeric_limits<int>::max()))
        return std::nullopt;
    // Example: 2.5 gives 2, 3.5 gives 4, and 0.4 gives 0, which is then raised to 1.
    const double whole = std::nearbyint(v); // halves to even
    return whole < 1 ? 1 : int(whole);
}

QString RecoverySessionKey(const BookingRow& row, int startDay)
{
    const QString book = row.bookNo.toString().trimmed();
    const QString day = QString::number(startDay);
    // A member number wins over the card. Example: booking 12, member 7, day 45000 gives
    // "12%Mem%7%45000".
    if (!IsEmptyColumn(row.memNo))
        return book + QStringLiteral("%Mem%") + row.memNo.toString().trimmed() + QLatin1Char('%') +
               day;
    return book + QStringLiteral("%Cust%") + row.custIC.toString().trimmed() + QLatin1Char('%') +
           day;
}
