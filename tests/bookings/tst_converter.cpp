/*
 * Tests the minutes and payment converter in two layers: the static Converter functions, checked
 * against data rows, and the frmCalculator window, driven by keystrokes and focus changes. Each
 * test gets a fresh TestDatabase and ScriptedPrompter in init, and cleanup destroys the window
 * before them. The window tests store the PayUnit setting before opening the window, because the
 * rate box is filled from it when the window opens. The box is filled again whenever it is left
 * without a usable rate. Conversion happens only when the minutes or payment box loses focus, so
 * the tests move the focus themselves and wait for it.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "bookings/Converter.h"
#include "bookings/ui/frmCalculator.h"
#include "data/Options.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

// The money and time converter: its arithmetic, and the window converting when the focus
// leaves a box, with the rate box refilled from the settings when it holds no rate.
class TestConverter : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    // data() is null when no window was opened or it was already destroyed, and deleting null does
    // nothing, so cleanup needs no check.
    QPointer<frmCalculator> m_w;

    // Focus changes go through the window system and arrive later, so each step waits for them.
    // The second setFocus is what makes from lose focus and run its conversion, so callers must
    // first have an active window.
    void leave(QLineEdit* from, QLineEdit* to)
    {
        from->setFocus();
        QTRY_VERIFY(from->hasFocus());
        to->setFocus();
        QTRY_VERIFY(to->hasFocus());
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompter = std::make_unique<ScriptedPrompter>();
    }
    void cleanup()
    {
        delete m_w.data();
        m_prompter.reset();
        m_fx.reset();
    }

    void arithmetic_data()
    {
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("payment");
        QTest::addColumn<double>("rate");
        // "-" is what value_or substitutes when a function returns no value.
        QTest::addColumn<QString>("paymentForMinutes"); // "-" = unchanged
        QTest::addColumn<QString>("minutesForPayment");
        // The rate is per hour: 90 / 60 × 1.5 = 2.25, and 2.25 / 1.5 × 60 = 90 back again.
        QTest::newRow("90 minutes at the default rate") << "90"
                                                        << "2.25" << 1.5 << "2.25"
                                                        << "90";
        // 1 / 0.7 × 60 = 85.714…; minutes keep their full digits while payments are shown to two
        // places.
        QTest::newRow("a payment at 0.70 is not rounded") << ""
                                                          << "1" << 0.7 << "-"
                                                          << "85.7142857142857";
        QTest::newRow("0 minutes leave the payment") << "0"
                                                     << "" << 1.5 << "-"
                                                     << "-";
        QTest::newRow("only a dot converts nothing") << ""
                                                     << "." << 1.5 << "-"
                                                     << "-";
        QTest::newRow("rate 0 converts no payment") << ""
                                                    << "3" << 0.0 << "-"
                                                    << "-";
        // 2 / 60 = 0.0333…, rounded to 0.03.
        QTest::newRow("1 minute") << "1"
                                  << "" << 2.0 << "0.03"
                                  << "-";
    }
    void arithmetic()
    {
        QFETCH(QString, minutes);
        QFETCH(QString, payment);
        QFETCH(double, rate);
        QFETCH(QString, paymentForMinutes);
        QFETCH(QString, minutesForPayment);
        // Both directions are checked from one row, and each uses only its own input column.
        QCOMPARE(Converter::PaymentForMinutes(minutes, rate).value_or(QStringLiteral("-")),
                 paymentForMinutes);
        QCOMPARE(Converter::MinutesForPayment(payment, rate).value_or(QStringLiteral("-")),
                 minutesForPayment);
    }

    void typedRate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("rate"); // 0 = none, the setting is taken again
        QTest::newRow("a rate") << "0.70" << 0.7;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("zero") << "0" << 0.0;
        // A lone dot parses to no number, like empty text.
        QTest::newRow("no number") << "." << 0.0;
    }
    void typedRate()
    {
        QFETCH(QString, text);
        QFETCH(double, rate);
        QCOMPARE(Converter::TypedRate(text).value_or(0.0), rate);
    }

    void windowConverts()
    {
        // Show reads the setting into the rate box, so it must be stored first; 1.5 then appears
        // as 1.50.
        QVERIFY(SetOption(QStringLiteral("PayUnit"), 1.5));
        m_w = frmCalculator::Show();
        QVERIFY(QTest::qWaitForWindowActive(m_w));
        QCOMPARE(m_w->windowTitle(), QStringLiteral("KOV Convertor"));
        QVERIFY(m_w->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(m_w->Text3->text(), QStringLiteral("1.50"));
        QCOMPARE(frmCalculator::Show(), m_w.data()); // one instance

        m_w->Text1->setFocus();
        // The minutes box drops letters and the dot, and takes at most 9 characters, as the next
        // two checks show.
        QTest::keyClicks(m_w->Text1, QStringLiteral("9a.0"));
        QCOMPARE(m_w->Text1->text(), QStringLiteral("90")); // digits only
        QTest::keyClicks(m_w->Text1, QStringLiteral("12345678"));
        QCOMPARE(m_w->Text1->text(), QStringLiteral("901234567")); // 9 typed at most
        // setText goes around the typing limits to set up a clean 90.
        m_w->Text1->setText(QStringLiteral("90"));
        // Leaving the minutes box at rate 1.50 gives 90 / 60 × 1.5 = 2.25.
        leave(m_w->Text1, m_w->Text2);
        QCOMPARE(m_w->Text2->text(), QStringLiteral("2.25"));

        m_w->Text2->clear();
        QTest::keyClicks(m_w->Text2, QStringLiteral("1.0.5"));
        QCOMPARE(m_w->Text2->text(), QStringLiteral("1.05")); // one dot
        m_w->Text2->setText(QStringLiteral("1"));
        // The typed rate is used instead of the setting: 1 / 0.7 × 60 = 85.714…, and currentRate
        // reports the typed 0.7.
        m_w->Text3->setText(QStringLiteral("0.70"));
        leave(m_w->Text2, m_w->Text1);
        QCOMPARE(m_w->Text1->text(), QStringLiteral("85.7142857142857"));
        QCOMPARE(m_w->currentRate(), 0.7);

        // Entering the payment box formats it.
        m_w->Text1->clear();
        m_w->Text2->setText(QStringLiteral("3"));
        leave(m_w->Text1, m_w->Text2);
        QCOMPARE(m_w->Text2->text(), QStringLiteral("3.00"));
    }

    void rateRefill()
    {
        // Opened at 2.0; the setting is then raised to 3.0 without the open box noticing.
        QVERIFY(SetOption(QStringLiteral("PayUnit"), 2.0));
        m_w = frmCalculator::Show();
        QVERIFY(QTest::qWaitForWindowActive(m_w));
        QCOMPARE(m_w->Text3->text(), QStringLiteral("2.00"));
        // A change of the setting shows only when the box is refilled.
        QVERIFY(SetOption(QStringLiteral("PayUnit"), 3.0));
        QCOMPARE(m_w->Text3->text(), QStringLiteral("2.00"));

        // 0 is no rate, so leaving the box refills it from the setting, which is now 3.0.
        m_w->Text3->setText(QStringLiteral("0"));
        leave(m_w->Text3, m_w->Text1);
        QCOMPARE(m_w->Text3->text(), QStringLiteral("3.00"));
        QCOMPARE(m_w->currentRate(), 3.0);
        // The next conversion uses the refilled rate.
        m_w->Text1->setText(QStringLiteral("60"));
        // 60 minutes at 3.0 per hour is 3.00; leaving the minutes box converts even though the
        // focus goes to the rate box.
        leave(m_w->Text1, m_w->Text3);
        QCOMPARE(m_w->Text2->text(), QStringLiteral("3.00"));

        // An empty rate box is refilled the same way.
        m_w->Text3->clear();
        leave(m_w->Text3, m_w->Text2);
        QCOMPARE(m_w->Text3->text(), QStringLiteral("3.00"));
        // Leaving the rate box converts nothing.
        m_w->Text1->setText(QStringLiteral("120"));
        m_w->Text3->setText(QStringLiteral("1"));
        leave(m_w->Text3, m_w->Text2);
        QCOMPARE(m_w->Text2->text(), QStringLiteral("3.00"));
        // No message was shown at any step, including for the zero and empty rates.
        QVERIFY(m_prompter->shown().isEmpty());
    }
};

QTEST_MAIN(TestConverter)
#include "tst_converter.moc"
