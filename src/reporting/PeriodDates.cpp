/*
 * Checks the three boxes of a period date in a fixed order and returns the first refusal it finds:
 * an empty box, then a year not four characters long, then a date the codec gives as day 0 or
 * earlier.
 */
#include "reporting/PeriodDates.h"

#include "data/Codecs.h"

std::optional<DateRefusal> CheckPeriodDate(const QString& which, const QString& day,
                                           const QString& month, const QString& year)
{
    // Trimming first means a box of spaces counts as empty; boxes are tried day, month, year, so
    // the leftmost empty one is named.
    const QString parts[3] = {day.trimmed(), month.trimmed(), year.trimmed()};
    for (int box = 0; box < 3; ++box)
        if (parts[box].isEmpty())
            return DateRefusal{box, QStringLiteral("Please type the day, month and year of the "
                                                   "%1 date.")
                                        .arg(which)};
    // Only the length is checked here, so "99" is refused with box 2.
    if (parts[2].size() != 4)
        return DateRefusal{
            2, QStringLiteral("Please type the year of the %1 date with four digits.").arg(which)};
    // Day 0 stands for "no date" everywhere, so 30-12-1899 and earlier are refused too.
    if (DateFromParts(parts[0], parts[1], parts[2]) <= 0) {
        // The month box gets the focus only when it is not a number from 1 to 12; for "31", "02",
        // "2023" the month is fine, so the day box is named.
        const bool badMonth = !IsDigits(parts[1]) || parts[1].toInt() < 1 || parts[1].toInt() > 12;
        return DateRefusal{badMonth ? 1 : 0,
                           QStringLiteral("The %1 date %2-%3-%4 does not exist.")
                               .arg(which, PadDatePart(parts[0]), PadDatePart(parts[1]), parts[2])};
    }
    return std::nullopt;
}

QString PadDatePart(const QString& text)
{
    // "5" gives "05", while "12" or "x" come back unchanged.
    return text.size() == 1 && IsDigits(text) ? QLatin1Char('0') + text : text;
}
