#pragma once

class QTableView;

// Each column of a grid as wide as its caption and the values on the rows in sight, so
// that a grid at its default size shows whole columns, as many as fit, and whole captions.
void FitColumnsToContents(QTableView* view);
