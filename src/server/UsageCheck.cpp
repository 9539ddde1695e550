/*
 * CheckUsage answers a station's USAGE request: it reads the session key that arrives in `msg`,
 * finds the running booking that station may time, and puts back into `msg` either the time left
 * or a fixed text. timedBooking holds the shared rules for which booking counts, and TimedBookNo
 * uses them only to learn the booking number. The returns are 1 when time is left, -1 when the
 * booking is refused or its time is used up, and 0 when the key cannot be read or the database
 * fails.
 */
#include "data/Codecs.h"
#include "data/DbError.h"
#include "platform/Clock.h"
#include "server/Rates.h"
#include "server/RunningBooking.h"
#include "server/ServerErrors.h"
#include "server/Sessions.h"
#include "server/StationFrame.h"
#include "server/StationStatus.h"

#include <algorithm>

namespace {
// The running booking a USAGE's key lets the station time: one of its own station, or the
// booking its connection started. Else nothing, with what CheckUsage answers in `refused`
// (1 for the supervisor, who is not timed).
std::optional<RunningBooking> timedBooking(const QString& ip, const RunningBooking::Key& key,
                                           int ownBookNo, bool& stations, int& refused)
{
    // The supervisor is never timed. The caller maps refused == 1 to the kAdminTimeLeft answer.
    if (key.userType == QLatin1String("Admin")) {
        refused = 1;
        return std::nullopt;
    }
    const bool member = key.userType == QLatin1String("Mem");
    refused = 0;
    // Only "Mem" and "Cust" keys count. A member key also needs a numeric userID, because
    // CheckUsage later parses it again for the member's minutes.
    if ((!member && key.userType != QLatin1String("Cust")) ||
        (member && !ParseWholeNumber(key.userID)))
        return std::nullopt;
    const auto row = RunningBooking::find(key.bookNo, key.userType, key.userID);
    stations = row && row->belongsTo(GetComNoByIP(ip), ip);
    // A booking is timed from a station only if it is that station's own booking (by number or
    // address) or the one this connection started. Any other booking, or a missing one, is refused
    // with -1.
    if (!row || (!stations && row->bookNo != ownBookNo)) {
        refused = -1;
        return std::nullopt;
    }
    // A customer key on a booking that has a member is not timed, but it is not refused either, so
    // refused stays 0.
    if (!member && row->hasMember)
        return std::nullopt;
    return row;
}
} // namespace

int TimedBookNo(const QString& ip, const QString& sessionKey, int ownBookNo)
{
    try {
        const auto key = RunningBooking::parseKey(sessionKey);
        bool stations = false;
        int refused = 0;
        // A key that cannot be parsed gives no booking. Here `stations` and `refused` are filled
        // in but not used.
        const auto row = key ? timedBooking(ip, *key, ownBookNo, stations, refused) : std::nullopt;
        return row ? row->bookNo : 0;
    } catch (const DbError&) {
        return 0;
    }
}

int CheckUsage(const QString& ip, QString& msg, int ownBookNo, int* timedBookNo)
{
    // The booking number is cleared first, so every early return leaves 0 in it.
    if (timedBookNo)
        *timedBookNo = 0;
    const QString sessionKey = msg;
    // `msg` holds kNoTimeLeft from here on, so every return without time left carries that text
    // unless it is overwritten below.
    msg = kNoTimeLeft;
    try {
        const auto key = RunningBooking::parseKey(sessionKey);
        if (!key)
            return 0;
        bool stations = false;
        int refused = 0;
        const auto row = timedBooking(ip, *key, ownBookNo, stations, refused);
        if (!row) {
            if (refused == 1)
                msg = kAdminTimeLeft;
            return refused;
        }
        const bool member = key->userType == QLatin1String("Mem");
        // Without a station number, the first station to time it since the start is its own.
        if (stations && row->comNo == 0)
            NoteSessionAddress(row->bookNo, ip);
        if (timedBookNo)
            *timedBookNo = row->bookNo;
        const QDateTime now = Clock::instance().now();
        const int today = ToDayNumber(now.date());
        const int startDay = row->countFromDay(key->day, today);
        // If the booking's start day lies after today, "now" is counted from the start day, so
        // `used` cannot go negative through the day part.
        const auto nowMinutes = ToMinutes(std::max(today, startDay), SessionTimeOfDay(now.time()));
        const auto startMinutes = ToMinutes(startDay, row->start);
        // If ToMinutes gives no value, the code throws. The catch below reports it and answers 0.
        if (!nowMinutes || !startMinutes)
            throw DbError(QStringLiteral("Overflow"));
        // Example: if startMinutes is 600 and nowMinutes is 650, `used` is 50. With a limit of
        // 120, `msg` becomes MinutesToTime(70) and the result is 1. When `limit` equals `used`,
        // the result is -1.
        const int used = std::max(0, *nowMinutes - *startMinutes);
        const int limit =
            member ? GetMemberMinutes(ip, *ParseWholeNumber(key->userID)) : row->booked;
        if (limit > used) {
            msg = MinutesToTime(limit - used);
            return 1;
        }
        return -1;
    } catch (const DbError& e) {
        ReportServerError(ip + QStringLiteral(": ") + e.text(), false);
        msg = kNoTimeLeft;
        return 0;
    }
}
