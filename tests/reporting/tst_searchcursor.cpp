#include "QueryPlans.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Statement.h"
#include "reporting/SearchCursor.h"
#include "reporting/SearchResult.h"

#include <QtTest>

// Find and Next over a table: their states, their order, and their agreement with List.
class TestSearchCursor : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;

    Connection& db() { return m_fx->db(); }
    static const SearchTable& table(const QString& name) { return *SearchCatalogue::table(name); }
    static CompiledCriteria crit(const QString& t, const QString& c)
    {
        return SearchCriteria::compile(table(t), c);
    }
    qint64 addBooking(const QString& ic, int comNo = 1, int done = 0)
    {
        db().execute("INSERT INTO Booking (ComNo, CustIC, BDate, BStart, BDone) VALUES (?,?,?,?,?)",
                     {comNo, ic, 45300, 36000, done});
        return db().lastInsertRowId();
    }
    // Every key Find and Next reach, in order.
    QVariantList walk(SearchCursor& cur, const CompiledCriteria& c)
    {
        QVariantList keys;
        auto outcome = cur.find(c);
        while (outcome == SearchCursor::Outcome::Found) {
            keys << cur.foundKey();
            outcome = cur.next(c);
        }
        return keys;
    }

    QString planOf(const QString& sql) { return QueryPlan(db(), sql); }

private Q_SLOTS:
    void init() { m_fx = std::make_unique<TestDatabase>(); }
    void cleanup() { m_fx.reset(); }

    void emptyTableSaysNothing()
    {
        SearchCursor cur(db(), table("Booking"));
        const auto c = crit("Booking", "BookNo > 0");
        QCOMPARE(cur.find(c), SearchCursor::Outcome::Nothing);
        QCOMPARE(cur.next(c), SearchCursor::Outcome::Nothing);
        QVERIFY(!cur.foundKey().isValid());
    }

    void findAndNextThroughTheirStates()
    {
        QList<qint64> k;
        for (const char* ic : {"A12", "B12", "C99", "D12", "E99", "F12"})
            k << addBooking(ic);
        SearchCursor cur(db(), table("Booking"));
        const auto c = crit("Booking", "CustIC like '*12' ");

        // Right after re-targeting the first row is current: Next starts at the second.
        QCOMPARE(cur.next(c), SearchCursor::Outcome::Found);
        QCOMPARE(cur.foundKey().toLongLong(), k[1]);

        QCOMPARE(cur.find(c), SearchCursor::Outcome::Found); // the first row itself counts
        QCOMPARE(cur.foundKey().toLongLong(), k[0]);
        QCOMPARE(cur.next(c), SearchCursor::Outcome::Found);
        QCOMPARE(cur.foundKey().toLongLong(), k[1]);
        QCOMPARE(cur.next(c), SearchCursor::Outcome::Found);
        QCOMPARE(cur.foundKey().toLongLong(), k[3]);
        QCOMPARE(cur.next(c), SearchCursor::Outcome::Found);
        QCOMPARE(cur.foundKey().toLongLong(), k[5]);
        // The match was the last row: Next steps past it and says nothing ...
        QCOMPARE(cur.next(c), SearchCursor::Outcome::Nothing);
        QVERIFY(cur.pastEnd());
        // ... and cannot step on from there.
        QVERIFY_THROWS_EXCEPTION(DbError, cur.next(c));

        // A search that runs out before the last row reports no match.
        const auto c99 = crit("Booking", "CustIC like '*99'");
        QCOMPARE(cur.find(c99), SearchCursor::Outcome::Found);
        QCOMPARE(cur.foundKey().toLongLong(), k[2]);
        QCOMPARE(cur.next(c99), SearchCursor::Outcome::Found);
        QCOMPARE(cur.next(c99), SearchCursor::Outcome::NoMatch);
        QVERIFY_THROWS_EXCEPTION(DbError, cur.next(c99));
        QCOMPARE(cur.find(crit("Booking", "CustIC = 'nobody'")), SearchCursor::Outcome::NoMatch);
        QCOMPARE(cur.find(crit("Booking", "CustIC = 'e99'")), SearchCursor::Outcome::Found);
        QCOMPARE(cur.foundKey().toLongLong(), k[4]); // letter case ignored

        cur.reset();
        QCOMPARE(cur.next(c99), SearchCursor::Outcome::Found);
        QCOMPARE(cur.foundKey().toLongLong(), k[2]);
    }

    void nextKeepsItsPlaceWhenRowsComeAndGo()
    {
        QList<qint64> k;
        for (int i = 0; i < 6; ++i)
            k << addBooking(i % 2 ? "X" : "Y");
        SearchCursor cur(db(), table("Booking"));
        const auto c = crit("Booking", "CustIC = 'X'");
        QCOMPARE(cur.find(c), SearchCursor::Outcome::Found);
        QCOMPARE(cur.foundKey().toLongLong(), k[1]);
        // Rows before and at the match go, new ones come at the end.
        db().execute("DELETE FROM Booking WHERE BookNo IN (?,?)", {k[0], k[1]});
        const qint64 added = addBooking("X");
        QCOMPARE(cur.next(c), SearchCursor::Outcome::Found);
        QCOMPARE(cur.foundKey().toLongLong(), k[3]);
        db().execute("DELETE FROM Booking WHERE BookNo = ?", {k[5]});
        QCOMPARE(cur.next(c), SearchCursor::Outcome::Found);
        QCOMPARE(cur.foundKey().toLongLong(), added);
    }

    void keylessTablesWalkByOrderThenRowid()
    {
        // Several log rows of one operator, with ties and an open session, inserted out of
        // order: the walk follows OCode, LoginDate, LoginTime, LogoutDate, LogoutTime.
        struct L
        {
            QVariant code;
            int in, at, out;
        };
        const QList<L> rows = {{2, 45300, 600, 45300}, {1, 45301, 0, 0},
                               {1, 45300, 900, 45300}, {1, 45300, 300, 45300},
                               {1, 45300, 300, 45300}, {QVariant(), 45000, 1, 1}};
        for (const L& r : rows)
            db().execute("INSERT INTO OpLog (OCode, LoginDate, LoginTime, LogoutDate) "
                         "VALUES (?,?,?,?)",
                         {r.code, r.in, r.at, r.out});
        SearchCursor cur(db(), table("OpLog"));
        QCOMPARE(walk(cur, crit("OpLog", "LoginDate >= #1-1-1900#")),
                 QVariantList({6, 4, 5, 3, 2, 1}));
        QCOMPARE(walk(cur, crit("OpLog", "OCode = 1 and LogoutDate = ''")), QVariantList({2}));
        QCOMPARE(walk(cur, crit("OpLog", "OCode = ''")), QVariantList({6}));
    }

    void findAndListAgree_data()
    {
        QTest::addColumn<QString>("criteria");
        QTest::newRow("like ends") << "CustIC like '*12'";
        QTest::newRow("like begins") << "CustIC like '1*'";
        QTest::newRow("literal %") << "CustIC like '*%*'";
        QTest::newRow("literal _") << "CustIC like '_*'";
        QTest::newRow("two conditions") << "ComNo = 2 and BDone = True";
        QTest::newRow("empty member") << "MemNo = ''";
        QTest::newRow("range") << "BookNo >= 3 and BookNo <= 9";
        QTest::newRow("date") << "BDate > #05-01-2024#";
        QTest::newRow("time minute") << "BStart = #10:00#";
        QTest::newRow("text order") << "CustIC > 'b'";
    }
    void findAndListAgree()
    {
        QFETCH(QString, criteria);
        const QStringList ics = {"112", "b12", "1%2", "_12", "x_1", "112%", "B", "a", "12", "%"};
        for (int i = 0; i < ics.size(); ++i) {
            db().execute("INSERT INTO Booking (ComNo, MemNo, CustIC, BDate, BStart, BDone) "
                         "VALUES (?,?,?,?,?,?)",
                         {1 + i % 3, i % 4 ? QVariant(i) : QVariant(), ics[i], 45290 + i,
                          36000 + i * 13, i % 2});
        }
        const auto c = crit("Booking", criteria);
        SearchCursor cur(db(), table("Booking"));
        SearchResult list(db(), table("Booking"), c);
        list.open();
        QVariantList listed;
        for (int r = 0; r < list.recordCount(); ++r)
            listed << list.keyAt(r);
        QVariantList walked = walk(cur, c);
        for (QVariant& v : walked)
            v = v.toLongLong();
        QCOMPARE(walked, listed);
        QVERIFY(!listed.isEmpty());
    }

    // Find and Next look at the rows just ahead in key order before asking the engine; both
    // ways together must reach exactly the rows the criteria meets, in order, also where
    // the keys leave gaps wider than the stretch looked at.
    void nearRowsFirstReachTheSameRows_data()
    {
        QTest::addColumn<QString>("criteria");
        QTest::newRow("most rows") << "ComNo > 0";
        QTest::newRow("far apart") << "ComNo = 3";
        QTest::newRow("all but one station") << "ComNo <> 2";
        QTest::newRow("none") << "ComNo = 9";
        QTest::newRow("a key range") << "BookNo >= 11 and BookNo < 60";
    }
    void nearRowsFirstReachTheSameRows()
    {
        QFETCH(QString, criteria);
        for (int key : {1, 2, 3, 10, 11, 30, 31, 32, 33, 60, 61})
            db().execute("INSERT INTO Booking (BookNo, ComNo) VALUES (?, ?)", {key, key % 5});
        const CompiledCriteria c = crit("Booking", criteria);
        QVariantList listed;
        Statement st(db(), "SELECT BookNo FROM Booking WHERE " + c.where + " ORDER BY BookNo");
        st.bindAll(c.params);
        while (st.step())
            listed << st.value(0);
        for (qint64 nearKeys : {0, 1, 3, 1000}) {
            SearchCursor cur(db(), table("Booking"));
            cur.setNearKeys(nearKeys);
            QCOMPARE(walk(cur, c), listed);
        }
    }

    // A pattern with a fixed start is narrowed to the texts that begin with it; the narrowing
    // must keep every row the pattern itself matches, whatever the letter case.
    void likeWithAFixedStart_data()
    {
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("letters") << "CustIC like 'aB*'"
                                 << QStringList{"ab", "AB2", "ab~", "Ab_z", "abz"};
        QTest::newRow("last letter z") << "CustIC like 'ABZ*'" << QStringList{"abz"};
        QTest::newRow("no wildcard") << "CustIC like 'Ab'" << QStringList{"ab"};
        QTest::newRow("before a capital") << "CustIC like 'a@*'" << QStringList{"a@"};
        QTest::newRow("after Z") << "CustIC like 'a[*'" << QStringList{"A["};
        QTest::newRow("literal underscore") << "CustIC like 'ab_*'" << QStringList{"Ab_z"};
        QTest::newRow("tilde") << "CustIC like 'ab~'" << QStringList{"ab~"};
        QTest::newRow("not ASCII") << "CustIC like 'É*'" << QStringList{"Éa"};
        QTest::newRow("wildcard in the middle")
            << "CustIC like 'a*z'" << QStringList{"Ab_z", "abz"};
    }
    void likeWithAFixedStart()
    {
        QFETCH(QString, criteria);
        QFETCH(QStringList, found);
        for (const char* ic :
             {"ab", "AB2", "ab~", "Ab_z", "abz", "ac", "a", "a@", "A[", "Éa", "éa", "b"})
            addBooking(QString::fromUtf8(ic));
        SearchCursor cur(db(), table("Booking"));
        QStringList ics;
        for (const QVariant& key : walk(cur, crit("Booking", criteria)))
            ics << db().scalar("SELECT CustIC FROM Booking WHERE BookNo = ?", {key}).toString();
        QCOMPARE(ics, found);
    }

    // Find and Next ask the database with the criteria's own comparisons; each kind of
    // criterion on a large table must reach its rows through an index, not a scan.
    void searchesUseTheirIndex_data()
    {
        QTest::addColumn<QString>("tableName");
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QString>("index");
        // Next also reaches an equality's rows through its index; after a range, the walk in
        // key order from the place usually meets the next match first, and the engine
        // cannot tell, so it may walk.
        QTest::addColumn<bool>("nextToo");
        QTest::newRow("key") << "Booking"
                             << "BookNo = 3"
                             << "INTEGER PRIMARY KEY" << true;
        QTest::newRow("text =") << "Booking"
                                << "CustIC = 'nobody'"
                                << "BookingByCustICNoCase" << true;
        QTest::newRow("text = digits") << "Booking"
                                       << "CustIC = '800101-01-0001'"
                                       << "BookingByCustICNoCase" << true;
        QTest::newRow("text like prefix") << "Booking"
                                          << "CustIC like 'NoB*'"
                                          << "BookingByCustICNoCase" << false;
        QTest::newRow("number") << "Booking"
                                << "ComNo = 7"
                                << "BookingByStation" << true;
        QTest::newRow("member") << "Booking"
                                << "MemNo = 7"
                                << "BookingByMember" << true;
        QTest::newRow("date") << "Booking"
                              << "BDate = #01-02-2024#"
                              << "BookingByBDate|BookingChartOrder" << true;
        QTest::newRow("time to the minute") << "Booking"
                                            << "BStart = #10:30#"
                                            << "BookingByBStart" << true;
        QTest::newRow("time after") << "Booking"
                                    << "BEnd > #23:59#"
                                    << "BookingByBEnd" << false;
        QTest::newRow("yes/no") << "Booking"
                                << "BDone = False"
                                << "BookingByBDone" << true;
        QTest::newRow("member name") << "Member"
                                     << "MName = 'ali'"
                                     << "MemberByMNameNoCase" << true;
        QTest::newRow("member name like") << "Member"
                                          << "MName like 'al*'"
                                          << "MemberByMNameNoCase" << false;
        QTest::newRow("member card") << "Member"
                                     << "MemIC = '800101'"
                                     << "MemberByMemICNoCase" << true;
        QTest::newRow("bonus") << "Member"
                               << "BonusPoint >= 900"
                               << "MemberByBonusPoint" << false;
        QTest::newRow("discount") << "Member"
                                  << "Discount = 15"
                                  << "MemberByDiscount" << true;
        QTest::newRow("expiry") << "Member"
                                << "MEDate < #01-02-2000#"
                                << "MemberByMEDate" << false;
        QTest::newRow("log operator") << "OpLog"
                                      << "OCode = 3"
                                      << "OpLogByOCode" << true;
        QTest::newRow("log in") << "OpLog"
                                << "LoginDate = #01-02-2024#"
                                << "OpLogByLoginDate" << true;
        QTest::newRow("log out") << "OpLog"
                                 << "LogoutDate = #01-02-2024#"
                                 << "OpLogByLogoutDate" << true;
    }
    void searchesUseTheirIndex()
    {
        QFETCH(QString, tableName);
        QFETCH(QString, criteria);
        QFETCH(QString, index);
        QFETCH(bool, nextToo);
        // One row that no criteria meets, so that Find and Next ask the engine after their
        // look at the rows just ahead.
        db().exec("INSERT INTO Booking (BookNo, BDone) VALUES (2, 1); INSERT INTO Member (MemNo) "
                  "VALUES (2); INSERT INTO OpLog (OCode) VALUES (4)");
        StatementTrace trace(db());
        QStringList& ran = trace.statements();
        SearchCursor cur(db(), table(tableName));
        const auto c = crit(tableName, criteria);
        cur.find(c);
        const QStringList found = ran;
        cur.reset();
        ran.clear();
        cur.next(c);
        trace.stop();
        // The look ahead goes along the keys alone, a bounded stretch of them.
        for (const QString& sql : found + ran) {
            if (sql.contains(QStringLiteral("NOT INDEXED"))) {
                const QString plan = planOf(sql);
                QVERIFY2(plan.contains(QStringLiteral("INTEGER PRIMARY KEY (rowid")),
                         qPrintable(plan));
            }
        }
        const QStringList engineFound = found.filter(QRegularExpression("^(?!.*NOT INDEXED)"));
        // Next's own query is the one that joins its place to the criteria.
        const QStringList nextRan =
            ran.filter(QStringLiteral(") AND (")).filter(QRegularExpression("^(?!.*NOT INDEXED)"));
        QVERIFY(!engineFound.isEmpty() && !nextRan.isEmpty());
        for (const QString& sql : nextToo ? QStringList{engineFound.last(), nextRan.first()}
                                          : QStringList{engineFound.last()}) {
            const QString plan = planOf(sql);
            // Either of a column's indexes may serve (the date has two).
            QVERIFY2(plan.contains(QRegularExpression(QStringLiteral("\\b(%1)\\b").arg(index))),
                     qPrintable(sql + QStringLiteral(" => ") + plan));
        }
    }
};

QTEST_GUILESS_MAIN(TestSearchCursor)
#include "tst_searchcursor.moc"
