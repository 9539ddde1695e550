#pragma once

#include <QImage>
#include <QRegion>

class QScreen;
class QWidget;

// The region of every pixel whose colour differs from the picture's top-left pixel, built
// row by row from runs of such pixels (a run reaching the right edge ends there). Empty
// when no pixel differs. Set on a widget with setMask so the picture's background is
// see-through.
QRegion RegionFromPicture(const QImage& picture);
// The same from what the widget shows now.
QRegion RegionFromPicture(QWidget* pic);

// A rounded rectangle of the widget's size with corner ellipses of the given size (pixels).
QRegion RoundRectRegion(const QSize& size, int ellipseWidth, int ellipseHeight);

// Places the window in the middle of the screen's whole area; nothing without a screen.
void CenterOnScreen(QWidget* window, const QScreen* screen);
