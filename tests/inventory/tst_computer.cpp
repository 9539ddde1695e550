/*
 * Exercises the station window frmComputer and its address helpers against a fresh TestDatabase
 * for each slot, with a fixed clock, a fake station server and a scripted prompter. Each test
 * inserts Computer rows through addStation, opens the window, drives its commands directly or
 * through its controls, and then checks both the widgets and the stored columns. FakeStationServer
 * registers itself as the StationLink instance for its lifetime, and every test creates it before
 * the window. Its connected list decides which addresses count as reachable, and its sent list
 * records each queued command. init sets the supervisor code and cleanup clears it, and some tests
 * override it in between.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "inventory/ComputerAddress.h"
#include "inventory/StationLink.h"
#include "inventory/ui/frmComputer.h"
#include "operators/CurrentOperator.h"
#include "platform/Clock.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {
// The fixed day for the fake clock: the add test expects it shown as "20-03-2024" and stored as
// ToDayNumber(kToday).
const QDate kToday(2024, 3, 20);

// Stations connected at the moment, and the commands queued for them.
class FakeStationServer : public StationLink
{
public:
    // Registering in the constructor and clearing in the destructor ties the fake to the scope of
    // the test that declares it. A second instance alive at the same time would replace the first
    // registration, and either destructor would clear it.
    FakeStationServer() { StationLink::setInstance(this); }
    ~FakeStationServer() override { StationLink::setInstance(nullptr); }
    bool ChkExistIP(const QString& ip) const override { return connected.contains(ip); }
    void AskRemote(const QString& ip, const QString& action, const QString& msg) override
    {
        sent << ip + QLatin1Char('?') + action + QLatin1Char('?') + msg;
    }
    // Addresses that ChkExistIP reports as present; tests append to it before opening the window,
    // or remove from it afterwards.
    QStringList connected;
    QStringList sent;
};
} // namespace

class TestComputer : public QObject
{
    Q_OBJECT
    FakeClock m_clock{QDateTime(kToday, QTime(9, 0))};
    // Recreated in init and reset in cleanup, so no rows carry over between slots.
    std::unique_ptr<TestDatabase> m_fx;

    // OPay 4, Remark 'corner' and OLog 7 are fixed values, so later checks can tell whether the
    // window rewrote those columns. ip and status are QVariants so that a null can be stored. The
    // ComNo returned comes from lastInsertRowId.
    int addStation(const QVariant& ip, const QVariant& status, double pay = 3)
    {
        m_fx->db().execute("INSERT INTO Computer (IPAddr,AsDate,ComStatus,Pay,OPay,Remark,OLog) "
                           "VALUES (?,?,?,?,4,'corner',7)",
                           {ip, ToDayNumber(QDate(2023, 5, 1)), status, pay});
        return int(m_fx->db().lastInsertRowId());
    }
    // A null ComStatus comes back as an empty string through toString.
    QString statusOf(int comNo)
    {
        return m_fx->db()
            .scalar("SELECT ComStatus FROM Computer WHERE ComNo=?", {comNo})
            .toString();
    }
    // qFatal ends the whole run rather than failing one slot, because the callers dereference the
    // result at once.
    template <typename T> static T* child(QWidget* w, const QString& name)
    {
        T* c = w->findChild<T*>(name);
        if (!c)
            qFatal("no control %s", qPrintable(name));
        return c;
    }
    // Writes parts[0..3] into Text1_0 to Text1_3, so parts must hold at least four entries.
    static void typeAddress(frmComputer& w, const QStringList& parts)
    {
        for (int i = 0; i < 4; ++i)
            child<QLineEdit>(&w, QStringLiteral("Text1_%1").arg(i))->setText(parts[i]);
    }

private Q_SLOTS:
    void initTestCase() { Clock::setInstance(&m_clock); }
    void cleanupTestCase() { Clock::setInstance(nullptr); }
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        // The supervisor code leaves the station command buttons enabled unless a test sets
        // another operator.
        CurrentOpCode = kSupervisorCode;
    }
    void cleanup()
    {
        m_fx.reset();
        CurrentOpCode = kNobodyLoggedIn;
    }

    void splitAddress_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("boxes");
        // The rows show that "", two dots and a leading dot all give four zero boxes, while any
        // text after the third dot stays in the last box ("1.2.3.4.5" gives "4.5").
        QTest::newRow("plain") << "192.168.0.5" << QStringList{"192", "168", "0", "5"};
        QTest::newRow("empty") << "" << QStringList{"0", "0", "0", "0"};
        QTest::newRow("two dots") << "1.2.3" << QStringList{"0", "0", "0", "0"};
        QTest::newRow("leading dot") << ".1.2.3" << QStringList{"0", "0", "0", "0"};
        QTest::newRow("fourth dot") << "1.2.3.4.5" << QStringList{"1", "2", "3", "4.5"};
    }
    void splitAddress()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, boxes);
        QCOMPARE(SplitIPAddr(stored), boxes);
    }

    void joinAddress_data()
    {
        QTest::addColumn<QStringList>("boxes");
        // JoinIPAddr returns an empty optional when it refuses, and value_or turns that into ""
        // for the comparison.
        QTest::addColumn<QString>("stored"); // "" = refused
        QTest::newRow("leading zeros") << QStringList{"010", "001", "000", "007"} << "10.1.0.7";
        QTest::newRow("top of range")
            << QStringList{"255", "255", "255", "255"} << "255.255.255.255";
        QTest::newRow("above 255") << QStringList{"300", "300", "300", "300"} << "";
        QTest::newRow("256 in one part") << QStringList{"10", "0", "256", "1"} << "";
        QTest::newRow("empty part") << QStringList{"10", "", "0", "1"} << "";
        QTest::newRow("pasted text") << QStringList{"10", "a1", "0", "1"} << "";
    }
    void joinAddress()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QString, stored);
        const auto joined = JoinIPAddr(boxes);
        QCOMPARE(joined.value_or(QString()), stored);
        // Repeated for every data row: leading zeros go, an all-zero or empty part becomes "0",
        // and text that is not a number is returned unchanged.
        QCOMPARE(NormalizeIPPart("007"), QStringLiteral("7"));
        QCOMPARE(NormalizeIPPart("000"), QStringLiteral("0"));
        QCOMPARE(NormalizeIPPart(""), QStringLiteral("0"));
        QCOMPARE(NormalizeIPPart("x1"), QStringLiteral("x1"));
    }

    void statusCheckOnArrival_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<QVariant>("after");
        // Free or Occupied turns into Problem when the address is not connected. Problem and
        // Disconnect are kept either way, and a null status stays null.
        QTest::newRow("free, connected") << true << QVariant("Free") << QVariant("Free");
        QTest::newRow("free, not connected") << false << QVariant("Free") << QVariant("Problem");
        QTest::newRow("occupied, not connected")
            << false << QVariant("Occupied") << QVariant("Problem");
        QTest::newRow("problem, connected stays")
            << true << QVariant("Problem") << QVariant("Problem");
        QTest::newRow("problem, not connected")
            << false << QVariant("Problem") << QVariant("Problem");
        QTest::newRow("disconnect, not connected")
            << false << QVariant("Disconnect") << QVariant("Disconnect");
        QTest::newRow("null status never written") << false << QVariant() << QVariant();
    }
    void statusCheckOnArrival()
    {
        QFETCH(bool, connected);
        QFETCH(QVariant, status);
        QFETCH(QVariant, after);
        FakeStationServer server;
        ScriptedPrompter prompter;
        const int first = addStation("10.0.0.1", status);
        const int second = addStation("10.0.0.2", status);
        if (connected)
            server.connected << "10.0.0.1"
                             << "10.0.0.2";
        // Opening the window shows the first station and runs the status check for that row alone.
        frmComputer w;
        // Opening checks the first station only; the second when the window arrives.
        QCOMPARE(m_fx->db().scalar("SELECT ComStatus FROM Computer WHERE ComNo=?", {first}), after);
        QCOMPARE(m_fx->db().scalar("SELECT ComStatus FROM Computer WHERE ComNo=?", {second}),
                 status);
        // Label1_2 shows the status; for the null row both sides are "".
        QCOMPARE(child<QLabel>(&w, "Label1_2")->text(), after.toString());
        // Moving on to the second station runs its check on arrival.
        w.cmdNext_Click();
        QCOMPARE(m_fx->db().scalar("SELECT ComStatus FROM Computer WHERE ComNo=?", {second}),
                 after);
        // Nothing but the status was written.
        QCOMPARE(m_fx->db().scalar("SELECT OLog FROM Computer WHERE ComNo=?", {second}).toInt(), 7);
        QVERIFY(prompter.shown().isEmpty());
    }

    // Unlike the arrival table, the status here changes in the database after the window has
    // opened. The later check must keep that Occupied value rather than write Problem over it.
    void statusCheckLeavesServerChangeAlone()
    {
        FakeStationServer server;
        ScriptedPrompter prompter;
        addStation("10.0.0.1", "Free");
        const int second = addStation("10.0.0.2", "Free");
        server.connected << "10.0.0.1"
                         << "10.0.0.2";
        frmComputer w;
        // The station server logs a customer in, then the station drops off.
        m_fx->db().execute("UPDATE Computer SET ComStatus='Occupied' WHERE ComNo=?", {second});
        server.connected.removeAll("10.0.0.2");
        w.cmdNext_Click();
        QCOMPARE(statusOf(second), QStringLiteral("Occupied"));
        QVERIFY(prompter.shown().isEmpty());
    }

    // ComStatus is changed behind the window during the edit. The save must write the edited
    // Remark and OLog but must not put back the old status or touch Pay.
    void updateWritesOnlyChangedColumns()
    {
        FakeStationServer server;
        ScriptedPrompter prompter;
        const int com = addStation("10.0.0.1", "Free");
        server.connected << "10.0.0.1";
        frmComputer w;
        w.EditRec();
        QCOMPARE(w.state(), RecordForm::State::Editing);
        child<QPlainTextEdit>(&w, "Text1_4")->setPlainText("by the window");
        m_fx->db().execute("UPDATE Computer SET ComStatus='Occupied' WHERE ComNo=?", {com});
        w.UpdateRec();
        QCOMPARE(w.state(), RecordForm::State::Browsing);
        QVERIFY2(prompter.shown().isEmpty(), qPrintable(prompter.lastText()));
        QCOMPARE(statusOf(com), QStringLiteral("Occupied"));
        QCOMPARE(m_fx->db().scalar("SELECT Remark FROM Computer WHERE ComNo=?", {com}).toString(),
                 QStringLiteral("by the window"));
        // Saved under the supervisor code, OLog is expected to be 0; addNewStation, with operator
        // code 4, expects 4.
        QCOMPARE(m_fx->db().scalar("SELECT OLog FROM Computer WHERE ComNo=?", {com}).toInt(), 0);
        QCOMPARE(m_fx->db().scalar("SELECT Pay FROM Computer WHERE ComNo=?", {com}).toDouble(),
                 3.0);
    }

    void addNewStation()
    {
        FakeStationServer server;
        ScriptedPrompter prompter;
        // The operator code here becomes the new row's OLog (4).
        CurrentOpCode = 4;
        // PayUnit is set before the window opens; AddRec shows it in Text1_5 as "2.50" and saves
        // it as Pay.
        m_fx->db().execute("UPDATE Options SET PayUnit=2.5");
        frmComputer w;
        QCOMPARE(w.statusText(), QStringLiteral("Record: None"));
        w.AddRec();
        // A new row that has not been saved reports ComNo 0.
        QCOMPARE(w.GetComNo(), 0);
        QCOMPARE(child<QLabel>(&w, "Label1_2")->text(), QStringLiteral("Free"));
        QCOMPARE(child<QLabel>(&w, "Label1_1")->text(), QStringLiteral("20-03-2024"));
        QCOMPARE(child<QLineEdit>(&w, "Text1_5")->text(), QStringLiteral("2.50"));
        QCOMPARE(child<QLineEdit>(&w, "Text1_6")->text(), QStringLiteral("2.00"));
        QCOMPARE(child<QLineEdit>(&w, "Text1_0")->text(), QStringLiteral("0"));
        typeAddress(w, {"010", "001", "000", "007"});
        w.UpdateRec();
        QVERIFY2(prompter.shown().isEmpty(), qPrintable(prompter.lastText()));
        QCOMPARE(w.state(), RecordForm::State::Browsing);
        const int com = w.GetComNo();
        QVERIFY(com > 0);
        // The print command reads the number through its getter.
        auto* source = qobject_cast<ComputerDetailsSource*>(&w);
        QVERIFY(source);
        QCOMPARE(source->GetComNo(), com);
        auto row = [&](const char* column) {
            return m_fx->db().scalar(
                QStringLiteral("SELECT %1 FROM Computer WHERE ComNo=?").arg(QLatin1String(column)),
                {com});
        };
        QCOMPARE(row("IPAddr").toString(), QStringLiteral("10.1.0.7"));
        // Saved as "Free", then marked at once: no station has that address yet.
        QCOMPARE(row("ComStatus").toString(), QStringLiteral("Problem"));
        QCOMPARE(row("AsDate").toInt(), ToDayNumber(kToday));
        QCOMPARE(row("Pay").toDouble(), 2.5);
        QCOMPARE(row("OPay").toDouble(), 2.0);
        QCOMPARE(row("OLog").toInt(), 4);
        // After the save the first box shows the trimmed part, "10" rather than "010".
        QCOMPARE(child<QLineEdit>(&w, "Text1_0")->text(), QStringLiteral("10"));
    }

    void boxEntryRules()
    {
        FakeStationServer server;
        ScriptedPrompter prompter;
        frmComputer w;
        w.AddRec();
        // Sends a synthetic FocusOut, so the box's leave handling runs without moving real focus.
        auto leave = [](QWidget* box) {
            QFocusEvent out(QEvent::FocusOut);
            QCoreApplication::sendEvent(box, &out);
        };
        auto* pay = child<QLineEdit>(&w, "Text1_5");
        pay->clear();
        // Only one decimal point is accepted: keying "1.2.3" leaves "1.23".
        QTest::keyClicks(pay, "1.2.3");
        QCOMPARE(pay->text(), QStringLiteral("1.23"));
        pay->clear();
        leave(pay);
        // An empty pay box becomes "0" on leaving.
        QCOMPARE(pay->text(), QStringLiteral("0"));
        auto* part = child<QLineEdit>(&w, "Text1_0");
        part->clear();
        // Only digits are accepted: "0a07" leaves "007", and leaving it trims that to "7".
        QTest::keyClicks(part, "0a07");
        QCOMPARE(part->text(), QStringLiteral("007"));
        leave(part);
        QCOMPARE(part->text(), QStringLiteral("7"));
        part->clear();
        leave(part);
        QCOMPARE(part->text(), QStringLiteral("0"));
        // Browsing: the boxes are read-only.
        w.cmdCancel_Click();
        QVERIFY(part->isReadOnly());
        QVERIFY(pay->isReadOnly());
    }

    void addressRefused_data()
    {
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("message");
        // In every case UpdateRec stays in Adding, shows one message titled "Error Result" and
        // inserts nothing.
        QTest::newRow("empty box") << QStringList{"10", "", "0", "9"} << "Invalid IP address.";
        QTest::newRow("above 255")
            << QStringList{"300", "300", "300", "300"} << "Invalid IP address.";
        QTest::newRow("taken") << QStringList{"10", "0", "0", "1"}
                               << "The IP address 10.0.0.1 is already used by computer 1.";
    }
    void addressRefused()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QString, message);
        FakeStationServer server;
        ScriptedPrompter prompter;
        addStation("10.0.0.1", "Free");
        server.connected << "10.0.0.1";
        frmComputer w;
        w.AddRec();
        typeAddress(w, boxes);
        w.UpdateRec();
        QCOMPARE(w.state(), RecordForm::State::Adding);
        QCOMPARE(prompter.lastText(), message);
        QCOMPARE(prompter.shown().last().title, QStringLiteral("Error Result"));
        QCOMPARE(m_fx->db().scalar("SELECT count(*) FROM Computer").toInt(), 1);
        // The station itself may keep its own address on a later save.
        w.cmdCancel_Click();
        // Back on station 1, a save with its address unchanged must not count the station's own
        // row as a duplicate.
        w.EditRec();
        w.UpdateRec();
        QCOMPARE(w.state(), RecordForm::State::Browsing);
    }

    // Addresses stored before the checks existed: out of range, used twice, or none. A save
    // that leaves the address alone keeps it; a changed address is checked as ever.
    void storedAddressIsCheckedOnlyWhenChanged_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("above 255") << QVariant("300.300.300.300");
        QTest::newRow("used twice") << QVariant("10.0.0.1");
        QTest::newRow("leading zeros used twice") << QVariant("010.0.0.1");
        QTest::newRow("none") << QVariant();
    }
    void storedAddressIsCheckedOnlyWhenChanged()
    {
        QFETCH(QVariant, stored);
        FakeStationServer server;
        ScriptedPrompter prompter;
        addStation("10.0.0.1", "Free");
        // The second station holds the stored value, and cmdLast_Click below moves to it.
        const int com = addStation(stored, "Free");
        frmComputer w;
        w.cmdLast_Click();
        QCOMPARE(w.GetComNo(), com);
        w.EditRec();
        child<QPlainTextEdit>(&w, "Text1_4")->setPlainText("remark only");
        w.UpdateRec();
        QVERIFY2(prompter.shown().isEmpty(), qPrintable(prompter.lastText()));
        QCOMPARE(w.state(), RecordForm::State::Browsing);
        auto row = [&](const char* column) {
            return m_fx->db().scalar(
                QStringLiteral("SELECT %1 FROM Computer WHERE ComNo=?").arg(QLatin1String(column)),
                {com});
        };
        QCOMPARE(row("Remark").toString(), QStringLiteral("remark only"));
        // Only the remark changed, so the stored address, or its absence, must come back exactly
        // as it was.
        QCOMPARE(row("IPAddr"), stored.isNull() ? QVariant() : stored);

        // Changed to an address out of range: refused, the row stays as it was.
        w.EditRec();
        typeAddress(w, {"300", "1", "1", "1"});
        w.UpdateRec();
        QCOMPARE(w.state(), RecordForm::State::Editing);
        // Exactly one message so far, from the refused "300" address.
        QCOMPARE(prompter.shown().size(), 1);
        QCOMPARE(row("IPAddr"), stored.isNull() ? QVariant() : stored);
        // Changed to a good address: stored.
        typeAddress(w, {"10", "0", "0", "9"});
        w.UpdateRec();
        QCOMPARE(w.state(), RecordForm::State::Browsing);
        // After the refusal the window is still editing, so new boxes can be typed and saved
        // without another EditRec.
        QCOMPARE(row("IPAddr").toString(), QStringLiteral("10.0.0.9"));
    }

    void supervisorCommands()
    {
        FakeStationServer server;
        ScriptedPrompter prompter;
        addStation("10.0.0.1", "Free");
        addStation(QVariant(), "Free");
        server.connected << "10.0.0.1";
        frmComputer w;
        // Command1_0 to Command1_2 queue FREE, RESTART and SHUTDOWN with an empty message for the
        // shown station. Clicking the button gives the same result as calling Command1_Click(0).
        auto* free = child<QPushButton>(&w, "Command1_0");
        QVERIFY(free->isEnabled());
        free->click();
        w.Command1_Click(1);
        w.Command1_Click(2);
        QCOMPARE(server.sent,
                 (QStringList{"10.0.0.1?FREE?", "10.0.0.1?RESTART?", "10.0.0.1?SHUTDOWN?"}));
        // A station without an address gets nothing.
        w.cmdNext_Click();
        // The second station's address is null.
        w.Command1_Click(0);
        QCOMPARE(server.sent.size(), 3);
        // Not while a row is changed.
        w.cmdFirst_Click();
        w.EditRec();
        // While editing, the button is disabled, and a direct Command1_Click sends nothing and
        // shows no message.
        QVERIFY(!free->isEnabled());
        w.Command1_Click(0);
        QCOMPARE(server.sent.size(), 3);
        QVERIFY(prompter.shown().isEmpty());
    }

    // Operator code 3 gets every command button disabled. A direct call is refused with one "Error
    // Result" message, unlike the silent refusal while editing.
    void operatorGetsNoCommands()
    {
        FakeStationServer server;
        ScriptedPrompter prompter;
        addStation("10.0.0.1", "Free");
        server.connected << "10.0.0.1";
        CurrentOpCode = 3;
        frmComputer w;
        for (int i = 0; i < 3; ++i)
            QVERIFY(!child<QPushButton>(&w, QStringLiteral("Command1_%1").arg(i))->isEnabled());
        w.Command1_Click(2); // reached without the button
        QVERIFY(server.sent.isEmpty());
        QCOMPARE(prompter.shown().size(), 1);
        QCOMPARE(prompter.shown()[0].title, QStringLiteral("Error Result"));
    }

    void gridsShowTheStationsRows()
    {
        FakeStationServer server;
        const int a = addStation("10.0.0.1", "Free");
        const int b = addStation("10.0.0.2", "Free");
        server.connected << "10.0.0.1"
                         << "10.0.0.2";
        // Bookings 0 to 2 go to station a (BDate 45000 to 45002) and bookings 3 and 4 go to
        // station b.
        for (int i = 0; i < 5; ++i)
            m_fx->db().execute("INSERT INTO Booking (ComNo,CustIC,BDate) VALUES (?,'x',?)",
                               {i < 3 ? a : b, 45000 + i});
        m_fx->db().execute("INSERT INTO CompHard (ComNo,HardNo,IDate) VALUES (?,9,45000)", {b});
        frmComputer w;
        // grdDataGrid_2 lists the shown station's bookings and grdDataGrid_0 its hardware. Both
        // follow the record when cmdNext_Click moves on.
        auto* bookings = child<QTableView>(&w, "grdDataGrid_2");
        auto* hardware = child<QTableView>(&w, "grdDataGrid_0");
        QCOMPARE(bookings->model()->rowCount(), 3);
        QCOMPARE(hardware->model()->rowCount(), 0);
        QCOMPARE(bookings->model()->headerData(4, Qt::Horizontal).toString(),
                 QStringLiteral("Booking Date"));
        w.cmdNext_Click();
        QCOMPARE(bookings->model()->rowCount(), 2);
        QCOMPARE(hardware->model()->rowCount(), 1);
        // The install day in column 2 is shown through FormatDayNumber, not as the stored number.
        QCOMPARE(hardware->model()->index(0, 2).data().toString(), FormatDayNumber(45000));
    }
};

// QTEST_MAIN creates the application and runs each private slot in turn. The moc include is needed
// because this file declares a Q_OBJECT class.
QTEST_MAIN(TestComputer)
#include "tst_computer.moc"
