#include "reporting/ChartData.h"

#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Statement.h"

namespace {
// Per day of the range: the day and its one or two sums, ascending; the sums of the amounts
// to the cent, as every report shows them.
const char* const kIncomeSql =
    "SELECT BDate,SUM(RoundToCent(Pay)),SUM(RoundToCent(OPay)) FROM Booking "
    "WHERE BDate>=?1 AND BDate<=?2 GROUP BY BDate ORDER BY BDate";
const char* const kHardwareSql =
    "SELECT HPDate,SUM(RoundToCent(HUnit*RoundToCent(HUCost))) FROM Hardware "
    "WHERE HPDate>=?1 AND HPDate<=?2 GROUP BY HPDate ORDER BY HPDate";
const char* const kSoftwareSql =
    "SELECT SPDate,SUM(RoundToCent(SUnit*RoundToCent(SUCost))) FROM Software "
    "WHERE SPDate>=?1 AND SPDate<=?2 GROUP BY SPDate ORDER BY SPDate";

// Adds each day's sums (result columns 1..) to series firstSeries.. of the chart. True
// when the query gave any day.
bool addDays(Connection& connection, const char* sql, int firstSeries, ChartData& chart)
{
    Statement st(connection, QString::fromLatin1(sql));
    st.bind(1, chart.fromDate).bind(2, chart.toDate);
    const int sums = st.columnCount() - 1;
    bool any = false;
    while (st.step()) {
        any = true;
        const int row = ChartRowOf(chart.period, chart.fromDate, st.value(0).toInt());
        if (row < 0) {
            // Days come in order: past the last week nothing more has a row.
            if (chart.period == ChartPeriod::Weekly)
                break;
            continue;
        }
        for (int s = 0; s < sums; ++s) {
            std::optional<double>& cell = chart.cells[firstSeries + s][row];
            cell = RoundToCent(cell.value_or(0.0) + st.value(1 + s).toDouble());
        }
    }
    return any;
}
} // namespace

QStringList ChartSeriesNames(ChartFamily family)
{
    if (family == ChartFamily::Income)
        return {QStringLiteral("Payment"), QStringLiteral("Overdue Payment")};
    return {QStringLiteral("Hardware Cost"), QStringLiteral("Software Cost")};
}

ChartData EmptyChartData(ChartFamily family, ChartPeriod period, int fromDate, int toDate,
                         const QLocale& locale)
{
    ChartData chart;
    chart.family = family;
    chart.period = period;
    chart.fromDate = fromDate;
    chart.toDate = toDate;
    chart.rows = ChartRowLabels(period, fromDate, locale);
    chart.seriesNames = ChartSeriesNames(family);
    chart.cells.fill(QVector<std::optional<double>>(chart.rows.size()), 2);
    return chart;
}

ChartData LoadChartData(Connection& connection, ChartFamily family, ChartPeriod period,
                        int fromDate, int toDate, const QLocale& locale)
{
    ChartData chart = EmptyChartData(family, period, fromDate, toDate, locale);
    if (family == ChartFamily::Income) {
        chart.seriesHasRows[0] = chart.seriesHasRows[1] = addDays(connection, kIncomeSql, 0, chart);
    } else {
        chart.seriesHasRows[0] = addDays(connection, kHardwareSql, 0, chart);
        chart.seriesHasRows[1] = addDays(connection, kSoftwareSql, 1, chart);
    }
    return chart;
}
