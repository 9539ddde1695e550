/*
 * Draws one report page inside a fixed-size widget whose pixel size follows the paper size in
 * twips and the zoom in dots per inch. The page is rendered once into an image, which is kept
 * together with the page and dpi it was drawn for. paintEvent reuses that image until a new page,
 * a new zoom or refresh() makes it stale.
 */
#include "reporting/ui/ReportPageView.h"

#include "reporting/ReportRenderer.h"

#include <QPainter>

ReportPageView::ReportPageView(const ReportRenderer& renderer, QWidget* parent)
    : QWidget(parent), m_renderer(renderer)
{
    setObjectName(QStringLiteral("pageView"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ReportPageView::setPage(int page)
{
    m_page = page;
    update();
}

void ReportPageView::refresh()
{
    m_cache = QImage();
    update();
}

void ReportPageView::setZoom(double dotsPerInch)
{
    m_dpi = dotsPerInch;
    updateGeometry();
    resize(sizeHint());
    update();
}

QSize ReportPageView::sizeHint() const
{
    const QSizeF paper = m_renderer.paperTwips();
    // A twip is 1/1440 inch. A paper 11906 twips wide at 96 dpi gives int(793.7) + 1 = 794 pixels;
    // the +1 keeps the truncated fraction on screen.
    return QSize(int(paper.width() * m_dpi / 1440.0) + 1, int(paper.height() * m_dpi / 1440.0) + 1);
}

QImage ReportPageView::pageImage()
{
    if (m_cachePage != m_page || m_cacheDpi != m_dpi || m_cache.isNull()) {
        QImage image(sizeHint(), QImage::Format_RGB32);
        // The picture's own resolution makes the layout's point sizes come out right.
        const int dotsPerMeter = int(m_dpi / 0.0254 + 0.5);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        m_renderer.renderPage(p, m_page, m_dpi, m_dpi);
        p.end();
        m_cache = image;
        m_cachePage = m_page;
        m_cacheDpi = m_dpi;
    }
    return m_cache;
}

void ReportPageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, pageImage());
    p.setPen(Qt::darkGray);
    // The border sits on the last pixel row and column, inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
