/*
 * Checks RegionFromPicture, which turns an image into a window region: each pixel whose colour
 * differs from the top-left pixel's is in the region, and each pixel of that colour, wherever it
 * lies, is left out.
 */
#include "platform/ui/WindowShape.h"

#include <QtTest>

// Shaped pictures: every pixel that differs from the top-left one is kept.
class TestWindowShape : public QObject
{
    Q_OBJECT

    static QImage picture(int w, int h, QRgb ground)
    {
        // A picture of one colour; each test then paints the pixels it expects in the region.
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(ground);
        return img;
    }

private Q_SLOTS:
    void oneColourGivesNoRegion()
    {
        // A picture of one colour and a null image both give an empty region.
        QVERIFY(RegionFromPicture(picture(20, 10, qRgb(255, 255, 255))).isEmpty());
        QVERIFY(RegionFromPicture(QImage()).isEmpty());
    }

    void singlePixel()
    {
        QImage img = picture(10, 10, qRgb(255, 255, 255));
        img.setPixel(4, 7, qRgb(0, 0, 0));
        // One black pixel at (4, 7) gives a 1×1 rectangle exactly there.
        QCOMPARE(RegionFromPicture(img), QRegion(4, 7, 1, 1));
    }

    void runToTheRightEdgeEndsThere()
    {
        QImage img = picture(10, 3, qRgb(255, 255, 255));
        for (int x = 6; x < 10; ++x)
            img.setPixel(x, 1, qRgb(10, 20, 30));
        const QRegion r = RegionFromPicture(img);
        // Pixels 6 to 9 of row 1 form one run of width 4 that stops at the last column: right() is
        // 9, not past it.
        QCOMPARE(r, QRegion(6, 1, 4, 1));
        QCOMPARE(r.boundingRect().right(), 9);
    }

    void groundColourInsideIsCutToo()
    {
        // The top-left colour also inside the picture: that hole is see-through.
        QImage img = picture(5, 1, qRgb(255, 0, 0));
        img.setPixel(1, 0, qRgb(0, 0, 255));
        img.setPixel(3, 0, qRgb(0, 0, 255));
        const QRegion r = RegionFromPicture(img);
        QCOMPARE(r, QRegion(1, 0, 1, 1) + QRegion(3, 0, 1, 1));
        QVERIFY(!r.contains(QPoint(2, 0)));
    }

    void runsOfEveryRow()
    {
        QImage img = picture(6, 2, qRgb(0, 0, 0));
        for (int x = 1; x < 3; ++x)
            img.setPixel(x, 0, qRgb(9, 9, 9));
        for (int x = 2; x < 6; ++x)
            img.setPixel(x, 1, qRgb(9, 9, 9));
        // Row 0 gives the run x = 1..2 and row 1 the run x = 2..5, and the region is their union.
        QCOMPARE(RegionFromPicture(img), QRegion(1, 0, 2, 1) + QRegion(2, 1, 4, 1));
    }
};

QTEST_MAIN(TestWindowShape)
#include "tst_windowshape.moc"
