#pragma once

#include <QHash>
#include <optional>

// The day each running session started, as the server saw it when it started the session.
// Every count of minutes used starts from it; a station's own day is believed only while
// the server has no such record (a session started before the program was restarted).
class SessionStartDays
{
public:
    static void record(int bookNo, int day);
    static std::optional<int> find(int bookNo);
    static void forget(int bookNo);
    static void clear();

    // The start day of a session: the server's record, or else the day the station (or the
    // counter) named, kept within [booking date, today].
    static int startDay(int bookNo, int namedDay, int bookingDate, int today);

private:
    static QHash<int, int>& days();
};
