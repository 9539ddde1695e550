// Draws the pictures of the program folder's Skin: card backgrounds, card titles on a flat
// key colour (the previews cut that colour away), the receipt's background and logo.
// Usage: kov-skin FOLDER
#include <QDir>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace {
constexpr QSize kCard(319, 178);
constexpr QSize kMemberTitle(218, 58);
constexpr QSize kOperatorTitle(220, 48);
constexpr QSize kReceipt(499, 310);
constexpr QSize kLogo(482, 75);

QFont crispFont(int pixels, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    // Smoothed edges would leave a rim of the key colour around the letters.
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// Light grounds keep the card's black text readable.
QImage cardBackground(int variant)
{
    QImage img(kCard, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    switch (variant) {
    case 0: { // pale blue with a soft wave along the bottom
        QLinearGradient g(0, 0, 0, kCard.height());
        g.setColorAt(0, QColor(246, 250, 255));
        g.setColorAt(1, QColor(214, 230, 250));
        p.fillRect(img.rect(), g);
        QPainterPath wave;
        wave.moveTo(0, 150);
        wave.cubicTo(90, 120, 200, 180, 319, 140);
        wave.lineTo(319, 178);
        wave.lineTo(0, 178);
        wave.closeSubpath();
        p.fillPath(wave, QColor(190, 212, 242));
        break;
    }
    case 1: { // warm paper with diagonal stripes
        p.fillRect(img.rect(), QColor(255, 248, 232));
        p.setPen(QPen(QColor(250, 232, 200), 6));
        for (int x = -200; x < 340; x += 22)
            p.drawLine(x, 178, x + 178, 0);
        break;
    }
    case 2: { // mint with circles in the corner
        p.fillRect(img.rect(), QColor(238, 250, 242));
        for (int r = 150; r > 0; r -= 25) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(205 + (150 - r) / 5, 240, 215 + (150 - r) / 6));
            p.drawEllipse(QPoint(319, 178), r, r);
        }
        break;
    }
    default: { // silver with a light glow
        QRadialGradient g(80, 40, 300);
        g.setColorAt(0, QColor(252, 252, 252));
        g.setColorAt(1, QColor(210, 214, 222));
        p.fillRect(img.rect(), g);
        p.setPen(QPen(QColor(230, 232, 238), 1));
        for (int y = 4; y < 178; y += 8)
            p.drawLine(0, y, 319, y);
        break;
    }
    }
    return img;
}

// A title: lettering on a flat key colour that the preview makes see-through.
QImage title(const QSize& size, const QString& text, int variant)
{
    const QColor keys[] = {Qt::white, QColor(255, 0, 255), QColor(0, 255, 0)};
    const QColor inks[] = {QColor(20, 60, 140), QColor(150, 20, 30), QColor(20, 100, 50)};
    QImage img(size, QImage::Format_RGB32);
    img.fill(keys[variant % 3]);
    QPainter p(&img);
    const QColor ink = inks[variant % 3];
    // A small badge on the left, then the words.
    const int h = size.height();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRect(4, h / 2 - 12, 24, 24);
    p.setBrush(keys[variant % 3]);
    p.drawRect(10, h / 2 - 6, 12, 12);
    p.setPen(ink);
    p.setFont(crispFont(h > 50 ? 16 : 15, true));
    p.drawText(QRect(34, 2, size.width() - 36, h * 3 / 5), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.setFont(crispFont(10, false));
    p.drawText(QRect(35, h * 3 / 5, size.width() - 36, h * 2 / 5 - 2), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("KOV Internet Caf\u00e9"));
    return img;
}

QImage receiptBackground()
{
    QImage img(kReceipt, QImage::Format_RGB32);
    img.fill(QColor(255, 255, 250));
    QPainter p(&img);
    p.setPen(QPen(QColor(244, 244, 236), 1));
    for (int y = 0; y < kReceipt.height(); y += 6)
        p.drawLine(0, y, kReceipt.width(), y);
    return img;
}

QImage receiptLogo()
{
    QImage img(kLogo, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    const QColor ink(20, 60, 140);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRect(8, 10, 54, 54);
    p.setBrush(Qt::white);
    p.drawRect(18, 20, 34, 34);
    p.setBrush(ink);
    p.drawRect(26, 28, 18, 18);
    p.setPen(ink);
    p.setFont(crispFont(26, true));
    p.drawText(QRect(74, 6, 400, 34), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("KOV Internet Caf\u00e9"));
    p.setFont(crispFont(13, false));
    p.drawText(QRect(76, 42, 400, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("BOOKING RECEIPT"));
    return img;
}

bool save(const QImage& img, const QString& file)
{
    const bool jpeg = file.endsWith(QLatin1String(".jpg"));
    if (img.save(file, jpeg ? "JPG" : "BMP", jpeg ? 100 : -1))
        return true;
    std::fprintf(stderr, "kov-skin: cannot write %s\n", qPrintable(file));
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kov-skin FOLDER\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path()))
        return 1;
    auto number = [](int n) { return n == 0 ? QString() : QString::number(n); };
    bool ok = true;
    for (int n = 0; n < 4; ++n)
        ok &= save(cardBackground(n), dir.filePath(QStringLiteral("Bg%1.jpg").arg(number(n))));
    for (int n = 0; n < 3; ++n) {
        ok &= save(title(kMemberTitle, QStringLiteral("MEMBERSHIP CARD"), n),
                   dir.filePath(QStringLiteral("MCard%1.bmp").arg(number(n))));
        ok &= save(title(kMemberTitle, QStringLiteral("PREPAID CARD"), n),
                   dir.filePath(QStringLiteral("PCard%1.bmp").arg(number(n))));
        ok &= save(title(kOperatorTitle, QStringLiteral("OPERATOR CARD"), n),
                   dir.filePath(QStringLiteral("OCard%1.bmp").arg(number(n))));
    }
    ok &= save(receiptBackground(), dir.filePath(QStringLiteral("RcptBg.jpg")));
    // Flat colours cut out by their ground: lossless, or the cut leaves speckles.
    ok &= save(receiptLogo(), dir.filePath(QStringLiteral("RcptLogo.bmp")));
    return ok ? 0 : 1;
}
