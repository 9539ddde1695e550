#pragma once

#include "reporting/ReportData.h"
#include "reporting/ReportLayout.h"
#include "reporting/ReportRenderer.h"

#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPagedPaintDevice;
class QScrollArea;
class QSpinBox;
class QTimer;
class QToolButton;
class ReportPageView;

// The preview window of a report: one page at a time, paging, zoom, and printing through
// the print dialog. It keeps the report's rows until it closes.
class ReportPreview : public QWidget
{
    Q_OBJECT
public:
    ReportPreview(const ReportLayout& layout, std::shared_ptr<const ReportData> data,
                  QWidget* parent = nullptr);
    ~ReportPreview() override;

    // Shows other rows in the same layout, from the first page: a report window that is
    // bound to new rows.
    void setData(std::shared_ptr<const ReportData> data);

    // Wide enough for the page at the zoom it opens at, beside the scroll bar of its height.
    QSize sizeHint() const override;

    int pageCount() const { return m_renderer.pageCount(); }
    int currentPage() const; // from 0
    void showPage(int page);
    ReportPageView* pageView() const { return m_view; }
    const ReportData& data() const { return *m_data; }

    // A report left open while the stations work holds its moment, and the engine's log
    // grows behind it. Past the limit the preview takes a fresh moment from `renew` and
    // stays on its page (checked every minute, and by renewIfLogTooLong).
    using Renewal = std::function<std::shared_ptr<const ReportData>()>;
    void setRenewal(Renewal renew, qint64 logLimitBytes = kHeldLogLimitBytes);
    bool renewIfLogTooLong();
    static constexpr qint64 kHeldLogLimitBytes = 16 * 1024 * 1024;

    // Prints pages first..last (from 0, -1 = to the end) on the device, with its own
    // page breaks for the device's paper. False when the device could not be drawn on.
    bool printTo(QPagedPaintDevice& device, int first = 0, int last = -1);

public Q_SLOTS:
    void printReport();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void paginateA4();
    void applyZoom();
    void updatePager();

    static constexpr int kOpenHeight = 600;

    Renewal m_renew;
    qint64 m_logLimit = kHeldLogLimitBytes;
    QTimer* m_renewTimer = nullptr;
    ReportLayout m_layout;
    std::shared_ptr<const ReportData> m_data;
    ReportRenderer m_renderer;
    ReportPageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageTotal = nullptr;
    QComboBox* m_zoom = nullptr;
    QToolButton* m_first = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_last = nullptr;
};
