/*
 * Checks a station's login frame (user type, ID, password and day) and, when the user may sit
 * down, rewrites the frame into the reply carrying the time they get. A supervisor is checked
 * against the name and password kept in the options. A customer gets what the booked minutes of
 * their first open booking cost at the station's rate, turned back into time. A member gets what
 * their remaining credit buys after their discount. Database failures are reported and count as a
 * failed login.
 */
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Options.h"
#include "data/PasswordHash.h"
#include "data/Statement.h"
#include "platform/Clock.h"
#include "server/Rates.h"
#include "server/ServerErrors.h"
#include "server/Sessions.h"
#include "server/StationFrame.h"

namespace {
// The booked minutes of the customer's first open booking, if any. Read through the
// customer's own bookings: "+" keeps the day out of the index choice.
std::optional<int> customerBookedMinutes(const QString& custIC, int day)
{
    // BDate at or before the named day leaves out bookings dated later; member bookings are
    // excluded, and the ordering takes the lowest open booking number.
    Statement& st = SharedConnection().cached(QStringLiteral(
        "SELECT BDur FROM Booking WHERE CustIC=? AND +BDate<=? AND BDur>0 AND BEnd=0 AND "
        "Pay=0 AND BDone=0 AND (MemNo IS NULL OR MemNo='') ORDER BY CustIC, BookNo LIMIT 1"));
    st.bind(1, custIC).bind(2, day);
    std::optional<int> minutes;
    // No row leaves the result empty, which CheckNamePass treats as no match.
    if (st.step())
        minutes = st.value(0).toInt();
    st.reset();
    return minutes;
}
} // namespace

SupervisorLogin ReadSupervisorLogin(const QString& name)
{
    SupervisorLogin login;
    // An exact, case-sensitive match on the SuperName option; otherwise every other field keeps
    // its default and no password can match.
    login.nameMatches = name == GetOptionText(QStringLiteral("SuperName"));
    if (!login.nameMatches)
        return login;
    const QVariant stored = GetOption(QStringLiteral("SuperPass"), QVariant());
    // A stored, non-NULL option is taken to be a hash; without one, stored is the built-in
    // password, which SupervisorPasswordMatches always refuses.
    login.hashed = stored.isValid() && !stored.isNull();
    login.builtIn = BuiltInSuperPass();
    login.stored = login.hashed ? stored.toString() : login.builtIn;
    return login;
}

bool SupervisorPasswordMatches(const SupervisorLogin& login, const QString& password)
{
    // The built-in first password is known to everybody: it gets no station time, changed
    // or not.
    if (!login.nameMatches || password == login.builtIn)
        return false;
    // A stored hash is checked by VerifyPassword, and any other stored value by plain comparison.
    return login.hashed ? VerifyPassword(password, login.stored) : password == login.stored;
}

QString NamePassReply(const QString& userType, const QString& userID, const QString& password,
                      const QString& timeLeft)
{
    // For example "Mem", "12", "pw" and "00:01:30" give "Mem%12%pw%00:01:30".
    return userType + QLatin1Char('%') + userID + QLatin1Char('%') + password + QLatin1Char('%') +
           timeLeft;
}

bool CheckNamePass(const QString& ip, QString& msg)
{
    QString userType, userID, password, dayText;
    SplitFields(msg, userType, userID, password, dayText);
    // Frames missing a type or an ID, or with a day that is not numeric, are refused before any
    // query runs.
    if (userType.isEmpty() || userID.isEmpty() || !IsNumericText(dayText))
        return false;
    try {
        // A day that cannot be rounded is reported as an overflow, together with the station
        // address, through the catch below.
        const auto day = RoundedDay(dayText);
        if (!day)
            throw DbError(QStringLiteral("Overflow"));
        QString time = kNoTimeLeft;
        bool matched = false;
        if (userType == QLatin1String("Admin")) {
            if (SupervisorPasswordMatches(ReadSupervisorLogin(userID), password)) {
                time = kAdminTimeLeft;
                matched = true;
            }
        } else if (userType == QLatin1String("Cust")) {
            if (const auto booked = customerBookedMinutes(userID, *day)) {
                // The minutes are priced and converted back at the same rate: 90 minutes at 4 per
                // hour is 6.0, and MoneyToTime makes that 600 cents / 400, which is 1 hour plus
                // 200*60/400 = 30 minutes, "00:01:30".
                const double money = (double(*booked) / 60.0) * double(GetPayRate(ip));
                time = MoneyToTime(ip, money, 0);
                matched = true;
            }
        } else if (userType == QLatin1String("Mem")) {
            if (const auto memNo = ParseWholeNumber(userID)) {
                // GetMemberTime reports its own failures and returns kNoTimeLeft, which the check
                // below then refuses.
                time = GetMemberTime(ip, *memNo, password);
                matched = true;
            }
        }
        // msg is rewritten only on success; on every refusal the caller's frame is left unchanged.
        if (matched && time != kNoTimeLeft) {
            msg = NamePassReply(userType, userID, password, time);
            return true;
        }
        return false;
    } catch (const DbError& e) {
        ReportServerError(ip + QStringLiteral(": ") + e.text(), true);
        return false;
    }
}

QString GetMemberTime(const QString& ip, int memNo, const QString& password)
{
    try {
        // Membership must expire after today's day number (MEDate>today), and the password
        // comparison ignores letter case.
        const int today = ToDayNumber(Clock::instance().now().date());
        // The station password compares without regard to letter case, as stations and
        // members have always had it.
        Statement& st = SharedConnection().cached(
            QStringLiteral("SELECT CurUsage, MaxUsage, Discount FROM Member WHERE MemNo=? AND "
                           "MPass=? COLLATE NOCASE AND MaxUsage>CurUsage AND MEDate>? LIMIT 1"));
        st.bind(1, memNo).bind(2, password).bind(3, today);
        if (!st.step()) {
            st.reset();
            return kNoTimeLeft;
        }
        // The remaining credit, max minus cur, is the money handed to MoneyToTime together with
        // the member's discount.
        const double cur = st.value(0).toDouble(), max = st.value(1).toDouble();
        const QVariant discount = st.value(2);
        st.reset();
        // A NULL discount is reported as an error, and the member gets no time.
        if (discount.isNull())
            throw DbError(QStringLiteral("Invalid use of Null"));
        if (max <= cur)
            return kNoTimeLeft;
        return MoneyToTime(ip, max - cur, float(discount.toDouble()));
    } catch (const DbError& e) {
        ReportServerError(e.text(), false);
        return kNoTimeLeft;
    }
}
