/*
 * Builds window masks and places windows. One path builds a region from the pixels of a picture
 * that differ from its corner pixel. Another draws a rounded rectangle into a bitmap. The last
 * centres a window on a screen.
 */
#include "platform/ui/WindowShape.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWidget>

QRegion RegionFromPicture(const QImage& picture)
{
    if (picture.isNull())
        return {};
    // After conversion each scan line reads as QRgb values; alpha is compared too, so a pixel
    // differing only in transparency still belongs to the region.
    const QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width();
    const int h = img.height();
    const QRgb background = img.pixel(0, 0);
    QRegion result;
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        int start = -1;
        for (int x = 0; x < w; ++x) {
            // For a row "BxxBx" of width 5 with background B, this adds QRect(1,y,2,1), and then
            // QRect(4,y,1,1) after the loop for the run reaching the edge.
            const bool differs = line[x] != background;
            if (differs && start < 0)
                start = x;
            else if (!differs && start >= 0) {
                result += QRect(start, y, x - start, 1);
                start = -1;
            }
        }
        if (start >= 0)
            result += QRect(start, y, w - start, 1);
    }
    return result;
}

QRegion RegionFromPicture(QWidget* pic)
{
    if (!pic)
        return {};
    return RegionFromPicture(pic->grab().toImage());
}

QRegion RoundRectRegion(const QSize& size, int ellipseWidth, int ellipseHeight)
{
    // Only the color1 pixels of the 1-bit mask become the region; the ellipse sizes are halved
    // because drawRoundedRect takes radii, e.g. 20 by 20 gives 10-pixel corners.
    QBitmap mask(size);
    mask.fill(Qt::color0);
    QPainter p(&mask);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::color1);
    p.drawRoundedRect(QRect(QPoint(0, 0), size), ellipseWidth / 2.0, ellipseHeight / 2.0);
    p.end();
    return QRegion(mask);
}

void CenterOnScreen(QWidget* window, const QScreen* screen)
{
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // Uses the screen's whole geometry; a window larger than the screen gets a start before the
    // screen's edge, with the overflow split between both sides.
    window->move(area.left() + (area.width() - window->width()) / 2,
                 area.top() + (area.height() - window->height()) / 2);
}
