/*
 * Tests for the membership and prepaid card faces. LayMemberCard takes a card kind, the member
 * values and a currency text, and returns captions, value texts, an ID colour and layout
 * positions, which each test compares field by field. The helper member fills a fixed contact,
 * usage 50 and total 12, and sets MemIDColor for numbers of 0 and up. Membership faces split the
 * name over rows of 20 characters, moving the third row down when a second is shown. Prepaid faces
 * show a PE number and an amount instead.
 */
#include "bookings/CardText.h"
#include "bookings/MemberCardLayout.h"

#include <QtTest>

// The faces of the membership and the prepaid card.
class TestCardLayouts : public QObject
{
    Q_OBJECT

    static MemberCardValues member(const QVariant& id, const QVariant& name,
                                   const QVariant& contact = QStringLiteral("012-3456789"))
    {
        MemberCardValues v;
        v.MemID = id;
        v.MemIDColor = id.toInt() >= 0;
        v.MemName = name;
        v.MemCon = contact;
        v.MemUsg = 50.0;
        v.TotalMem = 12;
        return v;
    }

private Q_SLOTS:
    void membershipNameRows_data()
    {
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QString>("row1");
        QTest::addColumn<bool>("row2Shown");
        QTest::addColumn<QString>("row2");
        QTest::addColumn<int>("thirdRowTop");
        const QString twenty = QStringLiteral("Nurul Aina binti Abu");
        // A name of exactly 20 characters fits on one row, leaving the second hidden and the third
        // row at 1830; any longer name shows a second row and moves the third row to 2175.
        QTest::newRow("exactly 20") << QVariant(twenty) << twenty << false << QString() << 1830;
        const QString name45 = QStringLiteral("AAAAAAAAAABBBBBBBBBBCCCCCCCCCCDDDDDDDDDDEEEEE");
        // Only 40 characters are shown, 20 on each row, so the last five of the 45 are dropped.
        QTest::newRow("45 characters: 41 on are not shown")
            << QVariant(name45) << name45.left(20) << true << name45.mid(20, 20) << 2175;
        QTest::newRow("21 characters")
            << QVariant(QStringLiteral("Muhammad Hafiz bin Ab"))
            << QStringLiteral("Muhammad Hafiz bin A") << true << QStringLiteral("b") << 2175;
        // Blanks around the name are dropped before it is cut into rows.
        QTest::newRow("blanks around 20") << QVariant(QStringLiteral("   ") + twenty + "  ")
                                          << twenty << false << QString() << 1830;
        // A null name gives empty rows and the one-row layout.
        QTest::newRow("null name") << QVariant() << QString() << false << QString() << 1830;
    }
    void membershipNameRows()
    {
        QFETCH(QVariant, name);
        QFETCH(QString, row1);
        QFETCH(bool, row2Shown);
        QFETCH(QString, row2);
        QFETCH(int, thirdRowTop);
        const MemberCardFace f =
            LayMemberCard(MemberCardKind::Membership, member(7, name), QStringLiteral("RM"));
        // These checks cover name handling. The membership face always has the Contact caption,
        // the photo frame, the title at 30 and the rule ending at 3315.
        QCOMPARE(f.values[1], row1);
        QCOMPARE(f.secondNameRow, row2Shown);
        QCOMPARE(f.values[2], row2);
        QCOMPARE(f.thirdRowTop, thirdRowTop);
        QCOMPARE(f.captions[2], QStringLiteral("Contact:"));
        QVERIFY(f.photoFrame);
        QCOMPARE(f.titleLeft, 30);
        QCOMPARE(f.ruleEnd, 3315);
    }

    void memberNumber_data()
    {
        QTest::addColumn<QVariant>("id");
        QTest::addColumn<QString>("text");
        QTest::addColumn<unsigned>("colour");
        QTest::newRow("17") << QVariant(17) << QStringLiteral("17") << kCardIdBlue;
        // The sign is dropped from the text but turns the colour red; text with blanks is trimmed,
        // and both card kinds show the number the same way.
        QTest::newRow("-17 without its sign, on red")
            << QVariant(-17) << QStringLiteral("17") << kCardIdRed;
        QTest::newRow("0") << QVariant(0) << QStringLiteral("0") << kCardIdBlue;
        QTest::newRow("text with blanks")
            << QVariant(QStringLiteral(" 42 ")) << QStringLiteral("42") << kCardIdBlue;
    }
    void memberNumber()
    {
        QFETCH(QVariant, id);
        QFETCH(QString, text);
        QFETCH(unsigned, colour);
        for (MemberCardKind kind : {MemberCardKind::Membership, MemberCardKind::Prepaid}) {
            const MemberCardFace f = LayMemberCard(kind, member(id, QStringLiteral("Siti")), {});
            QCOMPARE(f.values[0], text);
            QCOMPARE(f.idColour, colour);
        }
    }

    void contactIsTrimmedAndCut()
    {
        const QString thirty = QStringLiteral("someone.with.a.long@mail.com");
        const MemberCardFace f = LayMemberCard(
            MemberCardKind::Membership,
            member(1, QStringLiteral("Siti"), QString(QStringLiteral("  ") + thirty + "  ")), {});
        // The 28-character contact is trimmed of its blanks, then cut to its first 25 characters.
        QCOMPARE(f.values[3], thirty.left(25));
    }

    void prepaidCard()
    {
        MemberCardValues v = member(3, QStringLiteral("A name well over twenty characters"));
        const MemberCardFace f = LayMemberCard(MemberCardKind::Prepaid, v, QStringLiteral("RM"));
        // The prepaid number is TotalMem as PE plus ten zero-padded digits. The amount is the
        // currency, a blank and MemUsg with two decimals.
        QCOMPARE(f.captions, (std::array<QString, 3>{"Prep. ID:", "Prep. #:", "Amount:"}));
        QCOMPARE(f.values[1], QStringLiteral("PE0000000012"));
        QCOMPARE(f.values[3], QStringLiteral("RM 50.00"));
        // No second row, no photo frame; the title centred and the rule across the card.
        QVERIFY(!f.secondNameRow);
        QCOMPARE(f.thirdRowTop, 1830);
        QVERIFY(!f.photoFrame);
        // The centred title sits at 757 and the rule ends at 4815, against 30 and 3315 on the
        // membership face with its photo frame.
        QCOMPARE(f.titleLeft, 757);
        QCOMPARE(f.ruleEnd, 4815);

        v.MemUsg = 25;
        v.TotalMem = 5;
        const MemberCardFace g = LayMemberCard(MemberCardKind::Prepaid, v, QStringLiteral("$"));
        QCOMPARE(g.values[1], QStringLiteral("PE0000000005"));
        QCOMPARE(g.values[3], QStringLiteral("$ 25.00"));
        // A value that cannot be shown leaves its label empty.
        v.MemUsg = QVariant();
        v.TotalMem = QVariant();
        const MemberCardFace h = LayMemberCard(MemberCardKind::Prepaid, v, QStringLiteral("RM"));
        QCOMPARE(h.values[1], QString());
        QCOMPARE(h.values[3], QString());
        // A number longer than ten digits is kept whole, not cut.
        QCOMPARE(PrepaidNumber(12345678901LL), QStringLiteral("PE12345678901"));
    }
};

QTEST_GUILESS_MAIN(TestCardLayouts)
#include "tst_cardlayouts.moc"
