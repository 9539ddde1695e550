/*
 * Builds one bar chart window for a family (income or spending) and a period. Its object name,
 * caption, title and row axis title come from a static table indexed by period. The constructor
 * assembles a chart with one bar set per series name, a category axis for the rows, a value axis
 * for amounts, and a footnote label laid over the chart view. Load checks the dates the opener
 * set, reads the chart data through a fresh connection and hands it to FillChart, which replaces
 * each set's values and rescales the value axis. The footnote is placed again whenever the chart
 * view is resized, through the event filter.
 */
#include "reporting/ui/ChartWindow.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "platform/HelpAgent.h"
#include "windows/LocalizeForm.h"
#include "windows/MainServices.h"
#include "windows/Twips.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QValueAxis>
#include <exception>

namespace {
// The four texts of one chart: the object name, window caption, chart title and row axis title.
struct ChartTexts
{
    const char* form;
    const char* caption;
    const char* title;
    const char* rowsTitle;
};

ChartTexts textsOf(ChartFamily family, ChartPeriod period)
{
    static const ChartTexts income[] = {
        {"frmDProfitGph", "Daily Booking Profit", "DAILY PROFIT", "Day of Week"},
        {"frmWProfitGph", "Weekly Booking Profit", "WEEKLY PROFIT", "Week of Month"},
        {"frmMProfitGph", "Monthly Booking Profit", "MONTHLY PROFIT", "Month of Year"},
        {"frmYProfitGph", "Yearly Booking Profit", "YEARLY PROFIT", "Year"}};
    static const ChartTexts spending[] = {
        {"frmDHSGph", "Daily Budget", "DAILY BUDGET", "Day of Week"},
        {"frmWHSGph", "Weekly Budget", "WEEKLY BUDGET", "Week of Month"},
        {"frmMHSGph", "Monthly Budget", "MONTHLY BUDGET", "Month of Year"},
        {"frmYHSGph", "Yearly Budget", "YEARLY BUDGET", "Year"}};
    // The period's integer value picks the entry in a four-entry table, so only values 0 to 3 are
    // valid.
    const int p = int(period);
    return family == ChartFamily::Income ? income[p] : spending[p];
}

// Returns a serif font at the given point size. The family list is tried in order.
QFont chartFont(double pointSize, bool bold = false)
{
    QFont font(QStringLiteral("Times New Roman"));
    // Where the font is missing, a face of the same widths.
    font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                      QStringLiteral("Nimbus Roman"), QStringLiteral("Times")});
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

// The smallest window size in twips, which TwipsSize converts to pixels.
const QSize kMinimumTwips(6615, 4920);
} // namespace

QString ChartWindow::formName(ChartFamily family, ChartPeriod period)
{
    return QLatin1String(textsOf(family, period).form);
}

ChartWindow::ChartWindow(ChartFamily family, ChartPeriod period, QWidget* parent)
    : QWidget(parent), m_family(family), m_period(period)
{
    const ChartTexts texts = textsOf(family, period);
    setObjectName(QLatin1String(texts.form));
    setWindowTitle(QLatin1String(texts.caption));
    // The window frees itself when closed, so the opener's pointer must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // The café's income and spending are the supervisor's.
    setProperty("supervisorOnly", true);

    m_chart = new QChart;
    m_chart->setTitle(QLatin1String(texts.title));
    m_chart->setTitleFont(chartFont(14, true));
    // Below the plot, so the rows' labels get the window's whole width.
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_chart->legend()->setFont(chartFont(10));
    m_series = new QBarSeries;
    // The amounts on the bars in full: six digits would show 12345.67 as 12345.7.
    m_series->setLabelsPrecision(15);
    for (const QString& name : ChartSeriesNames(family))
        m_series->append(new QBarSet(name));
    m_chart->addSeries(m_series);
    m_rowAxis = new QBarCategoryAxis;
    m_rowAxis->setTitleText(QLatin1String(texts.rowsTitle));
    m_rowAxis->setTitleFont(chartFont(10, true));
    m_rowAxis->setLabelsFont(chartFont(8));
    // Thirteen month names fit only standing up.
    if (period == ChartPeriod::Monthly)
        m_rowAxis->setLabelsAngle(-90);
    m_valueAxis = new QValueAxis;
    m_valueAxis->setTitleText(QStringLiteral("Amount"));
    m_valueAxis->setTitleFont(chartFont(10, true));
    m_valueAxis->setLabelsFont(chartFont(8));
    // Axis labels show two decimals.
    m_valueAxis->setLabelFormat(QStringLiteral("%.2f"));
    // Until data arrives the axis runs from 0 to 1, so an empty chart still shows a scale.
    m_valueAxis->setRange(0, 1);
    m_chart->addAxis(m_rowAxis, Qt::AlignBottom);
    m_chart->addAxis(m_valueAxis, Qt::AlignLeft);
    m_series->attachAxis(m_rowAxis);
    m_series->attachAxis(m_valueAxis);
    // Room under the plot for the footnote.
    m_chart->setMargins(QMargins(8, 8, 8, 26));

    chtReport = new QChartView(m_chart, this);
    chtReport->setObjectName(QStringLiteral("chtReport"));
    chtReport->setRenderHint(QPainter::Antialiasing);
    chtReport->installEventFilter(this);
    // The footnote is a child of the view, so its position is relative to the view, which
    // placeFootnote relies on.
    m_footnote = new QLabel(chtReport);
    m_footnote->setObjectName(QStringLiteral("lblFootnote"));
    // Clicks pass through the label to the chart underneath.
    m_footnote->setAttribute(Qt::WA_TransparentForMouseEvents);

    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setProperty("tag", 1063);
    cmdClose->setDefault(true);
    connect(cmdClose, &QPushButton::clicked, this, [this] { CloseChildWindow(this); });

    setMinimumSize(TwipsSize(kMinimumTwips.width(), kMinimumTwips.height()));
    // sizeHint is 1.4 times the minimum, so the window opens larger than its floor.
    resize(sizeHint());
    LocalizeForm(this);
    m_footnote->setFont(chartFont(9)); // after the window's font has reached every control
}

void ChartWindow::Load()
{
    // An end day of 0 or less counts as no end date. The error is shown and the chart keeps its
    // constructed empty state.
    if (ToDate <= 0) {
        ShowGraphError(kChartEndDateError);
        return;
    }
    // A negative start clamps to 0, so -5 becomes 0.
    FromDate = std::max(0L, FromDate);
    const int from = int(FromDate), to = int(ToDate);
    ChartData data;
    try {
        // The wait cursor and the connection both last only until the try block ends.
        BusyCursor wait(Qt::WaitCursor);
        std::unique_ptr<Connection> connection = OpenDatabase();
        data = LoadChartData(*connection, m_family, m_period, from, to);
    } catch (const std::exception& e) {
        // The chart stays without amounts: never numbers that were not read.
        FillChart(EmptyChartData(m_family, m_period, from, to));
        m_footnote->clear();
        ShowGraphError(QString::fromUtf8(e.what())); // a database error's own text
        return;
    }
    // The chart is filled before the emptiness check, so its rows and footnote show even when
    // there is no data.
    FillChart(data);
    if (data.isEmpty()) {
        AgentSay(QStringLiteral("There is no data existed in the selected period!"),
                 QStringLiteral("Graph Error"), QStringLiteral("Decline"), false, true, false,
                 true);
        m_footnote->setText(kChartNoDataFootnote);
        placeFootnote();
        return;
    }
    SetSeriesFlag(false);
}

void ChartWindow::FillChart(const ChartData& data)
{
    // Drawn once, after every row and cell is in place.
    chtReport->setUpdatesEnabled(false);
    m_data = data;
    m_footnote->setText(ChartFootnote(data.fromDate, data.toDate));
    m_rowAxis->setCategories(data.rows);
    double top = 0;
    const QList<QBarSet*> sets = m_series->barSets();
    // Sets and cell lists are paired by position. With 2 sets and 3 lists the third list is
    // ignored, and a set without a list keeps its old values.
    for (int s = 0; s < sets.size() && s < data.cells.size(); ++s) {
        QList<qreal> values;
        for (const std::optional<double>& cell : data.cells[s]) {
            // A row without amounts shows no bar.
            values << cell.value_or(0.0);
            // top is the largest value across every set, with missing cells counted as 0.
            top = std::max(top, cell.value_or(0.0));
        }
        sets[s]->remove(0, sets[s]->count());
        sets[s]->append(values);
    }
    // Adds 10% headroom before rounding, so a top of 500 asks for 0 to 550. With no positive value
    // the axis stays at 0 to 1 and nice numbers are skipped.
    m_valueAxis->setRange(0, top > 0 ? top * 1.1 : 1);
    if (top > 0)
        m_valueAxis->applyNiceNumbers();
    placeFootnote();
    // Updates are re-enabled only after the axis and footnote are final.
    chtReport->setUpdatesEnabled(true);
}

void ChartWindow::SetSeriesFlag(bool flag)
{
    // The series' value labels.
    m_series->setLabelsVisible(flag);
}

void ChartWindow::ShowGraphError(const QString& text)
{
    AgentSay(text, QStringLiteral("Graph Error"), QStringLiteral("Alert"), false, false, true,
             true);
}

QString ChartWindow::footnote() const
{
    return m_footnote->text();
}

void ChartWindow::placeFootnote()
{
    // adjustSize fits the label to its text before its height is used. The label then sits 10
    // pixels from the left and 6 above the view's bottom, inside the 26-pixel bottom margin set in
    // the constructor.
    m_footnote->adjustSize();
    m_footnote->move(10, chtReport->height() - m_footnote->height() - 6);
}

QSize ChartWindow::sizeHint() const
{
    // Larger than its smallest size: today's fonts need the room for thirteen month names
    // and eleven years under the bars.
    return minimumSize() * 1.4;
}

void ChartWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width(), h = height();
    const int gap = Twips(60);
    const QSize button = TwipsSize(1215, 375);
    // The Close button is centred horizontally. With a 500-pixel width, an 80-pixel button and a
    // 4-pixel gap, spare is 416 and x is 208. A negative spare is used as x itself.
    const int spare = w - button.width() - gap;
    cmdClose->setGeometry(spare > 0 ? spare / 2 : spare, h - (button.height() + gap),
                          button.width(), button.height());
    // The chart fills the space above the button with a gap on every side.
    chtReport->setGeometry(gap, gap, w - 2 * gap, cmdClose->y() - 2 * gap);
}

bool ChartWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the chart view move the footnote, and every event still goes on to the base
    // class.
    if (watched == chtReport && event->type() == QEvent::Resize)
        placeFootnote();
    return QWidget::eventFilter(watched, event);
}

void ChartWindow::keyPressEvent(QKeyEvent* event)
{
    // Close is both the default and the cancel button.
    switch (event->key()) {
    // Return, Enter and Escape all close the window, just like the button.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        CloseChildWindow(this);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
