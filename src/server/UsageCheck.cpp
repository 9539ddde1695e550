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

int CheckUsage(const QString& ip, QString& msg, int ownBookNo, int* timedBookNo)
{
    if (timedBookNo)
        *timedBookNo = 0;
    const QString sessionKey = msg;
    msg = kNoTimeLeft;
    try {
        const auto key = RunningBooking::parseKey(sessionKey);
        if (!key)
            return 0;
        if (key->userType == QLatin1String("Admin")) {
            msg = kAdminTimeLeft;
            return 1;
        }
        const bool member = key->userType == QLatin1String("Mem");
        if (!member && key->userType != QLatin1String("Cust"))
            return 0;
        if (member && !ParseWholeNumber(key->userID))
            return 0;
        const auto row = RunningBooking::find(key->bookNo, key->userType, key->userID);
        const bool stations = row && row->belongsTo(GetComNoByIP(ip), ip);
        if (!row || (!stations && row->bookNo != ownBookNo))
            return -1;
        if (!member && row->hasMember)
            return 0;
        // Without a station number, the first station to time it since the start is its own.
        if (stations && row->comNo == 0)
            NoteSessionAddress(row->bookNo, ip);
        if (timedBookNo)
            *timedBookNo = row->bookNo;
        const QDateTime now = Clock::instance().now();
        const int today = ToDayNumber(now.date());
        const int startDay = row->countFromDay(key->day, today);
        const auto nowMinutes = ToMinutes(std::max(today, startDay), SessionTimeOfDay(now.time()));
        const auto startMinutes = ToMinutes(startDay, row->start);
        if (!nowMinutes || !startMinutes)
            throw DbError(QStringLiteral("Overflow"));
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
