#pragma once

#include "reporting/ChartData.h"

#include <QWidget>

class QBarCategoryAxis;
class QBarSeries;
class QChart;
class QChartView;
class QLabel;
class QPushButton;
class QValueAxis;

// The eight income and spending charts (frmDProfitGph .. frmYHSGph, the window's object
// name): what the café earned from bookings or spent on hardware and software, summed per
// weekday, week, month or year of the period. The opener sets FromDate and ToDate, then
// calls Load, which reads the database once; the chart is never refreshed afterwards.
class ChartWindow : public QWidget
{
    Q_OBJECT
public:
    ChartWindow(ChartFamily family, ChartPeriod period, QWidget* parent = nullptr);

    long FromDate = 0;
    long ToDate = 0;

    void Load();

    static QString formName(ChartFamily family, ChartPeriod period);
    ChartFamily family() const { return m_family; }
    ChartPeriod period() const { return m_period; }
    // What the chart shows: its rows and the cells that received a value.
    const ChartData& chartData() const { return m_data; }
    QString footnote() const;
    QChart* chart() const { return m_chart; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillChart(const ChartData& data);
    void SetSeriesFlag(bool flag);
    void ShowGraphError(const QString& text);
    void placeFootnote();

    ChartFamily m_family;
    ChartPeriod m_period;
    ChartData m_data;
    QChart* m_chart = nullptr;
    QChartView* chtReport = nullptr;
    QLabel* m_footnote = nullptr;
    QPushButton* cmdClose = nullptr;
    QBarSeries* m_series = nullptr;
    QBarCategoryAxis* m_rowAxis = nullptr;
    QValueAxis* m_valueAxis = nullptr;
};
