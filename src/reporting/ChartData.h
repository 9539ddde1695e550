#pragma once

#include "reporting/ChartBuckets.h"

#include <QVector>
#include <optional>

class Connection;

enum class ChartFamily
{
    Income,  // "Payment" and "Overdue Payment" of the bookings
    Spending // "Hardware Cost" and "Software Cost" of the purchases
};

// The amounts of one chart: every row of its period and two series; a cell holds the sum
// of its row, or nothing when no booking or purchase fell on it.
struct ChartData
{
    ChartFamily family = ChartFamily::Income;
    ChartPeriod period = ChartPeriod::Daily;
    int fromDate = 0;
    int toDate = 0;
    QStringList rows;
    QStringList seriesNames;
    QVector<QVector<std::optional<double>>> cells; // [series][row]
    // Whether each series' table had any row in the period.
    bool seriesHasRows[2] = {false, false};

    bool isEmpty() const { return !seriesHasRows[0] && !seriesHasRows[1]; }
};

// The series names of the family, in column order.
QStringList ChartSeriesNames(ChartFamily family);

// The rows of the period with empty cells.
ChartData EmptyChartData(ChartFamily family, ChartPeriod period, int fromDate, int toDate,
                         const QLocale& locale = QLocale());

// Reads the chart's amounts, fromDate..toDate inclusive: the bookings' Pay and OPay, or
// the units times the unit cost of the hardware and of the software bought, summed per
// day by the database and added to the day's row. A Null amount counts as 0.
ChartData LoadChartData(Connection& connection, ChartFamily family, ChartPeriod period,
                        int fromDate, int toDate, const QLocale& locale = QLocale());

// The end date of a chart must be a real date: 0 (a date that does not exist) is
// refused with this text; a start that would fall before day 0 is taken as day 0.
inline const QString kChartEndDateError = QStringLiteral("The ending date is not a valid date.");
