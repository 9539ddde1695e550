#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// The billing arithmetic: rates per hour (single precision, as the columns are read),
// money to time, minutes to time and the minutes a member's credit buys.

// (100 - discount) / 100 for a discount above 0 and below 100, otherwise 1.
float DiscountFactor(float discount);
// What minutes cost at a rate per hour and a discount factor, rounded to the cent. The money
// is reckoned on the decimal values of the rate and the factor (3.3, not the 3.2999999523 of
// its single-precision value), so a charge is what the rate says, to the cent.
double ChargeAtRate(float rate, float factor, int minutes);
// The station's normal and overtime rates; the settings row's rates for an unknown station.
float GetPayRate(const QString& ip);
float GetOPayRate(const QString& ip);
// The member's discount in percent; 0 when there is no such member.
float GetMemberDiscount(int memNo);
// The time that money buys at the station's rate ("00:00:00" when nothing or on failure;
// "10:00:00" for a discount of 100 or more).
QString MoneyToTime(const QString& ip, double money, float discount);
// Pure arithmetic of MoneyToTime, given the station's rate.
QString MoneyToTimeAtRate(float rate, double money, float discount);
// Days, hours and minutes of a number of minutes as "DD:HH:MM".
QString MinutesToTime(double minutes);
// A member's credit columns as stored (each may be NULL), read on the shared connection;
// nothing when there is no such member. Throws a DbError on failure.
struct MemberCredit
{
    QVariant curUsage, maxUsage, discount;
};
std::optional<MemberCredit> ReadMemberCredit(int memNo);
// The minutes the member's remaining credit buys at the station; 0 when none.
int GetMemberMinutes(const QString& ip, int memNo);
// Pure arithmetic of GetMemberMinutes; false when the discounted price is nothing.
bool MemberMinutesAtRate(float rate, double maxUsage, double curUsage, float discount,
                         int& minutes);
