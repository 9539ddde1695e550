#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// The periods of the income and spending charts and their rows.
enum class ChartPeriod
{
    Daily,   // 7 weekdays, the first that of the start
    Weekly,  // "1st Week" .. "5th Week"
    Monthly, // 13 months from the month of the start
    Yearly   // 11 years from the year of the start
};

// Days before the end date at which the chart of the period starts: a week of days, a
// month of weeks, a year of months, ten years.
int ChartSpan(ChartPeriod period);
int ChartRowCount(ChartPeriod period);

// The row (from 0) that a day's amounts add to in a chart starting on fromDate, or -1 when
// the day falls on no row. Worked out on the day numbers, so no locale can lose a day:
// the weekday row repeats every 7 days; week rows hold 6, 7, 7, 7 and 7 days (a 30-day
// period ends with 3); months and years count from the start's month and year.
int ChartRowOf(ChartPeriod period, int fromDate, int dayNumber);

// The row labels: weekday names, "1st Week" .., "<month name> <year>", the year.
QStringList ChartRowLabels(ChartPeriod period, int fromDate, const QLocale& locale = QLocale());

// "Note: This result is extracted from dd-mm-yyyy to dd-mm-yyyy."
QString ChartFootnote(int fromDate, int toDate);
inline const QString kChartNoDataFootnote =
    QStringLiteral("Warning: No data exist in the selected period!");
