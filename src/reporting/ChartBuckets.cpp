/*
 * Maps day numbers onto the rows of the income and spending charts. ChartSpan sets how far before
 * the end date a chart starts, and ChartRowCount fixes its rows. ChartRowOf places a day in a row,
 * and ChartRowLabels names the rows. Counts agree for each period (7, 5, 13, 11 labels), so any
 * row ChartRowOf returns indexes a label.
 */
#include "reporting/ChartBuckets.h"

#include "data/Codecs.h"

namespace {
int monthIndex(const QDate& d)
{
    // Months counted from year 0, so a difference crosses year ends: December 2023 to January 2024
    // gives 1.
    return d.year() * 12 + d.month() - 1;
}
} // namespace

int ChartSpan(ChartPeriod period)
{
    switch (period) {
    case ChartPeriod::Daily:
        return 6;
    case ChartPeriod::Weekly:
        return 29;
    case ChartPeriod::Monthly:
        return 364;
    case ChartPeriod::Yearly:
        break;
    }
    // Yearly, and any value outside the enum, get ten years of days.
    return 3653;
}

int ChartRowCount(ChartPeriod period)
{
    switch (period) {
    case ChartPeriod::Daily:
        return 7;
    case ChartPeriod::Weekly:
        return 5;
    case ChartPeriod::Monthly:
        return 13;
    case ChartPeriod::Yearly:
        break;
    }
    return 11;
}

int ChartRowOf(ChartPeriod period, int fromDate, int dayNumber)
{
    const int offset = dayNumber - fromDate;
    if (offset < 0)
        return -1;
    int row = -1;
    switch (period) {
    case ChartPeriod::Daily:
        // Only offsets 0..6 occur with the Daily span of 6, so each row holds one day; offset 9
        // would give row 2, the start's weekday plus two.
        row = offset % 7;
        break;
    case ChartPeriod::Weekly:
        // Offsets 0..5 give row 0 and 6..12 row 1; 27..33 give row 4, so the span's last offsets
        // 27..29 fill 3 days of it, and offset 34 gives 5, refused below.
        row = (offset + 1) / 7;
        break;
    case ChartPeriod::Monthly:
        // Start 2024-01-31 and day 2024-03-01 give row 2, whatever the day of the month.
        row = monthIndex(FromDayNumber(dayNumber)) - monthIndex(FromDayNumber(fromDate));
        break;
    case ChartPeriod::Yearly:
        row = FromDayNumber(dayNumber).year() - FromDayNumber(fromDate).year();
        break;
    }
    // Rows at or past the count become -1, like days before the start.
    return row < ChartRowCount(period) ? row : -1;
}

QStringList ChartRowLabels(ChartPeriod period, int fromDate, const QLocale& locale)
{
    QStringList labels;
    const QDate from = FromDayNumber(fromDate);
    switch (period) {
    case ChartPeriod::Daily:
        for (int i = 0; i < 7; ++i)
            labels << locale.dayName(from.addDays(i).dayOfWeek(), QLocale::LongFormat);
        break;
    case ChartPeriod::Weekly:
        labels << QStringLiteral("1st Week") << QStringLiteral("2nd Week")
               << QStringLiteral("3rd Week") << QStringLiteral("4th Week")
               << QStringLiteral("5th Week");
        break;
    case ChartPeriod::Monthly:
        for (int i = 0; i < 13; ++i) {
            // Counting from the 1st of the start's month keeps addMonths from clamping a day such
            // as 31 to a shorter month.
            const QDate month = QDate(from.year(), from.month(), 1).addMonths(i);
            // The month name is trimmed, and the year is added so 13 months never repeat a label.
            labels << locale.standaloneMonthName(month.month(), QLocale::LongFormat).trimmed() +
                          QLatin1Char(' ') + QString::number(month.year());
        }
        break;
    case ChartPeriod::Yearly:
        for (int i = 0; i < 11; ++i)
            labels << QString::number(from.year() + i);
        break;
    }
    return labels;
}

QString ChartFootnote(int fromDate, int toDate)
{
    return QStringLiteral("Note: This result is extracted from ") + FormatDayNumber(fromDate) +
           QStringLiteral(" to ") + FormatDayNumber(toDate) + QStringLiteral(".");
}
