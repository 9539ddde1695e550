#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// A running session's booking as the session routines read it.
struct RunningBooking
{
    int bookNo = 0;
    int comNo = 0; // 0 when not set
    bool hasMember = false;
    int bookingDate = 0;
    int booked = 0; // minutes
    int start = 0;  // seconds since midnight
    // The day the session started, kept with the booking since its start; nothing for a
    // session started before the file kept it.
    std::optional<int> startDay;

    // The keys the station sends back: BookNo, user type, user id and day.
    struct Key
    {
        int bookNo = 0;
        QString userType;
        QString userID;
        QString dayText;
        int day = 0;
    };
    // Splits a session key; nothing when a field is missing or not a number. A day that
    // does not fit 32 bits throws DbError.
    static std::optional<Key> parseKey(const QString& sessionKey);

    // The running booking the key names for a customer ("Cust") or a member ("Mem"), without
    // regard to its date; nothing when there is none.
    static std::optional<RunningBooking> find(int bookNo, const QString& userType,
                                              const QString& userID);
    // The day every count of the session's minutes starts from: the day kept with it, or
    // else the day the station (or the counter) named, kept within [booking date, today].
    int countFromDay(int namedDay, int today) const;
    // True when the station at this address, with this number, may act on the booking (see
    // SessionBelongsTo).
    bool belongsTo(int stationComNo, const QString& ip) const;
};

// A session started from an address without a station number has no number in its booking:
// it belongs to the address it was started from, kept beside the settings for the database
// file (the file has no column for it), so that a restart of the counter keeps it, and
// forgotten when the session ends. One started before any address was kept for it belongs to
// the first station that times it (its own station asks every second).
void NoteSessionAddress(int bookNo, const QString& ip);
void ForgetSessionAddress(int bookNo);
// The file is let go (to be replaced): its sessions' addresses stay on the disk with it, and
// nothing is kept for it until the next load.
void ForgetSessionAddresses();
// The addresses kept for the database file open now, of its sessions still running.
void LoadSessionAddresses();
// A station may act on a running booking of its own station, or on one without a station
// number started from its address (or from an address not known).
bool SessionBelongsTo(int bookNo, int comNo, int stationComNo, const QString& ip);
