/*
 * Drives the frmBook booking window against a fresh TestDatabase. The fake clock is set to 11:00
 * on kToday's day, a ScriptedPrompter records every message, and a FakeStationControl records the
 * commands sent to stations. Tests seed Booking, Computer and Member rows with SQL, open the
 * window and act through its record methods or its buttons, then read the rows back with col.
 * Several tests change the database after the window has read it, which checks that save, delete
 * and the station buttons look at the stored row and not the one on screen. Refusals are counted
 * by the prompts titled Error Result.
 */
#include "FakeStationControl.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "bookings/ui/frmAddMaxUsage.h"
#include "bookings/ui/frmBook.h"
#include "data/Connection.h"
#include "operators/CurrentOperator.h"
#include "platform/Clock.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
constexpr int kToday = 46023; // 01-01-2026, the fake clock's day
}

class TestFrmBook : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<FakeClock> m_clock;
    // Held by value and reassigned in init, so the addresses, connections and recorded commands
    // start empty in each test; the window is given only a pointer to it.
    FakeStationControl m_stations;
    QPointer<frmBook> m_win;

    Connection& db() { return m_fx->db(); }
    // The window is shown but not waited for; only the tests that need real focus wait for it to
    // become active.
    frmBook* open()
    {
        m_win = new frmBook;
        m_win->show();
        return m_win;
    }
    // Finds a control by its object name; a missing name stops the whole run with qFatal instead
    // of crashing on null.
    template <typename T> T* child(const char* name)
    {
        T* c = m_win->findChild<T*>(QLatin1String(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    // Boxes Text1_0 to Text1_6, as the checks read them: 0 to 2 are the six, two and four digit
    // parts of the card number, 3 to 5 are day, month and year, and 6 is the duration in minutes.
    QLineEdit* text(int i)
    {
        return child<QLineEdit>(QStringLiteral("Text1_%1").arg(i).toLatin1());
    }
    QPushButton* button(const char* name) { return child<QPushButton>(name); }
    // Sends a focus-out event directly, so a box's leave rule runs without a real focus change or
    // an active window.
    void leave(QWidget* box)
    {
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(box, &out);
    }
    // Returns an invalid QVariant when no booking has that number, which
    // typedMemberNumberIsChecked relies on.
    QVariant col(const QString& column, int bookNo = 1)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM Booking WHERE BookNo=?").arg(column),
                           {bookNo});
    }
    // A customer session running on station 3 (192.168.0.3) since 10:00 today.
    void addRunning()
    {
        // Three computers are inserted, so the booking's station 3 exists, and only the third is
        // occupied. BStart 36000 is the 10:00 start in seconds, one hour before the fake clock.
        db().execute(QStringLiteral("INSERT INTO Computer (IPAddr, ComStatus, Pay, OPay) VALUES "
                                    "('192.168.0.1','Free',1.5,2),('192.168.0.2','Free',1.5,2),"
                                    "('192.168.0.3','Occupied',1.5,2)"));
        db().execute(QStringLiteral("INSERT INTO Booking (ComNo,CustIC,BDate,BDur,BStart) VALUES "
                                    "(3,'123456-12-1234',?,60,36000)"),
                     {kToday});
    }
    // Counts every Error Result prompt since init, so the checks compare against running totals.
    int errors() const { return int(m_prompter->titles().count(QStringLiteral("Error Result"))); }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        // At 11:00 on kToday's day, new bookings get today's date, and a session started at 10:00
        // has run 60 minutes.
        m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2026, 1, 1), QTime(11, 0)));
        Clock::setInstance(m_clock.get());
        m_stations = FakeStationControl();
        frmBook::setStationControl(&m_stations);
        // Saves stamp this operator code into OLog, which the tests check as 3.
        CurrentOpCode = 3;
    }
    void cleanup()
    {
        delete m_win;
        // The money-to-minutes strip is found as a loaded window, so it is closed here, or the
        // next test would find it still loaded.
        if (frmAddMaxUsage* strip = frmAddMaxUsage::loaded())
            strip->Command2_Click();
        // The global hooks are cleared before the objects they point to are destroyed.
        frmBook::setStationControl(nullptr);
        Clock::setInstance(nullptr);
        m_prompter.reset();
        m_fx.reset();
    }

    void newBookingSavedAtOnce()
    {
        open();
        QVERIFY(!m_win->GetBookNo().isValid()); // empty table: empty getters
        QVERIFY(!m_win->GetUserID().isValid());
        QVERIFY(!button("Command1")->isEnabled());
        m_win->AddRec();
        // AddRec fills a card number of zeros, today's date and 60 minutes.
        QCOMPARE(text(0)->text() + text(1)->text() + text(2)->text(),
                 QStringLiteral("000000000000"));
        QCOMPARE(text(3)->text() + text(4)->text() + text(5)->text(), QStringLiteral("01012026"));
        QCOMPARE(text(6)->text(), QStringLiteral("60"));
        // Saved straight after AddRec with nothing typed: the zero card is accepted as a customer,
        // and the window returns to browsing.
        m_win->UpdateRec();
        QCOMPARE(errors(), 0);
        QCOMPARE(m_win->state(), RecordForm::State::Browsing);
        QCOMPARE(col("CustIC").toString(), QStringLiteral("000000-00-0000"));
        QVERIFY(col("MemNo").isNull());
        QVERIFY(col("ComNo").isNull());
        QCOMPARE(col("BDate").toInt(), kToday);
        QCOMPARE(col("BDur").toInt(), 60);
        QCOMPARE(col("BStart").toInt(), 0);
        QCOMPARE(col("BEnd").toInt(), 0);
        QCOMPARE(col("Pay").toDouble(), 0.0);
        QCOMPARE(col("OPay").toDouble(), 0.0);
        QCOMPARE(col("BDone").toInt(), 0);
        // OLog takes CurrentOpCode from init.
        QCOMPARE(col("OLog").toInt(), 3);
        QCOMPARE(m_win->GetUserID().toString(), QStringLiteral("000000-00-0000"));
        // The print command finds the receipt's getters through their interface.
        auto* source = qobject_cast<BookingReceiptSource*>(m_win.data());
        QVERIFY(source);
        QCOMPARE(source->GetBDur().toInt(), 60);
    }

    void saveRefusals_data()
    {
        QTest::addColumn<bool>("member");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("card part empty, no member")
            << false << 1 << ""
            << "Either Membership ID or Customer ID must obtain value.";
        QTest::newRow("card part empty, member") << true << 1 << ""
                                                 << "Invalid identification card format.";
        QTest::newRow("date part empty") << false << 4 << ""
                                         << "Booking date cannot empty.";
        QTest::newRow("31 February") << false << 3 << "31"
                                     << "not a valid date";
    }
    void saveRefusals()
    {
        QFETCH(bool, member);
        QFETCH(int, box);
        QFETCH(QString, value);
        QFETCH(QString, message);
        // The member row exists so that index 0 of the member list can be chosen in the member
        // rows.
        db().execute(QStringLiteral("INSERT INTO Member (MName) VALUES ('Ann')"));
        open();
        m_win->AddRec();
        if (member)
            child<QComboBox>("DataCombo1_1")->setCurrentIndex(0);
        // The month is set before the tested box, so the day row meets an impossible 31/02 while
        // the other rows keep a valid month.
        text(4)->setText(QStringLiteral("02"));
        text(box)->setText(value); // saved through the toolbar: the box is never left
        m_win->UpdateRec();
        QCOMPARE(errors(), 1);
        QVERIFY2(m_prompter->lastText().contains(message), qPrintable(m_prompter->lastText()));
        // A refused save keeps the window adding and writes no row.
        QCOMPARE(m_win->state(), RecordForm::State::Adding);
        QCOMPARE(text(box)->text(), value); // what was typed stays
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Booking")).toInt(), 0);
    }

    void entryRules()
    {
        open();
        m_win->AddRec();
        // Leaving a card part pads it with leading zeros to its width: 12 becomes 000012, and an
        // empty second part becomes 00.
        text(0)->setText(QStringLiteral("12"));
        leave(text(0));
        QCOMPARE(text(0)->text(), QStringLiteral("000012"));
        text(1)->clear();
        leave(text(1));
        QCOMPARE(text(1)->text(), QStringLiteral("00"));
        // An empty or zero duration becomes 1 minute when the box is left.
        for (const QString& d : {QString(), QStringLiteral("0")}) {
            text(6)->setText(d);
            leave(text(6));
            QCOMPARE(text(6)->text(), QStringLiteral("1"));
        }
        // Typing stops at four digits; letters and "." never get in.
        text(6)->clear();
        QTest::keyClicks(text(6), QStringLiteral("12a.345"));
        QCOMPARE(text(6)->text(), QStringLiteral("1234"));
    }

    void rowDisplay_data()
    {
        QTest::addColumn<QString>("values"); // ComNo,BStart,BEnd,Pay,OPay,BDone
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("total");
        // Waiting: no station and no start, so only editing is allowed.
        QTest::newRow("waiting") << "NULL,0,0,0,0,0" << false << true << "0.00";
        // Running: station 3 started at 36000 with no end, which enables both station buttons and
        // disables editing.
        QTest::newRow("running") << "3,36000,0,0,0,0" << true << false << "0.00";
        // Finished: the total label is Pay + OPay = 1.5 + 0.25 = 1.75.
        QTest::newRow("finished") << "3,36000,40000,1.5,0.25,1" << false << false << "1.75";
    }
    void rowDisplay()
    {
        QFETCH(QString, values);
        QFETCH(bool, running);
        QFETCH(bool, editable);
        QFETCH(QString, total);
        // The row's values are spliced into the SQL; BDate 37622 shows as 01/01/2003.
        db().execute(QStringLiteral("INSERT INTO Booking (ComNo,BStart,BEnd,Pay,OPay,BDone,CustIC,"
                                    "BDate,BDur) VALUES (%1,'123456-12-1234',37622,60)")
                         .arg(values));
        open();
        // Edit is offered on any row after load; a move applies the row's own rule.
        QVERIFY(button("cmdEdit")->isEnabled());
        m_win->RefreshRec();
        QCOMPARE(button("Command1")->isEnabled(), running);
        QCOMPARE(button("Command2")->isEnabled(), running);
        QCOMPARE(button("cmdEdit")->isEnabled(), editable);
        QCOMPARE(child<QLabel>("Label4")->text(), total);
        QCOMPARE(text(0)->text() + text(1)->text() + text(2)->text(),
                 QStringLiteral("123456121234"));
        QCOMPARE(text(3)->text() + text(4)->text() + text(5)->text(), QStringLiteral("01012003"));
        QCOMPARE(m_win->GetBDate().toInt(), 37622);
        QCOMPARE(m_win->GetUserID().toString(), QStringLiteral("123456-12-1234"));
    }

    void editOfStartedRowGreysEdit()
    {
        addRunning();
        // Started without a station number: not a running session, and still not editable.
        db().execute(QStringLiteral("UPDATE Booking SET ComNo=NULL"));
        open();
        // Refused without a message; the window stays browsing and greys Edit.
        m_win->EditRec();
        QCOMPARE(m_win->state(), RecordForm::State::Browsing);
        QVERIFY(!button("cmdEdit")->isEnabled());
        QCOMPARE(errors(), 0);

        // Pressed with the focus on it: the refused Edit does not pass the focus to Delete,
        // where the next Space would delete the row.
        m_win->cmdRefresh_Click();
        QVERIFY(QTest::qWaitForWindowActive(m_win));
        // Edit is enabled by hand, so the key press reaches an Edit that will refuse.
        button("cmdEdit")->setEnabled(true);
        button("cmdEdit")->setFocus();
        QTest::keyClick(button("cmdEdit"), Qt::Key_Space);
        QVERIFY(!button("cmdEdit")->isEnabled());
        QVERIFY(QApplication::focusWidget() != button("cmdDelete"));
        // The focus lands on Refresh instead.
        QCOMPARE(QApplication::focusWidget(), button("cmdRefresh"));
    }

    void editSavedAfterStationStartedIsRefused()
    {
        // A waiting row, with no station and no start.
        db().execute(QStringLiteral("INSERT INTO Booking (CustIC,BDate,BDur) VALUES "
                                    "('123456-12-1234',?,60)"),
                     {kToday});
        open();
        m_win->EditRec();
        QCOMPARE(m_win->state(), RecordForm::State::Editing);
        text(6)->setText(QStringLiteral("90"));
        // Meanwhile the customer logs in at station 2.
        db().execute(QStringLiteral("UPDATE Booking SET ComNo=2, BStart=39600"));
        // The save reads the row again and refuses because it now has a start, so the session's
        // station, its start and the old 60 minutes stay.
        m_win->UpdateRec();
        QCOMPARE(errors(), 1);
        QVERIFY(m_prompter->lastText().contains(QStringLiteral("was started at a station")));
        QCOMPARE(m_win->state(), RecordForm::State::Editing);
        QCOMPARE(col("BStart").toInt(), 39600);
        QCOMPARE(col("BDur").toInt(), 60);
        QCOMPARE(col("ComNo").toInt(), 2);
    }

    void editOfWaitingRowSaves()
    {
        // OLog 1 is stored so the save can be seen replacing it with the current operator 3.
        db().execute(QStringLiteral("INSERT INTO Booking (CustIC,BDate,BDur,OLog) VALUES "
                                    "('123456-12-1234',?,60,1)"),
                     {kToday});
        db().execute(QStringLiteral("INSERT INTO Computer (IPAddr) VALUES ('192.168.0.1')"));
        open();
        m_win->EditRec();
        // Index 0 of the station list is the only computer, saved as ComNo 1.
        child<QComboBox>("DataCombo1_0")->setCurrentIndex(0);
        text(6)->setText(QStringLiteral("90"));
        m_win->UpdateRec();
        QCOMPARE(errors(), 0);
        QCOMPARE(col("BDur").toInt(), 90);
        QCOMPARE(col("ComNo").toInt(), 1);
        QCOMPARE(col("OLog").toInt(), 3);
        QCOMPARE(col("CustIC").toString(), QStringLiteral("123456-12-1234"));
    }

    void runningBookingIsNotDeleted()
    {
        addRunning();
        open();
        // A Yes answer is queued for a confirmation; the running row is still refused, with one
        // error.
        m_prompter->answer(Prompter::Yes);
        m_win->DeleteRec();
        QCOMPARE(errors(), 1);
        QVERIFY(m_prompter->lastText().contains(QStringLiteral("cannot be deleted")));
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Booking")).toInt(), 1);

        // Started after the window read it: refused all the same.
        db().execute(QStringLiteral("INSERT INTO Booking (CustIC,BDate,BDur) VALUES "
                                    "('654321-12-1234',?,60)"),
                     {kToday});
        // Refresh loads the new row, and RecMoveTo(2) goes to it while the window's copy still
        // shows it waiting.
        m_win->RefreshRec();
        m_win->RecMoveTo(2);
        // The start is written after the move, so only a fresh read at delete time can see it.
        db().execute(QStringLiteral("UPDATE Booking SET ComNo=1, BStart=39600 WHERE BookNo=2"));
        m_win->DeleteRec();
        QCOMPARE(errors(), 2);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Booking")).toInt(), 2);

        // A finished booking may go.
        db().execute(QStringLiteral("UPDATE Booking SET BEnd=40000, Pay=1.5, BDone=1"));
        m_prompter->answer(Prompter::Yes);
        m_win->DeleteRec();
        QCOMPARE(errors(), 2);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Booking")).toInt(), 1);
    }

    void transactionDone_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("connected") << true;
        QTest::newRow("not connected") << false;
    }
    void transactionDone()
    {
        QFETCH(bool, connected);
        addRunning();
        // Station 3's address is known; connected decides whether the fake accepts the command.
        m_stations.addresses.insert(3, QStringLiteral("192.168.0.3"));
        if (connected)
            m_stations.connected.insert(QStringLiteral("192.168.0.3"));
        open();
        QVERIFY(button("Command1")->isEnabled());
        button("Command1")->click();
        if (connected) {
            // A connected station gets one LOCK command with no arguments.
            QCOMPARE(m_stations.commands(), QStringList{"ask 192.168.0.3 LOCK []"});
            QCOMPARE(errors(), 0);
        } else {
            QVERIFY(m_stations.commands().isEmpty());
            QCOMPARE(errors(), 1);
            QVERIFY(m_prompter->lastText().contains(QStringLiteral("not connected")));
        }
        // The row is the station server's to end.
        QCOMPARE(col("BEnd").toInt(), 0);
        QCOMPARE(col("BDone").toInt(), 0);
        // The busy cursor is restored on both paths.
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void stationWithoutComputerRow()
    {
        addRunning(); // the fake knows no address for station 3
        // Only an unrelated address is connected, so each of the two buttons fails on the missing
        // address, giving two errors.
        m_stations.connected.insert(QStringLiteral("127.0.0.1"));
        open();
        button("Command1")->click();
        button("Command2")->click();
        QVERIFY(m_stations.commands().isEmpty());
        QCOMPARE(errors(), 2);
        QVERIFY(m_prompter->lastText().contains(QStringLiteral("not registered")));
    }

    void lockNotSentOnceTheSessionEnded()
    {
        addRunning();
        m_stations.addresses.insert(3, QStringLiteral("192.168.0.3"));
        m_stations.connected.insert(QStringLiteral("192.168.0.3"));
        open();
        // The station logged out, and may serve someone else by now.
        db().execute(QStringLiteral("UPDATE Booking SET BEnd=40000, Pay=1.5, BDone=1"));
        button("Command1")->click();
        QVERIFY(m_stations.commands().isEmpty());
        QCOMPARE(errors(), 1);
        // The refusal reloads the row, which is now finished, so the button greys.
        QVERIFY(!button("Command1")->isEnabled()); // refreshed
    }

    void recovery_data()
    {
        QTest::addColumn<bool>("member");
        QTest::addColumn<bool>("ended");
        QTest::newRow("customer, ended") << false << true;
        QTest::newRow("member, ended") << true << true;
        QTest::newRow("nothing ended") << false << false;
    }
    void recovery()
    {
        QFETCH(bool, member);
        QFETCH(bool, ended);
        addRunning();
        if (member)
            db().execute(QStringLiteral("UPDATE Booking SET MemNo=5, CustIC='000000-00-0000', "
                                        "BDate=37622"));
        m_stations.addresses.insert(3, QStringLiteral("192.168.0.3"));
        m_stations.connected.insert(QStringLiteral("192.168.0.3"));
        m_stations.logoutResult = ended;
        open();
        button("Command2")->click();
        // The logout key is built from the member number and booking date for members, or from the
        // card number and booking date for customers.
        const QString key = member ? QStringLiteral("1%Mem%5%37622")
                                   : QStringLiteral("1%Cust%123456-12-1234%%1").arg(kToday);
        QStringList expected{QStringLiteral("logout 192.168.0.3 ") + key};
        // Station status is set to Free only when the fake reports that the session ended;
        // otherwise one error is shown.
        if (ended)
            expected << QStringLiteral("status 192.168.0.3 Free");
        QCOMPARE(m_stations.commands(), expected);
        QCOMPARE(errors(), ended ? 0 : 1);
    }

    void recoveryWithTheStationServer_data()
    {
        QTest::addColumn<int>("bookedDaysBefore");
        QTest::newRow("booked today") << 0;
        // Booked yesterday, started today: minutes count from the day the session started.
        QTest::newRow("booked the day before") << 1;
    }
    void recoveryWithTheStationServer()
    {
        QFETCH(int, bookedDaysBefore);
        // The program's own station server: the session is charged, the station no longer
        // shown running.
        frmBook::setStationControl(nullptr);
        addRunning();
        // BDate is set to today or to yesterday while BStartDay stays today; the expected 60
        // minutes in both rows shows that the minutes count from BStartDay.
        db().execute(QStringLiteral("UPDATE Booking SET BDate=?"), {kToday - bookedDaysBefore});
        // As the station's login kept it.
        db().execute(QStringLiteral("UPDATE Booking SET BStartDay=? WHERE BookNo=1"), {kToday});
        open();
        button("Command2")->click();
        QCOMPARE(m_prompter->lastText(), QString());
        QCOMPARE(col("BDone").toInt(), 1);
        // The charge of 1.5 matches 60 minutes at station 3's Pay of 1.5 per hour.
        QCOMPARE(col("BDur").toInt(), 60); // 10:00 to 11:00
        QCOMPARE(col("Pay").toDouble(), 1.5);
        // No station is connected to the program's server.
        QCOMPARE(
            db().scalar(QStringLiteral("SELECT ComStatus FROM Computer WHERE ComNo=3")).toString(),
            QStringLiteral("Disconnect"));
        // The row is done, so Command2 greys, and the total shows Pay 1.50 plus OPay 0.
        QVERIFY(!button("Command2")->isEnabled());
        QCOMPARE(child<QLabel>("Label4")->text(), QStringLiteral("1.50"));
    }

    void minutesFromMoney()
    {
        open();
        m_win->AddRec();
        QVERIFY(button("Command3")->isEnabled());
        // Command3 opens the money-to-minutes strip, which is then filled and confirmed through
        // its own handlers.
        button("Command3")->click();
        frmAddMaxUsage* strip = frmAddMaxUsage::loaded();
        QVERIFY(strip);
        QVERIFY(strip->bConverttoMin());
        strip->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("1"));
        strip->Command1_Click();
        // The expected 40 matches 1 / 1.5 × 60.
        QCOMPARE(text(6)->text(), QStringLiteral("40"));
        m_win->UpdateRec();
        QCOMPARE(col("BDur").toInt(), 40);
        // After the save the window is browsing again, and Command3 is no longer offered.
        QVERIFY(!button("Command3")->isEnabled());
    }

    void impossibleDateOfAnOldRowShowsDayZero()
    {
        db().execute(QStringLiteral("INSERT INTO Booking (CustIC,BDate,BDur) VALUES "
                                    "('123456-12-1234',0,60)"));
        open();
        // Day 0 of the serial date count shows as 30/12/1899, not as an error.
        QCOMPARE(text(3)->text() + text(4)->text() + text(5)->text(), QStringLiteral("30121899"));
    }

    // The member list reads its entries as it is scrolled, not at every open; a number typed
    // into it is checked against the members, read by the list or not.
    void typedMemberNumberIsChecked_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("saved");
        QTest::newRow("a member past those read") << "250" << true;
        QTest::newRow("a member read") << "7" << true;
        QTest::newRow("no such member") << "251" << false;
        QTest::newRow("no member 0") << "0" << false;
    }
    void typedMemberNumberIsChecked()
    {
        QFETCH(QString, typed);
        QFETCH(bool, saved);
        // Inserts 250 members, named M1 to M250, with a recursive CTE, which is more than the list
        // reads at open.
        db().exec(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k "
                                 "WHERE i < 250) INSERT INTO Member (MName) SELECT 'M' || i "
                                 "FROM k"));
        open();
        auto* list = child<QComboBox>("DataCombo1_1");
        QVERIFY(list->count() < 250);
        m_win->AddRec();
        // Typing into the editable list sets its text without choosing an entry it has read.
        QTest::keyClicks(list, typed);
        QCOMPARE(list->currentText(), typed);
        m_win->UpdateRec();
        // The save checks the number against the table without making the list read every member.
        QVERIFY(list->count() < 250);
        if (saved) {
            QCOMPARE(errors(), 0);
            QCOMPARE(m_win->state(), RecordForm::State::Browsing);
            QCOMPARE(col("MemNo").toString(), typed);
            QCOMPARE(list->currentText(), typed);
        } else {
            QCOMPARE(errors(), 1);
            QCOMPARE(m_prompter->lastText(),
                     QStringLiteral("Membership ID %1 does not exist.").arg(typed));
            QCOMPARE(m_win->state(), RecordForm::State::Adding);
            QVERIFY(!col("BookNo").isValid());
            QCOMPARE(list->currentText(), typed); // what was typed stays
        }
    }

    // Letters are no member number; and while browsing nothing can be typed at all.
    void memberListTakesOnlyDigitsWhileChanging()
    {
        db().execute(QStringLiteral("INSERT INTO Member (MName) VALUES ('Ann')"));
        db().execute(QStringLiteral("INSERT INTO Booking (MemNo,CustIC,BDate,BDur) VALUES "
                                    "(1,'000000-00-0000',?,60)"),
                     {kToday});
        open();
        auto* list = child<QComboBox>("DataCombo1_1");
        QCOMPARE(list->currentText(), QStringLiteral("1"));
        // While browsing, the list takes no typing, so it still shows 1.
        QTest::keyClicks(list, "2");
        QCOMPARE(list->currentText(), QStringLiteral("1"));
        m_win->AddRec();
        // In adding mode the letter is dropped, and the text reads 1.
        QTest::keyClicks(list, "a1");
        QCOMPARE(list->currentText(), QStringLiteral("1"));
    }

    // A booking of a member the list has not read shows the member, and one of a member
    // deleted since shows the number greyed, which a save leaves as it is.
    void memberShownWithoutReadingTheList()
    {
        db().exec(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k "
                                 "WHERE i < 300) INSERT INTO Member (MName) SELECT 'M' || i "
                                 "FROM k"));
        db().execute(QStringLiteral("INSERT INTO Booking (MemNo,CustIC,BDate,BDur) VALUES "
                                    "(280,'000000-00-0000',?,60),(290,'000000-00-0000',?,60)"),
                     {kToday, kToday});
        // Member 290 is deleted after its booking was written, so the booking keeps a number with
        // no member.
        db().execute(QStringLiteral("DELETE FROM Member WHERE MemNo = 290"));
        open();
        auto* list = child<QComboBox>("DataCombo1_1");
        // Member 280 is shown even though the list has read fewer than 280 entries.
        QCOMPARE(list->currentText(), QStringLiteral("280"));
        QVERIFY(list->count() < 280);
        m_win->cmdNext_Click();
        QCOMPARE(list->currentText(), QString());
        // The deleted member appears only as placeholder text, which is the greyed number.
        QCOMPARE(list->lineEdit()->placeholderText(), QStringLiteral("290"));
        m_win->EditRec();
        text(6)->setText(QStringLiteral("90"));
        // Saving the edit keeps MemNo 290, although no such member exists any more.
        m_win->UpdateRec();
        QCOMPARE(errors(), 0);
        QCOMPARE(col("MemNo", 2).toInt(), 290);
        QCOMPARE(col("BDur", 2).toInt(), 90);
    }
};

QTEST_MAIN(TestFrmBook)
#include "tst_frmbook.moc"
