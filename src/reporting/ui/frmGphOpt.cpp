#include "reporting/ui/frmGphOpt.h"

#include "data/Codecs.h"
#include "platform/Clock.h"

#include <QPointer>

namespace {
// Days before the end date at which each period's chart starts: a week of days, a month
// of weeks, a year of months, ten years.
long spanOf(int periodType)
{
    static const long spans[] = {6, 29, 364, 3653};
    return periodType >= 0 && periodType < 4 ? spans[periodType] : -1;
}
} // namespace

frmGphOpt::frmGphOpt(QWidget* parent)
    : PeriodFilterDialog(QStringLiteral("frmGphOpt"), QStringLiteral("Graph Filter"),
                         {QStringLiteral("Calculate until:")}, parent)
{
}

frmGphOpt& frmGphOpt::instance(QWidget* parent)
{
    static QPointer<frmGphOpt> dialog;
    if (!dialog)
        dialog = new frmGphOpt(parent);
    return *dialog;
}

void frmGphOpt::onLoad()
{
    if (FromDate == 0 && ToDate == 0)
        SetDayDiff();
}

void frmGphOpt::preset(int periodType)
{
    nPeriodType = periodType;
    ToDate = ToDayNumber(Clock::instance().now().date());
    FromDate = ToDate - spanOf(periodType);
    ensureLoaded();
    ShowDate();
}

void frmGphOpt::SetDayDiff()
{
    preset(0);
}
void frmGphOpt::SetWeekDiff()
{
    preset(1);
}
void frmGphOpt::SetMonthDiff()
{
    preset(2);
}
void frmGphOpt::SetYearDiff()
{
    preset(3);
}

void frmGphOpt::ShowDate()
{
    const long to = ToDate;
    setRow(0, to);
    ToDate = to;
    if (spanOf(nPeriodType) >= 0)
        FromDate = ToDate - spanOf(nPeriodType);
}

void frmGphOpt::onBoxChanged(int)
{
    ToDate = DateFromParts(boxText(0), boxText(1), boxText(2));
    if (spanOf(nPeriodType) >= 0)
        FromDate = ToDate - spanOf(nPeriodType);
}

bool frmGphOpt::onButton(int index)
{
    bCancelRpt = true;
    // An end date that does not exist would chart a period around 1899.
    if (index == 0 && !checkRow(0, QStringLiteral("end")))
        return false;
    bCancelRpt = index == 1;
    return true;
}
