#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Options.h"
#include "data/Transaction.h"
#include "operators/CurrentOperator.h"
#include "platform/Clock.h"
#include "server/Rates.h"
#include "server/RunningBooking.h"
#include "server/ServerErrors.h"
#include "server/Sessions.h"
#include "server/StationFrame.h"
#include "server/StationStatus.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
std::function<void(const SessionEndMade&)>& endListener()
{
    static std::function<void(const SessionEndMade&)> listener;
    return listener;
}

const void*& endListenerOwner()
{
    static const void* owner = nullptr;
    return owner;
}

// Whole bonus points that an amount earns at a unit of money per point, counted on the
// decimal values (a unit of 1.1 and 2.20 charged give 2, not the 1.99999 of their binary
// values): the amount in cents against the unit in millionths. Nothing for a unit of 0.
std::optional<qint64> bonusPoints(double amount, double unit)
{
    const qint64 unitMillionths = std::llround(unit * 1e6);
    if (!std::isfinite(unit) || unitMillionths <= 0)
        return std::nullopt;
    return ToCents(amount) * 10000 / unitMillionths;
}

// Throws on failure, so that a charge inside a session's end is undone with it.
QString chargeMember(const QString& ip, int memNo, double amount)
{
    QString result = kNoTimeLeft;
    const double unit = GetOptionDouble(QStringLiteral("BonusUnit"));
    Connection& db = SharedConnection();
    const auto credit = ReadMemberCredit(memNo);
    if (!credit)
        return result;
    const QVariant &cur = credit->curUsage, &max = credit->maxUsage, &discount = credit->discount;
    if (cur.isNull() || max.isNull())
        return result;
    // Credit is drawn in whole cents: the charge and the money used as shown, added.
    amount = RoundToCent(amount);
    const double newCur = RoundToCent(RoundToCent(cur.toDouble()) + amount);
    if (RoundToCent(max.toDouble()) > newCur) {
        db.execute(QStringLiteral("UPDATE Member SET CurUsage=? WHERE MemNo=?"), {newCur, memNo});
        // A member without a discount (older files leave it empty) pays the full rate.
        result = MoneyToTime(ip, max.toDouble() - newCur,
                             discount.isNull() ? 0.0f : float(discount.toDouble()));
    } else {
        // The part of a charge beyond the credit stays on the booking row only.
        db.execute(QStringLiteral("UPDATE Member SET CurUsage=? WHERE MemNo=?"),
                   {RoundToCent(max.toDouble()), memNo});
    }
    if (std::trunc(amount) > 0) {
        if (const auto points = bonusPoints(amount, unit)) {
            db.execute(QStringLiteral("UPDATE Member SET BonusPoint=BonusPoint+? WHERE MemNo=?"),
                       {*points, memNo});
        } else {
            // A bonus unit of 0 awards nothing; the charge itself stands.
            ReportServerError(QStringLiteral("Division by zero"), false);
        }
    }
    return result;
}
} // namespace

QString ChargeMember(const QString& ip, int memNo, double amount)
{
    try {
        return chargeMember(ip, memNo, amount);
    } catch (const DbError& e) {
        ReportServerError(e.text(), false);
        return kNoTimeLeft;
    }
}

namespace {
// Ends and charges the session named by the key as at `now`.
SessionEndResult endSession(const QString& ip, const QString& sessionKey, LogoutBy by,
                            int ownBookNo, const QDateTime& now)
{
    try {
        const auto key = RunningBooking::parseKey(sessionKey);
        if (!key)
            return SessionEndResult::Nothing;
        if (key->userType == QLatin1String("Admin"))
            return SessionEndResult::Ended;
        if (key->userType != QLatin1String("Cust") && key->userType != QLatin1String("Mem"))
            return SessionEndResult::Nothing;
        const bool member = key->userType == QLatin1String("Mem");
        const auto row = RunningBooking::find(key->bookNo, key->userType, key->userID);
        if (!row || (!member && row->hasMember))
            return SessionEndResult::Nothing;
        const int stationComNo = GetComNoByIP(ip);
        if (by == LogoutBy::Station && !row->belongsTo(stationComNo, ip) &&
            row->bookNo != ownBookNo)
            return SessionEndResult::Nothing;

        const int today = ToDayNumber(now.date());
        const int endTime = SessionTimeOfDay(now.time());
        const int startDay = row->countFromDay(key->day, today);
        const auto endMinutes = ToMinutes(std::max(today, startDay), endTime);
        const auto startMinutes = ToMinutes(startDay, row->start);
        if (!endMinutes || !startMinutes)
            throw DbError(QStringLiteral("Overflow"));
        // Below zero when the clock went back during the session: nothing is charged, but
        // the session is still ended and kept, and a customer keeps every minute booked.
        const int elapsed = *endMinutes - *startMinutes;
        const int used = std::max(0, elapsed);
        const int booked = row->booked;

        const float rate = GetPayRate(ip);
        const float oRate = GetOPayRate(ip);
        Connection& db = SharedConnection();
        Transaction t(db);
        double pay = 0, oPay = 0;
        if (used > 0) {
            if (!member) {
                if (used <= booked) {
                    pay = ChargeAtRate(rate, 1.0f, used);
                } else {
                    pay = ChargeAtRate(rate, 1.0f, booked);
                    oPay = ChargeAtRate(oRate, 1.0f, used - booked);
                }
            } else {
                const int memNo = *ParseWholeNumber(key->userID);
                const int left = GetMemberMinutes(ip, memNo);
                const float f = DiscountFactor(GetMemberDiscount(memNo));
                if (used <= left) {
                    pay = ChargeAtRate(rate, f, used);
                } else {
                    pay = ChargeAtRate(rate, f, left);
                    oPay = ChargeAtRate(oRate, f, used - left);
                }
                chargeMember(ip, memNo, pay + oPay);
            }
        }
        const QVariant comNo = row->comNo != 0     ? QVariant(row->comNo)
                               : stationComNo >= 0 ? QVariant(stationComNo)
                                                   : QVariant();
        const bool remainder = !member && (used == 0 || booked > used);
        if (elapsed == 0) {
            db.execute(QStringLiteral("DELETE FROM Booking WHERE BookNo=?"), {row->bookNo});
        } else {
            const int n = db.execute(
                QStringLiteral("UPDATE Booking SET ComNo=?, BEnd=?, BDur=?, Pay=?, OPay=?, "
                               "BDone=1 WHERE BookNo=? AND BEnd=0 AND Pay=0 AND BDone=0"),
                {comNo, endTime, used, pay, oPay, row->bookNo});
            if (n != 1)
                throw DbError(QStringLiteral("The booking was changed meanwhile."));
        }
        if (remainder) {
            db.execute(QStringLiteral("INSERT INTO Booking (CustIC, BDate, BDur, BStart, BEnd, "
                                      "Pay, OPay, BDone, OLog) VALUES (?, ?, ?, 0, 0, 0, 0, 0, ?)"),
                       {key->userID, today, booked - used, CurrentOpCode});
        }
        t.commit();
        ForgetSessionAddress(row->bookNo);
        if (endListener())
            endListener()({ip, sessionKey, now});
        return SessionEndResult::Ended;
    } catch (const DbError& e) {
        ReportServerError(ip + QStringLiteral(": ") + e.text(), true);
        return SessionEndResult::Failed;
    }
}
} // namespace

bool LogoutStation(const QString& ip, const QString& sessionKey, LogoutBy by, int ownBookNo)
{
    return endSession(ip, sessionKey, by, ownBookNo, Clock::instance().now()) ==
           SessionEndResult::Ended;
}

void SetSessionEndListener(const void* owner, std::function<void(const SessionEndMade&)> listener)
{
    endListenerOwner() = owner;
    endListener() = std::move(listener);
}

void RemoveSessionEndListener(const void* owner)
{
    if (endListenerOwner() != owner)
        return;
    endListenerOwner() = nullptr;
    endListener() = {};
}

SessionEndResult EndSession(const QString& ip, const QString& sessionKey, LogoutBy by,
                            int ownBookNo)
{
    return endSession(ip, sessionKey, by, ownBookNo, Clock::instance().now());
}

SessionEndResult EndSessionAgain(const SessionEndMade& end)
{
    return endSession(end.ip, end.sessionKey, end.by, end.ownBookNo, end.at);
}
