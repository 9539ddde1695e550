/*
 * Tests the about box's parts, all as plain functions with no window shown: reading the tips file
 * and picking a tip, the memory text and the meminfo parser, snowflake and credit scrolling steps,
 * and the system-information facts. Data-driven slots take their rows from the matching _data
 * slot. write() rewrites one TIPS.TXT file in the shared temporary folder for each row.
 * systemInformation installs an in-memory settings store and a data-path override before its call
 * and clears both afterwards, so later tests see neither.
 */
#include "app/AboutInfo.h"
#include "app/TipFile.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <random>

// The tip file as the staff may write it, and the about box's figures.
class TestTipAbout : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // The file is opened with Truncate, so a longer earlier row leaves no tail in a shorter later
    // one.
    QString write(const QByteArray& bytes)
    {
        const QString path = m_dir.path() + QStringLiteral("/TIPS.TXT");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return path;
    }

private Q_SLOTS:
    void tipsFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("tips");
        // An empty file still counts as found and returns true, unlike a missing one.
        QTest::newRow("empty file: found, no tip") << QByteArray() << QStringList{};
        QTest::newRow("one line without an end")
            << QByteArray("Press F1") << QStringList{"Press F1"};
        QTest::newRow("lines ended by CR LF")
            << QByteArray("first\r\nsecond\r\n") << QStringList{"first", "second"};
        QTest::newRow("empty lines are tips too")
            << QByteArray("first\r\n\r\nthird\r\n") << QStringList{"first", "", "third"};
        // A lone CR LF gives exactly one empty tip, so a final line ending adds no extra tip.
        QTest::newRow("one empty line") << QByteArray("\r\n") << QStringList{""};
        QTest::newRow("lone LF ends a line too")
            << QByteArray("first\nsecond") << QStringList{"first", "second"};
    }
    void tipsFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, tips);
        QStringList read;
        QVERIFY(ReadTipsFile(write(bytes), read));
        QCOMPARE(read, tips);
    }

    void missingTipsFile()
    {
        QStringList read;
        QVERIFY(!ReadTipsFile(QString(), read));
        QVERIFY(!ReadTipsFile(m_dir.path() + QStringLiteral("/none.txt"), read));
        // A folder fails like a missing path, and no failure leaves anything in read.
        QVERIFY(!ReadTipsFile(m_dir.path(), read)); // a folder is no tips file
        QVERIFY(read.isEmpty());
        QVERIFY(MissingTipsNotice().startsWith(
            QStringLiteral("That the TIPS.TXT file was not found? \r\n\r\nCreate a text file")));
    }

    void pickingATip_data()
    {
        QTest::addColumn<double>("r");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("pick");
        // The pick is 1-based and each of 5 tips spans 0.2 of r. With r = 0.2, 0.2 × 5 passes one
        // whole step, so the pick is tip 2. With r = 0.1999, no step is passed yet, so the pick is
        // tip 1.
        QTest::newRow("lowest") << 0.0 << 5 << 1;
        QTest::newRow("just below a step") << 0.1999 << 5 << 1;
        QTest::newRow("on a step") << 0.2 << 5 << 2;
        QTest::newRow("highest") << 0.99999 << 5 << 5;
        QTest::newRow("one tip") << 0.7 << 1 << 1;
        // With no tips the pick is 0, which stands for no tip at all.
        QTest::newRow("no tips") << 0.5 << 0 << 0;
    }
    void pickingATip()
    {
        QFETCH(double, r);
        QFETCH(int, count);
        QFETCH(int, pick);
        QCOMPARE(PickTip(r, count), pick);
    }

    void shippedTipsFile()
    {
        // The tips that come with the program: every line a tip, none empty.
        QStringList tips;
        // The file is read beside the test executable, so the build must put TIPS.TXT there.
        QVERIFY(ReadTipsFile(QCoreApplication::applicationDirPath() + QStringLiteral("/TIPS.TXT"),
                             tips));
        QVERIFY(tips.size() >= 10);
        for (const QString& t : tips)
            QVERIFY2(!t.trimmed().isEmpty() && t.size() < 300, qPrintable(t));
    }

    void memoryText_data()
    {
        QTest::addColumn<int>("load");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<quint64>("avail");
        QTest::addColumn<QString>("text");
        // Each number is right-aligned in 11 places after one space, and the lines are joined by
        // CR LF. The 10 digits of 8589934592 get one pad, and the load 45 gets nine pads before
        // its percent sign.
        QTest::newRow("45 percent")
            << 45 << quint64(8589934592) << quint64(4724464025)
            << "Total Usage :          45%\r\nTotal Physical Memory :  8589934592\r\n"
               "Physical Memory Free :  4724464025";
        // The 12 digits of 123456789012 overflow the 11 places and are written whole, not cut.
        QTest::newRow("numbers longer than the field are whole")
            << 100 << quint64(123456789012) << quint64(0)
            << "Total Usage :         100%\r\nTotal Physical Memory : 123456789012\r\n"
               "Physical Memory Free :           0";
    }
    void memoryText()
    {
        QFETCH(int, load);
        QFETCH(quint64, total);
        QFETCH(quint64, avail);
        QFETCH(QString, text);
        QCOMPARE(MemoryText({load, total, avail}), text);
    }

    void memInfo_data()
    {
        QTest::addColumn<QByteArray>("meminfo");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("load");
        QTest::addColumn<quint64>("avail");
        // Load is the share in use. 550000 of 1000000 kB available is 55%, giving 45. The kB
        // figures become bytes by ×1024.
        QTest::newRow("available memory")
            << QByteArray("MemTotal:       1000000 kB\nMemFree:   100000 kB\n"
                          "MemAvailable:    550000 kB\n")
            << true << 45 << quint64(550000) * 1024;
        // Without MemAvailable, MemFree stands in: 250000 of 1000000 kB free gives a load of 75.
        QTest::newRow("older kernel: free memory")
            << QByteArray("MemTotal: 1000000 kB\nMemFree: 250000 kB\n") << true << 75
            << quint64(250000) * 1024;
        // Without MemTotal no status is returned at all.
        QTest::newRow("no total") << QByteArray("MemFree: 1 kB\n") << false << 0 << quint64(0);
        QTest::newRow("empty") << QByteArray() << false << 0 << quint64(0);
    }
    void memInfo()
    {
        QFETCH(QByteArray, meminfo);
        QFETCH(bool, read);
        QFETCH(int, load);
        QFETCH(quint64, avail);
        const auto status = ParseMemInfo(meminfo);
        QCOMPARE(status.has_value(), read);
        if (!read)
            return;
        QCOMPARE(status->loadPercent, load);
        QCOMPARE(status->totalPhys, quint64(1000000) * 1024);
        QCOMPARE(status->availPhys, avail);
    }

    void snowFlakes()
    {
        std::mt19937 gen(7);
        std::uniform_real_distribution<double> dist(0.0, 1.0);
        const auto random = [&] { return dist(gen); };
        // extreme() yields a generator that always returns r, so each placement below is fixed.
        auto extreme = [](double r) { return std::function<double()>([r] { return r; }); };
        // The extremes of the random numbers give the extremes of speed and size.
        QCOMPARE(PlaceFlake(5820, 2910, extreme(0.0)).speed, 200);
        // Speed falls as r rises (200 at 0, 2 near 1), while size rises from 0 to 10.
        QCOMPARE(PlaceFlake(5820, 2910, extreme(0.0)).size, 0);
        QCOMPARE(PlaceFlake(5820, 2910, extreme(0.9999999)).speed, 2);
        QCOMPARE(PlaceFlake(5820, 2910, extreme(0.9999999)).size, 10);
        for (int i = 0; i < 2000; ++i) {
            SnowFlake f = PlaceFlake(5820, 2910, random);
            QVERIFY(f.speed >= 2 && f.speed <= 200);
            QVERIFY(f.size >= 0 && f.size <= 10);
            QVERIFY(f.x >= 0 && f.x < 5820 && f.y >= 0 && f.y < 2910);
        }
        SnowFlake f{100, 2800, 150, 5};
        // Here y is 2800 and speed is 150, so the step reaches 2950, past the height of 2910. The
        // flake restarts at y 0 with x at 0.5 × 5820 = 2910.
        StepFlake(f, 5820, 2910, extreme(0.5));
        QCOMPARE(f.y, 0); // reached the bottom: back to the top at a new x
        QCOMPARE(f.x, 2910);
        StepFlake(f, 5820, 2910, extreme(0.1));
        QCOMPARE(f.y, 150);
        QCOMPARE(f.x, 2910);
    }

    void creditsScroll()
    {
        // Each tick moves a line up 20. From 10, a step would go below 0, so the line restarts at
        // 5000.
        QCOMPARE(ScrollCredit(2910), 2890);
        QCOMPARE(ScrollCredit(20), 0);
        QCOMPARE(ScrollCredit(10), 5000); // past the top: back to the restart position
        // The visible limit lies between 3000 and 3020.
        QVERIFY(CreditVisible(3000));
        QVERIFY(!CreditVisible(3020));
        // From the restart a line stays hidden for 100 ticks.
        int top = 5000;
        int hidden = 0;
        // From 5000, 100 ticks of 20 bring the line to 3000, the first visible position.
        while (!CreditVisible(top)) {
            top = ScrollCredit(top);
            ++hidden;
        }
        QCOMPARE(hidden, 100);
    }

    void systemInformation()
    {
        // The test points the code at a memory store and the temporary folder so nothing real is
        // read or written.
        MemorySettingsStore settings;
        SettingsStore::setInstance(&settings);
        SetDataPathOverride(m_dir.path());
        const auto facts = SystemInformation();
        SetDataPathOverride(QString());
        SettingsStore::setInstance(nullptr);
        QVERIFY(SystemInformationAvailable(facts));
        QStringList names;
        for (const auto& [name, value] : facts) {
            names << name;
            QVERIFY(!value.isEmpty());
        }
        QVERIFY(names.contains(QStringLiteral("Operating system")));
        QVERIFY(names.contains(QStringLiteral("Physical memory")));
        // An empty fact list counts as unavailable.
        QVERIFY(!SystemInformationAvailable({}));
    }
};

// This main needs no GUI, which suits a test that shows no widgets.
QTEST_GUILESS_MAIN(TestTipAbout)
#include "tst_tipabout.moc"
