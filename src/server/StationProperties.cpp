/*
 * Reads one station's Computer row and its running booking into the twelve label values of its
 * properties window. Labels 0 to 5 come from the row. Labels 6 to 11 come from LoadRunningBooking:
 * formatted booking values when exactly one booking runs, otherwise one filler text repeated.
 */
#include "server/StationProperties.h"

#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Statement.h"
#include "server/Rates.h"

#include <exception>

namespace {
bool hasText(const QVariant& v)
{
    // Invalid, null and empty text count alike, so a blank member number counts as no member.
    return v.isValid() && !v.isNull() && !v.toString().isEmpty();
}

void fill(RunningBookingValues& r, const QString& filler)
{
    for (QVariant& v : r.values)
        v = filler;
}
} // namespace

RunningBookingValues LoadRunningBooking(Connection& db, int comNo, const QVariant& ip)
{
    RunningBookingValues r;
    try {
        Statement& st = db.cached(
            QStringLiteral("SELECT BookNo,MemNo,CustIC,BDate,BDur,BStart FROM Booking WHERE "
                           "ComNo=? AND BStart<>0 AND BEnd=0 AND BDone=0 ORDER BY BookNo"));
        st.bind(1, comNo);
        int count = 0;
        QVariant memNo, bDur;
        // Counting stops at two: a second row already shows the booking is not unique, and only
        // the first row's columns are kept.
        while (st.step() && count < 2) {
            if (++count == 1) {
                r.values[0] = st.value(0);
                memNo = st.value(1);
                r.values[1] = memNo;
                r.values[2] = st.value(2);
                r.values[3] = st.value(3);
                bDur = st.value(4);
                r.values[5] = st.value(5);
            }
        }
        // Reset before any return, so the cached statement can be bound again at the next call.
        st.reset();
        if (count == 0) {
            fill(r, kOutOfRecord);
            return r;
        }
        if (count > 1) {
            fill(r, kTooManyRecord);
            return r;
        }
        // A member at a known address gets the minutes of credit left at that station; otherwise
        // the booked duration stands.
        if (hasText(memNo) && hasText(ip))
            r.values[4] = GetMemberMinutes(ip.toString(), memNo.toInt());
        else
            r.values[4] = bDur;
        r.found = true;
    } catch (const std::exception&) {
        // Starts from an empty result, so no half-read value stays beside the filler.
        r = RunningBookingValues();
        fill(r, kNotAvailable);
    }
    return r;
}

std::optional<StationPropertyValues> ReadStationProperties(Connection& db, int comNo,
                                                           const QString& nodeName,
                                                           const QString& currencySymbol)
{
    try {
        Statement& st = db.cached(QStringLiteral(
            "SELECT ComNo,IPAddr,AsDate,ComStatus,Pay,OPay FROM Computer WHERE ComNo=?"));
        st.bind(1, comNo);
        if (!st.step()) {
            st.reset();
            return std::nullopt;
        }
        StationPropertyValues p;
        p.nodeName = nodeName;
        const QVariant ip = st.value(1);
        const QVariant asDate = st.value(2);
        const QVariant pay = st.value(4);
        const QVariant oPay = st.value(5);
        p.values[0] = st.value(0);
        p.values[1] = ip;
        if (!asDate.isNull())
            p.values[2] = FormatDayNumber(asDate.toInt());
        p.values[3] = st.value(3);
        // Reset before LoadRunningBooking runs its own cached query on the same connection.
        st.reset();
        // The symbol and one space go before each amount, for example "$ " before
        // FormatMoney(pay).
        const QString symbol = currencySymbol + QLatin1Char(' ');
        p.values[4] = QString(symbol + FormatMoney(pay.toDouble()));
        p.values[5] = QString(symbol + FormatMoney(oPay.toDouble()));

        const RunningBookingValues running = LoadRunningBooking(db, comNo, ip);
        // When no single booking runs, all six booking labels show the same filler text.
        if (!running.found) {
            for (int i = 0; i < 6; ++i)
                p.values[6 + i] = running.values[i];
            return p;
        }
        const auto& v = running.values;
        p.values[6] = v[0];
        // An empty member number stays null, so its label keeps "<N/A>".
        p.values[7] = hasText(v[1]) ? v[1] : QVariant();
        p.values[8] = v[2];
        p.values[9] = v[3].isNull() ? QVariant() : QVariant(FormatDayNumber(v[3].toInt()));
        p.values[10] =
            v[4].isNull() ? QVariant() : QVariant(v[4].toString() + QStringLiteral(" minute(s)"));
        p.values[11] =
            v[5].isNull()
                ? QVariant()
                : QVariant(FromTimeOfDay(v[5].toInt()).toString(QStringLiteral("hh:mm:ss")));
        return p;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
