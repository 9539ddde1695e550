/*
 * Tests PictureFamily, which names a numbered series of files in one folder from a folder, a base
 * name, a number and an extension, and steps through the members present on disk. Names are built
 * from those parts alone. count, next and previous look at the folder, which the tests fill with
 * empty files in temporary directories. The folder is read again at each step, so files added or
 * removed between steps change the answer.
 */
#include "windows/PictureFamily.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The numbered picture families the card previews step through.
class TestPictureFamily : public QObject
{
    Q_OBJECT

    static void touch(const QString& file)
    {
        // An empty file is enough. QVERIFY returns only from touch, so a failed open is recorded
        // while the caller carries on.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private Q_SLOTS:
    void fileNames()
    {
        const PictureFamily bg(QStringLiteral("/skin"), QStringLiteral("Bg"),
                               QStringLiteral(".jpg"));
        // Number 0 is the base name with no number. Any other number, a negative one included, is
        // written out as given.
        QCOMPARE(bg.file(0), QStringLiteral("/skin/Bg.jpg"));
        QCOMPARE(bg.file(12), QStringLiteral("/skin/Bg12.jpg"));
        QCOMPARE(bg.file(-1), QStringLiteral("/skin/Bg-1.jpg"));
    }

    void stepping_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("to");
        // Bg3 comes after a missing Bg2, so the count stops at the gap and is 2. From 1, next
        // wraps to 0, and from 0, previous goes to 1.
        const QStringList gap{"Bg.jpg", "Bg1.jpg", "Bg3.jpg"};
        QTest::newRow("gap: next") << gap << 2 << 0 << true << 1;
        QTest::newRow("gap: next wraps before the gap") << gap << 2 << 1 << true << 0;
        QTest::newRow("gap: back from the first") << gap << 2 << 0 << false << 1;
        const QStringList base{"Bg.jpg"};
        QTest::newRow("base only: next") << base << 1 << 0 << true << 0;
        QTest::newRow("base only: back") << base << 1 << 0 << false << 0;
        // Without the base file the count is 0. next stays on 0, previous steps out of the family
        // to -1, and next from -1 comes back to 0.
        const QStringList noBase{"Bg1.jpg", "Bg2.jpg"};
        QTest::newRow("no base: next stays") << noBase << 0 << 0 << true << 0;
        QTest::newRow("no base: back leaves the family") << noBase << 0 << 0 << false << -1;
        QTest::newRow("no base: next comes back") << noBase << 0 << -1 << true << 0;
        // Another family's files and a folder of the family's name do not count.
        const QStringList others{"Bg.jpg", "bg1.jpg", "Bg1.bmp", "Bg01.jpg", "dir:Bg1.jpg"};
        // Of the five entries only Bg.jpg counts. The others differ in case, extension or zero
        // padding, or are a folder, so the count is 1 and next stays on 0.
        QTest::newRow("only the family's own files") << others << 1 << 0 << true << 0;
    }
    void stepping()
    {
        QFETCH(QStringList, files);
        QFETCH(int, count);
        QFETCH(int, from);
        QFETCH(bool, forward);
        QFETCH(int, to);
        QTemporaryDir dir;
        for (const QString& f : files) {
            if (f.startsWith(QLatin1String("dir:")))
                QVERIFY(QDir(dir.path()).mkdir(f.mid(4)));
            else
                touch(dir.filePath(f));
        }
        const PictureFamily bg(dir.path(), QStringLiteral("Bg"), QStringLiteral(".jpg"));
        QCOMPARE(bg.count(), count);
        QCOMPARE(forward ? bg.next(from) : bg.previous(from), to);
    }

    // A family stops at 999 pictures: the 1000th is never shown.
    void theCap()
    {
        QTemporaryDir dir;
        // Creates Bg.jpg and Bg1 to Bg999, 1000 files in all. The count stops at kMaxPictures,
        // next wraps from 998 to 0 and previous from 0 to 998, so indices 0 to 998 are used.
        for (int n = 0; n <= 999; ++n)
            touch(dir.filePath(n == 0 ? QStringLiteral("Bg.jpg")
                                      : QStringLiteral("Bg%1.jpg").arg(n)));
        const PictureFamily bg(dir.path(), QStringLiteral("Bg"), QStringLiteral(".jpg"));
        QCOMPARE(bg.count(), PictureFamily::kMaxPictures);
        QCOMPARE(bg.next(997), 998);
        QCOMPARE(bg.next(998), 0);
        QCOMPARE(bg.previous(0), 998);
    }

    // The family is counted at every step: a picture added while a preview is open counts
    // from the next step on.
    void countedAfresh()
    {
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("OCard.bmp")));
        const PictureFamily titles(dir.path(), QStringLiteral("OCard"), QStringLiteral(".bmp"));
        // With only the base file, next from 0 stays on 0. After OCard1 is added it goes to 1, and
        // once that file is removed it is back to 0.
        QCOMPARE(titles.next(0), 0);
        touch(dir.filePath(QStringLiteral("OCard1.bmp")));
        QCOMPARE(titles.next(0), 1);
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("OCard1.bmp"))));
        QCOMPARE(titles.next(0), 0);
    }
};

QTEST_GUILESS_MAIN(TestPictureFamily)
#include "tst_picturefamily.moc"
