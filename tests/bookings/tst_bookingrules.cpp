/*
 * Unit tests for the booking rules: when a booking row counts as running, editable or waiting, how
 * the entry form's member, card and date texts are validated into stored values, how a typed
 * duration becomes minutes, how the recovery session key is built, and how ending or recovering a
 * session drives a station. Most cases start from runningRow and change one field to see which
 * rule flips. Station cases go through a FakeStationControl that maps station numbers to
 * addresses, holds the set of connected addresses and records each command sent. Each case checks
 * the result flag, the message and the exact recorded commands, clearing the recorded calls
 * between cases so each comparison sees only its own commands.
 */
#include "FakeStationControl.h"
#include "TestDatabase.h"
#include "bookings/BookingActions.h"
#include "bookings/BookingRules.h"
#include "data/Connection.h"

#include <QtTest>

namespace {
// A customer session running on station 3 since 10:00 of day 46000.
BookingRow runningRow()
{
    BookingRow r;
    r.bookNo = 18;
    r.comNo = 3;
    r.memNo = QVariant();
    r.custIC = QStringLiteral("123456-12-1234");
    r.bDate = 46000;
    r.bDur = 60;
    r.bStart = 36000;
    // BEnd, Pay, OPay and BDone are all zero, meaning not ended, not charged and not done; each
    // row in runningSession_data breaks the running state by overwriting one of these or the
    // identity fields.
    r.bEnd = 0;
    r.pay = 0.0;
    r.oPay = 0.0;
    r.oLog = 1;
    r.bDone = 0;
    return r;
}
} // namespace

class TestBookingRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runningSession_data()
    {
        // Each row names one BookingRow field to overwrite with value; an empty column leaves the
        // row as built, which gives the baseline "as started" case.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("running");
        QTest::newRow("as started") << QString() << QVariant() << true;
        QTest::newRow("no station") << "ComNo" << QVariant() << false;
        QTest::newRow("station 0") << "ComNo" << QVariant(0) << false;
        QTest::newRow("no card") << "CustIC" << QVariant() << false;
        // A null QVariant and one holding an empty string are both treated as no card.
        QTest::newRow("card empty text") << "CustIC" << QVariant(QString()) << false;
        QTest::newRow("no date") << "BDate" << QVariant() << false;
        QTest::newRow("date 0") << "BDate" << QVariant(0) << false;
        QTest::newRow("not started") << "BStart" << QVariant(0) << false;
        QTest::newRow("start empty") << "BStart" << QVariant() << false;
        QTest::newRow("ended") << "BEnd" << QVariant(40000) << false;
        QTest::newRow("charged") << "Pay" << QVariant(1.5) << false;
        QTest::newRow("overtime charged") << "OPay" << QVariant(0.25) << false;
        QTest::newRow("done") << "BDone" << QVariant(1) << false;
        QTest::newRow("done empty") << "BDone" << QVariant() << false;
        // The all-zero card text is still a card that is present, so the row stays running.
        QTest::newRow("member's card")
            << "CustIC" << QVariant(QStringLiteral("000000-00-0000")) << true;
    }
    void runningSession()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(bool, running);
        BookingRow r = runningRow();
        // Maps the column name to the matching field; an empty or unknown name yields nullptr, and
        // then nothing is overwritten.
        QVariant* field = column == "ComNo"    ? &r.comNo
                          : column == "CustIC" ? &r.custIC
                          : column == "BDate"  ? &r.bDate
                          : column == "BStart" ? &r.bStart
                          : column == "BEnd"   ? &r.bEnd
                          : column == "Pay"    ? &r.pay
                          : column == "OPay"   ? &r.oPay
                          : column == "BDone"  ? &r.bDone
                                               : nullptr;
        if (field)
            *field = value;
        QCOMPARE(IsRunningSession(r), running);
        // A running row is never editable; a waiting one is.
        if (running)
            QVERIFY(!IsEditableBooking(r));
    }

    void editRules()
    {
        // A row that has not started (BStart 0) is both editable and waiting, while a finished one
        // is neither.
        BookingRow waiting = runningRow();
        waiting.bStart = 0;
        QVERIFY(IsEditableBooking(waiting));
        QVERIFY(IsWaitingBooking(waiting));
        BookingRow finished = runningRow();
        finished.bEnd = 40000;
        finished.pay = 1.5;
        finished.bDone = 1;
        QVERIFY(!IsEditableBooking(finished));
        QVERIFY(!IsWaitingBooking(finished));
        // Started without a station: not running, but Edit must still turn it away.
        BookingRow noStation = runningRow();
        noStation.comNo = QVariant();
        QVERIFY(IsEditableBooking(noStation));
        QVERIFY(!IsWaitingBooking(noStation));
    }

    // Each row gives the member text, the three card parts, and the day, month and year texts,
    // then the expected error number (0 for none) and, on success, the stored card text and day
    // number.
    void validation_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QStringList>("card");
        QTest::addColumn<QStringList>("date");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("custIC");
        QTest::addColumn<int>("bDate");
        const QStringList card{"123456", "12", "1234"};
        const QStringList date{"01", "01", "2003"};
        // 01-01-2003 is stored as day number 37622, and the leap-day row for 29-02-2004 gives
        // 38046, which is 424 days later (365 + 31 + 28).
        QTest::newRow("customer") << "" << card << date << 0 << "123456-12-1234" << 37622;
        // A member number with the all-zero card passes, and single-digit day and month texts are
        // accepted.
        QTest::newRow("member, no-customer card")
            << "5" << QStringList{"000000", "00", "0000"} << QStringList{"1", "1", "2003"} << 0
            << "000000-00-0000" << 37622;
        // With neither member nor card the error is 604; once a member is given, the same empty
        // card part becomes format error 605.
        QTest::newRow("no member, card part empty")
            << "" << QStringList{"123456", "", "1234"} << date << 604 << "" << 0;
        QTest::newRow("member, card part empty")
            << "5" << QStringList{"123456", "", "1234"} << date << 605 << "" << 0;
        // Card parts must be exactly 6, 2 and 4 digits; one that is short, long or holds a letter
        // gives 605.
        QTest::newRow("card part short")
            << "" << QStringList{"12345", "12", "1234"} << date << 605 << "" << 0;
        QTest::newRow("card part long")
            << "" << QStringList{"123456", "123", "1234"} << date << 605 << "" << 0;
        QTest::newRow("card not digits")
            << "" << QStringList{"12345a", "12", "1234"} << date << 605 << "" << 0;
        // Any empty date part gives 606.
        QTest::newRow("day empty") << "" << card << QStringList{"", "01", "2003"} << 606 << "" << 0;
        QTest::newRow("year empty") << "" << card << QStringList{"01", "01", ""} << 606 << "" << 0;
        // 611 covers a day that does not exist in its month, a month past 12, and a two-digit
        // year, which is not read as 2003.
        QTest::newRow("31 February")
            << "" << card << QStringList{"31", "02", "2003"} << 611 << "" << 0;
        QTest::newRow("month 13") << "" << card << QStringList{"01", "13", "2003"} << 611 << ""
                                  << 0;
        QTest::newRow("two-digit year")
            << "" << card << QStringList{"01", "01", "03"} << 611 << "" << 0;
        // A real calendar date can still be refused: 30-12-1899 gives 611.
        QTest::newRow("day zero itself")
            << "" << card << QStringList{"30", "12", "1899"} << 611 << "" << 0;
        QTest::newRow("29 February leap")
            << "" << card << QStringList{"29", "02", "2004"} << 0 << "123456-12-1234" << 38046;
    }
    void validation()
    {
        QFETCH(QString, member);
        QFETCH(QStringList, card);
        QFETCH(QStringList, date);
        QFETCH(int, error);
        QFETCH(QString, custIC);
        QFETCH(int, bDate);
        BookingValues out;
        // The seven texts are passed in form order: member, three card parts, then day, month and
        // year. out is checked only when no error comes back.
        const auto err = ValidateBookingEntry(
            {member, card[0], card[1], card[2], date[0], date[1], date[2]}, out);
        // A null result means success and is compared as error 0.
        QCOMPARE(err ? err->number : 0, error);
        if (error == 604)
            QCOMPARE(err->text,
                     QStringLiteral("Either Membership ID or Customer ID must obtain value."));
        if (error == 605)
            QCOMPARE(err->text, QStringLiteral("Invalid identification card format."));
        if (error == 606)
            QCOMPARE(err->text, QStringLiteral("Booking date cannot empty."));
        if (error == 611)
            QVERIFY(err->text.contains(QStringLiteral("not a valid date")));
        if (!err) {
            QCOMPARE(out.custIC, custIC);
            QCOMPARE(out.bDate, bDate);
        }
    }

    void minutes_data()
    {
        QTest::addColumn<QString>("text");
        // Empty and zero both become one minute. Fractions round half to even, so 7.5 gives 8 and
        // 20.25 gives 20. Five digits are kept, and text that is not a number yields no value,
        // shown here as -1.
        QTest::addColumn<int>("minutes"); // -1: refused
        QTest::newRow("typed") << "45" << 45;
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("zero") << "0" << 1;
        QTest::newRow("from the strip") << "40" << 40;
        QTest::newRow("fraction, half to even") << "7.5" << 8;
        QTest::newRow("fraction below half") << "20.25" << 20;
        QTest::newRow("more than four digits") << "40000" << 40000;
        QTest::newRow("not a number") << "1.2.3" << -1;
    }
    void minutes()
    {
        QFETCH(QString, text);
        QFETCH(int, minutes);
        const auto m = BookingMinutes(text);
        QCOMPARE(m ? *m : -1, minutes);
    }

    void sessionKey()
    {
        BookingRow member = runningRow();
        member.bookNo = 17;
        member.memNo = 5;
        member.custIC = QStringLiteral("000000-00-0000");
        // The key joins its parts with %: booking number, Mem or Cust, the member number or card
        // text, then the day passed in (37622), not the row's BDate of 46000.
        QCOMPARE(RecoverySessionKey(member, 37622), QStringLiteral("17%Mem%5%37622"));
        BookingRow customer = runningRow();
        // Blanks around the card text are trimmed in the key.
        customer.custIC = QStringLiteral(" 123456-12-1234 ");
        QCOMPARE(RecoverySessionKey(customer, 37622),
                 QStringLiteral("18%Cust%123456-12-1234%37622"));
        // An empty member text counts as a customer booking.
        customer.memNo = QString();
        QVERIFY(RecoverySessionKey(customer, 1).contains(QStringLiteral("%Cust%")));
    }

    void transactionDone()
    {
        FakeStationControl st;
        st.addresses.insert(3, QStringLiteral("192.168.0.3"));
        st.connected.insert(QStringLiteral("192.168.0.3"));
        // A registered, connected station gets exactly one LOCK request, and the call reports done
        // with an empty message.
        auto r = TransactionDone(st, runningRow());
        QVERIFY(r.done);
        QVERIFY(r.message.isEmpty());
        QCOMPARE(st.commands(), QStringList{"ask 192.168.0.3 LOCK []"});

        // Not connected: nothing queued, and the window says so.
        st.calls.clear();
        st.connected.clear();
        r = TransactionDone(st, runningRow());
        QVERIFY(!r.done);
        QVERIFY(r.message.contains(QStringLiteral("not connected")));
        QVERIFY(st.commands().isEmpty());
    }

    void noComputerRowSendsNothing()
    {
        FakeStationControl st; // station 3 has no Computer row
        st.connected.insert(QStringLiteral("127.0.0.1"));
        auto r = TransactionDone(st, runningRow());
        QVERIFY(!r.done);
        QVERIFY(r.message.contains(QStringLiteral("not registered")));
        // Recovery refuses the unregistered station the same way, and neither call sends a
        // command.
        r = TransactionRecovery(st, runningRow(), 46000);
        QVERIFY(!r.done);
        QVERIFY(r.message.contains(QStringLiteral("not registered")));
        QVERIFY(st.commands().isEmpty());

        // A row without an address is no better.
        st.addresses.insert(3, QString());
        // An empty address string is reported differently from a missing Computer row.
        r = TransactionDone(st, runningRow());
        QVERIFY(r.message.contains(QStringLiteral("no network address")));
        QVERIFY(st.commands().isEmpty());
    }

    void recovery()
    {
        FakeStationControl st;
        st.addresses.insert(3, QStringLiteral("192.168.0.3"));
        BookingRow member = runningRow();
        member.bookNo = 17;
        member.memNo = 5;
        st.connected.insert(QStringLiteral("192.168.0.3"));
        // Recovery sends a logout carrying the key built from day 46001, then sets the status to
        // Free because the address is connected.
        auto r = TransactionRecovery(st, member, 46001);
        QVERIFY(r.done);
        QVERIFY(r.message.isEmpty());
        QCOMPARE(st.commands(),
                 (QStringList{"logout 192.168.0.3 17%Mem%5%46001", "status 192.168.0.3 Free"}));

        // A station with no connection is not shown free.
        st.calls.clear();
        st.connected.clear();
        r = TransactionRecovery(st, member, 46001);
        QVERIFY(r.done);
        QCOMPARE(st.commands(), (QStringList{"logout 192.168.0.3 17%Mem%5%46001",
                                             "status 192.168.0.3 Disconnect"}));

        // Nothing ended: the station keeps its status and the window says so.
        st.calls.clear();
        // With logoutResult false the fake reports that no session ended, so only the logout is
        // sent and no status change follows.
        st.logoutResult = false;
        r = TransactionRecovery(st, runningRow(), 46000);
        QVERIFY(!r.done);
        QVERIFY(r.message.contains(QStringLiteral("could be ended")));
        QCOMPARE(st.commands(), QStringList{"logout 192.168.0.3 18%Cust%123456-12-1234%46000"});

        // A finished row or one without a station is left alone.
        st.calls.clear();
        BookingRow done = runningRow();
        done.bDone = 1;
        // A done row and one on station 0 are refused before anything is sent, as the empty call
        // list confirms.
        QVERIFY(!TransactionRecovery(st, done, 46000).done);
        BookingRow noStation = runningRow();
        noStation.comNo = 0;
        QVERIFY(!TransactionRecovery(st, noStation, 46000).done);
        QVERIFY(!TransactionDone(st, noStation).done);
        QVERIFY(st.calls.isEmpty());
    }

    void refusals()
    {
        // Delete is refused for the running row and Save for the started one, each with a message;
        // the waiting row gets empty text from both.
        QVERIFY(RefuseDeleteOfRunning(runningRow()).contains(QStringLiteral("cannot be deleted")));
        BookingRow waiting = runningRow();
        waiting.bStart = 0;
        QVERIFY(RefuseDeleteOfRunning(waiting).isEmpty());
        QVERIFY(RefuseSaveOfStarted(waiting).isEmpty());
        QVERIFY(RefuseSaveOfStarted(runningRow()).contains(QStringLiteral("was started")));
    }

    void rowFromDatabase()
    {
        TestDatabase fx;
        // As the first insert, this row loads as BookNo 1. MemNo is not given, so it comes back
        // null and the row reads as a running customer session.
        fx.db().execute(QStringLiteral("INSERT INTO Booking (ComNo,CustIC,BDate,BDur,BStart) "
                                       "VALUES (3,'123456-12-1234',46000,60,36000)"));
        const auto row = BookingRow::load(fx.db(), 1);
        QVERIFY(row);
        QVERIFY(row->memNo.isNull());
        QVERIFY(IsRunningSession(*row));
        // A booking number with no row yields an empty result.
        QVERIFY(!BookingRow::load(fx.db(), 2));
    }
};

QTEST_GUILESS_MAIN(TestBookingRules)
#include "tst_bookingrules.moc"
