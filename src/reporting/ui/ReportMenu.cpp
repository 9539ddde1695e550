#include "reporting/ui/ReportMenu.h"

#include "reporting/ui/frmRptOpt.h"
#include "reporting/ui/modReport.h"

#include "operators/CurrentOperator.h"
#include "platform/HelpAgent.h"

void RunPeriodReportMenu(QWidget* owner, int Kind, int Period)
{
    if (!IsSupervisor()) {
        ShowErrorResult(QStringLiteral("Only the supervisor can print reports."));
        return;
    }
    frmRptOpt& dialog = frmRptOpt::instance(owner);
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
    default:
        dialog.SetYearDiff();
        break;
    }
    dialog.exec();
    if (dialog.bCancelRpt)
        return;
    ShowPeriodReport(Kind, Period, dialog.FromDate, dialog.ToDate, dialog.bChanged);
}
