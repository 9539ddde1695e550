/*
 * Reads Booking rows into BookingRow values, either from a recordset's current record or by a
 * fresh query on a connection. Both paths go through fromValues, which maps the twelve columns by
 * position in the order of columns().
 */
#include "bookings/BookingRow.h"

#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/Statement.h"

bool IsEmptyColumn(const QVariant& v)
{
    // A stored 0 is not empty here, since its text is "0"; only a missing value, NULL or "" count.
    return !v.isValid() || v.isNull() || v.toString().isEmpty();
}

const QStringList& BookingRow::columns()
{
    static const QStringList list{
        QStringLiteral("BookNo"), QStringLiteral("ComNo"), QStringLiteral("MemNo"),
        QStringLiteral("CustIC"), QStringLiteral("BDate"), QStringLiteral("BDur"),
        QStringLiteral("BStart"), QStringLiteral("BEnd"),  QStringLiteral("Pay"),
        QStringLiteral("OPay"),   QStringLiteral("OLog"),  QStringLiteral("BDone")};
    return list;
}

namespace {
// Positions 0 to 11 must match both columns() and the SELECT list in load; reordering one without
// the others shifts every value into the wrong field.
BookingRow fromValues(const std::function<QVariant(int)>& value)
{
    BookingRow r;
    r.bookNo = value(0);
    r.comNo = value(1);
    r.memNo = value(2);
    r.custIC = value(3);
    r.bDate = value(4);
    r.bDur = value(5);
    r.bStart = value(6);
    r.bEnd = value(7);
    r.pay = value(8);
    r.oPay = value(9);
    r.oLog = value(10);
    r.bDone = value(11);
    return r;
}
} // namespace

BookingRow BookingRow::fromRecordset(const Recordset& rs)
{
    // The empty row comes only when no edit is under way and the recordset is off its rows; a
    // recordset in an edit mode is read even at BOF or EOF.
    if (rs.editMode() == Recordset::EditMode::None && (rs.bof() || rs.eof()))
        return {};
    return fromValues([&rs](int c) { return rs.value(c); });
}

std::optional<BookingRow> BookingRow::load(Connection& connection, const QVariant& bookNo)
{
    Statement& st = connection.cached(
        QStringLiteral("SELECT BookNo,ComNo,MemNo,CustIC,BDate,BDur,BStart,BEnd,Pay,OPay,OLog,"
                       "BDone FROM Booking WHERE BookNo=?"));
    st.bind(1, bookNo);
    std::optional<BookingRow> row;
    if (st.step())
        row = fromValues([&st](int c) { return st.value(c); });
    // Reset so that the cached statement can be bound and stepped again on the next call; only the
    // first matching row is taken.
    st.reset();
    return row;
}
