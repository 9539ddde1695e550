/*
 * Draws the station tree's status images in code. Each image is a monitor on a stand, with a
 * screen colour and a white or dark mark for each status. The mark lets the states be told apart
 * without colour. StationStatusIcon builds each icon from three pixmap sizes and keeps it in a
 * process-wide cache, so each index is drawn only once.
 */
#include "server/ui/StationIcons.h"

#include "server/StationTree.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace {
QPixmap drawScreen(int index, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Every coordinate is written on a 16-unit grid and scaled by `s`. At 24 px, `s` is 1.5, so
    // the 14-unit frame is 21 px wide.
    const qreal s = size / 16.0;
    QColor screen;
    switch (index) {
    case kIconDisconnect:
        screen = QColor(0x8a, 0x8a, 0x8a);
        break;
    case kIconOccupied:
        screen = QColor(0xd2, 0x3c, 0x2a);
        break;
    case kIconProblem:
        screen = QColor(0xf0, 0xb4, 0x1e);
        break;
    case kIconFree:
        screen = QColor(0x2e, 0xa0, 0x43);
        break;
    // Any other index, such as kIconOther, gets a screen colour of its own and the question-mark
    // drawing below.
    default:
        screen = QColor(0x3a, 0x6e, 0xc8);
        break;
    }
    // Stand and foot.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x50, 0x50, 0x50));
    p.drawRect(QRectF(7 * s, 11 * s, 2 * s, 2.5 * s));
    p.drawRoundedRect(QRectF(4 * s, 13 * s, 8 * s, 1.8 * s), s * 0.6, s * 0.6);
    // Frame and screen.
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.drawRoundedRect(QRectF(1 * s, 1.5 * s, 14 * s, 10 * s), s, s);
    p.setBrush(screen);
    p.drawRect(QRectF(2.2 * s, 2.7 * s, 11.6 * s, 7.6 * s));
    // A mark that tells the states apart without colour.
    QPen pen(Qt::white, 1.4 * s, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPointF c(8 * s, 6.5 * s);
    switch (index) {
    case kIconDisconnect:
        p.drawLine(c + QPointF(-2.2 * s, -2.2 * s), c + QPointF(2.2 * s, 2.2 * s));
        p.drawLine(c + QPointF(-2.2 * s, 2.2 * s), c + QPointF(2.2 * s, -2.2 * s));
        break;
    case kIconOccupied:
        p.drawEllipse(QRectF(c.x() - 1.2 * s, c.y() - 2.6 * s, 2.4 * s, 2.4 * s));
        // Qt angles are in sixteenths of a degree. 0 to 180*16 draws the upper half of the
        // ellipse, the shoulders under the head.
        p.drawArc(QRectF(c.x() - 2.6 * s, c.y() + 0.2 * s, 5.2 * s, 4 * s), 0, 180 * 16);
        break;
    case kIconProblem:
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.4 * s, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(0, -2.4 * s), c + QPointF(0, 0.8 * s));
        p.drawPoint(c + QPointF(0, 2.4 * s));
        break;
    case kIconFree:
        p.drawLine(c + QPointF(-2.4 * s, 0), c + QPointF(-0.6 * s, 1.8 * s));
        p.drawLine(c + QPointF(-0.6 * s, 1.8 * s), c + QPointF(2.6 * s, -1.8 * s));
        break;
    default:
        // The arc starts at 180 degrees and runs 270 degrees clockwise (negative span), forming
        // the hook of the mark above the dot.
        p.drawArc(QRectF(c.x() - 1.6 * s, c.y() - 2.8 * s, 3.2 * s, 3 * s), 180 * 16, -270 * 16);
        p.drawLine(c + QPointF(0, 0.2 * s), c + QPointF(0, 1 * s));
        p.drawPoint(c + QPointF(0, 2.4 * s));
        break;
    }
    return pm;
}
} // namespace

QIcon StationStatusIcon(int index)
{
    // The cache is a function-local static, filled on the first request for each index. Later
    // calls return the stored icon.
    static QHash<int, QIcon> cache;
    auto it = cache.find(index);
    if (it != cache.end())
        return *it;
    QIcon icon;
    // Three sizes let QIcon pick the nearest pixmap for the tree's 24 px icons and the legend's 24
    // px pixmaps without scaling a single image.
    for (int size : {16, 24, 32})
        icon.addPixmap(drawScreen(index, size));
    return *cache.insert(index, icon);
}
