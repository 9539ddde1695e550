#include "windows/GridColumns.h"

#include <QHeaderView>
#include <QTableView>

void FitColumnsToContents(QTableView* view)
{
    if (!view)
        return;
    // The rows in sight only: a grid may page in many thousands of rows nobody looks at.
    // Column widths follow the horizontal header's precision, not the vertical one's.
    view->horizontalHeader()->setResizeContentsPrecision(0);
    view->resizeColumnsToContents();
}
