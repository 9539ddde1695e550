// The station server's held work on its own, without sockets, on a fake clock: each piece keeps
// the moment it came, a frame of any station that reads what held work changes is told to wait,
// and what a station may have held is counted in bytes over all its connections.
#include "platform/Clock.h"
#include "server/HeldWork.h"

#include <QTest>

namespace {
const QString kA = QStringLiteral("10.0.0.1");
const QString kB = QStringLiteral("10.0.0.2");
const QDateTime kNoon(QDate(2026, 1, 1), QTime(12, 0));

HeldWork::Piece frame(int index, const QString& ip, const QByteArray& bytes)
{
    HeldWork::Piece piece;
    piece.index = index;
    piece.serial = quint64(index);
    piece.ip = ip;
    piece.frame = bytes;
    return piece;
}
} // namespace

class TestHeldQueue : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_clock.set(kNoon);
        Clock::setInstance(&m_clock);
    }
    void cleanup() { Clock::setInstance(nullptr); }

    void endsKeptInOrderWithTheirMoments();
    void readsOfAnyStationWaitBehindWhatChanges_data();
    void readsOfAnyStationWaitBehindWhatChanges();
    void bytesBoundedPerStation();
    void smallPiecesCountedAtWhatTheyCost_data();
    void smallPiecesCountedAtWhatTheyCost();
    void runInOrderEachAtItsMoment();
    void waitingWorkIsNotLookedAtAgain_data();
    void waitingWorkIsNotLookedAtAgain();
    void runInSlicesKeepsOrderAndMoments();
    void reworkedEndsKeepWhatReadsThemBehind();
    void stationWithLittleHeldGoesFirst_data();
    void stationWithLittleHeldGoesFirst();
    void drainedQueueKeepsNoTables_data();
    void drainedQueueKeepsNoTables();

private:
    FakeClock m_clock;
};

void TestHeldQueue::endsKeptInOrderWithTheirMoments()
{
    HeldWork held;
    HeldWork::Piece logout = frame(1, kA, "LOGOUT?10.0.0.1?7%Cust%880101%46023");
    logout.kept = {{kA, "7%Cust%880101%46023", m_clock.now(), LogoutBy::Station, 7}};
    held.hold(logout);
    m_clock.advanceSecs(90);
    // A status write in between ends nothing; a drop held later keeps its own moment.
    HeldWork::Piece status;
    status.ip = kB;
    held.hold(status);
    HeldWork::Piece drop;
    drop.index = 2;
    drop.ip = kA;
    drop.leaving = true;
    drop.kept = {{kA, "8%Mem%15%46023", m_clock.now()}};
    held.hold(drop);
    QCOMPARE(held.pieces().at(1).at, kNoon.addSecs(90));

    const QList<SessionEndMade> ends = held.takeEndsToKeep();
    QCOMPARE(ends.size(), 2);
    QCOMPARE(ends[0].at, kNoon);
    QCOMPARE(ends[0].by, LogoutBy::Station);
    QCOMPARE(ends[0].ownBookNo, 7);
    QCOMPARE(ends[1].at, kNoon.addSecs(90));
    QVERIFY(held.mayEnd(kA, "8%Mem%15%46023"));
    QVERIFY(!held.mayEnd(kB, "8%Mem%15%46023"));
    // Each is handed out once, however many ticks it waits; a piece held later has its own.
    QVERIFY(held.takeEndsToKeep().isEmpty());
    m_clock.advanceSecs(30);
    HeldWork::Piece later = drop;
    later.index = 3;
    later.kept = {{kA, "9%Mem%16%46023", m_clock.now()}};
    held.hold(later);
    QCOMPARE(held.takeEndsToKeep(), later.kept);

    // Pieces put back after a run come before what was held meanwhile, their ends still kept.
    const QList<HeldWork::Piece> taken = held.take();
    held.hold(frame(4, kB, "COMSTATE?10.0.0.2?Busy"));
    held.putBack(taken.mid(2));
    QCOMPARE(held.pieces().first().index, 2);
    QCOMPARE(held.pieces().last().index, 4);
    QVERIFY(held.takeEndsToKeep().isEmpty());
    QVERIFY(held.mayEnd(kA, "9%Mem%16%46023"));
}

void TestHeldQueue::readsOfAnyStationWaitBehindWhatChanges_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("readType");
    QTest::addColumn<QString>("readID");
    QTest::addColumn<bool>("waits");
    QTest::newRow("the customer's card") << "7%Cust%880101%46023"
                                         << "Cust"
                                         << "880101" << true;
    QTest::newRow("another card") << "7%Cust%880101%46023"
                                  << "Cust"
                                  << "990101" << false;
    QTest::newRow("the member") << "8%Mem%15%46023"
                                << "Mem"
                                << "15" << true;
    QTest::newRow("another member") << "8%Mem%15%46023"
                                    << "Mem"
                                    << "16" << false;
    QTest::newRow("a member number not read as a card") << "8%Mem%15%46023"
                                                        << "Cust"
                                                        << "15" << false;
}

void TestHeldQueue::readsOfAnyStationWaitBehindWhatChanges()
{
    QFETCH(QString, key);
    QFETCH(QString, readType);
    QFETCH(QString, readID);
    QFETCH(bool, waits);
    HeldWork held;
    HeldWork::Piece logout = frame(1, kA, "LOGOUT");
    logout.changes.addKey(key);
    held.hold(logout);

    // Another station's read of the same member or card.
    HeldWork::Touches reads;
    reads.stations.insert(kB);
    reads.addUser(readType, readID);
    QCOMPARE(held.changesAny(reads), waits);
    // Its station is changed by what it holds, whatever is read there.
    HeldWork::Touches there;
    there.stations.insert(kA);
    QVERIFY(held.changesAny(there));
    // The booking the key names.
    HeldWork::Touches booking;
    booking.addKey(key);
    QVERIFY(held.changesAny(booking));
    // Once the work has run, nothing waits.
    held.take();
    QVERIFY(!held.changesAny(reads));
    QVERIFY(!held.changesAny(booking));
}

void TestHeldQueue::bytesBoundedPerStation()
{
    HeldWork held;
    const QByteArray large(32000, 'x');
    // Several connections of one address share one bound, counted in what each piece costs.
    int pieces = 0;
    while (held.fits(frame(1, kA, large))) {
        held.hold(frame(1 + pieces % 3, kA, large));
        ++pieces;
    }
    QCOMPARE(pieces, int(HeldWork::kMaxBytesPerStation /
                         (large.size() + HeldWork::bytesOf(frame(1, kA, {})))));
    QCOMPARE(held.bytesFor(kA), pieces * HeldWork::bytesOf(frame(1, kA, large)));
    QVERIFY(held.bytesFor(kA) <= HeldWork::kMaxBytesPerStation);
    // Other stations are not touched.
    QVERIFY(held.fits(kB, HeldWork::kMaxBytesPerStation));
    // The frames of a connection that went are let go, and their bytes with them.
    held.forget(1, 1);
    QVERIFY(held.fits(frame(1, kA, large)));
    held.take();
    QCOMPARE(held.bytesFor(kA), 0);
}

void TestHeldQueue::smallPiecesCountedAtWhatTheyCost_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("the smallest frame") << QByteArray("A?1.1.1.10?");
    QTest::newRow("a poll") << QByteArray("USAGE?10.0.0.2?7%Cust%880101%46023");
    QTest::newRow("a join") << QByteArray();
}

void TestHeldQueue::smallPiecesCountedAtWhatTheyCost()
{
    QFETCH(QByteArray, bytes);
    // However small its frame (or with none, a join), a piece counts at least its own floor: a
    // station cannot hold more pieces than the bound has floors.
    HeldWork held;
    const auto piece = [&](int index) {
        HeldWork::Piece p = frame(index, kA, bytes);
        p.reads.stations.insert(kA);
        p.changes.stations.insert(kA);
        if (bytes.startsWith("USAGE"))
            p.reads.addKey("7%Cust%880101%46023");
        return p;
    };
    int pieces = 0;
    while (held.fits(piece(1 + pieces % 8))) {
        held.hold(piece(1 + pieces % 8));
        ++pieces;
    }
    QVERIFY(pieces > 0);
    QVERIFY(pieces <= int(HeldWork::kMaxBytesPerStation / HeldWork::kPieceBytes));
    // Its own station is not named again; a booking and a card read are.
    const qint64 each = HeldWork::kPieceBytes + bytes.size() +
                        (bytes.startsWith("USAGE") ? 2 * HeldWork::kNamedBytes : 0);
    QCOMPARE(HeldWork::bytesOf(held.pieces().first()), each);
    QCOMPARE(held.bytesFor(kA), pieces * each);
    // What a piece keeps on the disk counts too, and a connection's end the slot kept for it
    // (held whatever the bound: an end is never refused).
    HeldWork::Piece leaving;
    leaving.index = 9;
    leaving.serial = 9;
    leaving.ip = kA;
    leaving.leaving = true;
    leaving.kept = {{kA, "8%Mem%15%46023", m_clock.now()}};
    leaving.changes.addKey("8%Mem%15%46023");
    QCOMPARE(HeldWork::bytesOf(leaving),
             HeldWork::kPieceBytes + HeldWork::kGoneSlotBytes + 3 * HeldWork::kNamedBytes);
    const qint64 before = held.bytesFor(kA);
    held.hold(leaving);
    QCOMPARE(held.bytesFor(kA), before + HeldWork::bytesOf(leaving));
    QVERIFY(!held.fits(piece(1)));
    // Every byte counted is given back as the pieces go.
    for (int k = 1; k <= 9; ++k)
        held.forget(k, quint64(k));
    QCOMPARE(held.bytesFor(kA), 0);
    QVERIFY(held.isEmpty());
}

void TestHeldQueue::runInOrderEachAtItsMoment()
{
    const auto runAll = [](HeldWork& held, const std::function<bool(const HeldWork::Piece&)>& waits,
                           const std::function<void(const HeldWork::Piece&)>& also = {}) {
        QStringList ran;
        held.run([&](const HeldWork::Piece& piece) {
            ran << QString::fromLatin1(piece.frame) + "@" +
                       Clock::instance().now().toString("HH:mm");
            if (also)
                also(piece);
            return waits(piece) ? HeldWork::Ran::Waits : HeldWork::Ran::Done;
        });
        return ran;
    };
    const auto framesOf = [](const HeldWork& held) {
        QStringList frames;
        for (const HeldWork::Piece& piece : held.pieces())
            frames << QString::fromLatin1(piece.frame);
        return frames;
    };
    // Station A's first frame waits for a supervisor check. Its logout after it, B's frame that
    // reads the member that logout changes, and B's frame after that keep their places.
    HeldWork held;
    held.hold(frame(1, kA, "NAMEPASS"));
    m_clock.advanceSecs(60);
    HeldWork::Piece logout = frame(1, kA, "LOGOUT");
    logout.changes.addKey("8%Mem%15%46023");
    held.hold(logout);
    HeldWork::Piece bonus = frame(2, kB, "GETBONUS");
    bonus.reads.addUser("Mem", "15");
    held.hold(bonus);
    held.hold(frame(2, kB, "DATETIME"));
    // A third station's frame touches nothing of it: it runs, at the moment it came.
    m_clock.advanceSecs(60);
    held.hold(frame(3, QStringLiteral("10.0.0.3"), "COMSTATE"));
    m_clock.advanceSecs(60);
    const auto checking = [](const HeldWork::Piece& piece) { return piece.index == 1; };
    QCOMPARE(runAll(held, checking,
                    [&](const HeldWork::Piece& piece) {
                        // Work held meanwhile (at the moment being run) comes after what is
                        // kept.
                        if (piece.index == 3)
                            held.hold(frame(4, kB, "USAGE"));
                    }),
             (QStringList{"NAMEPASS@12:00", "COMSTATE@12:02"}));
    QCOMPARE(framesOf(held), (QStringList{"NAMEPASS", "LOGOUT", "GETBONUS", "DATETIME", "USAGE"}));

    // Once the check is answered, everything runs in its order, each at its own moment.
    m_clock.advanceSecs(600);
    held.answered(1, 1);
    QCOMPARE(runAll(held, [](const HeldWork::Piece&) { return false; }),
             (QStringList{"NAMEPASS@12:00", "LOGOUT@12:01", "GETBONUS@12:01", "DATETIME@12:01",
                          "USAGE@12:02"}));
    QVERIFY(held.isEmpty());
}

void TestHeldQueue::waitingWorkIsNotLookedAtAgain_data()
{
    QTest::addColumn<QString>("behind");
    QTest::newRow("the station's own later frames") << "own";
    QTest::newRow("another station's read of what the station's logout changes") << "reads";
    QTest::newRow("work held after the tick that found it waiting") << "later";
}

void TestHeldQueue::waitingWorkIsNotLookedAtAgain()
{
    QFETCH(QString, behind);
    // Station A's supervisor check is out; what waits behind it is given to run again only
    // once the check is answered, however many ticks come meanwhile.
    HeldWork held;
    held.hold(frame(1, kA, "NAMEPASS"));
    HeldWork::Piece logout = frame(1, kA, "LOGOUT");
    logout.changes.addKey("8%Mem%15%46023");
    const auto behindIt = [&] {
        if (behind == "own") {
            for (int k = 0; k < 50; ++k)
                held.hold(frame(1, kA, "USAGE"));
        } else {
            held.hold(logout);
            HeldWork::Piece bonus = frame(2, kB, "GETBONUS");
            bonus.reads.addUser("Mem", "15");
            held.hold(bonus);
        }
    };
    if (behind != "later")
        behindIt();
    QHash<QByteArray, int> given;
    bool checkOut = true;
    const auto tick = [&] {
        held.run([&](const HeldWork::Piece& piece) {
            ++given[piece.frame];
            return checkOut && piece.index == 1 ? HeldWork::Ran::Waits : HeldWork::Ran::Done;
        });
    };
    tick();
    if (behind == "later")
        behindIt();
    // A third station's work runs at the tick after it was held.
    for (int k = 0; k < 5; ++k) {
        held.hold(frame(3, QStringLiteral("10.0.0.3"), "COMSTATE"));
        tick();
    }
    QCOMPARE(given.value("NAMEPASS"), 1);
    QCOMPARE(given.value("USAGE"), 0);
    QCOMPARE(given.value("LOGOUT"), 0);
    QCOMPARE(given.value("GETBONUS"), 0);
    QCOMPARE(given.value("COMSTATE"), 5);
    QVERIFY(!held.canRun());
    // An answer for another connection changes nothing for it.
    held.answered(2, 2);
    QVERIFY(!held.canRun());
    tick();
    QCOMPARE(given.value("NAMEPASS"), 1);

    checkOut = false;
    held.answered(1, 1);
    QVERIFY(held.canRun());
    tick();
    QCOMPARE(given.value("NAMEPASS"), 2);
    QCOMPARE(given.value("USAGE"), behind == "own" ? 50 : 0);
    QCOMPARE(given.value("LOGOUT"), behind == "own" ? 0 : 1);
    QVERIFY(held.isEmpty());
}

void TestHeldQueue::runInSlicesKeepsOrderAndMoments()
{
    // A run given no time runs one piece at a time: across the slices the work that writes
    // beyond its station keeps its order and each piece its moment, and what is held between
    // slices comes after what it touches.
    HeldWork held;
    QStringList expected;
    for (int k = 0; k < 6; ++k) {
        HeldWork::Piece p = frame(1 + k % 2, k % 2 ? kB : kA, QByteArray::number(k));
        if (k == 3)
            p.reads.addUser("Mem", "15");
        p.changes.addUser("Mem", k == 0 ? QStringLiteral("15") : QString::number(100 + k));
        held.hold(p);
        expected << QString::number(k) + "@" + m_clock.now().toString("HH:mm");
        m_clock.advanceSecs(60);
    }
    QStringList ran;
    const auto slice = [&] {
        return held.run(
            [&](const HeldWork::Piece& piece) {
                ran << QString::fromLatin1(piece.frame) + "@" +
                           Clock::instance().now().toString("HH:mm");
                return HeldWork::Ran::Done;
            },
            0);
    };
    QVERIFY(slice());
    QCOMPARE(ran, expected.mid(0, 1));
    QVERIFY(slice());
    QCOMPARE(ran, expected.mid(0, 2));
    // A frame of station A held between slices, at its own moment; a write beyond its station
    // of a station with nothing held keeps its place after the rest, and a station's join does
    // not wait for it.
    HeldWork::Piece sixth = frame(1, kA, "6");
    sixth.changes.addUser("Mem", "106");
    held.hold(sixth);
    expected << "6@" + m_clock.now().toString("HH:mm");
    m_clock.advanceSecs(60);
    HeldWork::Piece other = frame(3, QStringLiteral("10.0.0.3"), "d");
    other.changes.addUser("Mem", "200");
    held.hold(other);
    expected << "d@" + m_clock.now().toString("HH:mm");
    m_clock.advanceSecs(60);
    HeldWork::Piece join = frame(4, QStringLiteral("10.0.0.4"), "join");
    join.join = true;
    held.hold(join);
    expected.insert(2, "join@" + m_clock.now().toString("HH:mm"));
    int slices = 2;
    while (slice())
        ++slices;
    QCOMPARE(ran, expected);
    QCOMPARE(slices, 8);
    QVERIFY(held.isEmpty());
}

void TestHeldQueue::reworkedEndsKeepWhatReadsThemBehind()
{
    // Station A's login waits behind its supervisor check and keeps nothing; station B's read of
    // member 15 runs meanwhile. Worked out again, the login ends member 15's session: B's read
    // waits behind it from then on, and the ends are the caller's to keep (the login's were
    // handed out before).
    HeldWork held;
    held.hold(frame(1, kA, "NAMEPASS"));
    held.hold(frame(1, kA, "LOGIN"));
    HeldWork::Piece bonus = frame(2, kB, "GETBONUS");
    bonus.reads.addUser("Mem", "15");
    held.hold(bonus);
    QVERIFY(held.takeEndsToKeep().isEmpty());
    HeldWork::Touches member;
    member.addUser("Mem", "15");
    QVERIFY(!held.changesAny(member));
    QCOMPARE(held.connectionsMeeting({kA}, {}, {}), (QSet<QPair<int, quint64>>{{1, 1}}));
    QCOMPARE(held.connectionsMeeting({}, {15}, {}), (QSet<QPair<int, quint64>>{{2, 2}}));

    const SessionEndMade end{kA, "8%Mem%15%46023", kNoon};
    const qint64 bytes = held.bytesFor(kA);
    QStringList given;
    held.reworkFrames(
        1, 1,
        [&](const HeldWork::Piece& piece, bool handedOut) -> std::optional<QList<SessionEndMade>> {
            given << QString::fromLatin1(piece.frame) + (handedOut ? " handed out" : "");
            if (piece.frame != "LOGIN")
                return std::nullopt;
            return QList<SessionEndMade>{end};
        });
    QCOMPARE(given, (QStringList{"NAMEPASS handed out", "LOGIN handed out"}));
    QCOMPARE(held.pieces().at(1).kept, QList<SessionEndMade>{end});
    QVERIFY(held.takeEndsToKeep().isEmpty());
    QVERIFY(held.mayEnd(kA, end.sessionKey));
    QVERIFY(held.changesAny(member));
    QCOMPARE(held.connectionsMeeting({}, {15}, {}), (QSet<QPair<int, quint64>>{{1, 1}, {2, 2}}));
    // What it keeps and names counts with what the station holds.
    QCOMPARE(held.bytesFor(kA), bytes + 3 * HeldWork::kNamedBytes);

    QStringList ran;
    bool checkOut = true;
    const auto tick = [&] {
        held.run([&](const HeldWork::Piece& piece) {
            ran << QString::fromLatin1(piece.frame);
            return checkOut && piece.index == 1 ? HeldWork::Ran::Waits : HeldWork::Ran::Done;
        });
    };
    tick();
    QCOMPARE(ran, QStringList{"NAMEPASS"});
    checkOut = false;
    held.answered(1, 1);
    tick();
    QCOMPARE(ran, (QStringList{"NAMEPASS", "NAMEPASS", "LOGIN", "GETBONUS"}));
    QVERIFY(held.isEmpty());
    QCOMPARE(held.bytesFor(kA), 0);
}

void TestHeldQueue::stationWithLittleHeldGoesFirst_data()
{
    QTest::addColumn<QString>("comes");
    QTest::addColumn<QStringList>("ranFirst");
    // What a station that comes during a long run of others' held work holds: its join, then
    // a frame. Of the pieces that write only their station, those held behind fewer of their
    // station's run first: it is answered in the next slice, not after the others' backlog.
    QTest::newRow("a join and a frame that reads") << "reads" << QStringList{"join", "F"};
    QTest::newRow("a join and a status change") << "status" << QStringList{"join", "F"};
    QTest::newRow("a status change alone") << "status alone" << QStringList{"F"};
    // Guards of the order: a frame that reads what held work changes waits behind it, and a
    // write beyond its station keeps its place after the others' writes.
    QTest::newRow("a join and a frame reading what the backlog changes")
        << "reads changed" << QStringList{"join"};
    QTest::newRow("a join and a login") << "login" << QStringList{"join"};
}

void TestHeldQueue::stationWithLittleHeldGoesFirst()
{
    QFETCH(QString, comes);
    QFETCH(QStringList, ranFirst);
    // Three stations' backlog, held during another program's lock: each a status change, 30
    // frames that only read, then a login that names its member; station A's member is 15.
    HeldWork held;
    const QStringList backlog{kA, kB, QStringLiteral("10.0.0.3")};
    for (int k = 0; k < backlog.size(); ++k) {
        HeldWork::Piece status = frame(1 + k, backlog[k], "status");
        status.changes.stations.insert(backlog[k]);
        held.hold(status);
    }
    for (int n = 0; n < 30; ++n)
        for (int k = 0; k < backlog.size(); ++k) {
            HeldWork::Piece read = frame(1 + k, backlog[k], "read");
            read.changes.stations.insert(backlog[k]);
            read.reads.stations.insert(backlog[k]);
            held.hold(read);
        }
    for (int k = 0; k < backlog.size(); ++k) {
        HeldWork::Piece login = frame(1 + k, backlog[k], "login");
        login.changes.addUser("Mem", QString::number(15 + k));
        login.kept = {
            {backlog[k], QStringLiteral("%1%Mem%%2%46023").arg(k + 1).arg(15 + k), m_clock.now()}};
        held.hold(login);
    }
    const int before = held.size();
    QStringList ran;
    const auto runFor = [&](qint64 budgetNs) {
        return held.run(
            [&](const HeldWork::Piece& piece) {
                ran << (piece.join ? QStringLiteral("join") : QString::fromLatin1(piece.frame));
                return HeldWork::Ran::Done;
            },
            budgetNs);
    };
    const auto slice = [&] { return runFor(0); };
    // The lock went: twenty slices of one piece have run when the station comes, the
    // others' first work among them.
    for (int k = 0; k < 20; ++k)
        QVERIFY(slice());
    const QString ip = QStringLiteral("10.0.0.9");
    if (comes != "status alone") {
        HeldWork::Piece join = frame(9, ip, {});
        join.join = true;
        held.hold(join);
    }
    HeldWork::Piece f = frame(9, ip, "F");
    f.changes.stations.insert(ip);
    f.reads.stations.insert(ip);
    if (comes == "reads changed")
        f.reads.addUser("Mem", "15");
    if (comes == "login") {
        f.changes.addUser("Mem", "40");
        f.kept = {{ip, "9%Mem%40%46023", m_clock.now()}};
    }
    held.hold(f);
    ran.clear();
    // However long a slice may be, it stops once the station's first work ran, before the
    // backlog: its answers leave at the commit that follows.
    QVERIFY(runFor(qint64(3600) * 1000 * 1000 * 1000));
    QCOMPARE(ran, ranFirst);
    while (slice()) {
    }
    QCOMPARE(ran.size(), before - 20 + (comes == "status alone" ? 1 : 2));
    QCOMPARE(ran.mid(0, ranFirst.size()), ranFirst);
    if (!ranFirst.contains("F")) {
        // It waits for the backlog's logins, the first of which (A's) changes what it reads.
        QVERIFY(ran.indexOf("F") > ran.indexOf("login"));
        if (comes == "login")
            QCOMPARE(ran.lastIndexOf("login") + 1, ran.indexOf("F"));
    }
    QVERIFY(held.isEmpty());
}

void TestHeldQueue::drainedQueueKeepsNoTables_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("run at once") << "run";
    QTest::newRow("run in slices") << "slices";
    QTest::newRow("its connections went") << "forget";
    QTest::newRow("taken and put back, then run") << "take";
}

void TestHeldQueue::drainedQueueKeepsNoTables()
{
    QFETCH(QString, how);
    // A long lock: 400 stations hold frames naming members, cards and bookings, joins, and a
    // frame behind a supervisor check. Once all of it has gone, the queue's tables keep no more
    // than a new queue's, and what it held at most is told once.
    HeldWork held;
    const qsizetype fresh = held.tablePlaces();
    for (int k = 1; k <= 400; ++k) {
        const QString ip = QStringLiteral("10.0.%1.%2").arg(k / 200).arg(k % 200 + 1);
        HeldWork::Piece join = frame(k, ip, {});
        join.join = true;
        held.hold(join);
        HeldWork::Piece usage = frame(k, ip, "USAGE");
        usage.reads.addKey(QStringLiteral("%1%Cust%C%2%46023").arg(k).arg(k));
        held.hold(usage);
        HeldWork::Piece login = frame(k, ip, "LOGIN");
        login.changes.addUser("Mem", QString::number(k));
        login.kept = {{ip, QStringLiteral("%1%Mem%%2%46023").arg(1000 + k).arg(k), m_clock.now()}};
        held.hold(login);
    }
    held.takeEndsToKeep();
    QVERIFY(held.tablePlaces() > fresh);
    qint64 most = 0;
    for (int k = 1; k <= 400; ++k)
        most += held.bytesFor(QStringLiteral("10.0.%1.%2").arg(k / 200).arg(k % 200 + 1));
    QCOMPARE(held.takeDrainedBytes(), 0);
    // Connection 1 waits for a supervisor check first.
    bool checking = true;
    const auto runAll = [&](qint64 budget) {
        return held.run(
            [&](const HeldWork::Piece& piece) {
                return checking && piece.index == 1 ? HeldWork::Ran::Waits : HeldWork::Ran::Done;
            },
            budget);
    };
    if (how == "forget") {
        for (int k = 1; k <= 400; ++k)
            held.forget(k, quint64(k));
    } else {
        if (how == "take")
            held.putBack(held.take());
        if (how == "slices") {
            while (runAll(0)) {
            }
        } else {
            runAll(-1);
        }
        QCOMPARE(held.size(), 3);
        checking = false;
        held.answered(1, 1);
        runAll(-1);
    }
    QVERIFY(held.isEmpty());
    QCOMPARE(held.tablePlaces(), fresh);
    QCOMPARE(held.takeDrainedBytes(), most);
    QCOMPARE(held.takeDrainedBytes(), 0);
}

QTEST_GUILESS_MAIN(TestHeldQueue)
#include "tst_heldqueue.moc"
