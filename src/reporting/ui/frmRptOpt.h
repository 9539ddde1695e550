#pragma once

#include "reporting/ui/PeriodFilterDialog.h"

// "Report Filter": the date range of a period report, preset by period and editable at
// both ends. bChanged tells the caller that the range is no longer the preset one.
class frmRptOpt : public PeriodFilterDialog
{
    Q_OBJECT
public:
    explicit frmRptOpt(QWidget* parent = nullptr);

    bool bChanged = false;

    void SetDayDiff();
    void SetWeekDiff();
    void SetMonthDiff();
    void SetYearDiff();

    // The one instance of the run, owned by the given parent on first use.
    static frmRptOpt& instance(QWidget* parent = nullptr);

protected:
    void onLoad() override;
    void onBoxChanged(int index) override;
    bool onButton(int index) override;

private:
    void preset(int daysBack);
    void ShowDates();

    long m_presetFromDate = 0;
    long m_presetToDate = 0;
};
