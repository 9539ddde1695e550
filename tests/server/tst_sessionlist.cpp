// The list of running and waiting sessions: forced completion against real and failing
// logouts, Done All over a snapshot of the list, the grid's changes under the booking
// rules and the operator's rights, and the window's buttons and status line.
#include "../bookings/FakeStationControl.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "bookings/BookingStations.h"
#include "bookings/SessionList.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/Statement.h"
#include "operators/CurrentOperator.h"
#include "platform/Clock.h"
#include "server/ui/frmRecList.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

namespace {
// Day number of the booking date. init sets the fake clock to 11:00 on this day.
const int D = ToDayNumber(QDate(2026, 3, 2));
const QString kCust = QStringLiteral("880101-01-1234");
} // namespace

class TestSessionList : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void forcedDoneChargesAndFrees();
    void forcedDoneReportsWhatHappened_data();
    void forcedDoneReportsWhatHappened();
    void failingLogoutLeavesStation();
    void doneAllOverSnapshot();
    void gridChangesUnderRules_data();
    void gridChangesUnderRules();
    void deleteRefusesRunning();
    void windowDoneAndStatus();
    void windowGridFollowsRightsNow();
    void listsReadOnlyTheUnchargedBookings();

private:
    Connection& db() { return m_fx->db(); }
    // Adds a 60-minute booking on day D. A null member number makes it a customer booking under
    // kCust; otherwise it carries a fixed placeholder IC. A start of 0 leaves it waiting, a
    // nonzero start makes it running. Returns the new BookNo.
    int addBooking(const QVariant& comNo, int start, const QVariant& memNo = {})
    {
        db().execute(
            "INSERT INTO Booking (ComNo, MemNo, CustIC, BDate, BDur, BStart) VALUES "
            "(?, ?, ?, ?, 60, ?)",
            {comNo, memNo, memNo.isNull() ? kCust : QStringLiteral("000000-00-0000"), D, start});
        return int(db().lastInsertRowId());
    }
    QString status(int comNo)
    {
        return db().scalar("SELECT ComStatus FROM Computer WHERE ComNo=?", {comNo}).toString();
    }
    double pay(int bookNo)
    {
        // Pay above 0 is how these tests tell a charged booking from an uncharged one.
        return db().scalar("SELECT Pay FROM Booking WHERE BookNo=?", {bookNo}).toDouble();
    }

    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    FakeClock m_clock;
};

// The clock is 11:00 on D, so a booking started at 9:00 has run two hours. Computers 1 to 4 are
// all Occupied at Pay 1.5 and OPay 2; computer 4 has an empty address for the no-address case.
void TestSessionList::init()
{
    m_fx = std::make_unique<TestDatabase>();
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_clock.set(QDateTime(FromDayNumber(D), QTime(11, 0)));
    Clock::setInstance(&m_clock);
    CurrentOpCode = kSupervisorCode;
    db().execute("INSERT INTO Computer (ComNo, IPAddr, ComStatus, Pay, OPay) VALUES "
                 "(1, '10.0.0.1', 'Occupied', 1.5, 2), (2, '10.0.0.2', 'Occupied', 1.5, 2), "
                 "(3, '10.0.0.3', 'Occupied', 1.5, 2), (4, '', 'Occupied', 1.5, 2)");
}

void TestSessionList::cleanup()
{
    // The global clock is cleared before the fixtures go, so no later code reads this test's
    // FakeClock.
    Clock::setInstance(nullptr);
    CurrentOpCode = kNobodyLoggedIn;
    m_prompter.reset();
    m_fx.reset();
}

void TestSessionList::forcedDoneChargesAndFrees()
{
    // BStart 9:00 with the clock at 11:00 is two hours on a 60-minute booking, so some charge must
    // be stored.
    const int book = addBooking(1, 9 * 3600); // two hours at 1.5, 60 minutes booked
    BookingStations stations(db());
    const ForcedDone done = ForceDone(stations, db(), book);
    QVERIFY2(done.ended, qPrintable(done.message));
    QVERIFY(pay(book) > 0);
    // No station is connected (no server runs): it is not shown free.
    QCOMPARE(status(1), QString("Disconnect"));
}

void TestSessionList::forcedDoneReportsWhatHappened_data()
{
    QTest::addColumn<QVariant>("comNo");
    QTest::addColumn<QString>("message");
    // ComNo 0 names no computer, ComNo 9 has no Computer row, and ComNo 4 has an empty address.
    QTest::newRow("no computer") << QVariant(0) << "has no computer";
    QTest::newRow("no Computer row") << QVariant(9) << "Computer ID 9 is not registered";
    QTest::newRow("no address") << QVariant(4) << "Computer ID 4 has no network address";
}

void TestSessionList::forcedDoneReportsWhatHappened()
{
    QFETCH(QVariant, comNo);
    QFETCH(QString, message);
    const int book = addBooking(comNo, 9 * 3600);
    FakeStationControl fake;
    // The fake knows station 1's address and station 4's empty one; station 9 is absent from it.
    fake.addresses = {{1, "10.0.0.1"}, {4, ""}};
    const ForcedDone done = ForceDone(fake, db(), book);
    QVERIFY(!done.ended);
    QVERIFY2(done.message.contains(message), qPrintable(done.message));
    // Nothing is sent to a default address and no station is set free.
    QCOMPARE(fake.commands(), QStringList());
}

void TestSessionList::failingLogoutLeavesStation()
{
    const int book = addBooking(2, 9 * 3600);
    // The session was ended by its station since the list was read.
    db().execute("UPDATE Booking SET Pay=1.5 WHERE BookNo=?", {book});
    BookingStations stations(db());
    ForcedDone done = ForceDone(stations, db(), book);
    QVERIFY(!done.ended);
    QVERIFY(done.message.contains("no longer running"));
    QCOMPARE(status(2), QString("Occupied"));

    // A logout that fails keeps the station as it is.
    const int other = addBooking(3, 9 * 3600);
    FakeStationControl fake;
    fake.addresses = {{3, "10.0.0.3"}};
    // The fake's logout fails. ForceDone reports that, and the one command recorded shows the key
    // it sent: booking number, Cust, IC and booking day, joined by %.
    fake.logoutResult = false;
    done = ForceDone(fake, db(), other);
    QVERIFY(!done.ended);
    QVERIFY(done.message.contains("could be ended"));
    QCOMPARE(fake.commands(),
             QStringList{QString("logout 10.0.0.3 %1%Cust%%2%%3").arg(other).arg(kCust).arg(D)});
}

void TestSessionList::doneAllOverSnapshot()
{
    const int a = addBooking(1, 9 * 3600);
    const int b = addBooking(0, 9 * 3600);
    const int c = addBooking(2, 9 * 3600);
    const int d = addBooking(3, 9 * 3600);
    const int e = addBooking(1, 10 * 3600);
    BookingStations stations(db());
    QList<int> progress;
    // Five bookings: b has ComNo 0 and cannot be ended, while a and e share station 1. Six
    // progress reports come for five bookings, in steps of 100 / 5 = 20.
    const ForcedDoneAll all =
        ForceDoneAll(stations, db(), {a, b, c, d, e}, [&](int p) { progress << p; });
    QCOMPARE(progress, (QList<int>{0, 20, 40, 60, 80, 100}));
    // Station 1 had two running sessions: both are charged once, in the list's order.
    QCOMPARE(all.ended, 4);
    QCOMPARE(all.problems.size(), 1);
    QVERIFY(all.problems[0].contains(QString::number(b)));
    for (int book : {a, c, d, e})
        QVERIFY(pay(book) > 0);
}

void TestSessionList::gridChangesUnderRules_data()
{
    QTest::addColumn<int>("opCode");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("refusal");
    // The rows label code 0 as the supervisor and 3 as an operator. Dates are written
    // day-month-year.
    QTest::newRow("supervisor, waiting, minutes") << 0 << false << "BDur"
                                                  << "90"
                                                  << "";
    QTest::newRow("supervisor, waiting, date") << 0 << false << "BDate"
                                               << "05-03-2026"
                                               << "";
    QTest::newRow("operator") << 3 << false << "BDur"
                              << "90"
                              << "Only the supervisor";
    QTest::newRow("running") << 0 << true << "BDur"
                             << "90"
                             << "has started";
    // February 31 does not exist, so the date is refused.
    QTest::newRow("bad date") << 0 << false << "BDate"
                              << "31-02-2026"
                              << "not a valid date";
    QTest::newRow("unknown computer") << 0 << false << "ComNo"
                                      << "42"
                                      << "not registered";
    QTest::newRow("bad card") << 0 << false << "CustIC"
                              << "12-34"
                              << "Invalid identification";
    // BStart is refused even for the supervisor on a waiting booking.
    QTest::newRow("start not editable") << 0 << false << "BStart"
                                        << "100"
                                        << "cannot be changed";
}

void TestSessionList::gridChangesUnderRules()
{
    QFETCH(int, opCode);
    QFETCH(bool, started);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, refusal);
    // started picks BStart 9:00, making the booking running, or 0, leaving it waiting.
    const int book = addBooking(1, started ? 9 * 3600 : 0);
    const QString result = EditSessionCell(db(), book, column, value, opCode);
    if (refusal.isEmpty()) {
        QCOMPARE(result, QString());
        // An accepted change stamps OLog with the code that made it; a refused one leaves OLog
        // NULL.
        QCOMPARE(db().scalar("SELECT OLog FROM Booking WHERE BookNo=?", {book}).toInt(), opCode);
    } else {
        QVERIFY2(result.contains(refusal), qPrintable(result));
        QVERIFY(db().scalar("SELECT OLog FROM Booking WHERE BookNo=?", {book}).isNull());
    }
}

void TestSessionList::deleteRefusesRunning()
{
    const int running = addBooking(1, 9 * 3600);
    const int waiting = addBooking(1, 0);
    // A running booking is refused even to code 0, so the running check does not depend on rights.
    QVERIFY(DeleteSession(db(), running, 0).contains("running session"));
    QVERIFY(DeleteSession(db(), waiting, 3).contains("Only the supervisor"));
    QCOMPARE(DeleteSession(db(), waiting, 0), QString());
    // Only the running booking remains.
    QCOMPARE(db().scalar("SELECT COUNT(*) FROM Booking").toInt(), 1);
}

void TestSessionList::windowDoneAndStatus()
{
    const int book = addBooking(1, 9 * 3600);
    addBooking(2, 0);
    frmRecList window;
    auto* status = window.findChild<QLabel*>("lblStatus");
    auto* done = window.findChild<QPushButton*>("cmdDone");
    // With one running and one waiting booking, the status counts the running one, and the offline
    // rows hold the waiting one.
    QCOMPARE(status->text(), QString("Record: 1"));
    QVERIFY(done->isEnabled());
    QCOMPARE(window.offlineRows()->recordCount(), 1);

    // Declining the confirmation charges nothing.
    m_prompter->answer(Prompter::No);
    window.cmdDone_Click();
    QCOMPARE(pay(book), 0.0);

    m_prompter->answer(Prompter::Yes);
    window.cmdDone_Click();
    QVERIFY(pay(book) > 0);
    // After the forced completion the list is empty, so both Done buttons are disabled.
    QCOMPARE(m_prompter->lastText(), QString("The transaction is forced to be done immediately."));
    QCOMPARE(status->text(), QString("Record: None"));
    QVERIFY(!done->isEnabled());
    QVERIFY(!window.findChild<QPushButton*>("cmdDoneAll")->isEnabled());
}

void TestSessionList::windowGridFollowsRightsNow()
{
    const int waiting = addBooking(1, 0);
    frmRecList window;
    auto* grid = window.findChild<QTableView*>("grdDataGrid1");
    QAbstractItemModel* model = grid->model();
    // Finds the duration column by its header text, not by a fixed position.
    int durColumn = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == "Booking Duration")
            durColumn = c;
    QVERIFY(durColumn >= 0);
    const QModelIndex cell = model->index(0, durColumn);
    QVERIFY(model->flags(cell) & Qt::ItemIsEditable);
    // An edit through the model writes straight to the database and stamps OLog with the current
    // code, 0.
    QVERIFY(model->setData(cell, "90"));
    QCOMPARE(db().scalar("SELECT BDur FROM Booking WHERE BookNo=?", {waiting}).toInt(), 90);
    QCOMPARE(db().scalar("SELECT OLog FROM Booking WHERE BookNo=?", {waiting}).toInt(), 0);

    // An operator logged in since the window opened may not change it.
    CurrentOpCode = 5;
    QVERIFY(!(model->flags(cell) & Qt::ItemIsEditable));
    QVERIFY(!model->setData(cell, "30"));
    QCOMPARE(db().scalar("SELECT BDur FROM Booking WHERE BookNo=?", {waiting}).toInt(), 90);
    QVERIFY(m_prompter->lastText().contains("Only the supervisor"));
    // Delete is refused to the same operator, so the booking count stays 1.
    window.DeleteCurrent(false);
    QCOMPARE(db().scalar("SELECT COUNT(*) FROM Booking").toInt(), 1);
}

// However many bookings were charged before, the lists reach the uncharged ones through
// their own small index, not by reading every booking.
void TestSessionList::listsReadOnlyTheUnchargedBookings()
{
    for (const QString& sql : {kOnlineSessionsSql, kOfflineSessionsSql}) {
        // Each row of SQLite's EXPLAIN QUERY PLAN carries its detail text in column 3. The rows
        // are gathered into one string that must name the BookingUnpaid index.
        Statement st(db(), "EXPLAIN QUERY PLAN " + sql);
        QString plan;
        while (st.step())
            plan += st.value(3).toString() + QLatin1Char('\n');
        QVERIFY2(plan.contains(QStringLiteral("BookingUnpaid")), qPrintable(plan));
    }
}

QTEST_MAIN(TestSessionList)
#include "tst_sessionlist.moc"
