/*
 * Checks the receipt layout helpers against one fixed booking. FillReceipt turns the booking's
 * values, an operator number, a currency sign and today's date into indexed label texts and a
 * grey-background flag. IsExtraChargeText, ExtraCharge and ReceiptTotal check and parse the
 * extra-charge box and add it to the two stored charges. HiddenWhilePrinting says which groups of
 * the receipt face each print choice hides. Each slot builds its input fresh from booking(), so no
 * state passes between slots.
 */
#include "bookings/ReceiptLayout.h"

#include <QtTest>

// The booking receipt's values, its extra charge and total, and what each print leaves out.
class TestReceiptLayout : public QObject
{
    Q_OBJECT

    static ReceiptValues booking()
    {
        // Times are seconds after midnight: 9 * 3600 + 5 * 60 is 32700, which shows as 09:05.
        // BookDur is in minutes, as the "60 minute(s)" label shows.
        ReceiptValues v;
        v.BookNum = 31;
        // An identity-card text here; edgesAtLoad puts an integer member number in the same field.
        v.UserID = QStringLiteral("123456-12-1234");
        v.BookDate = 46023; // 01-01-2026
        v.BookDur = 60;
        v.TimeStart = 9 * 3600 + 5 * 60;
        v.TimeEnd = 10 * 3600 + 15 * 60;
        // Payment and OPayment are the two stored charges whose sum, 3.50 + 1.25 = 4.75, is the
        // expected total.
        v.Payment = 3.5;
        v.OPayment = 1.25;
        return v;
    }

private Q_SLOTS:
    void valuesAtLoad()
    {
        // Operator 4 is positive, so it prints as is on white. The date passed as today goes
        // unused because BookDate is set.
        const ReceiptFace f = FillReceipt(booking(), 4, QStringLiteral("RM"), QDate(2026, 3, 9));
        const auto& l = f.labels;
        QCOMPARE(l[0], QStringLiteral("4"));
        QVERIFY(!f.operatorOnGrey);
        QCOMPARE(l[1], QStringLiteral("123456-12-1234"));
        QCOMPARE(l[2], QStringLiteral("60 minute(s)"));
        QCOMPARE(l[3], QStringLiteral("09:05"));
        QCOMPARE(l[4], QStringLiteral("10:15"));
        QCOMPARE(l[5], QStringLiteral("01-01-2026"));
        QCOMPARE(l[6], QStringLiteral("3.50"));
        QCOMPARE(l[7], QStringLiteral("1.25"));
        // The extra charge is the box's 0.00 until the box is changed; the total has both
        // charges.
        QCOMPARE(l[8], QStringLiteral("0.00"));
        // 3.50 + 1.25 + 0.00 = 4.75.
        QCOMPARE(l[9], QStringLiteral("4.75"));
        // Labels 10 to 13 each carry the currency sign passed in.
        for (int i = 10; i <= 13; ++i)
            QCOMPARE(l[i], QStringLiteral("RM"));
        // The booking number is the last label.
        QCOMPARE(l[14], QStringLiteral("31"));
    }

    void edgesAtLoad()
    {
        ReceiptValues v = booking();
        v.UserID = 17; // a member booking shows the member number
        v.BookDate = QVariant();
        // An end time of 0 still formats, as midnight, rather than as an empty label.
        v.TimeEnd = 0;
        // A null charge leaves its own label empty and also blanks the total.
        v.OPayment = QVariant();
        // The supervisor prints 0 on white; nobody logged in prints without the sign on grey.
        const ReceiptFace f = FillReceipt(v, 0, QStringLiteral("RM"), QDate(2026, 3, 9));
        QCOMPARE(f.labels[0], QStringLiteral("0"));
        QVERIFY(!f.operatorOnGrey);
        QCOMPARE(f.labels[1], QStringLiteral("17"));
        QCOMPARE(f.labels[5], QStringLiteral("09-03-2026")); // no date: today
        QCOMPARE(f.labels[4], QStringLiteral("00:00"));
        QCOMPARE(f.labels[7], QString());
        QCOMPARE(f.labels[9], QString()); // no total without both charges
        // A negative operator, -2, prints its absolute value 2 and sets the grey flag.
        const ReceiptFace g = FillReceipt(v, -2, QStringLiteral("RM"), QDate(2026, 3, 9));
        QCOMPARE(g.labels[0], QStringLiteral("2"));
        QVERIFY(g.operatorOnGrey);
    }

    void extraCharge_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("total"); // with 3.50 and 1.25
        // Each total is 3.50 + 1.25 plus the parsed extra, so 2 gives 6.75.
        QTest::newRow("2") << "2" << true << "6.75";
        QTest::newRow("0.00") << "0.00" << true << "4.75";
        QTest::newRow("1.5") << "1.5" << true << "6.25";
        // A lone point is accepted and counts as zero, so the total stays 4.75.
        QTest::newRow("lone point") << "." << true << "4.75";
        // Ten characters is accepted: 1234567.89 + 4.75 = 1234572.64. The next row, at eleven
        // characters, is refused.
        QTest::newRow("ten characters") << "1234567.89" << true << "1234572.64";
        QTest::newRow("eleven characters") << "12345678.90" << false << "";
        QTest::newRow("second point") << "1.2.3" << false << "";
        // More than two decimals is refused, as are letters and a minus sign.
        QTest::newRow("third decimal") << "1.234" << false << "";
        QTest::newRow("letters") << "12a" << false << "";
        QTest::newRow("sign") << "-5" << false << "";
    }
    void extraCharge()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, total);
        // Checking and parsing must agree: a text IsExtraChargeText refuses gives no value from
        // ExtraCharge.
        QCOMPARE(IsExtraChargeText(text), valid);
        const std::optional<double> extra = ExtraCharge(text);
        QCOMPARE(extra.has_value(), valid);
        if (extra)
            QCOMPARE(ReceiptTotal(3.5, 1.25, *extra), total);
    }

    void partsHiddenWhilePrinting()
    {
        // All hides nothing. Logo hides everything but the logo. Outline hides only the values.
        // Data hides everything but the values.
        const ReceiptHidden all = HiddenWhilePrinting(ReceiptPart::All);
        QVERIFY(!all.values && !all.captions && !all.lines && !all.logo);
        const ReceiptHidden logo = HiddenWhilePrinting(ReceiptPart::Logo);
        QVERIFY(logo.values && logo.captions && logo.lines && !logo.logo);
        const ReceiptHidden outline = HiddenWhilePrinting(ReceiptPart::Outline);
        QVERIFY(outline.values && !outline.captions && !outline.lines && !outline.logo);
        const ReceiptHidden data = HiddenWhilePrinting(ReceiptPart::Data);
        QVERIFY(!data.values && data.captions && data.lines && data.logo);
    }
};

// A QCoreApplication is enough, because the slots only call functions and compare their results.
QTEST_GUILESS_MAIN(TestReceiptLayout)
#include "tst_receiptlayout.moc"
