#include "server/SessionStartDays.h"

#include <algorithm>

QHash<int, int>& SessionStartDays::days()
{
    static QHash<int, int> map;
    return map;
}

void SessionStartDays::record(int bookNo, int day)
{
    days().insert(bookNo, day);
}

std::optional<int> SessionStartDays::find(int bookNo)
{
    const auto it = days().constFind(bookNo);
    if (it == days().constEnd())
        return std::nullopt;
    return *it;
}

void SessionStartDays::forget(int bookNo)
{
    days().remove(bookNo);
}

void SessionStartDays::clear()
{
    days().clear();
}

int SessionStartDays::startDay(int bookNo, int namedDay, int bookingDate, int today)
{
    if (const auto known = find(bookNo))
        return *known;
    // A session cannot have started before its booking's date nor after today; where the
    // two disagree (a booking dated ahead), today wins.
    return std::min(std::max(namedDay, bookingDate), today);
}
