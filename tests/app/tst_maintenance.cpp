#include "../server/TestStation.h"
#include "CopyHold.h"
#include "ProcessMemory.h"
#include "QueryPlans.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "data/Statement.h"
#include "data/Transaction.h"
#include "data/maintenance/DatabaseMaintenance.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/ProcessResources.h"
#include "platform/Progress.h"
#include "platform/Registry.h"
#include "server/StationServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <thread>

// Compaction at start-up and the scheduled backup: nothing is ever lost, and a backup is a
// whole copy of the live file.
class TestMaintenance : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    FakeClock m_clock{QDateTime(QDate(2026, 3, 10), QTime(9, 0))};

    static QByteArray fileHash(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    void addBookings(Connection& db, int n)
    {
        Transaction tx(db);
        for (int i = 0; i < n; ++i)
            db.execute(QStringLiteral("INSERT INTO Booking (ComNo, CustIC, BDate, BDur) VALUES "
                                      "(?, ?, ?, 60)"),
                       {i % 20, QStringLiteral("800101-14-%1").arg(i, 4, 10, QLatin1Char('0')),
                        46000 + i % 300});
        tx.commit();
    }

    // Many bookings at once, written by the engine itself.
    static void addManyBookings(Connection& db, int n)
    {
        db.execute(
            QStringLiteral(
                "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                "INSERT INTO Booking (ComNo, MemNo, CustIC, BDate, BDur, BStart, BEnd, Pay, "
                "BDone) SELECT i % 40 + 1, CASE WHEN i % 3 = 0 THEN i % 500 + 1 END, "
                "printf('%06d-14-%04d', 800101 + i % 900, i % 9973), 46000 + i / 50, 60, "
                "36000 + i % 3600, 39600 + i % 3600, 1.5 + i % 4, 1 FROM k"),
            {n - 1});
    }

    // What a file holds, to compare before and after its compaction.
    static QStringList contents(Connection& db)
    {
        QStringList out;
        for (const QString& table : DatabaseTables())
            out << table + QLatin1Char('=') +
                       db.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toString();
        out << db.scalar(QStringLiteral("SELECT printf('%d %d %d %d %.2f %s %s', total(BookNo), "
                                        "total(ComNo * BookNo), total(BDate * BookNo), "
                                        "total(length(CustIC) * BookNo), total(Pay), min(CustIC), "
                                        "max(CustIC)) FROM Booking"))
                   .toString();
        out << db.scalar(QStringLiteral("SELECT group_concat(name || seq) FROM sqlite_sequence"))
                   .toString();
        return out;
    }

    // The start-up's work on a thread of its own, as the program runs it; the stages it began.
    static QList<StartupMaintenance::Stage> runStartupWork(StartupMaintenance& work)
    {
        QList<StartupMaintenance::Stage> stages;
        std::thread worker(
            [&] { work.run([&](StartupMaintenance::Stage stage) { stages << stage; }); });
        worker.join();
        return stages;
    }

    int today() const { return ToDayNumber(m_clock.now().date()); }
    QString backupFile() const { return GetBackupFolder(1) + QStringLiteral("Backup.mdb"); }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        Clock::setInstance(&m_clock);
    }
    void cleanup()
    {
        Clock::setInstance(nullptr);
        m_prompter.reset();
        m_fx.reset();
    }

    void compactionGivesFreePagesBack()
    {
        addBookings(m_fx->db(), 3000);
        m_fx->db().execute(QStringLiteral("DELETE FROM Booking WHERE BookNo > 100"));
        m_fx->db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        QVERIFY(m_fx->db().scalar(QStringLiteral("PRAGMA freelist_count")).toInt() > 0);
        const qint64 before = QFileInfo(m_fx->file()).size();

        QVERIFY(CompactDatabaseFile(1, 1));
        QVERIFY(QFileInfo(m_fx->file()).size() < before);
        Connection check(m_fx->file(), DatabaseKey());
        QCOMPARE(check.scalar(QStringLiteral("PRAGMA freelist_count")).toInt(), 0);
        QCOMPARE(check.scalar(QStringLiteral("SELECT count(*) FROM Booking")).toInt(), 100);
        QVERIFY(m_prompter->shown().isEmpty());
    }

    void nothingToReclaimLeavesTheFileAlone()
    {
        addBookings(m_fx->db(), 200);
        m_fx->db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        QCOMPARE(m_fx->db().scalar(QStringLiteral("PRAGMA freelist_count")).toInt(), 0);
        const QByteArray before = fileHash(m_fx->file());
        QVERIFY(CompactDatabaseFile(1, 1));
        QCOMPARE(fileHash(m_fx->file()), before);
    }

    // An older file's money as the rate arithmetic left it is rounded to the cent by the
    // compaction at start-up, all of it or nothing; rates keep their values, and a file
    // already in cents is not written to.
    void olderMoneyIsRoundedToTheCent()
    {
        Connection& db = m_fx->db();
        // Made before its money was kept in cents: a new file is marked so from the start.
        db.exec(QStringLiteral("PRAGMA user_version=0"));
        db.execute(QStringLiteral("INSERT INTO Booking (CustIC, BDate, Pay, OPay, BDone) VALUES "
                                  "('800101-14-0001', 46000, 0.125, ?, 1), "
                                  "('800101-14-0002', 46000, 1.5, 0, 1)"),
                   {2 * (2 / 60.0)});
        db.execute(QStringLiteral("INSERT INTO Member (MemNo, CurUsage, MaxUsage) VALUES "
                                  "(1, 1.0999999, 2.675), (2, 9.995, 9.995)"));
        db.execute(QStringLiteral("INSERT INTO Hardware (HCat, HUnit, HUCost) VALUES ('X', 1, "
                                  "1.005)"));
        db.execute(QStringLiteral("INSERT INTO Software (SCat, SUnit, SUCost) VALUES ('X', 1, "
                                  "0.175)"));
        db.execute(QStringLiteral("INSERT INTO Computer (IPAddr, Pay, OPay) VALUES ('10.0.0.1', "
                                  "1.125, 2.0049)"));
        db.execute(QStringLiteral("UPDATE Options SET PayUnit=1.125"));
        auto values = [&db] {
            QStringList out;
            for (const char* sql :
                 {"SELECT Pay, OPay FROM Booking ORDER BY BookNo",
                  "SELECT CurUsage, MaxUsage FROM Member ORDER BY MemNo",
                  "SELECT HUCost, 0 FROM Hardware", "SELECT SUCost, 0 FROM Software",
                  "SELECT Pay, OPay FROM Computer", "SELECT PayUnit, 0 FROM Options"}) {
                Statement st(db, QLatin1String(sql));
                // "~" marks a value that is not whole cents.
                auto shown = [&st](int c) -> QString {
                    const double v = st.value(c).toDouble();
                    return QString::number(v, 'g', 15) + (v == RoundToCent(v) ? "" : "~");
                };
                while (st.step())
                    out << shown(0) + QLatin1Char('/') + shown(1);
            }
            return out;
        };

        // Refused half-way: nothing is rounded.
        db.exec(QStringLiteral("CREATE TRIGGER NoSoftware BEFORE UPDATE ON Software BEGIN "
                               "SELECT RAISE(ABORT, 'disk full'); END"));
        const QStringList before = values();
        QVERIFY_THROWS_EXCEPTION(DbError, RoundStoredMoney(db));
        QCOMPARE(values(), before);
        db.exec(QStringLiteral("DROP TRIGGER NoSoftware"));

        {
            StartupMaintenance work;
            runStartupWork(work);
            QVERIFY(work.finish());
        }
        QVERIFY(m_prompter->shown().isEmpty());
        QCOMPARE(before, QStringList({"0.125~/0.0666666666666667~", "1.5/0", "1.0999999~/2.675~",
                                      "9.995~/9.995~", "1.005~/0", "0.175~/0", "1.125~/2.0049~",
                                      "1.125~/0"}));
        QCOMPARE(values(), QStringList({"0.13/0.07", "1.5/0", "1.1/2.68", "10/10", "1.01/0",
                                        "0.18/0", "1.125~/2.0049~", "1.125~/0"}));
        // Once per file: the next start neither reads nor writes the money again.
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA user_version")).toInt() & 1, 1);
        db.execute(QStringLiteral("UPDATE Hardware SET HUCost=1.005"));
        {
            StartupMaintenance work;
            runStartupWork(work);
            QVERIFY(work.finish());
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT HUCost FROM Hardware")).toDouble(), 1.005);
    }

    // A file made before the start day of a session was kept with it gets the column once, at
    // start-up; its rows stay as they were, and a session running in it keeps an unknown day.
    void olderFileGetsTheStartDayColumn()
    {
        Connection& db = m_fx->db();
        db.exec(QStringLiteral(
            "CREATE TABLE OldBooking AS SELECT BookNo, ComNo, MemNo, CustIC, BDate, BDur, BStart, "
            "BEnd, Pay, OPay, OLog, BDone FROM Booking; DROP TABLE Booking; "
            "ALTER TABLE OldBooking RENAME TO Booking"));
        db.execute(QStringLiteral("INSERT INTO Booking (BookNo, ComNo, CustIC, BDate, BDur, "
                                  "BStart, BEnd, Pay, OPay, BDone) VALUES "
                                  "(7, 1, '800101-14-0001', 46000, 60, 36000, 0, 0, 0, 0)"));
        QVERIFY(!HasSessionStartDay(db));
        for (int start = 0; start < 2; ++start) {
            StartupMaintenance work;
            runStartupWork(work);
            QVERIFY(work.finish());
            QVERIFY(HasSessionStartDay(db));
        }
        QVERIFY(m_prompter->shown().isEmpty());
        QVERIFY(db.scalar(QStringLiteral("SELECT BStartDay FROM Booking WHERE BookNo=7")).isNull());
        QCOMPARE(db.scalar(QStringLiteral("SELECT BStart FROM Booking WHERE BookNo=7")).toInt(),
                 36000);
    }

    void compactionOnlyWhenWorthIt_data()
    {
        QTest::addColumn<qint64>("pages");
        QTest::addColumn<qint64>("freePages");
        QTest::addColumn<bool>("worthIt");
        QTest::newRow("nothing free") << qint64(1000) << qint64(0) << false;
        QTest::newRow("a few pages of a small file") << qint64(40) << qint64(3) << false;
        QTest::newRow("2 % deleted of a large file") << qint64(233636) << qint64(3002) << false;
        QTest::newRow("just under a quarter") << qint64(1000) << qint64(249) << false;
        QTest::newRow("a quarter") << qint64(1000) << qint64(250) << true;
        QTest::newRow("most of it") << qint64(1000) << qint64(900) << true;
        QTest::newRow("empty file") << qint64(0) << qint64(0) << false;
    }
    void compactionOnlyWhenWorthIt()
    {
        QFETCH(qint64, pages);
        QFETCH(qint64, freePages);
        QFETCH(bool, worthIt);
        QCOMPARE(CompactionWorthIt(pages, freePages), worthIt);
    }

    // What a restore ended by a kill left beside the database goes at the next start, before
    // anything opens the file; the database and its journal files, other files of the folder,
    // and the copies kept of restores that happened stay.
    void startupRemovesWhatAnUnfinishedRestoreLeft()
    {
        m_fx->db().execute(QStringLiteral("INSERT INTO Member (MName) VALUES ('Aminah')"));
        const QString folder = m_fx->folder();
        const QStringList left{QStringLiteral("KOV-replaced-20260310-090000.mdb.part"),
                               QStringLiteral("KOV-replaced-20260310-090000.mdb.part-journal"),
                               QStringLiteral("KOV-replaced-20260309-180000.mdb.part"),
                               QStringLiteral("KOV.mdb.part"),
                               QStringLiteral("KOV.mdb.part-journal"),
                               QStringLiteral("KOV-backup-a1B2c3.mdb.part"),
                               QStringLiteral("KOV-backup-a1B2c3.mdb.part-shm")};
        const QStringList stay{QStringLiteral("KOV-replaced-20260301-120000.mdb"),
                               QStringLiteral("Backup.mdb"), QStringLiteral("Notes.part")};
        for (const QString& name : left + stay) {
            QFile f(folder + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        // The database's own files, while a connection holds it, are never taken for them.
        QVERIFY(QFileInfo::exists(m_fx->file() + QStringLiteral("-wal")));
        QCOMPARE(RemoveUnfinishedRestoreFiles(m_fx->file()).size(), left.size());
        for (const QString& name : left)
            QVERIFY2(!QFileInfo::exists(folder + name), qPrintable(name));
        for (const QString& name : stay)
            QVERIFY2(QFileInfo::exists(folder + name), qPrintable(name));
        for (const char* own : {"", "-wal", "-shm"})
            QVERIFY(QFileInfo::exists(m_fx->file() + QLatin1String(own)));
        QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT count(*) FROM Member")).toInt(), 1);

        // The start-up's care does it, away from the window's thread.
        QFile part(folder + left.first());
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.close();
        m_fx->closeDb();
        StartupMaintenance work;
        runStartupWork(work);
        QVERIFY(work.finish());
        QVERIFY(!QFileInfo::exists(folder + left.first()));
        Connection check(m_fx->file(), DatabaseKey());
        QCOMPARE(check.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
        QCOMPARE(check.scalar(QStringLiteral("SELECT count(*) FROM Member")).toInt(), 1);
    }

    void startupWorkKeepsTheFileWhole_data()
    {
        QTest::addColumn<int>("kept"); // bookings of 3000 left
        QTest::addColumn<bool>("compacted");
        QTest::newRow("most deleted: compacted") << 300 << true;
        QTest::newRow("a few deleted: left as it is") << 2950 << false;
    }
    void startupWorkKeepsTheFileWhole()
    {
        QFETCH(int, kept);
        QFETCH(bool, compacted);
        Connection& db = m_fx->db();
        addManyBookings(db, 3000);
        db.execute(QStringLiteral("DELETE FROM Booking WHERE BookNo > ?"), {kept});
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const qint64 pages = db.scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
        const qint64 freePages = db.scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong();
        QVERIFY(freePages > 0);
        QCOMPARE(CompactionWorthIt(pages, freePages), compacted);
        const QStringList before = contents(db);

        StartupMaintenance work;
        const QList<StartupMaintenance::Stage> stages = runStartupWork(work);
        QVERIFY(work.finish());

        QCOMPARE(work.compacted(), compacted);
        QCOMPARE(stages.contains(StartupMaintenance::Stage::Compacting), compacted);
        QCOMPARE(stages.last(), StartupMaintenance::Stage::Finished);
        QCOMPARE(work.progress().stage, StartupMaintenance::Stage::Finished);
        Connection check(m_fx->file(), DatabaseKey());
        QCOMPARE(check.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
        QCOMPARE(contents(check), before);
        QCOMPARE(check.scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong(),
                 compacted ? 0 : freePages);
        if (compacted)
            QVERIFY(check.scalar(QStringLiteral("PRAGMA page_count")).toLongLong() <
                    pages - freePages / 2);
        else
            QCOMPARE(check.scalar(QStringLiteral("PRAGMA page_count")).toLongLong(), pages);
        QVERIFY(m_prompter->shown().isEmpty());
    }

    void startupCompactionWorksInFilesNotInMemory()
    {
        // A file whose rows take tens of megabytes: copied in memory, the compaction would
        // hold all of it at once and keep much of it afterwards.
        Connection& db = m_fx->db();
        db.exec(QStringLiteral("PRAGMA cache_size=-65536"));
        addManyBookings(db, 80000);
        db.exec(QStringLiteral("PRAGMA cache_size=-2000"));
        db.execute(QStringLiteral("DELETE FROM Booking WHERE BookNo % 50 = 0"));
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const qint64 inUse = (db.scalar(QStringLiteral("PRAGMA page_count")).toLongLong() -
                              db.scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong()) *
                             db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        QVERIFY2(inUse > 16 * 1048576, qPrintable(QString::number(inUse)));
        const QStringList before = contents(db);
        CloseSharedConnection();

        const qint64 resident = ProcessMemory::resident();
        if (resident < 0 || !ProcessMemory::resetPeak())
            QSKIP("the system does not tell this process's memory");
        StartupMaintenance work(StartupMaintenance::Policy::Always);
        runStartupWork(work);
        QVERIFY(work.finish());
        const qint64 peak = ProcessMemory::peak() - resident;
        const qint64 kept = ProcessMemory::resident() - resident;

        QVERIFY(work.compacted());
        QVERIFY2(peak < inUse / 2,
                 qPrintable(QStringLiteral("%1 MB at most while %2 MB were compacted")
                                .arg(ProcessMemory::megabytes(peak))
                                .arg(ProcessMemory::megabytes(inUse))));
        QVERIFY2(
            kept < 4 * 1048576,
            qPrintable(
                QStringLiteral("%1 MB kept after the work").arg(ProcessMemory::megabytes(kept))));
        Connection check(m_fx->file(), DatabaseKey());
        QCOMPARE(check.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
        QCOMPARE(contents(check), before);
        // The engine's temporary files are gone with the work; none is left in the folder.
        QCOMPARE(QDir(GetDataPath()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("KOV.mdb"), QStringLiteral("KOV.mdb-shm"),
                              QStringLiteral("KOV.mdb-wal")}));
    }

    void startupWorkBuildsTheIndexesAnOlderFileLacks()
    {
        Connection& db = m_fx->db();
        addManyBookings(db, 500);
        db.exec(QStringLiteral("DROP INDEX BookingByBStart; DROP INDEX MemberByMEDate"));
        QCOMPARE(MissingSearchIndexes(db), 2);
        StartupMaintenance work;
        const QList<StartupMaintenance::Stage> stages = runStartupWork(work);
        QVERIFY(work.finish());
        QCOMPARE(stages, (QList<StartupMaintenance::Stage>{StartupMaintenance::Stage::Indexing,
                                                           StartupMaintenance::Stage::Finished}));
        QCOMPARE(MissingSearchIndexes(db), 0);
        QVERIFY(m_prompter->shown().isEmpty());
    }

    void damagedFileIsNotCompacted()
    {
        // A file of its own, which no connection holds while its bytes are spoiled.
        QTemporaryDir other;
        const QString file = other.path() + QStringLiteral("/KOV.mdb");
        {
            Connection db(file, DatabaseKey(), Connection::Mode::Create);
            db.exec(
                QStringLiteral("CREATE TABLE Booking (BookNo INTEGER PRIMARY KEY, CustIC TEXT)"));
            db.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                      "FROM k WHERE i < 20000) INSERT INTO Booking SELECT i, "
                                      "printf('%0100d', i) FROM k"));
            db.execute(QStringLiteral("DELETE FROM Booking WHERE BookNo > 5000"));
            db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        QFile spoil(file);
        QVERIFY(spoil.open(QIODevice::ReadWrite));
        for (const qint64 at : {qint64(20 * 1024 + 100), spoil.size() / 8, spoil.size() / 6}) {
            spoil.seek(at);
            spoil.write(QByteArray(16, '\xA5'));
        }
        spoil.close();
        const QByteArray before = fileHash(file);
        SetRegValue(kRegDatabase, QStringLiteral("DBPath1"),
                    QString(other.path() + QLatin1Char('/')), REG_SZ);

        StartupMaintenance work;
        runStartupWork(work);
        QVERIFY(!work.finish());
        QVERIFY(!work.compacted());
        QVERIFY(work.databaseUnusable());
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Database Error")});
        QCOMPARE(fileHash(file), before);
    }

    // An index that does not match its table (two indexes of the same shape swapped, every
    // page well formed) is found only by the full check, which the start no longer waits
    // for. The compaction copies each index as it is: the mismatch is carried over, not
    // hidden or made worse, and the full check still finds it in the new file.
    void indexNotMatchingItsTableIsCarriedOverNotHidden()
    {
        Connection& db = m_fx->db();
        addManyBookings(db, 3000);
        db.execute(QStringLiteral("DELETE FROM Booking WHERE BookNo % 10 <> 0"));
        const QString root = QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?");
        const int a = db.scalar(root, {QStringLiteral("BookingByBStart")}).toInt();
        const int b = db.scalar(root, {QStringLiteral("BookingByStation")}).toInt();
        db.exec(QStringLiteral("PRAGMA writable_schema = ON"));
        const QString set = QStringLiteral("UPDATE sqlite_master SET rootpage = ? WHERE name = ?");
        db.execute(set, {b, QStringLiteral("BookingByBStart")});
        db.execute(set, {a, QStringLiteral("BookingByStation")});
        db.exec(QStringLiteral("PRAGMA writable_schema = OFF"));
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        CloseSharedConnection();

        StartupMaintenance work;
        runStartupWork(work);
        QVERIFY(work.finish());
        QVERIFY(work.compacted());
        Connection check(m_fx->file(), DatabaseKey());
        QCOMPARE(check.scalar(QStringLiteral("PRAGMA quick_check")).toString(),
                 QStringLiteral("ok"));
        QVERIFY(check.scalar(QStringLiteral("PRAGMA integrity_check")).toString() !=
                QLatin1String("ok"));
        QCOMPARE(check.scalar(QStringLiteral("SELECT count(*) FROM Booking")).toInt(), 300);
    }

    // The bar of a start that compacts follows the work from its beginning to its end: it
    // never goes back, and it comes to its end as the work does, neither long before (it
    // would stand full while the work goes on) nor far short of it.
    void compactionProgressFollowsTheWork()
    {
        Connection& db = m_fx->db();
        addManyBookings(db, 20000);
        db.execute(QStringLiteral("DELETE FROM Booking WHERE BookNo % 50 = 0"));
        // Its money already in cents, so that the work after the compaction reads nothing.
        RoundStoredMoney(db);
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        CloseSharedConnection();

        StartupMaintenance work(StartupMaintenance::Policy::Always);
        std::atomic<bool> over{false};
        QList<StartupMaintenance::Progress> seen;
        std::thread watcher([&] {
            while (!over) {
                const StartupMaintenance::Progress p = work.progress();
                if (p.stage == StartupMaintenance::Stage::Compacting)
                    seen << p;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        // What the work read and wrote in all, as the bar measures it.
        qint64 io = -1;
        std::thread worker([&] {
            const qint64 thread = CurrentThreadIoId();
            const qint64 start = ThreadIoBytes(thread);
            work.run();
            io = ThreadIoBytes(thread) - start;
        });
        worker.join();
        over = true;
        watcher.join();
        QVERIFY(work.finish());
        QVERIFY(work.compacted());
        if (seen.isEmpty() || seen.first().total == 0 || io < 0)
            QSKIP("the system does not tell what a thread reads and writes");

        const qint64 total = seen.first().total;
        qint64 last = 0;
        for (const StartupMaintenance::Progress& p : seen) {
            QCOMPARE(p.total, total);
            QVERIFY2(p.done >= last,
                     qPrintable(QStringLiteral("%1 after %2").arg(p.done).arg(last)));
            QVERIFY(p.done <= total);
            last = p.done;
        }
        QVERIFY2(io * 10 >= total * 8 && io * 100 <= total * 102,
                 qPrintable(QStringLiteral("the work came to %1 % of the bar")
                                .arg(double(io) * 100 / double(total), 0, 'f', 1)));
    }

    // A compaction that cannot write its copy (here: no file of the process may grow past half
    // of it, as on a disk that fills up) leaves the file as it was and says so; the file is
    // sound, so the program goes on.
    void compactionThatCannotWriteLeavesTheFileAsItWas()
    {
        Connection& db = m_fx->db();
        addManyBookings(db, 40000);
        db.execute(QStringLiteral("DELETE FROM Booking WHERE BookNo % 2 = 0"));
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const qint64 inUse = (db.scalar(QStringLiteral("PRAGMA page_count")).toLongLong() -
                              db.scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong()) *
                             db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        const QStringList before = contents(db);
        CloseSharedConnection();
        const QByteArray bytes = fileHash(m_fx->file());

        StartupMaintenance work(StartupMaintenance::Policy::Always);
        struct rlimit was = {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &was) == 0);
        struct rlimit small = was;
        small.rlim_cur = rlim_t(inUse / 2);
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        runStartupWork(work);
        ::setrlimit(RLIMIT_FSIZE, &was);
        std::signal(SIGXFSZ, handler);

        QVERIFY(!work.finish());
        QVERIFY(!work.compacted());
        QVERIFY(!work.databaseUnusable());
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Compact Result")});
        QCOMPARE(fileHash(m_fx->file()), bytes);
        Connection check(m_fx->file(), DatabaseKey());
        QCOMPARE(check.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
        QCOMPARE(contents(check), before);
    }

    void leftoverWorkFile_data()
    {
        QTest::addColumn<bool>("databaseThere");
        QTest::newRow("database there: the leftover goes") << true;
        QTest::newRow("database missing: the leftover becomes the database") << false;
    }
    void leftoverWorkFile()
    {
        QFETCH(bool, databaseThere);
        addBookings(m_fx->db(), 5);
        m_fx->db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        m_fx.get()->db(); // keep the fixture's own connection out of the way
        const QString work = CompactionWorkFile();
        QVERIFY(QFile::copy(m_fx->file(), work));
        if (!databaseThere) {
            CloseSharedConnection();
            QVERIFY(QFile::remove(m_fx->file()));
            QFile::remove(m_fx->file() + QStringLiteral("-wal"));
            QFile::remove(m_fx->file() + QStringLiteral("-shm"));
        }

        QVERIFY(CompactDatabaseFile(1, 1));
        QVERIFY(!QFileInfo::exists(work));
        QVERIFY(QFileInfo::exists(m_fx->file()));
        Connection check(m_fx->file(), DatabaseKey());
        QCOMPARE(check.scalar(QStringLiteral("SELECT count(*) FROM Booking")).toInt(), 5);
    }

    void workFileIsKeptWhileTheBackupIsCompactedWithoutTheDatabase()
    {
        // Compacting the backup never throws away data that only the work file holds.
        BackupDatabaseTo(backupFile());
        const QString work = CompactionWorkFile();
        QVERIFY(QFile::copy(m_fx->file(), work));
        CloseSharedConnection();
        const QString moved = m_fx->file() + QStringLiteral(".away");
        QVERIFY(QFile::rename(m_fx->file(), moved));
        QVERIFY(CompactDatabaseFile(2, 1));
        // The work file was put back as the database rather than deleted.
        QVERIFY(QFileInfo::exists(m_fx->file()));
        QVERIFY(!QFileInfo::exists(work));
    }

    void missingFileIsReported()
    {
        QVERIFY(!QFileInfo::exists(backupFile()));
        QVERIFY(!CompactDatabaseFile(2, 1));
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Compact Result")});
    }

    void autoBackupSchedule_data()
    {
        QTest::addColumn<int>("autoBackup");
        QTest::addColumn<int>("lastBackupDaysAgo"); // 9999 = never recorded
        QTest::addColumn<bool>("backupMade");
        QTest::addColumn<int>("lastBackupAfter"); // days ago
        QTest::newRow("switched off") << 0 << 40 << false << 40;
        QTest::newRow("first check records the day") << 1 << 9999 << false << 0;
        QTest::newRow("29 days ago") << 1 << 29 << false << 29;
        QTest::newRow("30 days ago") << 1 << 30 << true << 0;
        QTest::newRow("last backup in the future") << 1 << -5 << true << 0;
    }
    void autoBackupSchedule()
    {
        QFETCH(int, autoBackup);
        QFETCH(int, lastBackupDaysAgo);
        QFETCH(bool, backupMade);
        QFETCH(int, lastBackupAfter);
        SetRegValue(kRegDatabase, QStringLiteral("AutoBackup"), autoBackup, REG_DWORD);
        SetRegValue(kRegDatabase, QStringLiteral("BackupPeriod"), 30, REG_DWORD);
        if (lastBackupDaysAgo != 9999)
            SetRegValue(kRegDatabase, QStringLiteral("LastBackup"), today() - lastBackupDaysAgo,
                        REG_DWORD);
        addBookings(m_fx->db(), 50);

        QVERIFY(CheckAutoBackup());
        QTRY_VERIFY(!BackupRunning());
        QCOMPARE(QFileInfo::exists(backupFile()), backupMade);
        if (autoBackup == 1)
            QCOMPARE(GetRegNumber(kRegDatabase, QStringLiteral("LastBackup"), 0),
                     today() - lastBackupAfter);
        if (backupMade) {
            Connection copy(backupFile(), DatabaseKey());
            QCOMPARE(copy.scalar(QStringLiteral("SELECT count(*) FROM Booking")).toInt(), 50);
        }
        QVERIFY(m_prompter->shown().isEmpty());
    }

    // The automatic backup runs while the stations are answered: held half-way through its
    // copy, a station's frame gets its reply and a station's login is written; the backup
    // then holds the file as it was before that login, whole, and the login is in the file.
    void stationsAreAnsweredWhileTheBackupRuns()
    {
        addBookings(m_fx->db(), 3000);
        Connection& db = m_fx->db();
        db.execute(QStringLiteral("INSERT INTO IP (IPAddr) VALUES ('127.0.0.2')"));
        db.execute(QStringLiteral("INSERT INTO Computer (ComNo, IPAddr, ComStatus, Pay, OPay) "
                                  "VALUES (1, '127.0.0.2', 'Disconnect', 1.5, 2)"));
        db.execute(QStringLiteral("INSERT INTO Booking (CustIC, BDate, BDur) VALUES "
                                  "('770707-07-7777', ?, 60)"),
                   {today()});
        const auto status = [](Connection& c) {
            return c.scalar(QStringLiteral("SELECT ComStatus FROM Computer WHERE ComNo = 1"))
                .toString();
        };
        const auto started = [](Connection& c) {
            return c
                .scalar(QStringLiteral("SELECT count(*) FROM Booking WHERE CustIC = "
                                       "'770707-07-7777' AND BStart > 0"))
                .toInt();
        };
        StationServer server;
        const quint16 port = FreePort();
        QVERIFY(server.start(port));
        TestStation station(QStringLiteral("127.0.0.2"));
        QVERIFY(station.connectTo(port));
        QTRY_COMPARE(status(db), QStringLiteral("Free"));
        SetRegValue(kRegDatabase, QStringLiteral("AutoBackup"), 1, REG_DWORD);
        SetRegValue(kRegDatabase, QStringLiteral("LastBackup"), today() - 100, REG_DWORD);

        QList<QPair<QString, int>> bar;
        SetProgressHandler(
            [&](const QString& caption, int percent) { bar << qMakePair(caption, percent); });
        CopyHold hold;
        QVERIFY(CheckAutoBackup());
        QVERIFY(hold.waitHeld());
        const QString day = QString::number(today());
        QCOMPARE(station.ask(QStringLiteral("DATETIME?127.0.0.2?")),
                 QStringLiteral("DATETIME?127.0.0.2?%1%09:00").arg(day));
        const QString login =
            station.ask(QStringLiteral("LOGIN?127.0.0.2?Cust%770707-07-7777%") + day);
        QVERIFY2(login.startsWith(QStringLiteral("LOGIN?127.0.0.2?")), qPrintable(login));
        // All of it while the backup was held, not after it had let go.
        QVERIFY(hold.holding());
        QVERIFY(BackupRunning());
        hold.release();
        QTRY_VERIFY(!BackupRunning());
        QVERIFY(!hold.timedOut());
        QVERIFY(m_prompter->shown().isEmpty());
        QCOMPARE(GetRegNumber(kRegDatabase, QStringLiteral("LastBackup"), 0), today());
        // The status bar's bar showed it from its start to its end.
        SetProgressHandler({});
        QVERIFY(bar.size() >= 2);
        QCOMPARE(bar.first(), qMakePair(QStringLiteral("Backing up"), 0));
        QCOMPARE(bar.last(), qMakePair(QStringLiteral("Backing up"), 100));

        QCOMPARE(status(db), QStringLiteral("Occupied"));
        QCOMPARE(started(db), 1);
        Connection copy(backupFile(), DatabaseKey(), Connection::Mode::Immutable);
        QCOMPARE(copy.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
        QCOMPARE(status(copy), QStringLiteral("Free"));
        QCOMPARE(started(copy), 0);
        QCOMPARE(copy.scalar(QStringLiteral("SELECT count(*) FROM Booking")).toInt(), 3001);
        for (const char* suffix : {".part", ".part-journal"})
            QVERIFY2(!QFileInfo::exists(backupFile() + QLatin1String(suffix)), suffix);
    }

    // A backup stopped half-way (the program ends) writes nothing more into its copy from
    // that moment, leaves the older backup as it was and no part of the new one, and says
    // nothing; LastBackup is unchanged, so the next start backs up again.
    void stoppedBackupKeepsTheOlderOne_data()
    {
        QTest::addColumn<bool>("wait");
        QTest::newRow("the program's end stops it and waits") << true;
        QTest::newRow("stop asked on another thread") << false;
    }
    void stoppedBackupKeepsTheOlderOne()
    {
        QFETCH(bool, wait);
        addBookings(m_fx->db(), 3000);
        BackupDatabaseTo(backupFile());
        const QByteArray older = fileHash(backupFile());
        addBookings(m_fx->db(), 100);
        SetRegValue(kRegDatabase, QStringLiteral("AutoBackup"), 1, REG_DWORD);
        SetRegValue(kRegDatabase, QStringLiteral("LastBackup"), today() - 100, REG_DWORD);

        CopyHold hold(2, !wait);
        hold.atHold = [wait] {
            if (!wait)
                RequestBackupStop();
        };
        QVERIFY(CheckAutoBackup());
        QVERIFY(hold.waitHeld());
        if (wait) {
            // The end asks the stop while the copy is held in a write, then waits for it.
            RequestBackupStop();
            hold.release();
            StopBackup();
            QVERIFY(!BackupRunning());
        } else {
            QTRY_VERIFY(!BackupRunning());
        }
        QVERIFY(!hold.timedOut());
        // Not one write reached the copy after the stop.
        QCOMPARE(hold.writesAfterHold(), 0);
        QCOMPARE(fileHash(backupFile()), older);
        for (const char* suffix : {".part", ".part-journal", ".part-wal", ".part-shm"})
            QVERIFY2(!QFileInfo::exists(backupFile() + QLatin1String(suffix)), suffix);
        QCOMPARE(OpenConnectionCount(backupFile() + QStringLiteral(".part")), 0);
        QCOMPARE(GetRegNumber(kRegDatabase, QStringLiteral("LastBackup"), 0), today() - 100);
        QVERIFY(m_prompter->shown().isEmpty());
    }

    void backupIsAConsistentCopyWhileAStationWrites()
    {
        addBookings(m_fx->db(), 100);
        // Another connection is half-way through its own write.
        Connection station(m_fx->file(), DatabaseKey());
        station.exec(QStringLiteral("BEGIN IMMEDIATE"));
        station.execute(QStringLiteral("INSERT INTO Booking (ComNo, BDate) VALUES (1, 46000)"));

        BackupDatabaseTo(backupFile());
        station.exec(QStringLiteral("COMMIT"));

        Connection copy(backupFile(), DatabaseKey());
        QCOMPARE(copy.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
        QCOMPARE(copy.scalar(QStringLiteral("SELECT count(*) FROM Booking")).toInt(), 100);
        QVERIFY(!QFileInfo::exists(backupFile() + QStringLiteral(".part")));
    }

    void failedBackupKeepsTheOlderOne()
    {
        addBookings(m_fx->db(), 10);
        BackupDatabaseTo(backupFile());
        const QByteArray before = fileHash(backupFile());
        // A database that cannot be read makes the copy fail; the old backup stays whole.
        SetRegValue(kRegDatabase, QStringLiteral("DBPassword"), QStringLiteral("wrong"), REG_SZ);
        CloseSharedConnection();
        SetRegValue(kRegDatabase, QStringLiteral("AutoBackup"), 1, REG_DWORD);
        SetRegValue(kRegDatabase, QStringLiteral("LastBackup"), today() - 100, REG_DWORD);
        CheckAutoBackup();
        QTRY_VERIFY(!BackupRunning());
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Backup Error")});
        QCOMPARE(fileHash(backupFile()), before);
        QCOMPARE(GetRegNumber(kRegDatabase, QStringLiteral("LastBackup"), 0), today() - 100);
    }

    // A backup that fails (here: the database is damaged) leaves no half-written copy, and
    // nothing is written into the damaged file.
    void failedBackupOfADamagedFileLeavesNoPart()
    {
        {
            Connection db(m_fx->file(), DatabaseKey());
            addBookings(db, 3000);
            db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        BackupDatabaseTo(backupFile());
        CloseSharedConnection();
        const QByteArray olderBackup = fileHash(backupFile());
        {
            QFile f(m_fx->file());
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(f.size() / 2 + 100);
            f.write(QByteArray(16, '\x5a'));
        }
        const QByteArray damaged = fileHash(m_fx->file());
        SetRegValue(kRegDatabase, QStringLiteral("AutoBackup"), 1, REG_DWORD);
        SetRegValue(kRegDatabase, QStringLiteral("LastBackup"), today() - 100, REG_DWORD);

        CheckAutoBackup();
        QTRY_VERIFY(!BackupRunning());
        CloseSharedConnection();
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Backup Error")});
        for (const char* suffix : {".part", ".part-wal", ".part-shm", ".part-journal"})
            QVERIFY2(!QFileInfo::exists(backupFile() + QLatin1String(suffix)), suffix);
        QCOMPARE(fileHash(backupFile()), olderBackup);
        QCOMPARE(fileHash(m_fx->file()), damaged);
    }

    // A backup file that is the database file itself, by whatever path, is refused: the
    // live file is never renamed or replaced under its connections.
    void backupOntoTheDatabaseFileIsRefused_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the same path") << "same";
        QTest::newRow("through ..") << "dots";
        QTest::newRow("through a link") << "link";
    }
    void backupOntoTheDatabaseFileIsRefused()
    {
        QFETCH(QString, how);
        addBookings(SharedConnection(), 10);
        QString target = m_fx->file();
        if (how == QLatin1String("dots")) {
            QDir(m_fx->folder()).mkdir(QStringLiteral("sub"));
            target = m_fx->folder() + QStringLiteral("sub/../KOV.mdb");
        } else if (how == QLatin1String("link")) {
            target = m_fx->folder() + QStringLiteral("Link.mdb");
            QVERIFY(QFile::link(m_fx->file(), target));
        }
        const QString wal = m_fx->file() + QStringLiteral("-wal");
        QVERIFY(QFileInfo::exists(wal));
        QVERIFY_THROWS_EXCEPTION(DbError, BackupDatabaseTo(target));
        QVERIFY_THROWS_EXCEPTION(DbError, CheckBackupFile(target));
        QVERIFY(QFileInfo::exists(wal));
        QVERIFY(!QFileInfo::exists(target + QStringLiteral(".part")));
        addBookings(SharedConnection(), 1);
        CloseSharedConnection();
        Connection again(m_fx->file(), DatabaseKey());
        QCOMPARE(again.scalar(QStringLiteral("SELECT count(*) FROM Booking")).toInt(), 11);
    }
};

QTEST_GUILESS_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
