/*
 * Draws the splash window's three pictures in code. Each is a fixed-size RGB32 image, filled white
 * first, painted by a local QPainter and returned by value. The background is drawn with
 * smoothing. The banner and the logo are drawn without it, in colours that are never pure white,
 * so their window shapes can cut away exactly the white ground and keep every drawn pixel.
 */
#include "app/ui/SplashArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QImage SplashBackground()
{
    QImage img(640, 250, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A soft band along the bottom and a thin rule under the banner.
    QLinearGradient band(0, 150, 0, 250);
    band.setColorAt(0, QColor(255, 255, 255));
    band.setColorAt(1, QColor(206, 222, 245));
    p.fillRect(QRect(0, 150, 640, 100), band);
    p.setPen(QPen(QColor(40, 80, 150), 2));
    p.drawLine(12, 114, 628, 114);
    p.setPen(QColor(150, 165, 190));
    QFont f = p.font();
    f.setPixelSize(10);
    p.setFont(f);
    // The caption is right-aligned in a rect that ends at x 630, 10 pixels in from the right edge,
    // and fills rows 226 to 246.
    p.drawText(QRect(0, 226, 630, 20), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Internet caf\u00e9 counter"));
    return img;
}

QImage SplashBanner()
{
    QImage img(600, 107, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // No smoothing: every drawn pixel must differ from the white ground that is cut away.
    QFont f(QStringLiteral("Sans Serif"));
    f.setPixelSize(58);
    f.setBold(true);
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    QPainterPath title;
    title.addText(18, 70, f, QStringLiteral("Brellica"));
    p.fillPath(title, QColor(28, 64, 140));
    QFont sub(QStringLiteral("Sans Serif"));
    sub.setPixelSize(18);
    sub.setStyleStrategy(QFont::NoAntialias);
    p.setFont(sub);
    p.setPen(QColor(210, 110, 20));
    p.drawText(QPoint(24, 96), QStringLiteral("Bookings \u2022 Members \u2022 Stations"));
    // Three small station screens at the right.
    for (int i = 0; i < 3; ++i) {
        // The screens sit at x 420, 478 and 536 and are 48 wide, so the last ends at 584, inside
        // the 600-pixel banner; i % 2 drops the middle one by 8 pixels (y 30, 38, 30).
        const QRect screen(420 + i * 58, 30 + (i % 2) * 8, 48, 34);
        p.fillRect(screen, QColor(28, 64, 140));
        p.fillRect(screen.adjusted(4, 4, -4, -4), QColor(120, 190, 240));
        p.fillRect(QRect(screen.center().x() - 4, screen.bottom() + 1, 8, 8), QColor(90, 90, 100));
        p.fillRect(QRect(screen.center().x() - 12, screen.bottom() + 9, 24, 3),
                   QColor(90, 90, 100));
    }
    return img;
}

QImage SplashLogo()
{
    QImage img(160, 131, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // A coffee cup with steam: the café.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(28, 64, 140));
    p.drawRect(40, 60, 64, 50);
    p.drawEllipse(QRect(40, 90, 64, 36));
    // This is near-white rather than white, so the rim and the hole of the handle stay in the logo
    // and are not cut away with the ground.
    p.setBrush(QColor(255, 254, 254));
    p.drawRect(48, 66, 48, 6);
    p.setBrush(QColor(28, 64, 140));
    p.drawEllipse(QRect(98, 70, 30, 30));
    p.setBrush(QColor(255, 254, 254));
    p.drawEllipse(QRect(106, 78, 14, 14));
    p.setBrush(QColor(210, 110, 20));
    for (int i = 0; i < 3; ++i) {
        const int x = 52 + i * 16;
        p.drawRect(x, 18 + (i % 2) * 6, 6, 30);
    }
    p.setBrush(QColor(90, 90, 100));
    p.drawRect(24, 124, 112, 6);
    return img;
}
