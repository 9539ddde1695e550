/*
 * Converts between the stored forms of dates, times and money and their Qt and text forms: dates
 * as day numbers from DayZero, times as seconds since midnight, money as whole cents. Every money
 * helper goes through centsOf, which rounds half away from zero on the amount's decimal value;
 * RoundToCent and FormatMoney fall back to the raw double when it fails. The text helpers join and
 * split identity card, phone and date boxes, and check typed parts before building a day number.
 */
#include "data/Codecs.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

QDate DayZero()
{
    return QDate(1899, 12, 30);
}
int ToDayNumber(const QDate& date)
{
    // An invalid date gives 0, the same number as DayZero itself.
    return date.isValid() ? int(DayZero().daysTo(date)) : 0;
}
QDate FromDayNumber(int dayNumber)
{
    return DayZero().addDays(dayNumber);
}
QString FormatDayNumber(int dayNumber)
{
    return FromDayNumber(dayNumber).toString(QStringLiteral("dd-MM-yyyy"));
}

int ToTimeOfDay(const QTime& time)
{
    // Milliseconds are cut to whole seconds; an invalid time gives 0, the not-set value.
    return time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0;
}
QTime FromTimeOfDay(int seconds)
{
    return QTime(0, 0).addSecs(seconds);
}
QString FormatTimeOfDay(int seconds)
{
    return FromTimeOfDay(seconds).toString(QStringLiteral("hh:mm"));
}

int SessionTimeOfDay(const QTime& time)
{
    const int s = ToTimeOfDay(time);
    // For example 00:00:30 gives 30 and is returned as 60; 00:01:05 gives 65 and stays.
    return s < 60 ? 60 : s;
}

namespace {
// The cents of an amount; false beyond 10^16, where a double holds no cents any more and
// the cents would not fit a 64-bit number.
bool centsOf(double amount, qint64& cents)
{
    cents = 0;
    if (!std::isfinite(amount) || std::fabs(amount) >= 1e16)
        return false;
    // Far from half a cent the binary and the decimal value round alike: the quick way serves
    // every amount already in cents (reports and charts round each row they add up). Below
    // 10^9 the two values differ by far less than the margin left here.
    if (std::fabs(amount) < 1e9) {
        const double scaled = amount * 100.0;
        const double nearest = std::round(scaled);
        // For example 12.34 scales to about 1234 and is taken here, while 1.005 scales to just
        // under 100.5, too close to the half, and goes on to the decimal path.
        if (std::fabs(scaled - nearest) < 0.49) {
            cents = qint64(nearest);
            return true;
        }
    }
    // The decimal value: fifteen significant digits, d.dddddddddddddde±x, taken as a whole
    // number of fifteen digits and a power of ten.
    char text[40];
    // The text is a digit, a point, fourteen digits, 'e' and a signed exponent, so the digits sit
    // at indexes 0 and 2 to 15 and the exponent starts at 17. Example 1.005: digits
    // 100500000000000, exponent 0, shift -12, unit 10^12, cents 100, and the remainder is exactly
    // half a unit, so 101.
    const auto written = std::to_chars(text, text + sizeof text - 1, std::fabs(amount),
                                       std::chars_format::scientific, 14);
    *written.ptr = '\0';
    qint64 digits = text[0] - '0';
    for (int i = 2; i < 16; ++i)
        digits = digits * 10 + (text[i] - '0');
    // digits x 10^(exponent - 14) is the amount, so digits x 10^(exponent - 12) its cents.
    const int shift = std::atoi(text + 17) - 12;
    // Only amounts of 10^12 and more reach here, and below 10^16 the shift is at most 3, so the
    // product fits in 64 bits.
    if (shift >= 0) {
        cents = digits;
        for (int i = 0; i < shift; ++i)
            cents *= 10;
    } else if (shift >= -15) {
        qint64 unit = 1;
        for (int i = 0; i < -shift; ++i)
            unit *= 10;
        cents = digits / unit;
        if (2 * (digits % unit) >= unit) // a half goes away from zero
            ++cents;
    }
    // The magnitude is rounded first, so a negative half also goes away from zero.
    if (amount < 0)
        cents = -cents;
    return true;
}
} // namespace

qint64 ToCents(double amount)
{
    qint64 cents = 0;
    // Finite amounts too large for cents saturate to the qint64 limits; NaN and infinity give 0.
    if (!centsOf(amount, cents) && std::isfinite(amount))
        return amount < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return cents;
}

double RoundToCent(double amount)
{
    qint64 cents = 0;
    if (!centsOf(amount, cents))
        return amount;
    // Zero cents gives +0.0, so -0.001 does not come back as -0.0.
    return cents == 0 ? 0.0 : double(cents) / 100.0;
}

QString FormatMoney(double amount)
{
    qint64 cents = 0;
    if (!centsOf(amount, cents))
        return QString::number(amount, 'f', 2);
    // The sign is added only for nonzero cents, so -0.004 shows as "0.00"; -1234 cents shows as
    // "-12.34".
    const qint64 whole = cents < 0 ? -cents : cents;
    return (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(whole / 100) +
           QLatin1Char('.') + QStringLiteral("%1").arg(whole % 100, 2, 10, QLatin1Char('0'));
}

double DecimalOf(float value)
{
    if (!std::isfinite(value))
        return double(value);
    char text[32];
    // The shortest text that reads back as the same float, such as "3.3"; if parsing fails d keeps
    // the widened value.
    const auto written = std::to_chars(text, text + sizeof text, value); // shortest
    double d = double(value);
    std::from_chars(text, written.ptr, d);
    return d;
}

bool IsDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString JoinICNo(const QString& p1, const QString& p2, const QString& p3)
{
    return p1 + QLatin1Char('-') + p2 + QLatin1Char('-') + p3;
}

bool SplitICNo(const QString& icNo, QString& p1, QString& p2, QString& p3)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{6})-(\\d{2})-(\\d{4})$"));
    const auto m = re.match(icNo);
    if (!m.hasMatch())
        return false;
    p1 = m.captured(1);
    p2 = m.captured(2);
    p3 = m.captured(3);
    return true;
}

QString JoinPhoneNo(const QString& area, const QString& number)
{
    // An empty number gives empty text even when an area is set.
    if (number.isEmpty())
        return {};
    return area + QLatin1Char('-') + number;
}

void SplitPhoneNo(const QString& phone, QString& area, QString& number)
{
    // Only the first dash splits: "03-1234-5678" gives area "03" and number "1234-5678".
    const int dash = phone.indexOf(QLatin1Char('-'));
    if (dash < 0) {
        area.clear();
        number = phone;
        return;
    }
    area = phone.left(dash);
    number = phone.mid(dash + 1);
}

int DateFromParts(const QString& day, const QString& month, const QString& year)
{
    const QString d = day.trimmed(), m = month.trimmed(), y = year.trimmed();
    // A valid date on DayZero also comes back as 0, the same as a rejected one.
    if (!IsDigits(d) || d.size() > 2 || !IsDigits(m) || m.size() > 2 || !IsDigits(y) ||
        y.size() != 4)
        return 0;
    const QDate date(y.toInt(), m.toInt(), d.toInt());
    return date.isValid() ? ToDayNumber(date) : 0;
}

void SplitDate(int dayNumber, QString& day, QString& month, QString& year)
{
    const QDate date = FromDayNumber(dayNumber);
    // When the date is invalid the caller's text is kept and only padded.
    if (date.isValid()) {
        day = QString::number(date.day());
        month = QString::number(date.month());
        year = QString::number(date.year());
    }
    auto pad = [](QString& s) {
        s = s.trimmed();
        if (s.isEmpty())
            s = QStringLiteral("01");
        else if (s.size() == 1)
            s.prepend(QLatin1Char('0'));
    };
    pad(day);
    pad(month);
    // A short or empty year becomes "1899".
    if (year.size() < 4)
        year = QStringLiteral("1899");
}

std::optional<int> ToMinutes(int dayNumber, int timeOfDaySeconds)
{
    if (timeOfDaySeconds < 0 || timeOfDaySeconds >= 86400)
        return std::nullopt;
    // Computed in 64 bits, then checked against int: day 2 at 3600 seconds gives 2940.
    const qint64 minutes = qint64(dayNumber) * 1440 + timeOfDaySeconds / 60;
    if (minutes < std::numeric_limits<int>::min() || minutes > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(minutes);
}
