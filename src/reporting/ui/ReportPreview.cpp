/*
 * Builds the report preview window: a toolbar of print, paging and zoom controls above a scroll
 * area. The scroll area holds one ReportPageView, which draws from the window's own ReportRenderer
 * paginated for A4. Every page change goes through showPage, which clamps the number; updatePager
 * then brings the spin box and arrow buttons into line. setData swaps in new rows and paginates
 * again, and the optional renewal timer uses it to replace rows whose held log has passed the
 * limit. Printing builds a second renderer so that the printer's paper can break pages its own
 * way.
 */
#include "reporting/ui/ReportPreview.h"

#include "reporting/ui/ReportPageView.h"

#include "platform/HelpAgent.h"
#include "platform/ui/CloseBoxFrame.h"
#include "platform/ui/PrinterSettings.h"
#include "windows/MainServices.h"
#include "windows/ToolbarIcons.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QToolButton* navButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon,
                       const QString& tip)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}
} // namespace

ReportPreview::ReportPreview(const ReportLayout& layout, std::shared_ptr<const ReportData> data,
                             QWidget* parent)
    : QWidget(parent), m_layout(layout), m_data(std::move(data)), m_renderer(m_layout, *m_data)
{
    setObjectName(m_layout.name);
    setAttribute(Qt::WA_DeleteOnClose);
    // Pagination comes first because the page box's range and the total label below both read
    // pageCount().
    paginateA4();

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    auto* print =
        new QPushButton(ToolbarIcon(QStringLiteral("Print")), QStringLiteral("&Print..."), this);
    print->setObjectName(QStringLiteral("cmdPrint"));
    m_first =
        navButton(this, "cmdFirst", QStyle::SP_MediaSkipBackward, QStringLiteral("First page"));
    m_previous = navButton(this, "cmdPrevious", QStyle::SP_MediaSeekBackward,
                           QStringLiteral("Previous page"));
    m_next = navButton(this, "cmdNext", QStyle::SP_MediaSeekForward, QStringLiteral("Next page"));
    m_last = navButton(this, "cmdLast", QStyle::SP_MediaSkipForward, QStringLiteral("Last page"));
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("txtPage"));
    m_pageBox->setRange(1, std::max(1, pageCount()));
    // Without keyboard tracking, the page changes only when typing is finished, not at each digit.
    m_pageBox->setKeyboardTracking(false);
    m_pageTotal = new QLabel(QStringLiteral("/ %1").arg(pageCount()), this);
    m_zoom = new QComboBox(this);
    m_zoom->setObjectName(QStringLiteral("cboZoom"));
    // Item data 0 marks the page-width choice, which applyZoom works out from the viewport; every
    // other item carries its percent.
    m_zoom->addItem(QStringLiteral("Page width"), 0);
    for (int percent : {50, 75, 100, 125, 150, 200})
        m_zoom->addItem(QStringLiteral("%1%").arg(percent), percent);
    // Index 3 is 100%: Page width is index 0, followed by 50% and 75%.
    m_zoom->setCurrentIndex(3);

    bar->addWidget(print);
    bar->addSpacing(12);
    bar->addWidget(m_first);
    bar->addWidget(m_previous);
    bar->addWidget(m_pageBox);
    bar->addWidget(m_pageTotal);
    bar->addWidget(m_next);
    bar->addWidget(m_last);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(QStringLiteral("Zoom:"), this));
    bar->addWidget(m_zoom);
    bar->addStretch();

    // No parent is given here, because setWidget below places the view inside the scroll area.
    m_view = new ReportPageView(m_renderer);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrPages"));
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setWidget(m_view);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(bar);
    outer->addWidget(m_scroll, 1);

    connect(print, &QPushButton::clicked, this, &ReportPreview::printReport);
    connect(m_first, &QToolButton::clicked, this, [this] { showPage(0); });
    connect(m_previous, &QToolButton::clicked, this, [this] { showPage(currentPage() - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { showPage(currentPage() + 1); });
    connect(m_last, &QToolButton::clicked, this, [this] { showPage(pageCount() - 1); });
    // The box counts from 1 and the view from 0, so box value 3 shows page index 2.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { showPage(v - 1); });
    connect(m_zoom, &QComboBox::currentIndexChanged, this, [this] { applyZoom(); });

    // The zoom is applied before resize because sizeHint reads the view's width at that zoom.
    // updatePager then sets the buttons for page 0.
    applyZoom();
    resize(sizeHint());
    updatePager();
}

QSize ReportPreview::sizeHint() const
{
    // A page is taller than most screens: the window scrolls it down, never across.
    const int frame = 2 * m_scroll->frameWidth();
    // The width is the page, both edges of the frame and the vertical scroll bar, so that no
    // horizontal bar appears.
    int across =
        m_view->sizeHint().width() + frame + m_scroll->verticalScrollBar()->sizeHint().width();
    // Styles that draw the frame only around the contents also put spacing between the frame and
    // the scroll bar.
    if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, m_scroll))
        across += style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, m_scroll);
    // The toolbar's width wins when it is wider than the page, and the height is always
    // kOpenHeight.
    return {std::max(across, layout()->sizeHint().width()), kOpenHeight};
}

ReportPreview::~ReportPreview()
{
    AgentRestPose();
}

void ReportPreview::setData(std::shared_ptr<const ReportData> data)
{
    // A null pointer leaves the current rows and pages as they are.
    if (!data)
        return;
    m_data = std::move(data);
    m_renderer.setData(*m_data);
    paginateA4();
    m_pageBox->setRange(1, std::max(1, pageCount()));
    m_pageTotal->setText(QStringLiteral("/ %1").arg(pageCount()));
    // setPage(0) and refresh() drop the cached picture even when the view is already on page 0,
    // because showPage only changes the view on a page change.
    m_view->setPage(0);
    m_view->refresh();
    showPage(0);
}

void ReportPreview::paginateA4()
{
    // The preview shows A4 pages; printing breaks the pages again for the chosen paper.
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    // Points times 20 gives twips, so A4's roughly 595 by 842 points become about 11906 by 16838
    // twips.
    m_renderer.paginate(QSizeF(a4.width() * 20, a4.height() * 20));
}

void ReportPreview::setRenewal(Renewal renew, qint64 logLimitBytes)
{
    m_renew = std::move(renew);
    m_logLimit = logLimitBytes;
    // The timer is created once. Later calls only replace the callback and the limit, then restart
    // the one-minute count.
    if (!m_renewTimer) {
        m_renewTimer = new QTimer(this);
        m_renewTimer->setInterval(60 * 1000);
        connect(m_renewTimer, &QTimer::timeout, this, [this] { renewIfLogTooLong(); });
    }
    m_renewTimer->start();
}

bool ReportPreview::renewIfLogTooLong()
{
    // Returns false, doing nothing, when there is no callback, no rows, or a held log at or under
    // the limit.
    if (!m_renew || !m_data || m_data->heldLogBytes() <= m_logLimit)
        return false;
    // The old moment goes first, so that the engine can start its log over behind the new.
    m_data->releaseMoment();
    std::shared_ptr<const ReportData> fresh = m_renew();
    // A null result from renew leaves the shown rows in place and returns false.
    if (!fresh)
        return false;
    // The page is noted before setData, which goes back to page 0. showPage then clamps it to the
    // new count: page 7 with only 5 pages left shows page 4.
    const int page = currentPage();
    setData(std::move(fresh));
    showPage(page);
    return true;
}

int ReportPreview::currentPage() const
{
    return m_view->page();
}

void ReportPreview::showPage(int page)
{
    // The page is clamped to 0 .. pageCount - 1; with no pages the upper bound is 0, and -1
    // becomes 0.
    page = std::clamp(page, 0, std::max(0, pageCount() - 1));
    if (page != m_view->page()) {
        m_view->setPage(page);
        // A newly chosen page starts at its top.
        m_scroll->verticalScrollBar()->setValue(0);
    }
    updatePager();
}

void ReportPreview::updatePager()
{
    const int page = currentPage();
    // The signals are blocked so that setting the box does not emit valueChanged and call showPage
    // again.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setValue(page + 1);
    m_first->setEnabled(page > 0);
    m_previous->setEnabled(page > 0);
    m_next->setEnabled(page + 1 < pageCount());
    m_last->setEnabled(page + 1 < pageCount());
}

void ReportPreview::applyZoom()
{
    const int percent = m_zoom->currentData().toInt();
    // A screen that reports no logical dpi falls back to 96.
    const double screenDpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    double dpi = screenDpi * percent / 100.0;
    // Page width is the viewport less 24 pixels, divided by the paper's inches. A viewport of 818
    // gives 794 * 1440 / 11906, about 96 dpi, and the result never goes below 24.
    if (percent == 0) {
        const int room = m_scroll->viewport()->width() - 24;
        dpi = std::max(24.0, room * 1440.0 / m_renderer.paperTwips().width());
    }
    m_view->setZoom(dpi);
}

void ReportPreview::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        showPage(currentPage() + 1);
        return;
    case Qt::Key_PageUp:
        showPage(currentPage() - 1);
        return;
    case Qt::Key_Home:
        // Ctrl+Home and Ctrl+End jump to the first and last page; plain Home and End go on to the
        // base handler.
        if (event->modifiers() & Qt::ControlModifier) {
            showPage(0);
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            showPage(pageCount() - 1);
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

bool ReportPreview::printTo(QPagedPaintDevice& device, int first, int last)
{
    // A renderer of its own: the printer's paper may break the pages differently from
    // the preview's.
    ReportRenderer printing(m_layout, *m_data);
    // Pages are drawn from the paper's corner: the layout carries its own margins.
    if (auto* printer = dynamic_cast<QPrinter*>(&device))
        printer->setFullPage(true);
    else
        device.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Progress is reported as a percent while the pages print.
    return printing.print(device, first, last,
                          [](int percent) { ShowProgress(QStringLiteral("Printing"), percent); });
}

void ReportPreview::printReport()
{
    QPrinter printer(QPrinter::HighResolution);
    // The saved printer settings are loaded before the dialog so that it opens with them.
    LoadPrinterSettings(printer);
    printer.setDocName(windowTitle());
    QPrintDialog dialog(&printer, this);
    SetCloseBoxFrame(&dialog);
    dialog.setWindowTitle(QStringLiteral("Print %1").arg(windowTitle()));
    // The dialog's range counts from 1, as the user sees pages, and is at least 1 even with no
    // pages.
    dialog.setMinMax(1, std::max(1, pageCount()));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // 0 and -1 mean all pages. A chosen range is moved from 1-based to 0-based, so pages 2 to 4
    // become 1 to 3.
    int first = 0, last = -1;
    if (printer.printRange() == QPrinter::PageRange) {
        first = printer.fromPage() - 1;
        last = printer.toPage() - 1;
    }
    // The wait cursor covers the whole printTo run and is restored before any error message is
    // shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = printTo(printer, first, last);
    QApplication::restoreOverrideCursor();
    if (!ok)
        AgentSay(QStringLiteral("The report could not be printed."), QStringLiteral("Report Error"),
                 QStringLiteral("Alert"), false, true, false, true);
}
