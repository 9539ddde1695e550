#pragma once

#include <QHeaderView>

class QTableView;

// Each column of a grid as wide as its caption and the values of its first rows, so that a
// grid at its default size shows whole columns, as many as fit, and whole captions. Fitted
// again (a grid moved on to another row's related rows), a column only widens, for a wider
// value: the columns stay where the user saw them, and a move measures a few texts.
void FitColumnsToContents(QTableView* view);

// The rows FitColumnsToContents measures.
int GridRowsFitted();

// A grid's row numbers. Its width follows the widest number, the last row's; the stock
// header measures up to 200 numbers each time the rows are replaced (every move of a window
// over its related rows).
class RowNumberHeader : public QHeaderView
{
public:
    explicit RowNumberHeader(QWidget* parent = nullptr) : QHeaderView(Qt::Vertical, parent) {}
    QSize sizeHint() const override;
};
