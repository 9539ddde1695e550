/*
 * Builds OperatorCardValues with values() and passes them to LayOperatorCard, then checks the face
 * it returns. The checks cover the name split over one or two 20-character rows, the tops of the
 * rows below it, the trimming and cuts of the login and contact fields, and the ID text and
 * colour.
 */
#include "operators/OperatorCardLayout.h"

#include <QtTest>

// The face of the operator card: rows by the name's length, cuts and the code's colour.
class TestOperatorCard : public QObject
{
    Q_OBJECT

    static OperatorCardValues values(const QVariant& name)
    {
        OperatorCardValues v;
        v.OptrID = 4;
        v.OptrIDColor = true;
        v.OptrName = name;
        v.OptrLogName = QStringLiteral("amy");
        v.OptrCon = QStringLiteral("03-12345678");
        return v;
    }

private Q_SLOTS:
    void rowsByNameLength_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("row1");
        QTest::addColumn<QString>("row2");
        QTest::addColumn<int>("screenNameTop");
        QTest::addColumn<int>("contactTop");
        const QString twenty = QStringLiteral("Tan Mei Ling binti A");
        // A 20-character name fits one row. The screen-name and login rows then sit at 1590
        // instead of 1920, and the contact row at 1920 instead of 2250, 330 higher each.
        QTest::newRow("20: one row, rows move up") << twenty << twenty << QString() << 1590 << 1920;
        QTest::newRow("21: two rows")
            << twenty + "b" << twenty << QStringLiteral("b") << 1920 << 2250;
        const QString name45 = QStringLiteral("AAAAAAAAAABBBBBBBBBBCCCCCCCCCCDDDDDDDDDDEEEEE");
        // Characters 0 to 19 fill the first row and 20 to 39 the second; the last five, from the
        // 41st on, are not shown.
        QTest::newRow("45: 41 on not printed")
            << name45 << name45.left(20) << name45.mid(20, 20) << 1920 << 2250;
        // Blanks at both ends are trimmed before the 20-character cut, so the padded name still
        // fits one row.
        QTest::newRow("blanks dropped before the cut")
            << QStringLiteral("  ") + twenty + "  " << twenty << QString() << 1590 << 1920;
        QTest::newRow("empty") << QString() << QString() << QString() << 1590 << 1920;
    }
    void rowsByNameLength()
    {
        QFETCH(QString, name);
        QFETCH(QString, row1);
        QFETCH(QString, row2);
        QFETCH(int, screenNameTop);
        QFETCH(int, contactTop);
        const OperatorCardFace f = LayOperatorCard(values(name));
        QCOMPARE(f.values[1], row1);
        QCOMPARE(f.secondNameRow, !row2.isEmpty());
        QCOMPARE(f.values[2], row2);
        // Caption and value of a row move together.
        QCOMPARE(f.screenNameTop, screenNameTop);
        QCOMPARE(f.loginTop, screenNameTop);
        QCOMPARE(f.contactTop, contactTop);
        QCOMPARE(f.contactValueTop, contactTop);
    }

    void cutsAndCode()
    {
        OperatorCardValues v = values(QStringLiteral("Amy"));
        // The ID text drops the sign, so -12 shows as "12"; OptrIDColor false gives 0xFFC0C0 and
        // true gives 0xC0C0FF.
        v.OptrID = -12;
        v.OptrIDColor = false;
        // The login is trimmed, then cut to 20; the contact is trimmed, then cut to 25.
        v.OptrLogName = QString(QStringLiteral(" ") + QString(25, QLatin1Char('l')));
        v.OptrCon = QString(QString(30, QLatin1Char('c')) + QStringLiteral("  "));
        const OperatorCardFace f = LayOperatorCard(v);
        QCOMPARE(f.values[0], QStringLiteral("12"));
        QCOMPARE(f.idColour, 0xFFC0C0u);
        QCOMPARE(f.values[3], QString(20, QLatin1Char('l')));
        QCOMPARE(f.values[4], QString(25, QLatin1Char('c')));
        v.OptrID = 0;
        v.OptrIDColor = true;
        const OperatorCardFace g = LayOperatorCard(v);
        QCOMPARE(g.values[0], QStringLiteral("0"));
        QCOMPARE(g.idColour, 0xC0C0FFu);
    }
};

QTEST_GUILESS_MAIN(TestOperatorCard)
#include "tst_operatorcard.moc"
