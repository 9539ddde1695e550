// The station tree and the properties window: node labels, icons on build and on a change,
// nodes keyed by station number across added and deleted computers, re-entry during a
// build, the pop-up menu's rights, and the properties' values and fillers.
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "TestStation.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "operators/CurrentOperator.h"
#include "platform/Clock.h"
#include "server/ActiveServer.h"
#include "server/ServerSettings.h"
#include "server/StationProperties.h"
#include "server/StationServer.h"
#include "server/StationStatus.h"
#include "server/StationTree.h"
#include "server/ui/frmComList.h"
#include "server/ui/frmComProp.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace {
// Fixed day number that every test measures from: the clock is set to 14:00 on it, bookings are
// dated on it, and computer rows are dated 100 days before it.
const int D = ToDayNumber(QDate(2026, 3, 2));

} // namespace

// Qt Test runs each private slot in turn, with init before and cleanup after each one, so every
// test gets a fresh database, prompter, fake clock and supervisor login; each slot ending in _data
// supplies the rows for the slot of the same name.
class TestStationTree : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void labels_data();
    void labels();
    void iconOfStatus_data();
    void iconOfStatus();
    void iconsOnBuildAndOnChange();
    void deletedAndAddedComputers();
    void changeDuringBuildAppliedAfter();
    void duplicateAddressRedrawsLowerNumber();
    void windowShowsConnectedStations();
    void unknownStatusShownAsText();
    void labelsShownWhole();
    void menuRights_data();
    void menuRights();
    void runningBookingFillers();
    void propertiesValues();
    void propertiesWindowTexts();

private:
    // Valid only between init and cleanup, because cleanup resets the fixture that owns the
    // connection.
    Connection& db() { return m_fx->db(); }
    // Every row gets the same rates, Pay 1.5 and OPay 2, and a date 100 days before D;
    // propertiesValues reads these back as "RM 1.50" and "RM 2.00". A remark left out is a null
    // QVariant, so the label falls back to the PC number.
    void addComputer(int comNo, const QString& ip, const QString& status,
                     const QVariant& remark = {})
    {
        db().execute("INSERT INTO Computer (ComNo, IPAddr, AsDate, ComStatus, Pay, OPay, Remark) "
                     "VALUES (?, ?, ?, ?, 1.5, 2, ?)",
                     {comNo, ip, D - 100, status, remark});
    }

    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    // Installed as the global Clock in init and removed in cleanup, so code under test never reads
    // the real time.
    FakeClock m_clock;
};

void TestStationTree::init()
{
    m_fx = std::make_unique<TestDatabase>();
    m_prompter = std::make_unique<ScriptedPrompter>();
    // Setting the time before installing the clock means no code can see the clock between the two
    // steps holding a stale value.
    m_clock.set(QDateTime(FromDayNumber(D), QTime(14, 0)));
    Clock::setInstance(&m_clock);
    // Supervisor by default; menuRights overrides this per row.
    CurrentOpCode = kSupervisorCode;
}

void TestStationTree::cleanup()
{
    // The active server is cleared first, because windowShowsConnectedStations points it at a
    // StationServer on its own stack, which is already gone when cleanup runs.
    SetActiveStationServer(nullptr);
    Clock::setInstance(nullptr);
    CurrentOpCode = kNobodyLoggedIn;
    m_prompter.reset();
    // The database goes last, after everything that might still query it.
    m_fx.reset();
}

// Label rule shown by the rows: a remark of up to ten characters, counted before trimming, gives
// its trimmed text; a longer, empty or null remark gives "PC" plus the number padded to ten
// digits. For example, " Corner 10" is ten characters and becomes "Corner 10", while "Window seat"
// is eleven and falls back. Four blanks are not empty, so they pass the length test and trim to an
// empty label.
void TestStationTree::labels_data()
{
    QTest::addColumn<int>("comNo");
    QTest::addColumn<QVariant>("remark");
    QTest::addColumn<QString>("label");
    QTest::newRow("short remark") << 3 << QVariant("Bar 3") << "Bar 3";
    QTest::newRow("ten characters") << 7 << QVariant(" Corner 10") << "Corner 10";
    QTest::newRow("eleven characters") << 7 << QVariant("Window seat") << "PC0000000007";
    QTest::newRow("empty") << 7 << QVariant("") << "PC0000000007";
    QTest::newRow("null") << 12 << QVariant() << "PC0000000012";
    QTest::newRow("blanks only") << 7 << QVariant("    ") << "";
    // A ten-digit number needs no padding, so the fallback is still twelve characters.
    QTest::newRow("ten digits unpadded") << 1234567890 << QVariant() << "PC1234567890";
}

void TestStationTree::labels()
{
    QFETCH(int, comNo);
    QFETCH(QVariant, remark);
    QFETCH(QString, label);
    QCOMPARE(StationLabel(comNo, remark), label);
}

// Only the four exact status words map to icons 1 to 4; matching is case-sensitive, so "free",
// reported free text and the empty string all give kIconOther.
void TestStationTree::iconOfStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("icon");
    QTest::newRow("Disconnect") << "Disconnect" << 1;
    QTest::newRow("Occupied") << "Occupied" << 2;
    QTest::newRow("Problem") << "Problem" << 3;
    QTest::newRow("Free") << "Free" << 4;
    QTest::newRow("case counts") << "free" << int(kIconOther);
    QTest::newRow("reported text") << "Busy" << int(kIconOther);
    QTest::newRow("empty") << "" << int(kIconOther);
}

void TestStationTree::iconOfStatus()
{
    QFETCH(QString, status);
    QFETCH(int, icon);
    QCOMPARE(StatusIcon(status), icon);
}

// The tree is built with a callback that answers whether an address is connected; it is asked once
// per row during build.
void TestStationTree::iconsOnBuildAndOnChange()
{
    addComputer(1, "10.0.0.1", "Occupied");
    addComputer(2, "10.0.0.2", "Occupied");
    addComputer(3, "10.0.0.3", "Problem");
    const QSet<QString> connected = {"10.0.0.1", "10.0.0.3"};
    // Station 2's address is missing from the connected set.
    StationTreeState tree([&](const QString& ip) { return connected.contains(ip); });
    tree.build(db());
    QCOMPARE(tree.nodes().size(), 3);
    QCOMPARE(tree.node(1)->icon, int(kIconOccupied));
    // Not connected: "Disconnect" whatever the row says.
    QCOMPARE(tree.node(2)->icon, int(kIconDisconnect));
    QCOMPARE(tree.node(3)->icon, int(kIconProblem));

    // A redraw takes the stored status without asking the server.
    tree.changeStateColor(db(), "10.0.0.2");
    QCOMPARE(tree.node(2)->icon, int(kIconOccupied));
    db().execute("UPDATE Computer SET ComStatus='Free' WHERE ComNo=1");
    // The value -1 marks "callback not called", so an empty list reported by onChanged could still
    // be told apart from no call at all.
    QList<int> changed{-1};
    tree.onChanged = [&](const QList<int>& c) { changed = c; };
    tree.changeStateColor(db(), "10.0.0.1");
    QCOMPARE(changed, QList<int>{1});
    QCOMPARE(tree.node(1)->icon, int(kIconFree));
    // An address no row holds changes nothing.
    changed = {-1};
    tree.changeStateColor(db(), "10.9.9.9");
    QCOMPARE(changed, QList<int>{-1});
}

// Nodes are keyed by station number, not by row position. After station 2 is deleted and station 4
// is added, the row count is still three, so a count check alone would miss the change.
void TestStationTree::deletedAndAddedComputers()
{
    addComputer(1, "10.0.0.1", "Free");
    addComputer(2, "10.0.0.2", "Free");
    addComputer(3, "10.0.0.3", "Free");
    StationTreeState tree([](const QString&) { return true; });
    tree.build(db());
    // One computer deleted and another added: the row count is the same as before.
    db().execute("DELETE FROM Computer WHERE ComNo=2");
    addComputer(4, "10.0.0.4", "Free");
    db().execute("UPDATE Computer SET ComStatus='Occupied' WHERE ComNo=3");
    // The expected list 1, 3, 4 shows that one redraw brings the node set in line with the table:
    // it drops station 2 and adds station 4 with its default label.
    tree.changeStateColor(db(), "10.0.0.3");
    QList<int> numbers;
    for (const StationNode& n : tree.nodes())
        numbers << n.comNo;
    QCOMPARE(numbers, (QList<int>{1, 3, 4}));
    QCOMPARE(tree.node(3)->icon, int(kIconOccupied));
    QCOMPARE(tree.node(4)->icon, int(kIconFree));
    QCOMPARE(tree.node(4)->label, QString("PC0000000004"));

    // Refresh shows a computer added meanwhile.
    addComputer(5, "10.0.0.5", "Problem");
    // refresh rereads the table and so picks up station 5 with its stored Problem status.
    tree.refresh(db());
    QVERIFY(tree.node(5));
    QCOMPARE(tree.node(5)->icon, int(kIconProblem));
}

// The callback re-enters the tree in the middle of build. It updates station 1, whose row build
// has already read as Free, and asks for a redraw.
void TestStationTree::changeDuringBuildAppliedAfter()
{
    addComputer(1, "10.0.0.1", "Free");
    addComputer(2, "10.0.0.2", "Free");
    // The lambda needs a pointer to the tree, but the tree is built from the lambda, so the
    // pointer is filled in right after construction and before build runs.
    StationTreeState* self = nullptr;
    bool changedOnce = false;
    // While the build asks about station 2, station 1 logs in (its row was already read).
    StationTreeState tree([&](const QString& ip) {
        // The callback may be asked about the address more than once, and changedOnce keeps the
        // update from being applied twice.
        if (ip == "10.0.0.2" && !changedOnce) {
            changedOnce = true;
            db().execute("UPDATE Computer SET ComStatus='Occupied' WHERE ComNo=1");
            self->changeStateColor(db(), "10.0.0.1");
        }
        return true;
    });
    self = &tree;
    tree.build(db());
    QVERIFY(changedOnce);
    // The change made during the build must survive the end of the build, and must not be
    // overwritten by the Free that build had read earlier.
    QCOMPARE(tree.node(1)->icon, int(kIconOccupied));
    QCOMPARE(tree.node(2)->icon, int(kIconFree));
}

// Two rows share one address; a redraw of that address touches only the lower station number.
void TestStationTree::duplicateAddressRedrawsLowerNumber()
{
    addComputer(1, "10.0.0.1", "Free");
    addComputer(2, "10.0.0.1", "Free");
    StationTreeState tree([](const QString&) { return true; });
    tree.build(db());
    db().execute("UPDATE Computer SET ComStatus='Problem'");
    tree.changeStateColor(db(), "10.0.0.1");
    QCOMPARE(tree.node(1)->icon, int(kIconProblem));
    // Station 2 stays Free even though its row now also says Problem.
    QCOMPARE(tree.node(2)->icon, int(kIconFree));
}

void TestStationTree::windowShowsConnectedStations()
{
    // Both addresses the test uses are put in the IP table before the server starts.
    db().execute("INSERT INTO IP (IPAddr) VALUES ('127.0.0.2'), ('127.0.0.3')");
    addComputer(1, "127.0.0.2", "Disconnect", "Bar 1");
    addComputer(2, "127.0.0.3", "Occupied");
    StationServer server;
    SetActiveStationServer(&server);
    // A real server listens on a free port and a test station connects from one of the inserted
    // addresses; QTRY polls until the server counts it.
    const quint16 port = FreePort();
    QVERIFY(server.start(port));
    TestStation a("127.0.0.2");
    QVERIFY(a.connectTo(port));
    QTRY_COMPARE(server.activeCount(), 1);

    frmComList list;
    list.Load();
    auto* tree = list.findChild<QTreeWidget*>("TreeView1");
    QVERIFY(tree);
    QCOMPARE(tree->topLevelItemCount(), 2);
    // The first node shows the remark "Bar 1" rather than the PC number.
    QCOMPARE(tree->topLevelItem(0)->text(0), QString("Bar 1"));
    // joined: "Free", shown once the tick has committed it
    QTRY_COMPARE(list.state().node(1)->icon, int(kIconFree));
    // Station 2's row says Occupied, but nothing is connected from its address, so it shows
    // Disconnect.
    QCOMPARE(list.state().node(2)->icon, int(kIconDisconnect));

    // The server's status changes reach the tree.
    a.send("COMSTATE?127.0.0.2?Problem");
    QTRY_COMPARE(list.state().node(1)->icon, int(kIconProblem));
    a.close();
    QTRY_COMPARE(list.state().node(1)->icon, int(kIconDisconnect));
    // The server is stopped before the refresh, so station 3 is drawn from the table alone.
    server.stop();

    // Shift+F5 on the tree refreshes it, showing a computer added meanwhile.
    addComputer(3, "127.0.0.9", "Free");
    QTest::keyClick(tree, Qt::Key_F5, Qt::ShiftModifier);
    QCOMPARE(tree->topLevelItemCount(), 3);
}

// For each of the first three nodes, the width the delegate asks for must fit inside the node's
// drawn rectangle.
void TestStationTree::labelsShownWhole()
{
    // The widest labels there are: twelve characters, and ten wide letters; beside them a
    // status a station reported, which is not to widen the window without end.
    addComputer(12, "127.0.0.2", "Free");
    addComputer(1234567890, "127.0.0.3", "Occupied");
    addComputer(3, "127.0.0.4", "Problem", "WWWWWWWWWW");
    addComputer(4, "127.0.0.5", QString(50, QLatin1Char('M')));
    frmComList list;
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto* tree = list.findChild<QTreeWidget*>("TreeView1");
    QVERIFY(tree);
    QCOMPARE(tree->topLevelItemCount(), 4);
    // The viewport has no width until layout runs, and measuring any earlier would compare against
    // zero.
    QTRY_VERIFY(tree->viewport()->width() > 0);
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        const QRect rect = tree->visualItemRect(item);
        // The option copies the view's style and icon size, so the size hint includes room for the
        // icon.
        QStyleOptionViewItem option;
        option.initFrom(tree);
        option.decorationSize = tree->iconSize();
        const int wanted =
            tree->itemDelegate()->sizeHint(option, tree->indexFromItem(item)).width();
        QVERIFY2(wanted <= rect.width(), qPrintable(QStringLiteral("%1 needs %2, has %3")
                                                        .arg(item->text(0))
                                                        .arg(wanted)
                                                        .arg(rect.width())));
    }
    // The station with the 50-character status must not widen the window: it stays narrower than
    // two runs of ten W's.
    QVERIFY(list.width() < 2 * tree->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWWWWWW")));
}

// A status containing markup must show as literal text, both in the node label and in the tooltip.
void TestStationTree::unknownStatusShownAsText()
{
    addComputer(1, "10.0.0.1", "<b>Busy</b>");
    frmComList list;
    list.Load();
    QTreeWidgetItem* node = list.nodeOf(1);
    QVERIFY(node);
    // No server is active, so at load every station counts as not connected.
    QCOMPARE(list.state().node(1)->icon, int(kIconDisconnect)); // no server: not connected
    // The redraw takes the stored status, which matches no known word, so the node gets kIconOther
    // and the raw status in parentheses.
    list.ChangeStateColor("10.0.0.1");
    QCOMPARE(list.state().node(1)->icon, int(kIconOther));
    QCOMPARE(node->text(0), QString("PC0000000001 (<b>Busy</b>)"));
    // In the tooltip the angle brackets appear as escapes, so the markup is not rendered there.
    QVERIFY(node->toolTip(0).contains("&lt;b&gt;Busy&lt;/b&gt;"));
}

// Code 0 is the supervisor and code 3 an operator. Freeing a station is allowed only for the
// supervisor on another station; restart and shutdown are allowed for either role on another
// station; neither is allowed on the machine's own station.
void TestStationTree::menuRights_data()
{
    QTest::addColumn<int>("opCode");
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("free");
    QTest::addColumn<bool>("restart");
    QTest::newRow("supervisor, other station") << 0 << false << true << true;
    QTest::newRow("operator, other station") << 3 << false << false << true;
    QTest::newRow("supervisor, own station") << 0 << true << false << false;
    QTest::newRow("operator, own station") << 3 << true << false << false;
}

void TestStationTree::menuRights()
{
    QFETCH(int, opCode);
    QFETCH(bool, own);
    QFETCH(bool, free);
    QFETCH(bool, restart);
    // Own-station rows need a non-loopback address of this machine, and they are skipped when
    // there is none.
    const QString localIP = GetLocalIP();
    if (own && localIP.isEmpty())
        QSKIP("this machine has no address of its own but the loopback");
    addComputer(1, own ? localIP : "10.0.0.1", "Free");
    CurrentOpCode = opCode;
    frmComList list;
    list.Load();
    // Before any node is clicked only Refresh is usable.
    QVERIFY(!list.menuItem("mnuProp")->isEnabled());
    QVERIFY(list.menuItem("mnuRefresh")->isEnabled());
    // The false argument makes this a left click, which enables the items but opens no menu.
    list.NodeClicked(list.nodeOf(1), false);
    QVERIFY(!list.popupMenu()->isVisible()); // a left click shows no menu
    QVERIFY(list.menuItem("mnuProp")->isEnabled());
    QCOMPARE(list.menuItem("mnuFree")->isEnabled(), free);
    QCOMPARE(list.menuItem("mnuFreeAll")->isEnabled(), free);
    for (const char* item : {"mnuRestart", "mnuRestartAll", "mnuShutdown", "mnuShutdownAll"})
        QCOMPARE(list.menuItem(item)->isEnabled(), restart);
    QVERIFY(list.menuItem("mnuRefresh")->isEnabled());
}

// LoadRunningBooking fills every value with a marker when there is no matching booking or more
// than one.
void TestStationTree::runningBookingFillers()
{
    addComputer(1, "10.0.0.1", "Occupied");
    // Station 1 has no bookings yet.
    RunningBookingValues none = LoadRunningBooking(db(), 1, "10.0.0.1");
    QVERIFY(!none.found);
    for (const QVariant& v : none.values)
        QCOMPARE(v.toString(), QString("<Out of Record>"));

    const QString insert = "INSERT INTO Booking (ComNo, MemNo, CustIC, BDate, BDur, BStart) "
                           "VALUES (1, ?, '880101-01-1234', ?, 45, ?)";
    // A null member number makes this a walk-in customer booking on D, starting at 09:00 for 45
    // minutes.
    db().execute(insert, {QVariant(), D, 9 * 3600});
    RunningBookingValues one = LoadRunningBooking(db(), 1, "10.0.0.1");
    QVERIFY(one.found);
    QCOMPARE(one.values[4].toInt(), 45);
    db().execute(insert, {QVariant(), D, 10 * 3600});
    RunningBookingValues two = LoadRunningBooking(db(), 1, "10.0.0.1");
    // A second booking on the same day makes the match ambiguous, so found is false and the values
    // switch to the other marker.
    QVERIFY(!two.found);
    for (const QVariant& v : two.values)
        QCOMPARE(v.toString(), QString("<Too many Record>"));
}

void TestStationTree::propertiesValues()
{
    addComputer(1, "10.0.0.1", "Occupied");
    // A member with 2.5 of credit left at 1.5 an hour: 100 minutes, not the 60 booked.
    db().execute("INSERT INTO Member (MemNo, MaxUsage, CurUsage, MEDate) VALUES (15, 10, 7.5, ?)",
                 {D + 30});
    db().execute("INSERT INTO Booking (BookNo, ComNo, MemNo, CustIC, BDate, BDur, BStart) VALUES "
                 "(7, 1, 15, '000000-00-0000', ?, 60, ?)",
                 {D, 9 * 3600 + 5 * 60 + 7});
    const auto p = ReadStationProperties(db(), 1, "PC0000000001", "RM");
    QVERIFY(p);
    QCOMPARE(p->values[0].toInt(), 1);
    QCOMPARE(p->values[1].toString(), QString("10.0.0.1"));
    QCOMPARE(p->values[2].toString(), FormatDayNumber(D - 100));
    QCOMPARE(p->values[3].toString(), QString("Occupied"));
    // Money is shown as the given currency text, a space, and two decimals.
    QCOMPARE(p->values[4].toString(), QString("RM 1.50"));
    QCOMPARE(p->values[5].toString(), QString("RM 2.00"));
    QCOMPARE(p->values[6].toInt(), 7);
    QCOMPARE(p->values[7].toInt(), 15);
    QCOMPARE(p->values[9].toString(), QString("02-03-2026"));
    QCOMPARE(p->values[10].toString(), QString("100 minute(s)"));
    QCOMPARE(p->values[11].toString(), QString("09:05:07"));
    // A station that is gone opens no window.
    QVERIFY(!ReadStationProperties(db(), 99, "PC0000000099", "RM"));
}

void TestStationTree::propertiesWindowTexts()
{
    addComputer(1, "10.0.0.1", "Occupied");
    db().execute("INSERT INTO Booking (ComNo, CustIC, BDate, BDur, BStart) VALUES "
                 "(1, '880101-01-1234', ?, 45, ?)",
                 {D, 8 * 3600});
    const auto p = ReadStationProperties(db(), 1, "PC0000000001", "RM");
    QVERIFY(p);
    frmComProp window;
    // Before SetLblVal, each label holds the "<N/A>" filler.
    QCOMPARE(window.lblInfo(7)->text(), QString("<N/A>"));
    window.SetLblVal(*p);
    QCOMPARE(window.windowTitle(), QString("Computer Properties for PC0000000001"));
    QCOMPARE(window.lblInfo(7)->text(), QString("<N/A>")); // a customer has no member number
    QCOMPARE(window.lblInfo(8)->text(), QString("880101-01-1234"));
    QCOMPARE(window.lblInfo(10)->text(), QString("45 minute(s)"));

    addComputer(2, "10.0.0.2", "Free");
    // An idle station has no booking, so slots 6 to 11 show "<Out of Record>"; the currency text
    // is passed through unchanged.
    const auto idle = ReadStationProperties(db(), 2, "PC0000000002", "$");
    frmComProp idleWindow;
    idleWindow.SetLblVal(*idle);
    QCOMPARE(idleWindow.lblInfo(4)->text(), QString("$ 1.50"));
    for (int i = 6; i < 12; ++i)
        QCOMPARE(idleWindow.lblInfo(i)->text(), QString("<Out of Record>"));
}

// QTEST_MAIN provides main with an application object; the moc include supplies the meta-object
// code that Q_OBJECT needs for a class defined in a .cpp file.
QTEST_MAIN(TestStationTree)
#include "tst_stationtree.moc"
