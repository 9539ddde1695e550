/*
 * Exercises Recordset, a cursor over a query's rows with 1-based positions, bof/eof, find,
 * bookmarks by key and writes back to one table through a key column. It also exercises the
 * RecordsetModel that shows it. Without a table and key the recordset is read only, and edits are
 * checked against the values read, so changes made meanwhile by others raise DbError. With rows on
 * demand, KeyList reads keys in pages, can reach the last rows from the end, counts rows in the
 * background and fills in the rest while idle. Its page size, reach and count probe are static
 * settings that tests change and cleanup resets.
 */
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "data/RecordsetModel.h"

#include <QSignalSpy>
#include <QtTest>
#include <atomic>

class TestRecordset : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;

    Connection& db() { return m_fx->db(); }
    // Inserts V1..Vn with phones 03-1..03-n. In a fresh table the i-th vendor gets VenNo i, which
    // later checks rely on, such as position 6 holding V6.
    void addVendors(int n)
    {
        for (int i = 1; i <= n; ++i)
            db().execute(QStringLiteral("INSERT INTO Vendor (VName, VPhone1) VALUES (?, ?)"),
                         {QStringLiteral("V%1").arg(i), QStringLiteral("03-%1").arg(i)});
    }
    static QString vendorSql()
    {
        // Ordered by key, so position i holds VenNo i.
        return QStringLiteral("SELECT VenNo, VName, VPhone1 FROM Vendor ORDER BY VenNo");
    }

private Q_SLOTS:
    void init() { m_fx = std::make_unique<TestDatabase>(); }
    void cleanup()
    {
        // KeyList settings are static and outlive the recordsets, so they are put back to 0 and an
        // empty probe before the next test.
        KeyList::setKeysPerRead(0);
        KeyList::setForwardReach(0);
        KeyList::setCountProbe({});
        m_fx.reset();
    }

    void positionsOnEmptyAndFilled()
    {
        Recordset empty(db(), vendorSql(), {}, QStringLiteral("Vendor"), QStringLiteral("VenNo"));
        empty.open();
        // An empty recordset is at bof and eof at once, with position 0, and moving on keeps it
        // there.
        QVERIFY(empty.bof() && empty.eof());
        QCOMPARE(empty.absolutePosition(), 0);
        empty.moveNext();
        QVERIFY(empty.eof());

        addVendors(3);
        Recordset rs(db(), vendorSql(), {}, QStringLiteral("Vendor"), QStringLiteral("VenNo"));
        rs.open();
        QCOMPARE(rs.recordCount(), 3);
        // Positions count from 1, and a filled recordset opens on its first row.
        QCOMPARE(rs.absolutePosition(), 1);
        rs.moveLast();
        QCOMPARE(rs.value("VName").toString(), QStringLiteral("V3"));
        rs.moveNext();
        QVERIFY(rs.eof());
        // Past the last row the position is 0.
        QCOMPARE(rs.absolutePosition(), 0);
        rs.moveNext();
        QVERIFY(rs.eof()); // stays past the end
        rs.moveFirst();
        rs.movePrevious();
        QVERIFY(rs.bof());
        // Valid positions run from 1 to recordCount; 4 of 3 is refused.
        QVERIFY(rs.setAbsolutePosition(2));
        QCOMPARE(rs.value(1).toString(), QStringLiteral("V2"));
        QVERIFY(!rs.setAbsolutePosition(4));
    }

    void snapshotSeesOthersOnlyAfterRequery()
    {
        addVendors(2);
        Recordset rs(db(), vendorSql(), {}, QStringLiteral("Vendor"), QStringLiteral("VenNo"));
        rs.open();
        rs.moveLast();
        addVendors(1);
        // The rows are a snapshot: the vendor added after open is not counted until requery, which
        // rereads and returns to the same row.
        QCOMPARE(rs.recordCount(), 2);
        rs.requery();
        QCOMPARE(rs.recordCount(), 3);
        QCOMPARE(rs.absolutePosition(), 2); // back on the row it was on
    }

    void findForwardAndBackward()
    {
        addVendors(5);
        // No table or key given: enough for reading and find, but not for writes.
        Recordset rs(db(), vendorSql());
        rs.open();
        auto isV = [](const QString& s) {
            return [s](const QVariant& v) { return v.toString() == s; };
        };
        // find takes a column, a test on its value and a start position, and searches forward
        // unless told otherwise. From 5 forward there is no V2, leaving eof, while backward from 5
        // finds it at 2.
        QVERIFY(rs.find(QStringLiteral("VName"), isV("V4"), 1));
        QCOMPARE(rs.absolutePosition(), 4);
        QVERIFY(!rs.find(QStringLiteral("VName"), isV("V2"), 5));
        QVERIFY(rs.eof());
        QVERIFY(rs.find(QStringLiteral("VName"), isV("V2"), 5, false));
        QCOMPARE(rs.absolutePosition(), 2);
        QVERIFY_THROWS_EXCEPTION(DbError, rs.find(QStringLiteral("Nope"), isV("x"), 1));
    }

    void addEditDeleteWriteBack()
    {
        Recordset rs(db(), vendorSql(), {}, QStringLiteral("Vendor"), QStringLiteral("VenNo"));
        rs.open();
        // addNew enters Add mode; update inserts the row, and the recordset then holds the key the
        // table gave it.
        rs.addNew();
        QCOMPARE(rs.editMode(), Recordset::EditMode::Add);
        rs.setValue(QStringLiteral("VName"), QStringLiteral("Acme"));
        rs.update();
        const int key = rs.value("VenNo").toInt();
        QVERIFY(key > 0);
        QCOMPARE(
            db().scalar(QStringLiteral("SELECT VName FROM Vendor WHERE VenNo=?"), {key}).toString(),
            QStringLiteral("Acme"));

        // Only the changed column is written: another writer's phone survives.
        db().execute(QStringLiteral("UPDATE Vendor SET VPhone1='03-9' WHERE VenNo=?"), {key});
        // Only VName was changed, so the phone set by the other writer must survive the update.
        rs.setValue(QStringLiteral("VName"), QStringLiteral("Acme Sdn Bhd"));
        rs.update();
        QCOMPARE(
            db().scalar(QStringLiteral("SELECT VName || '/' || VPhone1 FROM Vendor WHERE VenNo=?"),
                        {key})
                .toString(),
            QStringLiteral("Acme Sdn Bhd/03-9"));

        // Deleting the only row leaves both bof and eof.
        rs.deleteCurrent();
        QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM Vendor")).toInt(), 0);
        QVERIFY(rs.eof() && rs.bof());
    }

    void conflictingEditIsAnErrorAndKeepsTypedValues()
    {
        addVendors(1);
        Recordset rs(db(), vendorSql(), {}, QStringLiteral("Vendor"), QStringLiteral("VenNo"));
        rs.open();
        // The row changes under the recordset after it was read, so the update finds different
        // values and throws. The edit stays open with the typed value, and the table keeps the
        // other writer's value.
        db().execute(QStringLiteral("UPDATE Vendor SET VName='Changed'"));
        rs.setValue(QStringLiteral("VName"), QStringLiteral("Mine"));
        QVERIFY_THROWS_EXCEPTION(DbError, rs.update());
        QCOMPARE(rs.editMode(), Recordset::EditMode::Edit);
        QCOMPARE(rs.value("VName").toString(), QStringLiteral("Mine"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT VName FROM Vendor")).toString(),
                 QStringLiteral("Changed"));
    }

    void deletedMeanwhileIsAnError()
    {
        addVendors(2);
        Recordset rs(db(), vendorSql(), {}, QStringLiteral("Vendor"), QStringLiteral("VenNo"));
        rs.open();
        // The current row V1 is removed by another writer; deleting it throws, and the snapshot
        // still counts 2.
        db().execute(QStringLiteral("DELETE FROM Vendor WHERE VName='V1'"));
        QVERIFY_THROWS_EXCEPTION(DbError, rs.deleteCurrent());
        QCOMPARE(rs.recordCount(), 2);
    }

    void keylessTableByRowid()
    {
        // Two identical rows, told apart only by rowid, which serves as the key: the edit of the
        // last row must touch only that one, giving 100,200.
        db().execute(QStringLiteral("INSERT INTO CompHard (ComNo, HardNo, IDate, OLog) VALUES (1, "
                                    "7, 100, 0), (1, 7, 100, 0)"));
        Recordset rs(
            db(), QStringLiteral("SELECT rowid, ComNo, HardNo, IDate FROM CompHard ORDER BY rowid"),
            {}, QStringLiteral("CompHard"), QStringLiteral("rowid"));
        rs.open();
        rs.moveLast();
        rs.setValue(QStringLiteral("IDate"), 200);
        rs.update();
        QCOMPARE(
            db()
                .scalar(QStringLiteral(
                    "SELECT group_concat(IDate) FROM (SELECT IDate FROM CompHard ORDER BY rowid)"))
                .toString(),
            QStringLiteral("100,200"));
        rs.moveFirst();
        rs.deleteCurrent();
        QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM CompHard")).toInt(), 1);
    }

    void readOnlyAndErrors()
    {
        addVendors(1);
        Recordset ro(db(), vendorSql());
        ro.open();
        // Read only: no table given.
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 ro.setValue(QStringLiteral("VName"), QStringLiteral("x")));
        Recordset rs(db(), QStringLiteral("SELECT VenNo, upper(VName) AS U FROM Vendor"), {},
                     QStringLiteral("Vendor"), QStringLiteral("VenNo"));
        rs.open();
        // A computed column and the key column cannot be set.
        QVERIFY_THROWS_EXCEPTION(DbError, rs.setValue(QStringLiteral("U"), QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(DbError, rs.setValue(QStringLiteral("VenNo"), 5));
        // Past the only row there is nothing to delete.
        rs.moveNext();
        QVERIFY_THROWS_EXCEPTION(DbError, rs.deleteCurrent());
        Recordset bad(db(), QStringLiteral("SELECT Nope FROM Vendor"));
        // An unknown column fails at open, not at construction.
        QVERIFY_THROWS_EXCEPTION(DbError, bad.open());
    }

    void deleteAllInOneTransaction()
    {
        addVendors(10);
        Recordset rs(db(), QStringLiteral("SELECT VenNo, VName FROM Vendor WHERE VenNo <= 4"), {},
                     QStringLiteral("Vendor"), QStringLiteral("VenNo"));
        rs.open();
        QList<int> steps;
        // Progress is reported as a percentage ending at 100; only the four selected rows are
        // deleted, leaving 6.
        rs.deleteAll([&](int p) { steps << p; });
        QCOMPARE(steps.last(), 100);
        QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM Vendor")).toInt(), 6);

        Recordset again(db(), QStringLiteral("SELECT VenNo, VName FROM Vendor"), {},
                        QStringLiteral("Vendor"), QStringLiteral("VenNo"));
        again.open();
        // A row gone before deleteAll makes it fail; the transaction rolls back, so the other five
        // rows are kept.
        db().execute(QStringLiteral("DELETE FROM Vendor WHERE VenNo = 10"));
        QVERIFY_THROWS_EXCEPTION(DbError, again.deleteAll());
        QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM Vendor")).toInt(),
                 5); // rolled back
    }

    void modelShowsStoredColumnsAsTheProgramDoes()
    {
        // Each stored value is shown in the display form the expected strings give: a date, a
        // time, two decimals and Yes for the done flag, with ComNo shown as stored.
        db().execute(QStringLiteral("INSERT INTO Booking (ComNo, BDate, BStart, Pay, BDone) "
                                    "VALUES (1, 37807, 36000, 1.5, 1)"));
        db().execute(QStringLiteral("INSERT INTO Member (MName, MPass) VALUES ('A', 'secret')"));
        Recordset bookings(db(),
                           QStringLiteral("SELECT BDate, BStart, Pay, BDone, ComNo FROM Booking"));
        bookings.open();
        RecordsetModel model(&bookings);
        QStringList shown;
        for (int c = 0; c < model.columnCount(); ++c)
            shown << model.data(model.index(0, c)).toString();
        QCOMPARE(shown, QStringList({"05-07-2003", "10:00", "1.50", "Yes", "1"}));
        Recordset members(db(), QStringLiteral("SELECT MName, MPass FROM Member"));
        members.open();
        RecordsetModel memberModel(&members);
        // MPass is masked by default; setKind Plain shows its text.
        QCOMPARE(memberModel.data(memberModel.index(0, 1)).toString(), QStringLiteral("********"));
        memberModel.setKind(QStringLiteral("MPass"), RecordsetModel::Kind::Plain);
        QCOMPARE(memberModel.data(memberModel.index(0, 1)).toString(), QStringLiteral("secret"));
    }

    // Rows on demand over a table larger than one read of keys, while others change it.
    void onDemandKeepsItsKeysAndReadsRowsAsStored()
    {
        addVendors(10);
        // Pages of four keys: open reads one page, so the count starts at 4 and not all keys are
        // known.
        KeyList::setKeysPerRead(4);
        Recordset rs(db(), vendorSql(), {}, QStringLiteral("Vendor"), QStringLiteral("VenNo"));
        rs.setRowsOnDemand(true);
        rs.open();
        QCOMPARE(rs.recordCount(), 4);
        QVERIFY(!rs.allKeysRead());
        auto other = OpenDatabase();
        // After the recordset opened, another connection deletes VenNo 7, renames VenNo 2 and adds
        // a row.
        other->execute(QStringLiteral("DELETE FROM Vendor WHERE VenNo=7"));
        other->execute(QStringLiteral("UPDATE Vendor SET VName='Changed' WHERE VenNo=2"));
        other->execute(QStringLiteral("INSERT INTO Vendor (VName) VALUES ('Late')"));

        // A move past the keys read reads on to it.
        QVERIFY(rs.setAbsolutePosition(6));
        QCOMPARE(rs.value("VName").toString(), QStringLiteral("V6"));
        rs.moveNext();
        QCOMPARE(rs.absolutePosition(), 7);
        QCOMPARE(rs.value("VenNo").toInt(), 7); // deleted meanwhile: its key, nothing else
        QVERIFY(rs.value("VName").isNull());
        // The keys are those of the moment it opened; values are read as stored now.
        QCOMPARE(rs.positionOfKey(10), 10);
        // Looking up key 10 read the remaining keys, so the count is now 10; the row added by the
        // other connection (key 11) is not among them.
        QVERIFY(rs.allKeysRead());
        QCOMPARE(rs.recordCount(), 10);
        QCOMPARE(rs.positionOfKey(11), 0);
        QVERIFY(rs.setAbsolutePosition(2));
        // VenNo 2 shows the renamed value, read now rather than at open.
        QCOMPARE(rs.value("VName").toString(), QStringLiteral("Changed"));
        // A bookmark is the row's key and brings the recordset back to position 2 after moving
        // away.
        const QVariant mark = rs.bookmark();
        rs.moveLast();
        QCOMPARE(rs.absolutePosition(), 10);
        QVERIFY(rs.moveToBookmark(mark));
        QCOMPARE(rs.absolutePosition(), 2);
        // find reads rows as it goes and stops on V9 at position 9.
        QVERIFY(rs.find(
            "VName", [](const QVariant& v) { return v.toString() == QLatin1String("V9"); }, 1));
        QCOMPARE(rs.absolutePosition(), 9);
        // Requery: back on the same row, now at its new place.
        rs.requery();
        // Requery takes a new key list without VenNo 7 and with VenNo 11: VenNo 9 moves to 8, and
        // the new row takes 10.
        QCOMPARE(rs.value("VenNo").toInt(), 9);
        QCOMPARE(rs.absolutePosition(), 8);
        QCOMPARE(rs.recordCount(), 10);
        QCOMPARE(rs.positionOfKey(11), 10);
        QCOMPARE(rs.positionOfKey(7), 0);
    }

    void onDemandMatchesTheSnapshot_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<int>("keysPerRead");
        const QString cols = QStringLiteral("SELECT VenNo, VName, VPhone1 FROM Vendor ");
        QTest::newRow("by key") << cols + QStringLiteral("ORDER BY VenNo") << QVariantList{} << 30;
        QTest::newRow("keys out of order")
            << cols + QStringLiteral("ORDER BY VPhone1 DESC, VenNo") << QVariantList{} << 7;
        QTest::newRow("with a parameter")
            << cols + QStringLiteral("WHERE VenNo > ? ORDER BY VenNo") << QVariantList{17} << 64;
        QTest::newRow("read by time")
            << cols + QStringLiteral("ORDER BY VenNo") << QVariantList{} << 0;
    }
    // Every row and key, read page by page as keys arrive in the background, is the row
    // the whole snapshot has at that place.
    void onDemandMatchesTheSnapshot()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(int, keysPerRead);
        // 1250 rows, more than any page size listed, so the on-demand recordset cannot read them
        // all at open.
        addVendors(1250);
        // whole, not on demand, is the snapshot the on-demand recordset is compared with.
        Recordset whole(db(), sql, params, QStringLiteral("Vendor"), QStringLiteral("VenNo"));
        whole.open();
        KeyList::setKeysPerRead(keysPerRead);
        Recordset rs(db(), sql, params, QStringLiteral("Vendor"), QStringLiteral("VenNo"));
        rs.setRowsOnDemand(true);
        RecordsetModel model(&rs);
        int appendedUpTo = -1;
        bool inOrder = true;
        // rowsAppended must name the rows just after those already announced, and the count must
        // already include them when the signal arrives.
        connect(&rs, &Recordset::rowsAppended, this, [&](int first, int last) {
            // The count grows exactly by what is told, so a grid over it stays in step.
            inOrder = inOrder && first == appendedUpTo + 1 && last >= first &&
                      rs.recordCount() == last + 1;
            appendedUpTo = last;
        });
        rs.open();
        // Rows present after open are the starting point; later appends must continue from there.
        appendedUpTo = rs.recordCount() - 1;
        QVERIFY(rs.recordCount() < whole.recordCount());
        // QTRY_VERIFY spins the event loop, which is where the remaining keys arrive.
        QTRY_VERIFY(rs.allKeysRead());
        QVERIFY(inOrder);
        QCOMPARE(appendedUpTo, whole.recordCount() - 1);
        QCOMPARE(model.rowCount(), whole.recordCount());
        // valueAt and keyAt count rows from 0.
        for (int r = 0; r < whole.recordCount(); ++r) {
            for (int c = 0; c < whole.fieldCount(); ++c)
                QCOMPARE(rs.valueAt(r, c), whole.valueAt(r, c));
            QCOMPARE(rs.keyAt(r), whole.keyAt(r));
        }
        // A sample of every 97th row: positionOfKey is 1-based, so row r is at r + 1.
        for (int r = 0; r < whole.recordCount(); r += 97)
            QCOMPARE(rs.positionOfKey(whole.keyAt(r)), r + 1);
    }

    void endIsReadFromTheEnd_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        const QString cols = QStringLiteral("SELECT VenNo, VName, VPhone1 FROM Vendor ");
        QTest::newRow("by key") << cols + QStringLiteral("ORDER BY VenNo") << QVariantList{};
        QTest::newRow("keys out of order")
            << cols + QStringLiteral("ORDER BY VPhone1 DESC, VenNo") << QVariantList{};
        // Lower-case Order by with ASC, next to a parameter.
        QTest::newRow("with a parameter")
            << cols + QStringLiteral("WHERE VenNo > ? Order by VenNo ASC") << QVariantList{17};
    }
    // The last row, and rows far past the keys read, are reached from the end without
    // reading every key first; positions, keys and rows are those of the one snapshot the
    // list opened with, whatever others change meanwhile.
    void endIsReadFromTheEnd()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        addVendors(1250);
        Recordset whole(db(), sql, params, QStringLiteral("Vendor"), QStringLiteral("VenNo"));
        whole.open();
        const int n = whole.recordCount();
        // Pages of 7 keys and a reach of 50 keep the keys read far from the end at first.
        KeyList::setKeysPerRead(7);
        KeyList::setForwardReach(50);
        Recordset rs(db(), sql, params, QStringLiteral("Vendor"), QStringLiteral("VenNo"));
        rs.setRowsOnDemand(true);
        RecordsetModel model(&rs);
        rs.open();
        auto other = OpenDatabase();
        other->execute(QStringLiteral("DELETE FROM Vendor WHERE VenNo IN (300, 1249)"));
        other->execute(QStringLiteral("INSERT INTO Vendor (VName, VPhone1) VALUES ('Late', '99')"));

        // The last row at once, known from the end; its position once the rows are counted.
        QSignalSpy counted(&rs, &Recordset::counted);
        // moveLast reaches the last row from the end before the rows are counted. Bookmark and
        // value are known, position and count are not, and the row is neither bof nor eof.
        rs.moveLast();
        QVERIFY(!rs.allKeysRead());
        QVERIFY(!rs.countKnown());
        QVERIFY(!rs.positionKnown());
        QCOMPARE(rs.bookmark(), whole.keyAt(n - 1));
        QCOMPARE(rs.value("VName"), whole.valueAt(n - 1, 1));
        QVERIFY(!rs.bof() && !rs.eof());
        // counted arrives once the background count ends; then count, model rows and position all
        // equal n.
        QVERIFY(counted.wait());
        QVERIFY(rs.positionKnown());
        QCOMPARE(rs.recordCount(), n);
        QCOMPARE(model.rowCount(), n);
        QCOMPARE(rs.absolutePosition(), n);
        QCOMPARE(rs.bookmark(), whole.keyAt(n - 1));
        // movePrevious from the last row steps to position n - 1, whose key is at 0-based index n
        // - 2.
        rs.movePrevious();
        QCOMPARE(rs.absolutePosition(), n - 1);
        QCOMPARE(rs.bookmark(), whole.keyAt(n - 2));
        // Far from both ends: read from the nearer one.
        QVERIFY(rs.setAbsolutePosition(n - 200));
        QCOMPARE(rs.bookmark(), whole.keyAt(n - 201));
        QCOMPARE(rs.value("VName"), whole.valueAt(n - 201, 1));
        QVERIFY(rs.setAbsolutePosition(30));
        QCOMPARE(rs.bookmark(), whole.keyAt(29));
        // Positions near the end are known without all keys read.
        QCOMPARE(rs.positionOfKey(whole.keyAt(n - 3)), n - 2);
        QVERIFY(!rs.allKeysRead());
        // Every row, in the middle as well, is the snapshot's; the rest arrives while idle.
        for (int r = 0; r < n; r += 13) {
            QCOMPARE(rs.keyAt(r), whole.keyAt(r));
            QCOMPARE(rs.valueAt(r, 0), whole.keyAt(r));
        }
        // Eventually all keys arrive, and every key matches the snapshot's, in order.
        QTRY_VERIFY(rs.allKeysRead());
        QCOMPARE(rs.recordCount(), n);
        QCOMPARE(model.rowCount(), n);
        for (int r = 0; r < n; ++r)
            QCOMPARE(rs.keyAt(r), whole.keyAt(r));
        for (int r = 0; r < n; r += 97)
            QCOMPARE(rs.positionOfKey(whole.keyAt(r)), r + 1);
    }

    void endRowsCanBeDeletedBeforeTheMiddleIsRead()
    {
        // 300 rows, small pages and a short reach, so the middle is not yet read when the end is
        // reached.
        addVendors(300);
        KeyList::setKeysPerRead(5);
        KeyList::setForwardReach(20);
        Recordset rs(db(), vendorSql(), {}, QStringLiteral("Vendor"), QStringLiteral("VenNo"));
        rs.setRowsOnDemand(true);
        rs.open();
        rs.moveLast();
        QVERIFY(!rs.allKeysRead());
        // Deletes V299, second to last, before the count is known.
        rs.movePrevious();
        rs.deleteCurrent();
        // Deleted before the rows were counted: the count of the snapshot still holds it.
        QCOMPARE(rs.value("VName").toString(), QStringLiteral("V300"));
        // V300 moves into position 299 and the count drops to 299.
        QCOMPARE(rs.absolutePosition(), 299);
        QCOMPARE(rs.recordCount(), 299);
        QCOMPARE(rs.value("VName").toString(), QStringLiteral("V300"));
        // The previous row is V298, skipping the deleted V299.
        rs.movePrevious();
        QCOMPARE(rs.value("VName").toString(), QStringLiteral("V298"));
        QVERIFY(rs.setAbsolutePosition(3));
        // Deleting V3 puts V4 at position 3.
        rs.deleteCurrent();
        QCOMPARE(rs.value("VName").toString(), QStringLiteral("V4"));
        QTRY_VERIFY(rs.allKeysRead());
        // After all keys arrive both deletions hold: 298 rows, V300 at 298, V297 at 296 because V3
        // is gone, and V299 nowhere.
        QCOMPARE(rs.recordCount(), 298);
        QCOMPARE(rs.positionOfKey(300), 298);
        QCOMPARE(rs.positionOfKey(297), 296);
        QCOMPARE(rs.positionOfKey(299), 0);
    }

    void countBrokenOff_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("requery") << QStringLiteral("requery");
        QTest::newRow("new query") << QStringLiteral("new query");
        QTest::newRow("closed") << QStringLiteral("closed");
    }
    // A count no longer wanted (the rows read again, another query, the recordset gone) is
    // broken off wherever the engine is in it, not waited for: here it is held inside the
    // engine's step, half done, until it is told to stop.
    void countBrokenOff()
    {
        QFETCH(QString, then);
        // 3000 vendors inserted in one statement, plus an index on VPhone1.
        db().exec(QStringLiteral(
            "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 3000) "
            "INSERT INTO Vendor (VName, VPhone1) SELECT 'V' || i, '03-' || i FROM k;"
            "CREATE INDEX VendorByVPhone1 ON Vendor(VPhone1);"));
        KeyList::setKeysPerRead(8);
        KeyList::setForwardReach(20);
        std::atomic<int> held{0}, stopped{0};
        // The probe runs inside the count: it raises held while waiting, polls the stop flag each
        // millisecond for up to 30 seconds, and counts the stop if it came.
        KeyList::setCountProbe([&](const std::atomic<bool>& stop) {
            ++held;
            QDeadlineTimer deadline(30000);
            while (!stop && !deadline.hasExpired())
                QThread::msleep(1);
            if (stop)
                ++stopped;
            --held;
        });
        auto rs = std::make_unique<Recordset>(db(), vendorSql(), QVariantList{},
                                              QStringLiteral("Vendor"), QStringLiteral("VenNo"));
        rs->setRowsOnDemand(true);
        rs->open();
        QSignalSpy counted(rs.get(), &Recordset::counted);
        rs->moveLast();
        QCOMPARE(rs->value("VName").toString(), QStringLiteral("V3000"));
        // QTRY_COMPARE waits until the count is held inside the probe.
        QTRY_COMPARE(held.load(), 1);
        if (then == QLatin1String("requery")) {
            // Requery abandons the count, and the recordset is still on V3000.
            rs->requery();
            QCOMPARE(rs->value("VName").toString(), QStringLiteral("V3000"));
        } else if (then == QLatin1String("new query")) {
            // A new query keeps the 8-key page: ten rows match VenNo > 2990, but only 8 are
            // counted at open, the first being V2991.
            rs->setQuery(QStringLiteral("SELECT VenNo, VName, VPhone1 FROM Vendor WHERE VenNo > "
                                        "? ORDER BY VenNo"),
                         {2990});
            rs->open();
            QCOMPARE(rs->recordCount(), 8);
            QCOMPARE(rs->value("VName").toString(), QStringLiteral("V2991"));
        } else {
            // Destroying the recordset must stop the count too.
            rs.reset();
        }
        // In each case the count was told to stop once, the probe has returned, and counted never
        // fired.
        QCOMPARE(stopped.load(), 1);
        QCOMPARE(held.load(), 0);
        QCOMPARE(counted.count(), 0);
        // Cleared here as well as in cleanup, before the counters the probe captures by reference
        // go out of scope.
        KeyList::setCountProbe({});
    }

    void onDemandWrites()
    {
        addVendors(10);
        KeyList::setKeysPerRead(4);
        Recordset rs(db(), vendorSql(), {}, QStringLiteral("Vendor"), QStringLiteral("VenNo"));
        rs.setRowsOnDemand(true);
        rs.open();
        // A new row goes after every key, also those not read yet.
        rs.addNew();
        rs.setValue(QStringLiteral("VName"), QStringLiteral("New"));
        rs.update();
        // Eleven rows, the new one last.
        QCOMPARE(rs.recordCount(), 11);
        QCOMPARE(rs.absolutePosition(), 11);
        QCOMPARE(rs.value("VName").toString(), QStringLiteral("New"));
        // An edit is guarded by the values shown when it began.
        rs.setAbsolutePosition(3);
        rs.setValue(QStringLiteral("VName"), QStringLiteral("Mine"));
        db().execute(QStringLiteral("UPDATE Vendor SET VName='Theirs' WHERE VenNo=3"));
        // Another writer changed VenNo 3 after the edit began, so update throws and the typed
        // value stays.
        QVERIFY_THROWS_EXCEPTION(DbError, rs.update());
        QCOMPARE(rs.value("VName").toString(), QStringLiteral("Mine"));
        // cancelUpdate drops the edit and shows the stored value; the retried edit then succeeds.
        rs.cancelUpdate();
        QCOMPARE(rs.value("VName").toString(), QStringLiteral("Theirs"));
        rs.setValue(QStringLiteral("VName"), QStringLiteral("Mine"));
        rs.update();
        QCOMPARE(rs.value("VName").toString(), QStringLiteral("Mine"));
        rs.setAbsolutePosition(5);
        // Deleting position 5 moves V6 into it and leaves 10 rows.
        rs.deleteCurrent();
        QCOMPARE(rs.absolutePosition(), 5);
        QCOMPARE(rs.value("VName").toString(), QStringLiteral("V6"));
        QCOMPARE(rs.recordCount(), 10);
        rs.requery();
        // After requery, deleteAll empties both the recordset and the table.
        rs.deleteAll();
        QCOMPARE(rs.recordCount(), 0);
        QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM Vendor")).toInt(), 0);
    }

    void modelFollowsRecordset()
    {
        addVendors(2);
        Recordset rs(db(), QStringLiteral("SELECT VenNo, VName, VPhone1 FROM Vendor"), {},
                     QStringLiteral("Vendor"), QStringLiteral("VenNo"));
        rs.open();
        RecordsetModel model(&rs);
        // Hiding the key column leaves two columns; VName gets its own caption and the phone is
        // masked.
        model.hideColumn(QStringLiteral("VenNo"));
        model.setCaption(QStringLiteral("VName"), QStringLiteral("Name"));
        model.setKind(QStringLiteral("VPhone1"), RecordsetModel::Kind::Masked);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
        QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("********"));
        rs.addNew();
        rs.setValue(QStringLiteral("VName"), QStringLiteral("V3"));
        // The model follows inserts and deletes made through the recordset.
        rs.update();
        QCOMPARE(model.rowCount(), 3);
        rs.deleteCurrent();
        QCOMPARE(model.rowCount(), 2);
    }
};

QTEST_GUILESS_MAIN(TestRecordset)
#include "tst_recordset.moc"
