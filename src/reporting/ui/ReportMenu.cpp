/*
 * Runs the Report and Graph menu items. Each one checks that the operator is the supervisor,
 * presets the period on the shared filter dialog and shows it modally. Unless the dialog was
 * cancelled, it then passes the chosen FromDate and ToDate either to a report or to a new chart
 * window. Both items go through presetPeriod, so a period code means the same thing in both menus.
 */
#include "reporting/ui/ReportMenu.h"

#include "reporting/ui/ChartWindow.h"
#include "reporting/ui/frmGphOpt.h"
#include "reporting/ui/frmRptOpt.h"
#include "reporting/ui/modReport.h"

#include "operators/CurrentOperator.h"
#include "platform/HelpAgent.h"
#include "windows/MainServices.h"

namespace {
// Both filters preset a period (1 daily .. 4 yearly) the same way.
template <typename Filter> void presetPeriod(Filter& dialog, int Period)
{
    switch (Period) {
    case 1:
        dialog.SetDayDiff();
        break;
    case 2:
        dialog.SetWeekDiff();
        break;
    case 3:
        dialog.SetMonthDiff();
        break;
    // Every value other than 1 to 3 presets a yearly span, not just 4; for example, 0 or 7 also
    // give the year.
    default:
        dialog.SetYearDiff();
        break;
    }
}
} // namespace

void RunPeriodReportMenu(QWidget* owner, int Kind, int Period)
{
    if (!IsSupervisor()) {
        ShowErrorResult(QStringLiteral("Only the supervisor can print reports."));
        return;
    }
    // The filter is a single shared dialog that comes from instance(). Its bCancelRpt, FromDate
    // and ToDate are read only after exec() returns.
    frmRptOpt& dialog = frmRptOpt::instance(owner);
    presetPeriod(dialog, Period);
    dialog.exec();
    if (dialog.bCancelRpt)
        return;
    ShowPeriodReport(Kind, Period, dialog.FromDate, dialog.ToDate, dialog.bChanged);
}

void RunGraphMenu(QWidget* owner, int item, int Period)
{
    if (!IsSupervisor()) {
        ShowErrorResult(QStringLiteral("Only the supervisor can see the charts."));
        return;
    }
    frmGphOpt& dialog = frmGphOpt::instance(owner);
    presetPeriod(dialog, Period);
    const ChartPeriod period =
        Period >= 1 && Period <= 3 ? ChartPeriod(Period - 1) : ChartPeriod::Yearly;
    dialog.exec();
    if (dialog.bCancelRpt)
        return;
    // A date that does not exist reads as day 0; a chart of the days before it would start
    // before the first day there is.
    if (dialog.ToDate <= 0) {
        AgentSay(kChartEndDateError, QStringLiteral("Date Error"), QStringLiteral("Alert"), false,
                 false, false, true);
        return;
    }
    auto* window = new ChartWindow(item == 0 ? ChartFamily::Income : ChartFamily::Spending, period);
    // A negative start is raised to day 0. The end needs no such step, because an end of 0 or less
    // was refused above.
    window->FromDate = std::max(0L, dialog.FromDate);
    window->ToDate = dialog.ToDate;
    ShowChildWindow(window);
    window->Load();
}
