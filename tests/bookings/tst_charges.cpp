// Charges to the cent from the end of a session to the booking window and the receipt: each
// charge is stored in whole cents, both show it alike, and their totals are the sums of the
// lines above them. Sessions at the rates 1.1, 1.5, 2.0 and 3.3, from 1 to 600 minutes, with
// and without overtime and a member's discount.
#include "FakeStationControl.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "bookings/ReceiptLayout.h"
#include "bookings/ui/frmBook.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Statement.h"
#include "operators/CurrentOperator.h"
#include "platform/Clock.h"
#include "server/Sessions.h"

#include <QLabel>
#include <QtTest>

namespace {
constexpr int kToday = 46023; // 01-01-2026
constexpr int kStart = 8 * 3600;

// Hundredths of a cent per hour (rate x 100) and minutes: the exact price, half a cent up.
qint64 exactCents(qint64 rateCents, int discount, int minutes)
{
    return (2 * rateCents * (100 - discount) * minutes + 6000) / 12000;
}

qint64 centsOfText(const QString& text)
{
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? ToCents(d) : -1;
}
} // namespace

class TestCharges : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<FakeClock> m_clock;
    FakeStationControl m_stations;

    struct Session
    {
        int bookNo;
        qint64 pay, oPay; // expected cents; -1 where the credit decides
    };

    Connection& db() { return m_fx->db(); }

    // Ends a session of `minutes` that began at kStart, as the counter's Done does.
    bool end(const QString& ip, int bookNo, const QString& user, int minutes)
    {
        m_clock->set(QDateTime(FromDayNumber(kToday), FromTimeOfDay(kStart + minutes * 60)));
        return LogoutStation(ip, QStringLiteral("%1%%2%%3").arg(bookNo).arg(user).arg(kToday));
    }

    // The booking window's lines and total, and the receipt's, for each booking.
    void checkShown(const QList<int>& bookNos)
    {
        frmBook win;
        win.show();
        auto* pay = win.findChild<QLabel*>(QStringLiteral("Label1_4"));
        auto* oPay = win.findChild<QLabel*>(QStringLiteral("Label1_5"));
        auto* total = win.findChild<QLabel*>(QStringLiteral("Label4"));
        QVERIFY(pay && oPay && total);
        for (int bookNo : bookNos) {
            QVERIFY(win.RecMoveToKey(bookNo));
            ReceiptValues v;
            v.Payment = win.GetBPay();
            v.OPayment = win.GetBOPay();
            const ReceiptFace receipt = FillReceipt(v, 3, QStringLiteral("RM"), QDate());
            const QString where = QStringLiteral("booking %1").arg(bookNo);
            QVERIFY2(receipt.labels[6] == pay->text(), qPrintable(where));
            QVERIFY2(receipt.labels[7] == oPay->text(), qPrintable(where));
            QVERIFY2(receipt.labels[9] == total->text(), qPrintable(where));
            QVERIFY2(centsOfText(total->text()) ==
                         centsOfText(pay->text()) + centsOfText(oPay->text()),
                     qPrintable(where + QStringLiteral(": ") + pay->text() + QStringLiteral(" + ") +
                                oPay->text() + QStringLiteral(" = ") + total->text()));
        }
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_clock = std::make_unique<FakeClock>(QDateTime(FromDayNumber(kToday), QTime(8, 0)));
        Clock::setInstance(m_clock.get());
        m_stations = FakeStationControl();
        frmBook::setStationControl(&m_stations);
        CurrentOpCode = 3;
    }
    void cleanup()
    {
        frmBook::setStationControl(nullptr);
        Clock::setInstance(nullptr);
        m_prompter.reset();
        m_fx.reset();
    }

    void chargesStoredShownAndAdded()
    {
        // A station per rate, its overtime at another of the rates.
        const int rates[] = {110, 150, 200, 330};
        const int overtimeRates[] = {330, 200, 150, 110};
        for (int s = 0; s < 4; ++s)
            db().execute(QStringLiteral("INSERT INTO Computer (ComNo, IPAddr, ComStatus, Pay, "
                                        "OPay) VALUES (?, ?, 'Occupied', ?, ?)"),
                         {s + 1, QStringLiteral("10.0.0.%1").arg(s + 1), rates[s] / 100.0,
                          overtimeRates[s] / 100.0});
        // Members with a discount and credit to spare, and one each whose credit runs out
        // so that the rest of the session is overtime.
        const int discounts[] = {10, 15, 25, 33, 50};
        for (int d = 0; d < 5; ++d)
            db().execute(QStringLiteral("INSERT INTO Member (MemNo, MPass, MaxUsage, CurUsage, "
                                        "Discount, MEDate) VALUES (?, 'pw', 100000, 0, ?, ?), "
                                        "(?, 'pw', 0.5, 0, ?, ?)"),
                         {10 + d, discounts[d], kToday + 30, 20 + d, discounts[d], kToday + 30});

        QList<int> minutesList;
        for (int m = 1; m <= 15; ++m)
            minutesList << m;
        minutesList << 19 << 29 << 30 << 31 << 45 << 59 << 60 << 61 << 89 << 90 << 119 << 121 << 135
                    << 240 << 333 << 599 << 600;
        QList<Session> sessions;
        int n = 0;
        for (int s = 0; s < 4; ++s) {
            const QString ip = QStringLiteral("10.0.0.%1").arg(s + 1);
            for (int minutes : minutesList) {
                // A customer within the minutes booked, and one past them.
                for (int booked : {minutes, (minutes + 1) / 2}) {
                    db().execute(QStringLiteral("INSERT INTO Booking (ComNo, CustIC, BDate, "
                                                "BDur, BStart) VALUES (?, ?, ?, ?, ?)"),
                                 {s + 1, QStringLiteral("880101-01-1234"), kToday, booked, kStart});
                    const int b = int(db().lastInsertRowId());
                    QVERIFY(end(ip, b, QStringLiteral("Cust%880101-01-1234"), minutes));
                    sessions << Session{b, exactCents(rates[s], 0, booked),
                                        exactCents(overtimeRates[s], 0, minutes - booked)};
                    // The minutes not used come back as a waiting booking: not one of ours.
                    db().execute(QStringLiteral("DELETE FROM Booking WHERE BStart=0"));
                }
                // A member with a discount, and one whose credit runs out.
                const int d = n++ % 5;
                for (int memNo : {10 + d, 20 + d}) {
                    db().execute(QStringLiteral("UPDATE Member SET CurUsage=0 WHERE MemNo=?"),
                                 {memNo});
                    db().execute(QStringLiteral("INSERT INTO Booking (ComNo, MemNo, CustIC, "
                                                "BDate, BDur, BStart) VALUES (?, ?, ?, ?, 0, ?)"),
                                 {s + 1, memNo, kNoCustomerIC, kToday, kStart});
                    const int b = int(db().lastInsertRowId());
                    QVERIFY(end(ip, b, QStringLiteral("Mem%%1").arg(memNo), minutes));
                    if (memNo < 20)
                        sessions << Session{b, exactCents(rates[s], discounts[d], minutes), 0};
                    else
                        sessions << Session{b, -1, -1};
                }
            }
        }
        QCOMPARE(m_prompter->titles().count(QStringLiteral("Error Result")), 0);

        // Stored as whole cents, and the exact price where the rates alone decide it.
        QList<int> bookNos;
        int overtime = 0;
        for (const Session& s : sessions) {
            const double pay =
                db().scalar(QStringLiteral("SELECT Pay FROM Booking WHERE BookNo=?"), {s.bookNo})
                    .toDouble();
            const double oPay =
                db().scalar(QStringLiteral("SELECT OPay FROM Booking WHERE BookNo=?"), {s.bookNo})
                    .toDouble();
            QCOMPARE(pay, double(ToCents(pay)) / 100.0);
            QCOMPARE(oPay, double(ToCents(oPay)) / 100.0);
            if (s.pay >= 0) {
                QCOMPARE(ToCents(pay), s.pay);
                QCOMPARE(ToCents(oPay), s.oPay);
            }
            if (oPay > 0)
                ++overtime;
            bookNos << s.bookNo;
        }
        QVERIFY(overtime > 100);

        // Rows of an older file, charged before charges were rounded: 5 minutes booked and 2
        // overtime at 1.5 and 2 were stored as 0.125 and 0.0666…, and show 0.13 + 0.07 = 0.20.
        db().execute(QStringLiteral("INSERT INTO Booking (BookNo, ComNo, CustIC, BDate, BDur, "
                                    "BStart, BEnd, Pay, OPay, BDone) VALUES "
                                    "(90001, 1, '880101-01-1234', ?, 7, 36000, 36420, 0.125, ?, "
                                    "1), (90002, 1, '880101-01-1234', ?, 45, 36000, 38700, "
                                    "1.0999999, 2.675, 1)"),
                     {kToday, 2 * (2 / 60.0), kToday});
        bookNos << 90001 << 90002;
        checkShown(bookNos);
        frmBook older;
        older.show();
        QVERIFY(older.RecMoveToKey(90001));
        QCOMPARE(older.findChild<QLabel*>(QStringLiteral("Label4"))->text(),
                 QStringLiteral("0.20"));
    }
};

QTEST_MAIN(TestCharges)
#include "tst_charges.moc"
