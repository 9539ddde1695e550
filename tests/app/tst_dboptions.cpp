#include "CopyHold.h"
#include "DiskPeak.h"
#include "FullDiskVfs.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "app/DatabaseOptions.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/FileLayer.h"
#include "data/Schema.h"
#include "data/Statement.h"
#include "data/maintenance/DatabaseMaintenance.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
// Under every connection opened while it lives: notes the first write to a file whose name
// ends so.
class FirstWrite : public FileLayer::Watcher
{
public:
    explicit FirstWrite(const QByteArray& nameEnd) : m_nameEnd(nameEnd) {}
    int writing(const Access& access) override
    {
        if (access.name && QByteArray(access.name).endsWith(m_nameEnd))
            m_seen = true;
        return 0;
    }
    bool seen() const { return m_seen; }

private:
    QByteArray m_nameEnd;
    std::atomic<bool> m_seen{false};
    FileLayer m_layer{"kov-test-first-write", *this, true}; // last: it goes first
};
// Once set, the process is killed right after the next file is named as a copy kept by a
// restore (which names it once it has committed). The program names files with the C
// library's rename, which this one stands in front of.
std::atomic<bool> s_killAfterNamingKept{false};
} // namespace

extern "C" int rename(const char* from, const char* to) noexcept
{
    static const auto next =
        reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
    const int named = next(from, to);
    if (named == 0 && s_killAfterNamingKept) {
        const QString name = QFileInfo(QFile::decodeName(to)).fileName();
        if (name.startsWith(QLatin1String("KOV-replaced-")) && name.endsWith(QLatin1String(".mdb")))
            ::raise(SIGKILL);
    }
    return named;
}

namespace {
// Under every connection opened while it lives: kills the process, as a power switch or
// the task manager would, at the n-th write (or sync) of a file whose name ends so; or,
// from that sync on, at the first write that would make any file grow (the next file written
// beside the engine's); or right after a restore names the copy it keeps.
class KillAt : public FileLayer::Watcher
{
public:
    enum Moment
    {
        AtWrite,
        AtSync,
        AtTheNextWriteAfterSync,
        AfterNamingTheKeptCopy
    };
    KillAt(const QByteArray& nameEnd, int nth, Moment moment)
        : m_nameEnd(nameEnd), m_nth(nth), m_moment(moment)
    {
        s_killAfterNamingKept = moment == AfterNamingTheKeptCopy;
    }
    ~KillAt() override { s_killAfterNamingKept = false; }
    int writing(const Access& access) override
    {
        if (m_moment == AtWrite && access.name)
            count(access.name);
        return 0;
    }
    int syncing(const char* name, int) override
    {
        if (m_moment != AtWrite && name)
            count(name);
        return 0;
    }

private:
    static void killNow(int) { ::raise(SIGKILL); }
    void count(const char* name)
    {
        if (!QByteArray(name).endsWith(m_nameEnd) || ++m_seen != m_nth)
            return;
        if (m_moment != AtTheNextWriteAfterSync)
            ::raise(SIGKILL);
        // No file may grow from here on: the next write that would is the kill.
        std::signal(SIGXFSZ, &KillAt::killNow);
        struct rlimit none = {};
        ::getrlimit(RLIMIT_FSIZE, &none);
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }

    QByteArray m_nameEnd;
    int m_nth;
    Moment m_moment;
    int m_seen = 0;
    FileLayer m_layer{"kov-test-kill", *this, true}; // last: it goes first
};

// How every refusal of a restore ends: nothing was let go or written.
const QString kNotRestored = QStringLiteral("The database was not restored and is as it was.");

// What the program logs while it lives.
class LogLines
{
public:
    LogLines()
    {
        s_lines.clear();
        m_before = qInstallMessageHandler(&LogLines::note);
    }
    ~LogLines() { qInstallMessageHandler(m_before); }
    QStringList lines() const { return s_lines; }

private:
    static void note(QtMsgType, const QMessageLogContext&, const QString& text) { s_lines << text; }
    static inline QStringList s_lines;
    QtMessageHandler m_before = nullptr;
};
} // namespace

// The database options: what a browsed file changes, backups that never write over a file
// the user picked, the settings written at closing, and a restore that checks the backup
// and keeps what it replaces.
class TestDatabaseOptions : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    FakeClock m_clock{QDateTime(QDate(2026, 3, 10), QTime(9, 0))};
    QTemporaryDir m_other;

    static QByteArray fileHash(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    int memberCount(const QString& file)
    {
        Connection c(file, DatabaseKey());
        return c.scalar(QStringLiteral("SELECT count(*) FROM Member")).toInt();
    }
    void addMember(const QString& name)
    {
        Connection c(m_fx->file(), DatabaseKey());
        c.execute(QStringLiteral("INSERT INTO Member (MName) VALUES (?)"), {name});
    }
    QString other() const { return m_other.path() + QLatin1Char('/'); }
    int bookingCount(const QString& file)
    {
        Connection c(file, DatabaseKey());
        return c.scalar(QStringLiteral("SELECT count(*) FROM Booking")).toInt();
    }
    // n bookings, each with about `textBytes` more bytes in it.
    static void addBookings(Connection& db, int n, int textBytes)
    {
        db.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k "
                                  "WHERE i < ?) INSERT INTO Booking (ComNo, CustIC, BDate, BDur, "
                                  "Pay, BDone) SELECT i % 40 + 1, printf('%06d-14-%04d', 800101 "
                                  "+ i % 900, i % 9973) || substr(hex(zeroblob(?)), 1, ?), "
                                  "46000 + i / 50, 60, 1.5, 1 FROM k"),
                   {n - 1, textBytes, textBytes});
    }
    // What a restore puts in, in short: the members' names, the bookings and their money.
    static QString contentOf(const QString& file)
    {
        Connection c(file, DatabaseKey(), Connection::Mode::ReadOnly);
        return c
            .scalar(QStringLiteral("SELECT (SELECT group_concat(MName, ',') FROM Member) || '|' "
                                   "|| (SELECT count(*) || ':' || total(Pay) FROM Booking)"))
            .toString();
    }
    // Another program's write into `file` through the engine, as its shell makes it: a handle
    // of its own that takes the engine's locks and does not wait for one. The engine's result.
    static int outsideWrite(const QString& file, const char* sql)
    {
        sqlite3* db = nullptr;
        const QByteArray key = DatabaseKey();
        int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE,
                                 nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_key(db, key.constData(), int(key.size()));
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return rc;
    }
    // Rows of members with this name in the file.
    static int membersNamed(const QString& file, const QString& name)
    {
        Connection c(file, DatabaseKey(), Connection::Mode::ReadOnly);
        return c.scalar(QStringLiteral("SELECT count(*) FROM Member WHERE MName = ?"), {name})
            .toInt();
    }
    // The copies kept of what restores replaced.
    QStringList keptCopies() const
    {
        return QDir(m_fx->folder()).entryList({QStringLiteral("KOV-replaced-*.mdb")}, QDir::Files);
    }
    // Another program's write as above, but one that waits for a lock held elsewhere (up to
    // ten seconds); `tried` is set when it first finds the lock taken.
    static int outsideWriteWaiting(const QString& file, const char* sql, std::atomic<bool>& tried)
    {
        sqlite3* db = nullptr;
        const QByteArray key = DatabaseKey();
        int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE,
                                 nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_key(db, key.constData(), int(key.size()));
        sqlite3_busy_handler(
            db,
            [](void* flag, int tries) {
                static_cast<std::atomic<bool>*>(flag)->store(true);
                sqlite3_sleep(10);
                return tries < 1000 ? 1 : 0;
            },
            &tried);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return rc;
    }
    // The names and sizes of the files of a folder, hidden ones too.
    static QStringList listing(const QString& folder)
    {
        QStringList out;
        for (const QFileInfo& f :
             QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
            out << QStringLiteral("%1 %2").arg(f.fileName()).arg(f.size());
        return out;
    }
    // The live file and the backup of the full-disk cases: the backup holds one member and
    // A backup of the bookings asked for (with text of the length asked), the database two
    // members and no booking, in a file smaller than the backup (the restore makes it grow).
    QString makeLiveAndLargerBackup(int bookings = 400, int textBytes = 100)
    {
        const QString backup = other() + kBackupFileName;
        {
            Connection db(m_fx->file(), DatabaseKey());
            db.execute(QStringLiteral("INSERT INTO Member (MName) VALUES ('Aminah')"));
            addBookings(db, bookings, textBytes);
        }
        BackupDatabaseTo(backup);
        CloseSharedConnection();
        {
            Connection db(m_fx->file(), DatabaseKey());
            db.exec(QStringLiteral("DELETE FROM Booking"));
            db.execute(QStringLiteral("INSERT INTO Member (MName) VALUES ('Badrul')"));
            db.exec(QStringLiteral("VACUUM"));
        }
        return backup;
    }
    // What the database file is after a restore that failed or was done: never missing or
    // half-written, and no work file of the restore left beside it.
    void checkWholeOrRestored(bool restored, const QByteArray& before, const QString& tag,
                              bool readableBefore = true)
    {
        QVERIFY2(QFileInfo::exists(m_fx->file()), qPrintable(tag));
        if (!restored) {
            // Exactly as it was, byte for byte, with no log of a half-done write beside it.
            QVERIFY2(fileHash(m_fx->file()) == before, qPrintable(tag));
            QVERIFY2(!QFileInfo::exists(m_fx->file() + QStringLiteral("-wal")) ||
                         QFileInfo(m_fx->file() + QStringLiteral("-wal")).size() == 0,
                     qPrintable(tag));
            QVERIFY2(QDir(m_fx->folder())
                         .entryList({QStringLiteral("KOV-replaced-*")}, QDir::Files)
                         .isEmpty(),
                     qPrintable(tag));
        }
        if (restored || readableBefore) {
            Connection c(m_fx->file(), DatabaseKey());
            QCOMPARE(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                     QStringLiteral("ok"));
            QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM Member")).toInt(),
                     restored ? 1 : 2);
            QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM Booking")).toInt(),
                     restored ? 400 : 0);
        }
        QVERIFY2(QDir(m_fx->folder()).entryList({QStringLiteral("*.part*")}).isEmpty(),
                 qPrintable(tag));
    }
    // A file as an older version left it: money not marked as whole cents, none of the
    // search's indexes, and no start-day column with the bookings (their table's own
    // indexes kept).
    static void makeOlder(Connection& c)
    {
        c.exec(QStringLiteral("PRAGMA user_version=0"));
        QStringList drop, bookingOwn;
        {
            Statement indexes(c, QStringLiteral("SELECT name, tbl_name, sql FROM sqlite_master "
                                                "WHERE type = 'index' AND sql IS NOT NULL AND "
                                                "tbl_name IN ('Booking', 'Member', 'OpLog')"));
            const QStringList own{
                QStringLiteral("BookingByComNo"), QStringLiteral("BookingByMemNo"),
                QStringLiteral("BookingByCustIC"), QStringLiteral("BookingByBDate")};
            while (indexes.step())
                if (own.contains(indexes.value(0).toString()))
                    bookingOwn << indexes.value(2).toString();
                else
                    drop << indexes.value(0).toString();
        }
        for (const QString& index : drop)
            c.exec(QStringLiteral("DROP INDEX %1").arg(index));
        c.exec(QStringLiteral(
            "CREATE TABLE OldBooking AS SELECT BookNo, ComNo, MemNo, CustIC, BDate, BDur, "
            "BStart, BEnd, Pay, OPay, OLog, BDone FROM Booking; DROP TABLE Booking; "
            "ALTER TABLE OldBooking RENAME TO Booking"));
        for (const QString& index : bookingOwn)
            c.exec(index);
        QVERIFY(MissingSearchIndexes(c) > 0);
        QVERIFY(!HasSessionStartDay(c));
    }
    // A file system of a given size (mounting needs root), gone with the object.
    struct SmallDisk
    {
        QTemporaryDir mountPoint;
        QByteArray point = QFile::encodeName(mountPoint.path());
        bool mounted = false;
        // Mounts it anew with this size, empty.
        bool mount(qint64 bytes)
        {
            if (mounted)
                ::umount2(point.constData(), MNT_DETACH);
            const QByteArray options = "size=" + QByteArray::number(bytes / 1024 + 1) + "k";
            mounted = ::mount("kov-test", point.constData(), "tmpfs", 0, options.constData()) == 0;
            return mounted;
        }
        // Mounted anew for reading only, as a write-protected stick or a CD is.
        bool makeReadOnly()
        {
            return mounted && ::mount("kov-test", point.constData(), "tmpfs",
                                      MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        }
        ~SmallDisk()
        {
            if (mounted)
                ::umount2(point.constData(), MNT_DETACH);
        }
        QString folder() const { return mountPoint.path() + QLatin1Char('/'); }
    };
    // The small disk's files: only a copy of the fixture's database.
    void freshCopy(const QString& folder)
    {
        CloseSharedConnection();
        for (const QString& f : QDir(folder).entryList(QDir::Files))
            QFile::remove(folder + f);
        QVERIFY(QFile::copy(m_fx->file(), folder + kDatabaseFileName));
    }
    static int modeOf(const QString& path)
    {
        struct stat st
        {
        };
        ::stat(QFile::encodeName(path).constData(), &st);
        return int(st.st_mode & 07777);
    }
    static ino_t inodeOf(const QString& path)
    {
        struct stat st
        {
        };
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_ino;
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        Clock::setInstance(&m_clock);
        QDir(other()).removeRecursively();
        QDir().mkpath(other());
    }
    void cleanup()
    {
        KeepDatabaseFolderForThisRun(false);
        Clock::setInstance(nullptr);
        m_prompter.reset();
        m_fx.reset();
    }

    void browsedFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("changedSetting");
        QTest::newRow("database") << "KOV.mdb" << int(BrowsedFile::Database) << "DBPath1";
        QTest::newRow("database, any case") << "kov.MDB" << int(BrowsedFile::Database) << "DBPath1";
        QTest::newRow("backup") << "Backup.mdb" << int(BrowsedFile::Backup) << "BackupPath1";
        QTest::newRow("another mdb") << "Old.mdb" << int(BrowsedFile::Other) << "";
        QTest::newRow("not an mdb") << "KOV.txt" << int(BrowsedFile::NotMdb) << "";
        QTest::newRow("mdb inside the name") << "KOV.mdb.bak" << int(BrowsedFile::NotMdb) << "";
    }
    void browsedFile()
    {
        QFETCH(QString, name);
        QFETCH(int, outcome);
        QFETCH(QString, changedSetting);
        const QString path = other() + name;
        writeFile(path, "x");
        const QString dbBefore = GetRegText(kRegDatabase, QStringLiteral("DBPath1"), {});
        const QString backupBefore = GetRegText(kRegDatabase, QStringLiteral("BackupPath1"), {});

        QString folder;
        QCOMPARE(int(ApplyBrowsedFile(path, folder)), outcome);
        for (const QString& setting : {QStringLiteral("DBPath1"), QStringLiteral("BackupPath1")}) {
            const QString now = GetRegText(kRegDatabase, setting, {});
            if (setting == changedSetting) {
                QCOMPARE(now, other());
                QCOMPARE(folder, other());
            } else {
                QCOMPARE(now, setting == QLatin1String("DBPath1") ? dbBefore : backupBefore);
            }
        }
    }

    void changedDatabaseFolderWaitsForTheNextStart()
    {
        KeepDatabaseFolderForThisRun();
        const QString live = DatabaseFile();
        QVERIFY(QFile::copy(m_fx->file(), other() + QStringLiteral("KOV.mdb")));
        QString folder;
        QCOMPARE(ApplyBrowsedFile(other() + QStringLiteral("KOV.mdb"), folder),
                 BrowsedFile::Database);
        QCOMPARE(GetRegText(kRegDatabase, QStringLiteral("DBPath1"), {}), other());
        QCOMPARE(DatabaseFile(), live);
        KeepDatabaseFolderForThisRun(false); // the next start
        QCOMPARE(DatabaseFile(), other() + QStringLiteral("KOV.mdb"));
    }

    void browsingForTheBackup_data()
    {
        QTest::addColumn<bool>("chosenExists");
        QTest::addColumn<bool>("backupBesideDatabase");
        QTest::addColumn<bool>("copyMade");
        QTest::newRow("existing file is never written over") << true << false << false;
        QTest::newRow("new name gets a first backup") << false << false << true;
        QTest::newRow("backup beside the database: no copy") << false << true << false;
    }
    void browsingForTheBackup()
    {
        QFETCH(bool, chosenExists);
        QFETCH(bool, backupBesideDatabase);
        QFETCH(bool, copyMade);
        addMember(QStringLiteral("Aminah"));
        const QString chosen = other() + QStringLiteral("Backup.mdb");
        if (chosenExists)
            writeFile(chosen, "the user's own file");
        if (backupBesideDatabase)
            writeFile(m_fx->folder() + QStringLiteral("Backup.mdb"), "older backup");
        const QByteArray before = fileHash(chosen);

        QCOMPARE(PrepareBackupChoice(chosen), BackupChoice::Use);
        QTRY_VERIFY(!BackupRunning());
        if (copyMade) {
            QCOMPARE(memberCount(chosen), 1);
        } else {
            QCOMPARE(QFileInfo::exists(chosen), chosenExists);
            if (chosenExists)
                QCOMPARE(fileHash(chosen), before);
        }
    }

    void browsingForTheBackupWithoutADatabase()
    {
        CloseSharedConnection();
        QVERIFY(QFile::remove(m_fx->file()));
        QCOMPARE(PrepareBackupChoice(other() + QStringLiteral("Backup.mdb")),
                 BackupChoice::NoDatabase);
        QVERIFY(!QFileInfo::exists(other() + QStringLiteral("Backup.mdb")));
    }

    void closingWritesWhatIsThere_data()
    {
        QTest::addColumn<bool>("databaseThere");
        QTest::addColumn<bool>("backupFolderHasFile");
        QTest::newRow("both folders written") << true << true;
        QTest::newRow("no KOV.mdb: database folder kept") << false << true;
        QTest::newRow("empty backup folder: not written") << true << false;
    }
    void closingWritesWhatIsThere()
    {
        QFETCH(bool, databaseThere);
        QFETCH(bool, backupFolderHasFile);
        QTemporaryDir backupDir;
        if (databaseThere)
            writeFile(other() + QStringLiteral("KOV.mdb"), "x");
        if (backupFolderHasFile)
            writeFile(backupDir.path() + QStringLiteral("/anything.txt"), "x");
        const QString dbBefore = GetRegText(kRegDatabase, QStringLiteral("DBPath1"), {});
        const QString backupBefore = GetRegText(kRegDatabase, QStringLiteral("BackupPath1"), {});

        DatabaseOptionValues v;
        v.autoBackup = 1;
        v.promptUpd = 1;
        v.promptDel = 0;
        v.backupPeriod = 45;
        v.databaseFolder = other();
        v.backupFolder = backupDir.path();
        QVERIFY(SaveDatabaseOptions(v));

        QCOMPARE(GetRegNumber(kRegDatabase, QStringLiteral("AutoBackup"), -1), 1);
        QCOMPARE(GetRegNumber(kRegDatabase, QStringLiteral("PromptUpd"), -1), 1);
        QCOMPARE(GetRegNumber(kRegDatabase, QStringLiteral("PromptDel"), -1), 0);
        QCOMPARE(GetRegNumber(kRegDatabase, QStringLiteral("BackupPeriod"), -1), 45);
        QCOMPARE(GetRegText(kRegDatabase, QStringLiteral("DBPath1"), {}),
                 databaseThere ? other() : dbBefore);
        QCOMPARE(GetRegText(kRegDatabase, QStringLiteral("BackupPath1"), {}),
                 backupFolderHasFile ? backupDir.path() + QLatin1Char('/') : backupBefore);
        const DatabaseOptionValues read = ReadDatabaseOptions();
        QCOMPARE(read.backupPeriod, 45);
        QCOMPARE(read.autoBackup, 1);
    }

    void backupAndRestoreRoundTrip()
    {
        addMember(QStringLiteral("Aminah"));
        const QString backup = GetBackupFolder(1) + kBackupFileName;
        BackupDatabaseTo(backup);
        addMember(QStringLiteral("Badrul")); // made after the backup
        QCOMPARE(memberCount(m_fx->file()), 2);

        const ino_t inode = inodeOf(m_fx->file());
        const QString keptFile = RestoreDatabaseFrom(backup);
        QCOMPARE(memberCount(m_fx->file()), 1);
        // The replaced file is kept whole, with the member made after the backup.
        const QStringList kept =
            QDir(m_fx->folder()).entryList({QStringLiteral("KOV-replaced-*.mdb")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(keptFile, m_fx->folder() + kept.first());
        QCOMPARE(memberCount(m_fx->folder() + kept.first()), 2);
        // The backup and the kept file hold the members' data: readable by their owner only.
        QCOMPARE(modeOf(backup), 0600);
        QCOMPARE(modeOf(keptFile), 0600);
        // The backup's pages were written into the file through the engine: it is still the
        // file a program outside may hold open, and nothing is left beside it.
        QCOMPARE(inodeOf(m_fx->file()), inode);
        QVERIFY(QDir(m_fx->folder()).entryList({QStringLiteral("*.part*")}).isEmpty());
        // The program goes on with the restored file.
        QCOMPARE(SharedConnection().scalar(QStringLiteral("SELECT count(*) FROM Member")).toInt(),
                 1);
    }

    void restoreRefusesABadBackup_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("missing") << 0;
        QTest::newRow("not a database") << 1;
        QTest::newRow("another key") << 2;
        QTest::newRow("lacks a table") << 3;
        QTest::newRow("damaged") << 4;
    }
    void restoreRefusesABadBackup()
    {
        QFETCH(int, kind);
        addMember(QStringLiteral("Aminah"));
        const QString backup = other() + QStringLiteral("Backup.mdb");
        if (kind == 1)
            writeFile(backup, QByteArray(4096, 'x'));
        if (kind == 2) {
            Connection c(backup, "another key", Connection::Mode::Create);
            c.exec(QStringLiteral("CREATE TABLE Member (MemNo INTEGER)"));
        }
        if (kind == 3) {
            BackupDatabaseTo(backup);
            Connection c(backup, DatabaseKey());
            c.exec(QStringLiteral("DROP TABLE OpLog"));
        }
        if (kind == 4) {
            {
                Connection db(m_fx->file(), DatabaseKey());
                addBookings(db, 400, 100);
            }
            BackupDatabaseTo(backup);
            QFile f(backup);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(f.size() / 2));
            f.write(QByteArray(3000, 'x'));
        }
        const QByteArray before = fileHash(m_fx->file());
        try {
            RestoreDatabaseFrom(backup);
            QFAIL("the bad backup was taken");
        } catch (const DbError& e) {
            if (kind == 3)
                QVERIFY(e.text().contains(QStringLiteral("OpLog")));
            // Said as every refusal of a restore says it.
            QVERIFY2(e.text().endsWith(kNotRestored), qPrintable(e.text()));
        }
        QCOMPARE(memberCount(m_fx->file()), 1);
        QVERIFY(QDir(m_fx->folder())
                    .entryList({QStringLiteral("KOV-replaced-*")}, QDir::Files)
                    .isEmpty());
        Q_UNUSED(before);
    }

    // The disk fills at every write of the restore in turn: whatever fails, the database file
    // is afterwards the backup's or exactly as it was, never missing or half-written, and
    // the user is told the real cause. A database file that cannot be read is moved aside
    // and put back the same way.
    void restoreOnAFullDiskKeepsTheDatabase_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::newRow("a readable database") << true;
        QTest::newRow("a database file that cannot be read") << false;
    }
    void restoreOnAFullDiskKeepsTheDatabase()
    {
        QFETCH(bool, readable);
        const QString backup = makeLiveAndLargerBackup();
        if (!readable)
            writeFile(m_fx->file(), QByteArray(8192, 'x'));
        const QString pristine = other() + QStringLiteral("pristine.mdb");
        QVERIFY(QFile::copy(m_fx->file(), pristine));
        const QByteArray before = fileHash(pristine);

        FullDiskVfs disk;
        auto fresh = [&] {
            CloseSharedConnection();
            for (const QString& f :
                 QDir(m_fx->folder()).entryList({QStringLiteral("KOV*")}, QDir::Files))
                QFile::remove(m_fx->folder() + f);
            QVERIFY(QFile::copy(pristine, m_fx->file()));
        };
        // How many writes the whole restore makes; the disk then fills at each of the first
        // ones, at points spread over the rest, and at each of the last ones.
        fresh();
        disk.fillAtWrite(0);
        RestoreDatabaseFrom(backup);
        const int writes = disk.writes();
        QVERIFY(writes > 20);
        QList<int> points;
        for (int n = 1; n <= writes + 1; ++n)
            if (n <= 4 || n >= writes - 2 || n % std::max(1, writes / 12) == 0)
                points << n;
        int refused = 0, restoredAfterTheDiskFilled = 0;
        for (int n : points) {
            fresh();
            disk.fillAtWrite(n);
            bool restored = true;
            QString why;
            try {
                RestoreDatabaseFrom(backup);
            } catch (const DbError& e) {
                restored = false;
                why = e.text();
            }
            const bool filled = disk.filled();
            disk.fillAtWrite(0);
            CloseSharedConnection();
            const QString tag = QStringLiteral("disk full at write %1: %2").arg(n).arg(why);
            checkWholeOrRestored(restored, before, tag, readable);
            if (restored) {
                QVERIFY2(filled || n > writes, qPrintable(tag));
                if (filled)
                    ++restoredAfterTheDiskFilled;
            } else {
                ++refused;
                QVERIFY2(filled, qPrintable(tag));
                QVERIFY2(why.endsWith(kNotRestored), qPrintable(tag));
                QVERIFY2(why.contains(QStringLiteral("database or disk is full")), qPrintable(tag));
            }
            if (restored && readable) {
                const QStringList kept =
                    QDir(m_fx->folder())
                        .entryList({QStringLiteral("KOV-replaced-*.mdb")}, QDir::Files);
                QCOMPARE(kept.size(), 1);
                QCOMPARE(memberCount(m_fx->folder() + kept.first()), 2);
            }
        }
        QVERIFY(refused > 3);
        if (readable) // the restored pages reached the file's log before the disk filled
            QVERIFY(restoredAfterTheDiskFilled > 0);
        // Done at last on a disk with room.
        checkWholeOrRestored(true, before, QStringLiteral("room on the disk"));
    }

    // A small file system: a restore it has no room for is refused before anything is
    // written, saying how much is missing; one that fills up while it runs (another program
    // takes the room) leaves the database as it was or restored.
    void restoreOnASmallFileSystem()
    {
        const QString backup = other() + kBackupFileName;
        {
            Connection db(m_fx->file(), DatabaseKey());
            db.execute(QStringLiteral("INSERT INTO Member (MName) VALUES ('Aminah')"));
            addBookings(db, 300, 500);
        }
        BackupDatabaseTo(backup);
        CloseSharedConnection();
        {
            Connection db(m_fx->file(), DatabaseKey());
            db.execute(QStringLiteral("INSERT INTO Member (MName) VALUES ('Badrul')"));
            addBookings(db, 900, 500);
        }
        CloseSharedConnection();
        const qint64 live = QFileInfo(m_fx->file()).size();
        const qint64 saved = QFileInfo(backup).size();
        // Room for the database and half the backup: the restore needs more.
        SmallDisk small;
        if (!small.mount(live + saved / 2))
            QSKIP("a small file system can be mounted by root only; the injected full disk "
                  "above covers the same paths");
        const QString folder = small.folder();
        QVERIFY(QFile::copy(m_fx->file(), folder + kDatabaseFileName));
        SetRegValue(kRegDatabase, QStringLiteral("DBPath1"), folder, REG_SZ);
        const QString database = folder + kDatabaseFileName;
        QCOMPARE(DatabaseFile(), database);
        const QByteArray before = fileHash(database);
        const QStringList files = listing(folder);

        try {
            CheckRestoreRoom(backup);
            QFAIL("a restore without room was not refused");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("more must be made free")),
                     qPrintable(e.text()));
        }
        try {
            RestoreDatabaseFrom(backup);
            QFAIL("a restore without room was done");
        } catch (const DbError& e) {
            QVERIFY2(e.text().endsWith(kNotRestored), qPrintable(e.text()));
            QVERIFY2(e.text().contains(QStringLiteral("more must be made free")),
                     qPrintable(e.text()));
        }
        CloseSharedConnection();
        QCOMPARE(fileHash(database), before);
        QCOMPARE(listing(folder), files);

        // The room is there when the restore is checked, and taken while it runs.
        QVERIFY(small.mount(3 * live + 2 * saved));
        FullDiskVfs disk;
        disk.onFill([&] {
            QFile fill(folder + QStringLiteral("filler"));
            if (!fill.open(QIODevice::WriteOnly))
                return;
            const QByteArray block(64 * 1024, 'f');
            while (fill.write(block) == block.size() && fill.flush())
                ;
        });
        freshCopy(folder);
        disk.fillAtWrite(0);
        RestoreDatabaseFrom(backup);
        const int writes = disk.writes();
        // Through the copy kept of the database, the backup's pages in its log, and their
        // move into the file.
        for (int n : {1, writes / 5, 2 * writes / 5, 3 * writes / 5, 4 * writes / 5, writes - 2}) {
            freshCopy(folder);
            disk.fillAtWrite(n);
            bool restored = true;
            QString why;
            try {
                RestoreDatabaseFrom(backup);
            } catch (const DbError& e) {
                restored = false;
                why = e.text();
            }
            disk.fillAtWrite(0);
            CloseSharedConnection();
            const QString tag = QStringLiteral("full at write %1: %2").arg(n).arg(why);
            QVERIFY2(QFileInfo::exists(database), qPrintable(tag));
            if (!restored) {
                QVERIFY2(why.contains(QStringLiteral("full")), qPrintable(tag));
                QVERIFY2(fileHash(database) == before, qPrintable(tag));
            }
            QFile::remove(folder + QStringLiteral("filler"));
            Connection c(database, DatabaseKey());
            QCOMPARE(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                     QStringLiteral("ok"));
            QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM Member")).toInt(),
                     restored ? 1 : 2);
        }
    }

    // A backup is only read: its bytes, its folder and the files beside it stay as they
    // were, and the engine opens nothing but the backup itself there, read-only (its reader
    // takes the engine's locks, and needs no log beside it). The backup made by this program,
    // or written by another tool, with a rollback journal.
    void theBackupIsOnlyRead_data()
    {
        QTest::addColumn<bool>("anotherTool");
        QTest::newRow("made by this program") << false;
        QTest::newRow("written by another tool") << true;
    }
    void theBackupIsOnlyRead()
    {
        QFETCH(bool, anotherTool);
        addMember(QStringLiteral("Aminah"));
        const QString backup = other() + kBackupFileName;
        BackupDatabaseTo(backup);
        if (anotherTool) {
            Connection c(backup, DatabaseKey());
            c.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
        addMember(QStringLiteral("Badrul"));
        CloseSharedConnection();
        const QByteArray bytes = fileHash(backup);
        const QStringList files = listing(other());
        const QDateTime modified = QFileInfo(backup).lastModified();

        FullDiskVfs engineFiles; // lists what the engine opens
        engineFiles.clear();
        RestoreDatabaseFrom(backup);
        QCOMPARE(memberCount(m_fx->file()), 1);
        QCOMPARE(fileHash(backup), bytes);
        QCOMPARE(listing(other()), files);
        QCOMPARE(QFileInfo(backup).lastModified(), modified);
        for (const QString& opened : engineFiles.opened())
            if (opened.startsWith(QFileInfo(backup).absoluteFilePath()))
                QCOMPARE(opened, QFileInfo(backup).absoluteFilePath() + QStringLiteral("|ro"));
    }

    // A backup made before whole cents and the search's indexes gets them with the restore,
    // as the start-up gives them to an older file, not at the next start.
    void aRestoredOlderBackupIsBroughtUpToDate()
    {
        const QString backup = other() + kBackupFileName;
        BackupDatabaseTo(backup);
        {
            Connection c(backup, DatabaseKey());
            makeOlder(c);
            c.execute(QStringLiteral("INSERT INTO Booking (CustIC, BDate, Pay, OPay, BDone) "
                                     "VALUES ('800101-14-0001', 46000, 0.125, 1.0999999, 1)"));
            c.execute(QStringLiteral("INSERT INTO Member (MemNo, CurUsage, MaxUsage) VALUES "
                                     "(7, 2.675, 9.995)"));
        }
        CloseSharedConnection();
        RestoreDatabaseFrom(backup);
        Connection c(m_fx->file(), DatabaseKey());
        QCOMPARE(MissingSearchIndexes(c), 0);
        QVERIFY(HasSessionStartDay(c));
        QVERIFY(c.scalar(QStringLiteral("PRAGMA user_version")).toLongLong() & 1);
        QCOMPARE(c.scalar(QStringLiteral("SELECT Pay || '/' || OPay FROM Booking")).toString(),
                 QStringLiteral("0.13/1.1"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT CurUsage || '/' || MaxUsage FROM Member WHERE "
                                         "MemNo = 7"))
                     .toString(),
                 QStringLiteral("2.68/10.0"));
    }

    // An older backup (money not in whole cents, no search indexes) on a small file system:
    // the room check counts the steps that bring it up to date, not only the copy; and a
    // step that still fails (the disk filled meanwhile) is told, with what to do.
    void restoreOfAnOlderBackupOnASmallFileSystem()
    {
        const QString backup = other() + kBackupFileName;
        {
            Connection db(m_fx->file(), DatabaseKey());
            addBookings(db, 3000, 200);
            db.exec(QStringLiteral("UPDATE Booking SET Pay = 0.125"));
        }
        BackupDatabaseTo(backup);
        CloseSharedConnection();
        {
            Connection c(backup, DatabaseKey());
            c.exec(QStringLiteral("PRAGMA user_version=0"));
            c.exec(QStringLiteral("UPDATE Booking SET Pay = 0.125"));
            for (const char* index : {"BookingByCustICNoCase", "BookingReportOrder",
                                      "BookingChartOrder", "BookingByBDone", "BookingByStation"})
                c.exec(QStringLiteral("DROP INDEX %1").arg(QLatin1String(index)));
            c.exec(QStringLiteral("VACUUM"));
        }
        {
            Connection db(m_fx->file(), DatabaseKey());
            db.exec(QStringLiteral("DELETE FROM Booking"));
            db.exec(QStringLiteral("VACUUM"));
        }
        const qint64 live = QFileInfo(m_fx->file()).size();
        const qint64 saved = QFileInfo(backup).size();
        // Room for the copy kept of the database, the backup's pages in the log and the
        // file's growth, with a little to spare: not for the up-to-date steps as well.
        const qint64 copyOnly = live + saved + saved / 100 + saved + 256 * 1024;
        SmallDisk small;
        if (!small.mount(live + copyOnly + 256 * 1024))
            QSKIP("a small file system can be mounted by root only");
        const QString folder = small.folder();
        const QString database = folder + kDatabaseFileName;
        freshCopy(folder);
        SetRegValue(kRegDatabase, QStringLiteral("DBPath1"), folder, REG_SZ);
        QCOMPARE(DatabaseFile(), database);
        const QByteArray before = fileHash(database);

        for (bool check : {true, false}) {
            try {
                if (check)
                    CheckRestoreRoom(backup);
                else
                    RestoreDatabaseFrom(backup);
                QFAIL("a restore without room for its up-to-date steps was not refused");
            } catch (const DbError& e) {
                QVERIFY2(e.text().contains(QStringLiteral("brought up to date")),
                         qPrintable(e.text()));
                QVERIFY2(e.text().contains(QStringLiteral("more must be made free")),
                         qPrintable(e.text()));
            }
        }
        CloseSharedConnection();
        QCOMPARE(fileHash(database), before);

        // With the room there, the disk fills during the steps themselves.
        QVERIFY(small.mount(4 * (live + copyOnly) + 8 * saved));
        freshCopy(folder);
        FullDiskVfs disk;
        disk.fillAtWrite(0);
        QString unfinished;
        RestoreDatabaseFrom(backup, &unfinished);
        QCOMPARE(unfinished, QString());
        const int writes = disk.writes();
        // Wherever the disk fills: a restored file that was not brought up to date says so.
        int told = 0;
        for (int n : {writes - 3, writes - 20, writes - 60, writes - 150, writes * 3 / 4}) {
            freshCopy(folder);
            disk.fillAtWrite(n);
            unfinished.clear();
            bool restored = true;
            try {
                RestoreDatabaseFrom(backup, &unfinished);
            } catch (const DbError&) {
                restored = false;
            }
            disk.fillAtWrite(0);
            CloseSharedConnection();
            const QString tag = QStringLiteral("full at write %1: %2").arg(n).arg(unfinished);
            Connection c(database, DatabaseKey());
            QCOMPARE(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                     QStringLiteral("ok"));
            if (!restored) {
                QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM Booking")).toInt(), 0);
                continue;
            }
            QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM Booking")).toInt(), 3000);
            const bool upToDate =
                MissingSearchIndexes(c) == 0 &&
                (c.scalar(QStringLiteral("PRAGMA user_version")).toLongLong() & 1);
            if (upToDate)
                continue;
            ++told;
            QVERIFY2(unfinished.startsWith(QStringLiteral("The database has been restored from "
                                                          "the backup, but ")),
                     qPrintable(tag));
            QVERIFY2(unfinished.contains(QStringLiteral("could not be brought up to date")),
                     qPrintable(tag));
            QVERIFY2(unfinished.contains(QStringLiteral("Make room on the disk of ") +
                                         QDir::toNativeSeparators(QDir::cleanPath(folder))),
                     qPrintable(tag));
        }
        QVERIFY(told > 0);
    }

    // The room a restore asks for is what it takes at its height on the disk: never less
    // (the disk would fill halfway) and not much more (a restore that fits would be
    // refused). Measured on a file system of its own, with an older backup, which is
    // brought up to date as it is restored (over a database smaller and larger than the
    // backup, and with keys an index's page cannot hold whole), and with one already up to
    // date.
    void restoreRoomIsWhatTheRestoreTakes_data()
    {
        QTest::addColumn<bool>("older");
        QTest::addColumn<int>("liveRows");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("textBytes");
        QTest::newRow("older backup, smaller database") << true << 0 << 30000 << 20;
        QTest::newRow("older backup, larger database") << true << 60000 << 30000 << 20;
        QTest::newRow("up-to-date backup, smaller database") << false << 0 << 30000 << 20;
        QTest::newRow("older backup, long keys") << true << 0 << 8000 << 200;
    }
    void restoreRoomIsWhatTheRestoreTakes()
    {
        QFETCH(bool, older);
        QFETCH(int, liveRows);
        QFETCH(int, rows);
        QFETCH(int, textBytes);
        const QString backup = other() + kBackupFileName;
        {
            Connection db(m_fx->file(), DatabaseKey());
            addBookings(db, rows, textBytes);
            if (older)
                db.exec(QStringLiteral("UPDATE Booking SET Pay = 0.125, OPay = 1.0999999"));
        }
        BackupDatabaseTo(backup);
        CloseSharedConnection();
        if (older) {
            Connection c(backup, DatabaseKey());
            makeOlder(c);
            c.exec(QStringLiteral("VACUUM"));
        }
        {
            Connection db(m_fx->file(), DatabaseKey());
            db.exec(QStringLiteral("DELETE FROM Booking"));
            if (liveRows > 0)
                addBookings(db, liveRows, 20);
            db.exec(QStringLiteral("VACUUM"));
        }
        const qint64 live = QFileInfo(m_fx->file()).size();
        const qint64 saved = QFileInfo(backup).size();
        SmallDisk disk;
        if (!disk.mount(4 * (live + saved) + 64 * 1024 * 1024))
            QSKIP("a small file system can be mounted by root only");
        const QString folder = disk.folder();
        freshCopy(folder);
        SetRegValue(kRegDatabase, QStringLiteral("DBPath1"), folder, REG_SZ);
        QCOMPARE(DatabaseFile(), folder + kDatabaseFileName);

        // As the window asks: the database open, the figure taken, then the restore.
        const qint64 figure = RestoreRoomNeeded(backup);
        DiskPeak use(folder);
        QString unfinished;
        RestoreDatabaseFrom(backup, &unfinished);
        const qint64 peak = use.peak();
        QCOMPARE(unfinished, QString());
        const QString figures =
            QStringLiteral("database %1 KB, backup %2 KB: the restore took %3 KB at its height, "
                           "and asked for %4 KB")
                .arg(live / 1024)
                .arg(saved / 1024)
                .arg(peak / 1024)
                .arg(figure / 1024);
        QVERIFY2(peak > saved, qPrintable(figures));
        // Beyond what the files held on this file system (bytes, exactly): a margin for one
        // that allocates in blocks and extents.
        constexpr qint64 margin = 2 * 1024 * 1024;
        QVERIFY2(figure >= peak + margin, qPrintable(figures));
        QVERIFY2(figure <= peak * 3 / 2, qPrintable(figures));
        CloseSharedConnection();
        Connection c(folder + kDatabaseFileName, DatabaseKey());
        QCOMPARE(MissingSearchIndexes(c), 0);
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM Booking")).toInt(), rows);
    }

    // The program's end during the restore's own work stops it at its next read or write:
    // before the restored data is in the database's log, the database is as it was; after,
    // it is the restored one, whole, and moving it into the file waits for the next start.
    void theProgramsEndStopsTheRestore_data()
    {
        QTest::addColumn<QByteArray>("at"); // the first write to this file, then the end
        QTest::addColumn<bool>("restored");
        QTest::newRow("copying the database as it is") << QByteArray(".mdb.part") << false;
        QTest::newRow("writing the backup into the log") << QByteArray("KOV.mdb-wal") << false;
        QTest::newRow("moving the log into the file") << QByteArray("KOV.mdb") << true;
    }
    void theProgramsEndStopsTheRestore()
    {
        QFETCH(QByteArray, at);
        QFETCH(bool, restored);
        const QString backup = makeLiveAndLargerBackup();
        const QByteArray before = fileHash(m_fx->file());
        const CheckedBackup checked = CheckBackupFile(backup);

        FirstWrite end(at);
        int asked = 0;
        QString unfinished, refused;
        try {
            RestoreDatabaseFrom(checked, &unfinished, [&] {
                ++asked;
                return end.seen();
            });
        } catch (const DbError& e) {
            refused = e.text();
        }
        QVERIFY(end.seen());
        QVERIFY(asked > 0);
        QCOMPARE(refused.isEmpty(), restored);
        if (restored) {
            // The program's end (here, the last connection's close) moves the data into the
            // file: the next start has nothing to finish.
            QVERIFY2(unfinished.contains(QStringLiteral("its end moves it there")),
                     qPrintable(unfinished));
            QVERIFY2(!unfinished.contains(QStringLiteral("The next start finishes")),
                     qPrintable(unfinished));
            QCOMPARE(QDir(m_fx->folder())
                         .entryList({QStringLiteral("KOV-replaced-*.mdb")}, QDir::Files)
                         .size(),
                     1);
        } else {
            QVERIFY2(refused.endsWith(kNotRestored), qPrintable(refused));
            QCOMPARE(fileHash(m_fx->file()), before);
        }
        CloseSharedConnection();
        checkWholeOrRestored(restored, before, QString::fromLatin1(at), true);
        // The next connection's close left nothing in a log for the next start.
        QVERIFY(!QFileInfo::exists(m_fx->file() + QStringLiteral("-wal")));
    }

    // Another program writes into the backup while the restore copies the database as it is,
    // or while it writes the backup's pages into the database: through the engine, the write
    // waits for the restore (it is refused at once here) and what is restored is what was
    // checked; without the engine's locks (bytes of a changed copy written over it), the
    // restore is refused before it commits, and the database is as it was. Either way the
    // database is whole.
    void aBackupWrittenDuringTheRestoreIsNotTaken_data()
    {
        QTest::addColumn<QByteArray>("at"); // the file whose writes mark the phase
        QTest::addColumn<int>("write");     // which of them
        QTest::addColumn<bool>("locks");    // the writer takes the engine's locks
        QTest::newRow("copying the database as it is, through the engine")
            << QByteArray(".mdb.part") << 3 << true;
        QTest::newRow("copying the database as it is, without the engine's locks")
            << QByteArray(".mdb.part") << 3 << false;
        QTest::newRow("writing the backup's pages, through the engine")
            << QByteArray("KOV.mdb-wal") << 20 << true;
        QTest::newRow("writing the backup's pages, without the engine's locks")
            << QByteArray("KOV.mdb-wal") << 20 << false;
    }
    void aBackupWrittenDuringTheRestoreIsNotTaken()
    {
        QFETCH(QByteArray, at);
        QFETCH(int, write);
        QFETCH(bool, locks);
        const char* const change = "UPDATE Member SET MName = 'CHANGED-AFTER-CHECK'; UPDATE "
                                   "Booking SET Pay = Pay + 1 WHERE BookNo % 50 = 0";
        // A backup larger than the engine's cache, so that its pages reach the database's log
        // while it is still being read; a smaller database.
        const QString backup = makeLiveAndLargerBackup(4000, 200);
        const QString checkedContent = contentOf(backup);
        // The backup's bytes as another program changes them.
        const QString changedFile = other() + QStringLiteral("Changed.mdb");
        QVERIFY(QFile::copy(backup, changedFile));
        QCOMPARE(outsideWrite(changedFile, change), SQLITE_OK);
        QVERIFY(contentOf(changedFile) != checkedContent);
        QFile changedBytes(changedFile);
        QVERIFY(changedBytes.open(QIODevice::ReadOnly));
        const QByteArray changed = changedBytes.readAll();
        const QByteArray before = fileHash(m_fx->file());

        const CheckedBackup checked = CheckBackupFile(backup);
        // Opened before and closed after the restore: closing a handle drops the locks the
        // process holds on the file.
        const int raw = ::open(QFile::encodeName(backup).constData(), O_WRONLY);
        QVERIFY(raw >= 0);
        int written = -1;
        CopyHold phase(write, true, at);
        phase.atHold = [&] {
            if (locks) {
                written = outsideWrite(backup, change);
            } else {
                written = ::pwrite(raw, changed.constData(), size_t(changed.size()), 0) ==
                                      changed.size() &&
                                  ::ftruncate(raw, changed.size()) == 0
                              ? SQLITE_OK
                              : SQLITE_IOERR;
            }
        };
        bool restored = true;
        QString why, unfinished;
        try {
            RestoreDatabaseFrom(checked, &unfinished);
        } catch (const DbError& e) {
            restored = false;
            why = e.text();
        }
        CloseSharedConnection();
        ::close(raw);
        const QString tag = QStringLiteral("%1: %2").arg(QString::fromLatin1(at), why);
        QVERIFY2(written != -1, qPrintable(tag)); // the phase was reached
        if (locks) {
            // The write waited for the restore's read lock on the backup.
            QCOMPARE(written & 0xFF, SQLITE_BUSY);
            QVERIFY2(restored, qPrintable(tag));
            QCOMPARE(contentOf(m_fx->file()), checkedContent);
            QCOMPARE(contentOf(backup), checkedContent);
        } else {
            QVERIFY2(!restored, qPrintable(tag));
            QVERIFY2(why.contains(QStringLiteral("changed since it was checked")), qPrintable(tag));
            QVERIFY2(why.endsWith(kNotRestored), qPrintable(tag));
            QCOMPARE(fileHash(m_fx->file()), before);
            QVERIFY(QDir(m_fx->folder())
                        .entryList({QStringLiteral("KOV-replaced-*")}, QDir::Files)
                        .isEmpty());
        }
        QVERIFY(QDir(m_fx->folder()).entryList({QStringLiteral("*.part*")}).isEmpty());
        Connection c(m_fx->file(), DatabaseKey());
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
    }

    // A backup replaced after its check is not restored: the restore reads what was checked
    // or nothing.
    void aBackupChangedAfterItsCheckIsRefused()
    {
        const QString backup = makeLiveAndLargerBackup();
        const CheckedBackup checked = CheckBackupFile(backup);
        // A whole backup, but not the one checked, moved in as another program would.
        const QString another = other() + QStringLiteral("Another.mdb");
        BackupDatabaseTo(another);
        CloseSharedConnection();
        QVERIFY(QFile::rename(backup, backup + QStringLiteral(".old")));
        QVERIFY(QFile::rename(another, backup));
        const QByteArray before = fileHash(m_fx->file());
        try {
            RestoreDatabaseFrom(checked);
            QFAIL("a backup other than the one checked was restored");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("changed since it was checked")),
                     qPrintable(e.text()));
            QVERIFY2(e.text().endsWith(kNotRestored), qPrintable(e.text()));
        }
        QCOMPARE(fileHash(m_fx->file()), before);
        checkWholeOrRestored(false, before, QStringLiteral("changed"));
    }

    // A connection of ours still open: nothing is replaced, and nothing waits for later.
    void restoreRefusedWhileTheDatabaseIsOpen()
    {
        addMember(QStringLiteral("Aminah"));
        const QString backup = GetBackupFolder(1) + kBackupFileName;
        BackupDatabaseTo(backup);
        addMember(QStringLiteral("Badrul"));
        {
            Connection window(m_fx->file(), DatabaseKey()); // a window holds the database
            try {
                RestoreDatabaseFrom(backup);
                QFAIL("restored under an open connection");
            } catch (const DbError& e) {
                QVERIFY(e.text().contains(QStringLiteral("still in use")));
                QVERIFY2(e.text().endsWith(kNotRestored), qPrintable(e.text()));
            }
        }
        QCOMPARE(memberCount(m_fx->file()), 2);
        QVERIFY(!QFileInfo::exists(PendingRestoreFile()));
        QVERIFY(QDir(m_fx->folder())
                    .entryList({QStringLiteral("KOV-replaced-*")}, QDir::Files)
                    .isEmpty());
        // The backup file named as the database itself is refused before anything.
        try {
            RestoreDatabaseFrom(m_fx->file());
            QFAIL("the database file was restored from itself");
        } catch (const DbError& e) {
            QVERIFY2(e.text().endsWith(kNotRestored), qPrintable(e.text()));
        }
        QCOMPARE(memberCount(m_fx->file()), 2);
    }

    // Every backup this program has made is restored from a medium that cannot be written (a
    // write-protected stick, a CD), and nothing is made beside it: one made by an older
    // version, whose header says the engine keeps a log beside it, too. What is restored is
    // what was checked.
    void aBackupIsRestoredFromReadOnlyMedia_data()
    {
        QTest::addColumn<bool>("keepsALog"); // made by an older version
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("an older backup, in a folder that can be written") << true << false;
        QTest::newRow("an older backup, on a read-only medium") << true << true;
        QTest::newRow("a backup of this version, on a read-only medium") << false << true;
    }
    void aBackupIsRestoredFromReadOnlyMedia()
    {
        QFETCH(bool, keepsALog);
        QFETCH(bool, readOnly);
        SmallDisk media;
        if (!media.mount(16 * 1024 * 1024))
            QSKIP("a read-only file system can be mounted by root only");
        addMember(QStringLiteral("Aminah"));
        const QString backup = media.folder() + kBackupFileName;
        BackupDatabaseTo(backup);
        if (keepsALog) {
            // As an older version left it: the database's header, which keeps a log.
            Connection c(backup, DatabaseKey());
            QCOMPARE(c.scalar(QStringLiteral("PRAGMA journal_mode")).toString(),
                     QStringLiteral("wal"));
        }
        addMember(QStringLiteral("Badrul"));
        CloseSharedConnection();
        const QByteArray bytes = fileHash(backup);
        const QStringList files = listing(media.folder());
        QCOMPARE(files.size(), 1);
        if (readOnly)
            QVERIFY(media.makeReadOnly());

        const CheckedBackup checked = CheckBackupFile(backup);
        QCOMPARE(listing(media.folder()), files);
        if (!readOnly) {
            // Written over after its check without the engine's locks: what was checked is
            // what is restored.
            QFile f(backup);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.write(QByteArray(4096, 'x'));
        }
        RestoreDatabaseFrom(checked);
        QCOMPARE(memberCount(m_fx->file()), 1);
        QCOMPARE(keptCopies().size(), 1);
        if (readOnly)
            QCOMPARE(fileHash(backup), bytes);
        QCOMPARE(listing(media.folder()), files);
        // A private copy read in its place is gone with the restore.
        QVERIFY(QDir(m_fx->folder()).entryList({QStringLiteral("*.part*")}).isEmpty());
        CloseSharedConnection();
        Connection c(m_fx->file(), DatabaseKey());
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
    }

    // Another program commits into the database while the restore copies it as it is: its
    // write is in the copy kept, or waits for the restore and goes into the restored file, or
    // is refused ("database is locked"); it is never lost without a word.
    void aCommitDuringTheKeptCopyIsNotLost_data()
    {
        QTest::addColumn<bool>("waits"); // the writer waits for a lock held elsewhere
        QTest::newRow("a writer that does not wait") << false;
        QTest::newRow("a writer that waits") << true;
    }
    void aCommitDuringTheKeptCopyIsNotLost()
    {
        QFETCH(bool, waits);
        const char* const mark = "INSERT INTO Member (MName) VALUES ('RACE-MARK')";
        const QString backup = makeLiveAndLargerBackup(4000, 200);
        {
            // A database large enough for its copy to take many writes.
            Connection db(m_fx->file(), DatabaseKey());
            addBookings(db, 3000, 200);
        }
        CloseSharedConnection();
        const CheckedBackup checked = CheckBackupFile(backup);
        std::atomic<int> written{-1};
        std::atomic<bool> tried{false};
        std::thread writer;
        CopyHold copying(3, true, QByteArray(".mdb.part"));
        copying.atHold = [&] {
            if (!waits) {
                written = outsideWrite(m_fx->file(), mark);
                return;
            }
            writer = std::thread([&] { written = outsideWriteWaiting(m_fx->file(), mark, tried); });
            // Until it has tried: it waits, or it has committed.
            for (int i = 0; i < 1000 && !tried && written == -1; ++i)
                QThread::msleep(10);
        };
        QString unfinished;
        RestoreDatabaseFrom(checked, &unfinished);
        if (writer.joinable())
            writer.join();
        CloseSharedConnection();
        QVERIFY(written != -1);
        QCOMPARE(keptCopies().size(), 1);
        const int inKept =
            membersNamed(m_fx->folder() + keptCopies().first(), QStringLiteral("RACE-MARK"));
        const int inRestored = membersNamed(m_fx->file(), QStringLiteral("RACE-MARK"));
        const QString tag = QStringLiteral("the write: %1; in the kept copy %2, in the restored "
                                           "file %3")
                                .arg(int(written))
                                .arg(inKept)
                                .arg(inRestored);
        if (written == SQLITE_OK)
            QVERIFY2(inKept + inRestored == 1, qPrintable(tag));
        else
            QVERIFY2((written & 0xFF) == SQLITE_BUSY && inKept + inRestored == 0, qPrintable(tag));
        // The lock was the restore's: the writer came after it, or was refused.
        QVERIFY2(inKept == 0, qPrintable(tag));
        QVERIFY2(waits ? written == SQLITE_OK : (written & 0xFF) == SQLITE_BUSY, qPrintable(tag));
        QCOMPARE(memberCount(m_fx->folder() + keptCopies().first()), 2);
    }

    // The backup is let go when the restore commits, though the backup as checked lives on
    // (while the window shows the result): another program may write into it again.
    void theBackupIsLetGoAtTheCommit()
    {
        const QString backup = makeLiveAndLargerBackup();
        const CheckedBackup checked = CheckBackupFile(backup);
        RestoreDatabaseFrom(checked);
        QCOMPARE(memberCount(m_fx->file()), 1);
        QCOMPARE(outsideWrite(backup, "UPDATE Member SET MName = 'Later'"), SQLITE_OK);
    }

    // A kill at any moment of a restore leaves nothing that looks like what did not happen:
    // the next start finds the database restored and the copy of what it replaced kept, or
    // the database as it was and no such copy, and says in the log which.
    void aKillDuringTheRestoreLeavesWhatHappened_data()
    {
        QTest::addColumn<QByteArray>("at"); // the file whose write or sync is the kill's
        QTest::addColumn<int>("nth");
        QTest::addColumn<int>("moment");
        QTest::addColumn<bool>("restored");
        // What the kill left of the restore's files, by what follows the time in their
        // names (" 0" when empty); not looked at when empty.
        QTest::addColumn<QStringList>("left");
        QTest::newRow("copying the database as it is")
            << QByteArray(".mdb.part") << 3 << int(KillAt::AtWrite) << false << QStringList();
        // The copy's last sync (its fourth); then the mark is made, and its bytes are the
        // next write.
        QTest::newRow("the mark made, its bytes not yet written")
            << QByteArray(".mdb.part") << 4 << int(KillAt::AtTheNextWriteAfterSync) << false
            << QStringList{QStringLiteral(".mdb.part"), QStringLiteral(".mdb.restoring 0")};
        QTest::newRow("writing the backup into the log")
            << QByteArray("KOV.mdb-wal") << 1 << int(KillAt::AtWrite) << false << QStringList();
        // The log's header is synced as it is begun, the commit at its end.
        QTest::newRow("committed, the copy kept not yet named")
            << QByteArray("KOV.mdb-wal") << 2 << int(KillAt::AtSync) << true << QStringList();
        QTest::newRow("committed, the copy kept named, its mark not yet removed")
            << QByteArray() << 0 << int(KillAt::AfterNamingTheKeptCopy) << true
            << QStringList{QStringLiteral(".mdb"), QStringLiteral(".mdb.restoring")};
    }
    void aKillDuringTheRestoreLeavesWhatHappened()
    {
        QFETCH(QByteArray, at);
        QFETCH(int, nth);
        QFETCH(int, moment);
        QFETCH(bool, restored);
        QFETCH(QStringList, left);
        const QString backup = makeLiveAndLargerBackup();
        CloseSharedConnection();
        const pid_t child = ::fork();
        if (child == 0) {
            KillAt kill(at, nth, KillAt::Moment(moment));
            try {
                RestoreDatabaseFrom(backup);
            } catch (...) {
            }
            ::_exit(3);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "not killed at the phase");
        if (!left.isEmpty()) {
            QStringList found;
            for (const QFileInfo& f : QDir(m_fx->folder())
                                          .entryInfoList({QStringLiteral("KOV-replaced-*")},
                                                         QDir::Files | QDir::Hidden, QDir::Name)) {
                const QString end = f.fileName().mid(f.fileName().indexOf(QLatin1Char('.')));
                found << (f.size() == 0 ? end + QStringLiteral(" 0") : end);
            }
            QCOMPARE(found, left);
        }

        // The next start.
        QStringList log;
        {
            LogLines lines;
            StartupMaintenance work;
            work.run();
            QVERIFY(work.finish());
            log = lines.lines();
        }
        const QString said = log.join(QLatin1Char('\n'));
        QCOMPARE(memberCount(m_fx->file()), restored ? 1 : 2);
        QCOMPARE(bookingCount(m_fx->file()), restored ? 400 : 0);
        QCOMPARE(keptCopies().size(), restored ? 1 : 0);
        if (restored) {
            QCOMPARE(memberCount(m_fx->folder() + keptCopies().first()), 2);
            QVERIFY2(said.contains(QStringLiteral("kept ") + keptCopies().first()),
                     qPrintable(said));
        } else {
            QVERIFY2(said.contains(QStringLiteral("removed KOV-replaced-")), qPrintable(said));
        }
        QCOMPARE(QDir(m_fx->folder())
                     .entryList({QStringLiteral("*.part*"), QStringLiteral("*.restoring")},
                                QDir::Files | QDir::Hidden),
                 QStringList());
        CloseSharedConnection();
        Connection c(m_fx->file(), DatabaseKey());
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
    }

    // A restore that an older version left waiting for the next start is done only on the
    // user's word, asked with the time it was asked for.
    void waitingRestoreOfAnOlderVersion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("members");
        QTest::newRow("yes") << int(Prompter::Yes) << 1;
        QTest::newRow("no") << int(Prompter::No) << 2;
    }
    void waitingRestoreOfAnOlderVersion()
    {
        QFETCH(int, answer);
        QFETCH(int, members);
        addMember(QStringLiteral("Aminah"));
        BackupDatabaseTo(PendingRestoreFile());
        const QString target = PendingRestoreFile() + QStringLiteral(".target");
        writeFile(target, m_fx->file().toUtf8());
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime(QDate(2026, 3, 2), QTime(17, 45)),
                                  QFileDevice::FileModificationTime));
        }
        addMember(QStringLiteral("Badrul"));
        CloseSharedConnection();

        m_prompter->answer(answer);
        QCOMPARE(ApplyPendingRestore(), answer == Prompter::Yes);
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Restore Confirmation")});
        QVERIFY(m_prompter->shown().first().question);
        QVERIFY2(m_prompter->lastText().contains(QStringLiteral("02-03-2026 at 17:45")),
                 qPrintable(m_prompter->lastText()));
        QCOMPARE(memberCount(m_fx->file()), members);
        QVERIFY(!QFileInfo::exists(PendingRestoreFile()));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(!ApplyPendingRestore()); // asked once only
        QCOMPARE(m_prompter->shown().size(), 1);
    }

    void pendingRestoreForAnotherDatabaseIsDropped()
    {
        BackupDatabaseTo(PendingRestoreFile());
        writeFile(PendingRestoreFile() + QStringLiteral(".target"), m_fx->file().toUtf8());
        addMember(QStringLiteral("Badrul"));
        // The database folder was changed before the next start.
        BackupDatabaseTo(other() + QStringLiteral("KOV.mdb"));
        SetRegValue(kRegDatabase, QStringLiteral("DBPath1"), other(), REG_SZ);
        CloseSharedConnection();

        QVERIFY(!ApplyPendingRestore());
        QCOMPARE(memberCount(other() + QStringLiteral("KOV.mdb")), 1);
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Database Error")});
        QVERIFY(!QFileInfo::exists(PendingRestoreFile()));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseOptions)
#include "tst_dboptions.moc"
