#pragma once

#include <QStringList>
#include <QVariant>
#include <optional>

class Connection;
class Recordset;

// A column that holds nothing: no value, NULL or empty text.
bool IsEmptyColumn(const QVariant& value);

// One row of Booking as the booking window reads it. Values stay variants so that an
// empty column (NULL) and 0 remain apart, as the session rules tell them apart.
struct BookingRow
{
    QVariant bookNo, comNo, memNo, custIC, bDate, bDur, bStart, bEnd, pay, oPay, oLog, bDone;

    // The booking window's column list, in the order the window addresses them.
    static const QStringList& columns();
    // The current row of a recordset over those columns (an empty row when there is none).
    static BookingRow fromRecordset(const Recordset& rs);
    // The row as stored now, read on the given connection; nothing when it is gone.
    static std::optional<BookingRow> load(Connection& connection, const QVariant& bookNo);
};
