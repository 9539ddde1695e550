/*
 * Holds the billing arithmetic. It reads station rates from the station's Computer row, or from
 * the options when there is none, and member discounts from the Member table. It turns money or
 * minutes into "DD:HH:MM" strings and a member's credit into whole minutes. Money is handled in
 * whole cents and rates in integer units, so each division is on integers. Zero, 100 days or more,
 * and input that cannot be converted give kNoTimeLeft; a discount of 100 or more gives
 * kAdminTimeLeft. Database failures are reported and fall back to the option rate or to zero.
 */
#include "server/Rates.h"

#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Options.h"
#include "data/Statement.h"
#include "server/ServerErrors.h"
#include "server/StationFrame.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {
// To the nearest whole number, a half to the even neighbour; nothing outside 32 bits.
std::optional<qint64> rounded(double v)
{
    // NaN and infinity give nothing; keeping results within int range also keeps later products
    // such as cents*60*1000000 inside qint64.
    if (!std::isfinite(v))
        return std::nullopt;
    const double r = std::nearbyint(v);
    if (r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max())
        return std::nullopt;
    return qint64(r);
}

QString twoDigits(qint64 n)
{
    // At least two digits with leading zeros: 7 gives "07", while 123 stays "123".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString joinTime(qint64 days, qint64 hours, qint64 minutes)
{
    return twoDigits(days) + QLatin1Char(':') + twoDigits(hours) + QLatin1Char(':') +
           twoDigits(minutes);
}

float stationRate(const QString& ip, const char* column, const char* option)
{
    // The option rate is the default, kept when the station has no row or the read fails.
    float rate = float(GetOptionDouble(QLatin1String(option)));
    try {
        // The column comes from the two fixed names above, never from outside.
        Statement& st = SharedConnection().cached(
            QStringLiteral("SELECT %1 FROM Computer WHERE IPAddr=? ORDER BY IPAddr, ComNo LIMIT 1")
                .arg(QLatin1String(column)));
        st.bind(1, ip);
        if (st.step()) {
            const QVariant v = st.value(0);
            st.reset();
            // A NULL rate column is thrown, caught below, reported with the address, and the
            // option rate is returned.
            if (v.isNull())
                throw DbError(QStringLiteral("Invalid use of Null"));
            rate = float(v.toDouble());
        } else {
            st.reset();
        }
    } catch (const DbError& e) {
        ReportServerError(ip + QStringLiteral(": ") + e.text(), true);
    }
    return rate;
}
} // namespace

float DiscountFactor(float discount)
{
    // For example, a discount of 20 gives 0.8, while 0, negative values and 100 or more give 1.
    return discount > 0 && discount < 100 ? float((100.0 - discount) / 100.0) : 1.0f;
}

double ChargeAtRate(float rate, float factor, int minutes)
{
    // For example, rate 3.3, factor 1 and 90 minutes give 3.3 * 1.5 = 4.95.
    return RoundToCent(DecimalOf(rate) * DecimalOf(factor) * (minutes / 60.0));
}

float GetPayRate(const QString& ip)
{
    return stationRate(ip, "Pay", "PayUnit");
}

float GetOPayRate(const QString& ip)
{
    return stationRate(ip, "OPay", "OPayUnit");
}

float GetMemberDiscount(int memNo)
{
    try {
        const QVariant v = SharedConnection().scalar(
            QStringLiteral("SELECT Discount FROM Member WHERE MemNo=?"), {memNo});
        // No row or a NULL column both count as no discount.
        if (!v.isValid() || v.isNull())
            return 0;
        return float(v.toDouble());
    } catch (const DbError& e) {
        ReportServerError(e.text(), false);
        return 0;
    }
}

QString MoneyToTimeAtRate(float rate, double money, float discount)
{
    const auto c = rounded(money * 100.0);
    if (!c)
        return kNoTimeLeft;
    // Returns before the rate is used, so the rate has no effect here.
    if (discount >= 100)
        return kAdminTimeLeft;
    // The discounted price of an hour in cents: rate 4 with a discount of 25 gives 4 * 0.75 * 100
    // = 300.
    const double hourPrice = discount > 0
                                 ? double(rate) * ((100.0 - double(discount)) / 100.0) * 100.0
                                 : double(rate) * 100.0;
    const auto b = rounded(hourPrice);
    if (!b || *b <= 0 || *c <= 0)
        return kNoTimeLeft;
    // Minutes are truncated: 1000 cents at 300 per hour give 3 hours, a rest of 100 and 100*60/300
    // = 20 minutes, "00:03:20".
    qint64 hours = *c / *b;
    const qint64 rest = *c - hours * *b;
    const qint64 minutes = rest * 60 / *b;
    // Hours past 24 carry into days: 30 hours become "01:06:MM".
    const qint64 days = hours / 24;
    hours -= days * 24;
    if (days == 0 && hours == 0 && minutes == 0)
        return kNoTimeLeft;
    // Times of 100 days or more are refused, like no time at all.
    if (days >= 100)
        return kNoTimeLeft;
    return joinTime(days, hours, minutes);
}

QString MoneyToTime(const QString& ip, double money, float discount)
{
    // The money is checked before any rate is read, as a discount of 100 needs no rate.
    const auto c = rounded(money * 100.0);
    if (!c)
        return kNoTimeLeft;
    if (discount >= 100)
        return kAdminTimeLeft;
    return MoneyToTimeAtRate(GetPayRate(ip), money, discount);
}

QString MinutesToTime(double minutes)
{
    // The bound keeps the later conversions to qint64 in range.
    if (!std::isfinite(minutes) || std::fabs(minutes) > 1e15)
        return kNoTimeLeft;
    // Days are truncated and the rest comes from the rounded total: 1530.6 gives 1 day and 1531 %
    // 1440 = 91, which is 1 hour 31, "01:01:31".
    const qint64 days = qint64(std::trunc(minutes / 1440.0));
    qint64 rest = qint64(std::nearbyint(minutes)) % 1440;
    qint64 hours = 0;
    if (rest > 59) {
        hours = rest / 60;
        rest %= 60;
    }
    // Zero and negative totals end here: -1500 gives days -1 and rest -60, so kNoTimeLeft.
    if (days <= 0 && hours <= 0 && rest <= 0)
        return kNoTimeLeft;
    if (days >= 100)
        return kNoTimeLeft;
    return joinTime(days, hours, rest);
}

bool MemberMinutesAtRate(float rate, double maxUsage, double curUsage, float discount, int& minutes)
{
    minutes = 0;
    // Whole minutes of whole cents at the exact discounted price: the rate in hundredths of
    // cents and the discount in hundredths of a percent keep every step in integers, so no
    // minute is given away or lost to a rounded price.
    const auto credit = rounded((maxUsage - curUsage) * 100.0);
    // The rate in hundredths of cents: 3.3 becomes 33000.
    const auto rateUnits = rounded(double(rate) * 10000.0);
    // No credit left or no rate is not a failure: the member simply gets 0 minutes.
    if (!credit || !rateUnits || *credit <= 0 || *rateUnits <= 0)
        return true;
    const float factor = DiscountFactor(discount);
    // The share of the price in hundredths of a percent: a discount of 12.5 gives 8750, and no
    // discount gives 10000.
    const qint64 share =
        factor < 1.0f ? 10000 - qint64(std::nearbyint(double(discount) * 100.0)) : 10000;
    const qint64 price = *rateUnits * share; // millionths of a cent per hour
    // A discount close enough to 100 that its hundredths round to 10000 leaves a share of 0; false
    // lets GetMemberMinutes report a division by zero.
    if (price <= 0)
        return false;
    // For example, 500 cents at rate 4 (40000) with no discount: 500*60*1000000 / 400000000 = 75
    // minutes.
    const qint64 result = *credit * 60 * 1000000 / price;
    // Clamped so that a very large credit still fits the int result.
    minutes = int(std::min<qint64>(result, std::numeric_limits<int>::max()));
    return true;
}

std::optional<MemberCredit> ReadMemberCredit(int memNo)
{
    Statement& st = SharedConnection().cached(
        QStringLiteral("SELECT CurUsage, MaxUsage, Discount FROM Member WHERE MemNo=?"));
    st.bind(1, memNo);
    std::optional<MemberCredit> credit;
    if (st.step())
        credit = MemberCredit{st.value(0), st.value(1), st.value(2)};
    st.reset();
    return credit;
}

int GetMemberMinutes(const QString& ip, int memNo)
{
    try {
        const auto credit = ReadMemberCredit(memNo);
        if (!credit)
            return 0;
        const QVariant &cur = credit->curUsage, &max = credit->maxUsage,
                       &discount = credit->discount;
        // NULL usage columns give 0 minutes, and a NULL discount counts as none.
        if (cur.isNull() || max.isNull())
            return 0;
        int minutes = 0;
        if (!MemberMinutesAtRate(GetPayRate(ip), max.toDouble(), cur.toDouble(),
                                 discount.isNull() ? 0.0f : float(discount.toDouble()), minutes))
            throw DbError(QStringLiteral("Division by zero"));
        return minutes;
    } catch (const DbError& e) {
        ReportServerError(e.text(), false);
        return 0;
    }
}
