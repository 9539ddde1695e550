#pragma once

#include <QImage>
#include <QWidget>

class ReportRenderer;

// One page of a report on screen, drawn when it is shown; only that page's picture is
// kept.
class ReportPageView : public QWidget
{
    Q_OBJECT
public:
    explicit ReportPageView(const ReportRenderer& renderer, QWidget* parent = nullptr);

    void setPage(int page);
    // Draws the page again (the renderer's rows have changed).
    void refresh();
    int page() const { return m_page; }
    // Screen pixels per inch of paper.
    void setZoom(double dotsPerInch);
    double zoom() const { return m_dpi; }
    QSize sizeHint() const override;
    // The page picture as it is shown (drawn now when needed).
    QImage pageImage();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ReportRenderer& m_renderer;
    int m_page = 0;
    double m_dpi = 96;
    QImage m_cache;
    int m_cachePage = -1;
    double m_cacheDpi = 0;
};
