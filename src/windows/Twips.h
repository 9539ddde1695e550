#pragma once

#include <QRect>
#include <QSize>
#include <QtMath>

// Windows are laid out in twips, 15 to a pixel, enlarged a little so that today's fonts fit
// the boxes; every place and size keeps its proportions.
constexpr double kTwipScale = 1.2;

inline int Twips(int twips)
{
    return qRound(twips * kTwipScale / 15.0);
}
inline int FromPixels(int pixels)
{
    return qRound(pixels * 15.0 / kTwipScale);
}
inline QRect TwipsRect(int left, int top, int width, int height)
{
    return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}
inline QSize TwipsSize(int width, int height)
{
    return QSize(Twips(width), Twips(height));
}
