#pragma once

#include "reporting/ui/PeriodFilterDialog.h"

// "Graph Filter": only the end date of a chart is typed; the start follows it by the
// span of the chosen period.
class frmGphOpt : public PeriodFilterDialog
{
    Q_OBJECT
public:
    explicit frmGphOpt(QWidget* parent = nullptr);

    void SetDayDiff();
    void SetWeekDiff();
    void SetMonthDiff();
    void SetYearDiff();

    static frmGphOpt& instance(QWidget* parent = nullptr);

protected:
    void onLoad() override;
    void onBoxChanged(int index) override;
    bool onButton(int index) override;

private:
    void preset(int periodType);
    void ShowDate();

    int nPeriodType = 0;
};
