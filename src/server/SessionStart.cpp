/*
 * Starts and looks up station sessions. LoginStation takes a member's or customer's first open
 * booking for the login day, or creates one for a member who has none, stamps its start and
 * station, and hands back the session key "BookNo%type%id%day". A login onto a session already
 * running at the same station ends that session through LogoutStation. CloseOpenSessions and
 * OpenSessionKeys rebuild keys from the station's running bookings. RunningLoginKey finds the key
 * a login would resume. Every query goes through a cached statement of the shared connection and
 * is reset after reading, so its next use binds afresh.
 */
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Statement.h"
#include "operators/CurrentOperator.h"
#include "platform/Clock.h"
#include "server/RunningBooking.h"
#include "server/ServerErrors.h"
#include "server/Sessions.h"
#include "server/StationFrame.h"
#include "server/StationStatus.h"

#include <QList>

namespace {
// The columns the login queries select, in order: BookNo, ComNo, and BStart, which is 0 while the
// booking has not started.
struct OpenBooking
{
    int bookNo = 0;
    int comNo = 0;
    int start = 0;
};

// Only the first row is read. The reset leaves the cached statement ready for its next bind, and
// nothing is returned when the query yields no row.
std::optional<OpenBooking> firstOpenBooking(Statement& st)
{
    std::optional<OpenBooking> row;
    if (st.step())
        row = OpenBooking{st.value(0).toInt(), st.value(1).toInt(), st.value(2).toInt()};
    st.reset();
    return row;
}
} // namespace

namespace {
// The station's running sessions with booked minutes, in the order CloseOpenSessions ends
// them: each one's key, built from its row (empty for a row with neither a member nor a
// customer card, which is not touched).
QStringList openSessionKeys(int comNo)
{
    // Bookings dated after today are left out.
    const int today = ToDayNumber(Clock::instance().now().date());
    QStringList keys;
    // Through the station's own bookings: "+" keeps the day out of the index choice, else the
    // engine walks every open booking of the café up to today.
    Statement& st = SharedConnection().cached(QStringLiteral(
        "SELECT BookNo, MemNo, CustIC, BDate FROM Booking WHERE ComNo=? AND +BDate<=? AND "
        "BDur>0 AND BStart<>0 AND BEnd=0 AND Pay=0 AND BDone=0 ORDER BY BookNo"));
    st.bind(1, comNo).bind(2, today);
    while (st.step()) {
        const QString bookNo = QString::number(st.value(0).toInt());
        const QVariant memNo = st.value(1);
        const QString custIC = st.value(2).toString();
        const QString day = QString::number(st.value(3).toInt());
        // A member number wins over a customer card, and kNoCustomerIC counts as no card. For
        // example BookNo 42, MemNo 7 and BDate 45000 give "42%Mem%7%45000"; the day is the
        // booking's date.
        if (!memNo.isNull() && !memNo.toString().isEmpty())
            keys << bookNo + QStringLiteral("%Mem%") + memNo.toString().trimmed() +
                        QLatin1Char('%') + day;
        else if (!custIC.isEmpty() && custIC != kNoCustomerIC)
            keys << bookNo + QStringLiteral("%Cust%") + custIC.trimmed() + QLatin1Char('%') + day;
        else
            keys << QString();
    }
    // The cached statement must be reset before the next caller binds it.
    st.reset();
    return keys;
}

// The user's open booking a LOGIN takes: the first waiting or running one of the login day.
std::optional<OpenBooking> loginBooking(bool member, const QString& userID, int memNo, int loginDay)
{
    Connection& db = SharedConnection();
    if (member) {
        // Through the member's own bookings (every member booking has the same customer
        // card, and open bookings of all days share the day's index).
        Statement& st = db.cached(QStringLiteral(
            "SELECT BookNo, ComNo, BStart FROM Booking WHERE MemNo=? AND +CustIC=? AND "
            "+BDate<=? AND BEnd=0 AND Pay=0 AND BDone=0 ORDER BY MemNo, BookNo LIMIT 1"));
        // Member bookings carry kNoCustomerIC as their card, as LoginStation inserts them. Unlike
        // the customer query, a member's booking with no booked minutes also qualifies.
        st.bind(1, memNo).bind(2, kNoCustomerIC).bind(3, loginDay);
        return firstOpenBooking(st);
    }
    // Customer bookings need booked minutes, and rows with a member number are excluded.
    Statement& st = db.cached(
        QStringLiteral("SELECT BookNo, ComNo, BStart FROM Booking WHERE CustIC=? AND +BDate<=? AND "
                       "BDur>0 AND BEnd=0 AND Pay=0 AND BDone=0 AND (MemNo IS NULL OR MemNo='') "
                       "ORDER BY CustIC, BookNo LIMIT 1"));
    st.bind(1, userID).bind(2, loginDay);
    return firstOpenBooking(st);
}
} // namespace

// Returns the number of rows found. The count includes rows with an empty key and ends that
// failed, since LogoutStation's result is not checked.
int CloseOpenSessions(const QString& ip)
{
    int count = 0;
    try {
        const int comNo = GetComNoByIP(ip);
        // An address with no station number has no bookings of its own to close.
        if (comNo < 0)
            return 0;
        const QStringList keys = openSessionKeys(comNo);
        for (const QString& key : keys) {
            // The count rises before the logout, so after a failure the catch returns how many
            // rows were reached.
            ++count;
            if (!key.isEmpty())
                LogoutStation(ip, key, LogoutBy::Station);
        }
        // Equals count here, since every key was visited.
        return int(keys.size());
    } catch (const DbError& e) {
        ReportServerError(ip + QStringLiteral(": ") + e.text(), true);
        return count;
    }
}

QStringList OpenSessionKeys(const QString& ip)
{
    try {
        const int comNo = GetComNoByIP(ip);
        if (comNo < 0)
            return {};
        QStringList keys = openSessionKeys(comNo);
        // Rows without a member or card are dropped here, while CloseOpenSessions still counts
        // them.
        keys.removeAll(QString());
        return keys;
    } catch (const DbError&) {
        return {};
    }
}

// Gives a key only for a booking that has already started and that this station may act on;
// otherwise it returns an empty string.
QString RunningLoginKey(const QString& ip, const QString& msg)
{
    QString userType, userID, dayText, rest;
    SplitFields(msg, userType, userID, dayText, rest);
    const bool member = userType == QLatin1String("Mem");
    if ((!member && userType != QLatin1String("Cust")) || userID.isEmpty() ||
        !IsNumericText(dayText))
        return {};
    try {
        // A day that RoundedDay cannot produce, or a member id that is not a whole number, gives
        // no key.
        const auto loginDay = RoundedDay(dayText);
        const auto memNo = member ? ParseWholeNumber(userID) : std::optional<int>(0);
        if (!loginDay || !memNo)
            return {};
        const auto row = loginBooking(member, userID, *memNo, *loginDay);
        if (!row || row->start == 0 ||
            !SessionBelongsTo(row->bookNo, row->comNo, GetComNoByIP(ip), ip))
            return {};
        // The key carries the day text as sent, matching the key LoginStation builds from the same
        // message.
        return QString::number(row->bookNo) + QLatin1Char('%') + userType + QLatin1Char('%') +
               userID + QLatin1Char('%') + dayText;
    } catch (const DbError&) {
        return {};
    }
}

// Returns true with msg set to BookNo, or "0" for Admin, when a session starts. It returns false
// when the login is refused or when it ended the station's running session instead.
bool LoginStation(const QString& ip, int connection, QString& msg, QString& sessionKey,
                  StationUsers* users)
{
    QString userType, userID, dayText, rest;
    SplitFields(msg, userType, userID, dayText, rest);
    if (userType.isEmpty() || userID.isEmpty() || !IsNumericText(dayText))
        return false;
    const QString userName = userType + QLatin1Char('_') + userID;
    // A non-Admin name that ChkExistUser reports as already in use is refused before the name is
    // set on this connection; once set, the name stays even if the login fails later.
    if (userType != QLatin1String("Admin") && users && users->ChkExistUser(userName, ip))
        return false;
    if (users)
        users->SetUserName(userName, connection);
    try {
        const auto loginDay = RoundedDay(dayText);
        // Unlike RunningLoginKey, a day that cannot be produced here is reported as an error.
        if (!loginDay)
            throw DbError(QStringLiteral("Overflow"));
        const QDateTime now = Clock::instance().now();
        const int start = SessionTimeOfDay(now.time());
        const int today = ToDayNumber(now.date());
        Connection& db = SharedConnection();

        // Admin needs no booking, but its day text must still be valid.
        if (userType == QLatin1String("Admin")) {
            msg = QStringLiteral("0");
            sessionKey = QStringLiteral("0");
            return true;
        }
        const bool member = userType == QLatin1String("Mem");
        if (!member && userType != QLatin1String("Cust"))
            return false;

        std::optional<int> memNo;
        if (member) {
            memNo = ParseWholeNumber(userID);
            if (!memNo)
                return false;
        }
        const std::optional<OpenBooking> row =
            loginBooking(member, userID, memNo.value_or(0), *loginDay);
        const int stationComNo = GetComNoByIP(ip);
        // With no open booking a customer is refused. A member gets a new running booking with 0
        // booked minutes, dated and started today.
        if (!row) {
            if (!member)
                return false;
            db.execute(QStringLiteral("INSERT INTO Booking (ComNo, MemNo, CustIC, BDate, BDur, "
                                      "BStart, BEnd, Pay, OPay, OLog, BDone, BStartDay) VALUES "
                                      "(?, ?, ?, ?, 0, ?, 0, 0, 0, ?, 0, ?)"),
                       {stationComNo >= 0 ? QVariant(stationComNo) : QVariant(), *memNo,
                        kNoCustomerIC, today, start, CurrentOpCode, today});
            const int bookNo = int(db.lastInsertRowId());
            // Without a station number, the session is tied to this address instead.
            if (stationComNo < 0)
                NoteSessionAddress(bookNo, ip);
            msg = QString::number(bookNo);
            sessionKey = msg + QLatin1Char('%') + userType + QLatin1Char('%') + userID +
                         QLatin1Char('%') + dayText;
            return true;
        }
        const QString key = QString::number(row->bookNo) + QLatin1Char('%') + userType +
                            QLatin1Char('%') + userID + QLatin1Char('%') + dayText;
        if (row->start == 0) {
            // Guarded on the open, unstarted state: if another change started or closed the
            // booking first, no row matches and the login fails with an error.
            const int n = db.execute(
                QStringLiteral("UPDATE Booking SET ComNo=?, BStart=?, BStartDay=? WHERE BookNo=? "
                               "AND BStart=0 AND BEnd=0 AND Pay=0 AND BDone=0"),
                {stationComNo >= 0 ? QVariant(stationComNo)
                                   : (row->comNo != 0 ? QVariant(row->comNo) : QVariant()),
                 start, today, row->bookNo});
            if (n != 1)
                throw DbError(QStringLiteral("The booking was changed meanwhile."));
            // The address is noted only when neither the station nor the booking has a number.
            if (stationComNo < 0 && row->comNo == 0)
                NoteSessionAddress(row->bookNo, ip);
            msg = QString::number(row->bookNo);
            sessionKey = key;
            return true;
        }
        // Already running: a station ends only a session of its own.
        if (!SessionBelongsTo(row->bookNo, row->comNo, stationComNo, ip))
            return false;
        // msg and sessionKey name the ended session even though false is returned.
        msg = QString::number(row->bookNo);
        sessionKey = key;
        LogoutStation(ip, key, LogoutBy::Station);
        return false;
    } catch (const DbError& e) {
        // The error is reported with the station's address in front.
        ReportServerError(ip + QStringLiteral(": ") + e.text(), true);
        return false;
    }
}
