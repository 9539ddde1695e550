#include "windows/GridColumns.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <cmath>

namespace {
// The rows measured: more than a grid at its default size shows. A grid may page in
// thousands of rows nobody looks at, and each text measured costs.
constexpr int kRowsMeasured = 12;
// The widths the columns were given: a grid unbound and bound again (moved on to another
// row's related rows) gets its columns back at their default width.
constexpr char kWidths[] = "fittedColumnWidths";
} // namespace

int GridRowsFitted()
{
    return kRowsMeasured;
}

QSize RowNumberHeader::sizeHint() const
{
    ensurePolished();
    QSize hint(0, 0);
    const int n = count();
    for (int i : {0, n - 1})
        if (i >= 0 && !isSectionHidden(i))
            hint = hint.expandedTo(sectionSizeFromContents(i));
    return hint;
}

void FitColumnsToContents(QTableView* view)
{
    if (!view || !view->model())
        return;
    const QAbstractItemModel* model = view->model();
    QHeaderView* header = view->horizontalHeader();
    QVariantList widths = view->property(kWidths).toList();
    // The texts as the view draws them, measured with its font; an item view leaves a
    // margin on each side of a text, and a grid line. Measuring the text alone costs far
    // less than asking the delegate for each cell's size hint (a whole text layout). A text
    // is laid out in fractions of a pixel and cut short when it overruns its room by any
    // fraction, so its width is rounded up, never to the nearest pixel.
    const auto* delegate = qobject_cast<const QStyledItemDelegate*>(view->itemDelegate());
    const QFontMetricsF metrics(view->font(), view);
    const int margin =
        2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) +
        (view->showGrid() ? 1 : 0);
    const int rows = std::min(model->rowCount(), kRowsMeasured);
    const int columns = model->columnCount();
    if (widths.size() < columns)
        widths.resize(columns);
    for (int c = 0; c < columns; ++c) {
        int width =
            std::max(widths[c].toInt(), header->isHidden() ? 0 : header->sectionSizeHint(c));
        for (int r = 0; r < rows; ++r) {
            const QVariant value = model->data(model->index(r, c), Qt::DisplayRole);
            const QString text =
                delegate ? delegate->displayText(value, view->locale()) : value.toString();
            width = std::max(width, int(std::ceil(metrics.horizontalAdvance(text))) + margin);
        }
        widths[c] = width;
        if (!header->isSectionHidden(c))
            header->resizeSection(c, width);
    }
    view->setProperty(kWidths, widths);
}
