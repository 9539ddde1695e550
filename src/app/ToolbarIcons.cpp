/*
 * Draws a 24×24 icon: a rounded blue square with the first letter of the key in white on it. An
 * empty key gives the square alone.
 */
#include "ToolbarIcons.h"

#include <QPainter>
#include <QPixmap>

QIcon ToolbarIcon(const QString& key)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 60, 110), 1.5));
    p.setBrush(QColor(120, 160, 220));
    p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 3, 3);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, key.left(1));
    return QIcon(pm);
}
