#include "windows/GridColumns.h"

#include <QHeaderView>
#include <QTableView>

void FitColumnsToContents(QTableView* view)
{
    if (!view)
        return;
    // About a screenful of rows: a grid may page in many thousands of rows nobody looks
    // at. Column widths follow the horizontal header's precision; 0 would mean the rows in
    // sight, but a grid not shown yet has none in sight and would measure every row.
    constexpr int kRowsMeasured = 50;
    view->horizontalHeader()->setResizeContentsPrecision(kRowsMeasured);
    view->resizeColumnsToContents();
}
