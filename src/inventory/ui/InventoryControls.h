#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QTableView;
class QWidget;

// The small pieces the inventory windows are laid out with, placed in twips.

// A caption as the window's own text.
QLabel* MakeCaption(QWidget* parent, const QString& text, int left, int top, int width = 1335);
// A sunken label that shows a value; name as the control's ("Label1_0").
QLabel* MakeValueLabel(QWidget* parent, const QString& name, int left, int top, int width);
QLineEdit* MakeTextBox(QWidget* parent, const QString& name, int left, int top, int width,
                       int height = 285);
// A grid under a caption bar, both in one frame that the window places and sizes; the
// frame is named after the grid with "Frame" appended.
QWidget* MakeCaptionedGrid(QWidget* parent, const QString& gridName, const QString& caption,
                           QTableView** grid);
