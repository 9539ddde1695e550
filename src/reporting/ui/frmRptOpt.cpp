#include "reporting/ui/frmRptOpt.h"

#include "data/Codecs.h"
#include "platform/Clock.h"
#include "platform/HelpAgent.h"

#include <QPointer>

namespace {
long today()
{
    return ToDayNumber(Clock::instance().now().date());
}
} // namespace

frmRptOpt::frmRptOpt(QWidget* parent)
    : PeriodFilterDialog(QStringLiteral("frmRptOpt"), QStringLiteral("Report Filter"),
                         {QStringLiteral("From:"), QStringLiteral("To:")}, parent)
{
}

frmRptOpt& frmRptOpt::instance(QWidget* parent)
{
    static QPointer<frmRptOpt> dialog;
    if (!dialog)
        dialog = new frmRptOpt(parent);
    return *dialog;
}

void frmRptOpt::onLoad()
{
    if (FromDate == 0 && ToDate == 0) {
        FromDate = ToDate = today();
        ShowDates();
    }
}

void frmRptOpt::preset(int daysBack)
{
    ToDate = today();
    FromDate = ToDate - daysBack;
    ensureLoaded();
    ShowDates();
}

void frmRptOpt::SetDayDiff()
{
    preset(0);
}
void frmRptOpt::SetWeekDiff()
{
    preset(6);
}
void frmRptOpt::SetMonthDiff()
{
    preset(29);
}
void frmRptOpt::SetYearDiff()
{
    preset(364);
}

void frmRptOpt::ShowDates()
{
    // Filling a row box by box passes through mixed dates; the saved copies put the
    // range back once each row is complete.
    const long from = FromDate, to = ToDate;
    setRow(0, from);
    setRow(1, to);
    FromDate = from;
    ToDate = to;
    m_presetFromDate = FromDate;
    m_presetToDate = ToDate;
    bChanged = false;
}

void frmRptOpt::onBoxChanged(int index)
{
    if (index < 3)
        FromDate = DateFromParts(boxText(0), boxText(1), boxText(2));
    else
        ToDate = DateFromParts(boxText(3), boxText(4), boxText(5));
}

bool frmRptOpt::onButton(int index)
{
    bCancelRpt = true;
    // A date that does not exist, or is not complete, is refused rather than read as day 0,
    // which would run the report from 1899 or end it before it starts.
    if (index == 0 &&
        (!checkRow(0, QStringLiteral("starting")) || !checkRow(1, QStringLiteral("ending"))))
        return false;
    bCancelRpt = index == 1;
    bChanged = FromDate != m_presetFromDate || ToDate != m_presetToDate;
    // Cancel with dates that are not real dates has no order to check.
    if (FromDate > ToDate && FromDate > 0 && ToDate > 0) {
        bCancelRpt = true;
        AgentSay(QStringLiteral("The starting date is larger than the ending date."),
                 QStringLiteral("Date Error"), QStringLiteral("Alert"), false, false, false, true);
    }
    return true;
}
