#pragma once

class QTableView;

// Each column of a grid as wide as its caption and the values of its first rows, so that a
// grid at its default size shows whole columns, as many as fit, and whole captions. Fitted
// again (a grid moved on to another row's related rows), a column only widens, for a wider
// value: the columns stay where the user saw them, and a move measures a few texts.
void FitColumnsToContents(QTableView* view);
