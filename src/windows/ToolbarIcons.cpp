/*
 * Paints the toolbar and application icons with QPainter. ToolbarIcon accepts only the keys in its
 * fixed list. It paints each key twice, on a 24-pixel pixmap and on a 48-pixel one scaled by two,
 * so drawIcon always works in 24-unit coordinates. The page and lines helpers draw the sheet with
 * a folded corner and the text rules that several icons share. ApplicationIcon paints a single
 * 32-pixel image and punches a hole in it with the Clear composition mode.
 */
#include "windows/ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace {
// The shared palette: kInk outlines most shapes and kPaper fills sheets and light parts.
const QColor kInk(44, 62, 96);
const QColor kPaper(252, 252, 248);
const QColor kBlue(64, 120, 200);
const QColor kLightBlue(150, 195, 240);
const QColor kRed(200, 50, 45);
const QColor kGreen(50, 150, 70);
const QColor kGold(230, 170, 40);
const QColor kGrey(120, 124, 132);

// Draws a sheet filling r with its top-right corner cut off by fold units; two strokes draw the
// folded flap. The pen and brush stay set afterwards, so callers set their own before drawing
// more.
void page(QPainter& p, const QRectF& r)
{
    QPainterPath path;
    const qreal fold = 5;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kPaper);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

// Draws n grey rules three units apart, starting seven units below r's top and inset three units
// from each side. Example: with r's top at 3.5 and n = 3, the rules fall at 10.5, 13.5 and 16.5.
void lines(QPainter& p, const QRectF& r, int n)
{
    p.setPen(QPen(kGrey, 1));
    for (int i = 0; i < n; ++i) {
        const qreal y = r.top() + 7 + i * 3;
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
    }
}

void drawIcon(QPainter& p, const QString& key)
{
    // Antialiasing is set before any key test, so every branch gets smooth edges. A key matching
    // no branch leaves the pixmap as it was.
    p.setRenderHint(QPainter::Antialiasing);
    if (key == QLatin1String("New")) {
        const QRectF r(5, 2.5, 14, 19);
        page(p, r);
        // A spark: something new.
        p.setPen(QPen(kGold, 2, Qt::SolidLine, Qt::RoundCap));
        const QPointF c(16, 17);
        // Four lines through c at 0, 45, 90 and 135 degrees, each 7 units long, make an
        // eight-pointed spark.
        for (int i = 0; i < 4; ++i) {
            const qreal a = i * M_PI / 4;
            p.drawLine(c + QPointF(3.5 * qCos(a), 3.5 * qSin(a)),
                       c - QPointF(3.5 * qCos(a), 3.5 * qSin(a)));
        }
    } else if (key == QLatin1String("Find")) {
        p.setPen(QPen(kInk, 2));
        p.setBrush(kLightBlue);
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.setPen(QPen(kInk, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14.5, 14.5), QPointF(20.5, 20.5));
    } else if (key == QLatin1String("Edit")) {
        page(p, QRectF(3.5, 3.5, 13, 17));
        lines(p, QRectF(3.5, 3.5, 13, 17), 3);
        // save and restore keep the translate and rotate local to the pencil. The pencil is drawn
        // along its own vertical axis and then turned 45 degrees about (15, 13).
        p.save();
        p.translate(15, 13);
        p.rotate(45);
        p.setPen(QPen(kInk, 1));
        p.setBrush(kGold);
        // The body runs from -9 to 4 on the pencil's axis and the tip path from 4 to 8, so the tip
        // starts where the body ends.
        p.drawRect(QRectF(-2, -9, 4, 13));
        QPainterPath tip;
        tip.moveTo(-2, 4);
        tip.lineTo(2, 4);
        tip.lineTo(0, 8);
        tip.closeSubpath();
        p.setBrush(kPaper);
        p.drawPath(tip);
        p.restore();
    } else if (key == QLatin1String("Update")) {
        // A disk: save.
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(7, 4, 10, 6));
        p.setBrush(QColor(40, 50, 70));
        p.drawRect(QRectF(8, 14, 8, 6));
    } else if (key == QLatin1String("Delete")) {
        p.setPen(QPen(kRed, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
    } else if (key == QLatin1String("Refresh")) {
        p.setPen(QPen(kGreen, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // drawArc takes angles in sixteenths of a degree. Two 150-degree arcs starting at 30 and
        // 210 leave 30-degree gaps above 0 and 180 degrees, where the filled arrowheads sit.
        p.drawArc(QRectF(5, 5, 14, 14), 30 * 16, 150 * 16);
        p.drawArc(QRectF(5, 5, 14, 14), 210 * 16, 150 * 16);
        // With no pen, the arrowheads are filled without an outline.
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        QPainterPath a1;
        a1.moveTo(19.5, 4.5);
        a1.lineTo(19.5, 11);
        a1.lineTo(13.5, 9);
        a1.closeSubpath();
        QPainterPath a2;
        a2.moveTo(4.5, 19.5);
        a2.lineTo(4.5, 13);
        a2.lineTo(10.5, 15);
        a2.closeSubpath();
        p.drawPath(a1);
        p.drawPath(a2);
    } else if (key == QLatin1String("Print")) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(kPaper);
        p.drawRect(QRectF(7, 3.5, 10, 7));
        p.setBrush(kGrey);
        p.drawRoundedRect(QRectF(3.5, 9.5, 17, 8), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(7, 14.5, 10, 6));
        lines(p, QRectF(7, 10, 10, 8), 2);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(17.5, 12), 1, 1);
    } else if (key == QLatin1String("Close")) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(kPaper);
        p.drawRect(QRectF(3.5, 4.5, 17, 15));
        p.setBrush(kBlue);
        p.drawRect(QRectF(3.5, 4.5, 17, 4));
        p.setPen(QPen(kRed, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 11), QPointF(15, 17));
        p.drawLine(QPointF(15, 11), QPointF(9, 17));
    } else if (key == QLatin1String("Password")) {
        // A key.
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(kGold);
        p.drawEllipse(QPointF(8, 12), 5, 5);
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(7, 12), 1.6, 1.6);
        p.setBrush(kGold);
        QPainterPath shaft;
        shaft.addRect(QRectF(12.5, 10.5, 9, 3));
        shaft.addRect(QRectF(17, 13.5, 2, 3));
        shaft.addRect(QRectF(20, 13.5, 1.5, 2.5));
        // simplified merges the shaft and the two teeth into one outline, so no edge is stroked
        // where they meet.
        p.drawPath(shaft.simplified());
    } else if (key == QLatin1String("Wizard")) {
        // A wizard's hat with a star.
        QPainterPath hat;
        hat.moveTo(12, 2.5);
        hat.lineTo(18, 18);
        hat.lineTo(6, 18);
        hat.closeSubpath();
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(90, 70, 170));
        p.drawPath(hat);
        // The brim is drawn after the hat, so it covers the hat's base line at 18.
        p.drawRoundedRect(QRectF(3, 17.5, 18, 3.5), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(kGold);
        p.drawEllipse(QPointF(11.5, 11), 1.8, 1.8);
        p.drawEllipse(QPointF(14, 6.5), 1, 1);
    } else if (key == QLatin1String("Help")) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(12, 12), 9, 9);
        QFont f = p.font();
        f.setPixelSize(14);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        // The text rectangle matches the circle's bounding box (centre 12, radius 9), so
        // AlignCenter puts the mark in the circle's middle.
        p.drawText(QRectF(3, 3, 18, 18), Qt::AlignCenter, QStringLiteral("?"));
    } else if (key == QLatin1String("Calculator")) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(kGrey);
        p.drawRoundedRect(QRectF(5.5, 2.5, 13, 19), 2, 2);
        p.setBrush(QColor(200, 230, 200));
        p.drawRect(QRectF(7.5, 4.5, 9, 4));
        p.setPen(Qt::NoPen);
        p.setBrush(kPaper);
        // A 3-by-3 keypad of 2.3-unit keys on a 3.3 by 3.5 pitch. The last column ends at 7.5 +
        // 6.6 + 2.3 = 16.4 and the last row at 19.8, both inside the body.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawRect(QRectF(7.5 + c * 3.3, 10.5 + r * 3.5, 2.3, 2.3));
    } else if (key == QLatin1String("Network")) {
        // Draws a small monitor at (x, y): an 8 by 6 screen with a stand reaching y + 8. It sets
        // its own pen and brush on each call.
        auto screen = [&](qreal x, qreal y) {
            p.setPen(QPen(kInk, 1.1));
            p.setBrush(kLightBlue);
            p.drawRect(QRectF(x, y, 8, 6));
            p.drawLine(QPointF(x + 4, y + 6), QPointF(x + 4, y + 8));
            p.drawLine(QPointF(x + 2, y + 8), QPointF(x + 6, y + 8));
        };
        // The links are drawn first, so the monitors painted afterwards cover their ends.
        p.setPen(QPen(kGreen, 1.5));
        p.drawLine(QPointF(12, 10), QPointF(6, 14));
        p.drawLine(QPointF(12, 10), QPointF(18, 14));
        screen(8, 2.5);
        screen(1.5, 13.5);
        screen(14.5, 13.5);
    }
}
} // namespace

QIcon ToolbarIcon(const QString& key)
{
    // Only these keys give an icon. Any other key returns a null QIcon rather than a blank
    // transparent image.
    static const QStringList known = {
        QStringLiteral("New"),    QStringLiteral("Find"),   QStringLiteral("Edit"),
        QStringLiteral("Update"), QStringLiteral("Delete"), QStringLiteral("Refresh"),
        QStringLiteral("Print"),  QStringLiteral("Close"),  QStringLiteral("Password"),
        QStringLiteral("Wizard"), QStringLiteral("Help"),   QStringLiteral("Calculator"),
        QStringLiteral("Network")};
    if (!known.contains(key))
        return {};
    QIcon icon;
    // Scales 1 and 2 give 24- and 48-pixel pixmaps of the same drawing, because p.scale maps
    // drawIcon's 24-unit coordinates onto either size.
    for (int scale : {1, 2}) {
        QPixmap pm(24 * scale, 24 * scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.scale(scale, scale);
        drawIcon(p, key);
        // The painter is ended before addPixmap, so the pixmap is no longer being painted on when
        // it is added to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QIcon ApplicationIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(28, 64, 140));
    // The rounded square and the overlapping circle share one brush, so they read as a single
    // shape.
    p.drawRoundedRect(QRectF(6, 12, 16, 16), 3, 3);
    p.drawEllipse(QRectF(19, 15, 9, 9));
    p.setBrush(Qt::transparent);
    // Clear mode erases to transparency whatever the ellipse covers, whatever the brush. This cuts
    // a see-through hole of radius 2 inside the circle of radius 4.5 drawn above. SourceOver is
    // restored before the last shapes.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawEllipse(QRectF(21.5, 17.5, 4, 4));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBrush(QColor(210, 110, 20));
    // Three upright bars at x 8.5, 13 and 17.5 stand above the square; i % 2 drops the middle bar
    // by two units.
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(8.5 + i * 4.5, 3 + (i % 2) * 2, 2, 7), 1, 1);
    return QIcon(pm);
}
