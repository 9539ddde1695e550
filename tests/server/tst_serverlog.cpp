// The server's logs: bounded, newest line first, and a change count for views.
#include "server/ServerLog.h"

#include <QTest>

// ServerLog keeps at most cap lines, newest first, and counts every change so that a view can
// reread only when the count has moved.
class TestServerLog : public QObject
{
    Q_OBJECT
private slots:
    void keepsTheNewestLines_data();
    void keepsTheNewestLines();
    void changeCountTellsViewsToReread();
};

// Lines are numbered from 1. Past the cap, the expected list is the cap newest lines in reverse,
// so 7 lines with a cap of 3 leave 7, 6 and 5.
void TestServerLog::keepsTheNewestLines_data()
{
    QTest::addColumn<int>("cap");
    QTest::addColumn<int>("added");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty") << 3 << 0 << QStringList();
    QTest::newRow("below the cap") << 3 << 2 << QStringList{"line 2", "line 1"};
    QTest::newRow("at the cap") << 3 << 3 << QStringList{"line 3", "line 2", "line 1"};
    QTest::newRow("past the cap, oldest gone")
        << 3 << 7 << QStringList{"line 7", "line 6", "line 5"};
    QTest::newRow("one line") << 1 << 4 << QStringList{"line 4"};
}

void TestServerLog::keepsTheNewestLines()
{
    QFETCH(int, cap);
    QFETCH(int, added);
    QFETCH(QStringList, expected);
    ServerLog log(cap);
    for (int i = 1; i <= added; ++i)
        log.add(QStringLiteral("line %1").arg(i));
    QCOMPARE(log.lines(), expected);
    QCOMPARE(log.size(), int(expected.size()));
    QString text;
    for (const QString& l : expected)
        text += l + QStringLiteral("\r\n");
    // text() joins the same lines newest first, each followed by CR LF, so an empty log gives the
    // empty string.
    QCOMPARE(log.text(), text);
}

void TestServerLog::changeCountTellsViewsToReread()
{
    ServerLog log(2);
    const quint64 start = log.changeCount();
    log.add("a");
    log.add("b");
    log.add("c"); // pushes "a" out: still a change
    QCOMPARE(log.changeCount(), start + 3);
    const quint64 seen = log.changeCount();
    QCOMPARE(log.changeCount(), seen); // reading changes nothing
    log.clear();
    // Clear must raise the count, but by no set amount.
    QVERIFY(log.changeCount() > seen);
    QCOMPARE(log.size(), 0);
    QCOMPARE(log.text(), QString());
}

QTEST_GUILESS_MAIN(TestServerLog)
#include "tst_serverlog.moc"
