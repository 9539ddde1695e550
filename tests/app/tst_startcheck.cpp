// The start-up finds a database file that cannot be used (damaged, empty, not ours, in a
// folder that cannot be written) before anything works on it: the user is told why and
// how to restore the backup, the file stays as it was, and the program stops. A settings
// file that cannot be read is kept beside the new one.
#include "../server/OutsideWriteLock.h"
#include "FullDiskVfs.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "app/ui/AppGlobals.h"
#include "app/ui/ShellRoutines.h"
#include "app/ui/StartupSequence.h"
#include "app/ui/frmSplash.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/Transaction.h"
#include "data/maintenance/DatabaseMaintenance.h"
#include "data/maintenance/StartCheck.h"
#include "operators/ui/frmIdleTimer.h"
#include "platform/EndSignals.h"
#include "platform/Registry.h"
#include "platform/SettingsStore.h"
#include "server/ui/frmServer.h"

#include <QCryptographicHash>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray contents(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Runs the code as an ordinary user when the tests run as root (who may write anywhere).
class OrdinaryUser
{
public:
    OrdinaryUser()
    {
        if (::getuid() == 0)
            m_switched = ::setresuid(65534, 65534, 0) == 0;
    }
    ~OrdinaryUser()
    {
        if (m_switched)
            (void)::setresuid(0, 0, 0);
    }

private:
    bool m_switched = false;
};
// Sets or clears the file's immutable mark as chattr does; false where the system refuses.
bool setImmutable(const QString& file, bool on)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Records what the splash looked like whenever the user was told something.
class SplashWatchingPrompter : public ScriptedPrompter
{
public:
    QWidget* splash = nullptr;
    QList<bool> splashShown;
    void message(const QString& text, const QString& title, Icon icon) override
    {
        splashShown << (splash && splash->isVisible());
        ScriptedPrompter::message(text, title, icon);
    }
};
} // namespace

class TestStartCheck : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    // Every read of the engine passes here, the check's too.
    std::unique_ptr<FullDiskVfs> m_disk;

    // Bookings enough for pages in the middle of the file, all moved into the file itself.
    void addBookings(int n)
    {
        Connection db(m_fx->file(), DatabaseKey());
        Transaction t(db);
        for (int i = 0; i < n; ++i)
            db.execute(QStringLiteral("INSERT INTO Booking (ComNo, CustIC, BDate, BDur, Pay, "
                                      "BDone) VALUES (?, ?, 46000, 60, 1.5, 1)"),
                       {i % 20 + 1, QStringLiteral("800101-14-%1").arg(i, 4, 10, QChar('0'))});
        t.commit();
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }

    void runStartup() { StartupSequence::run(StartupSequence::standardSteps(), {}); }

private Q_SLOTS:
    void initTestCase() { m_disk = std::make_unique<FullDiskVfs>(); }
    void cleanupTestCase() { m_disk.reset(); }
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        QuitFlag = false;
        DatabaseAccepted = false;
    }
    void cleanup()
    {
        delete ServerForm.data();
        delete IdleTimerForm.data();
        delete BalloonForm.data();
        m_prompter.reset();
        m_fx.reset();
        QuitFlag = false;
        EndRequestedBySignal = false;
    }

    void unusableFileStopsTheStart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("flipped bytes") << "flipped"
                                       << "is damaged";
        QTest::newRow("flipped bytes, a backup made before") << "flipped backup"
                                                             << "To restore the last backup";
        QTest::newRow("0 bytes") << "empty"
                                 << "is empty (0 bytes)";
        QTest::newRow("not a database") << "text"
                                        << "not a database of this program";
        QTest::newRow("another key") << "key"
                                     << "password";
        QTest::newRow("read-only folder") << "folder"
                                          << "cannot be written";
        QTest::newRow("missing") << "missing"
                                 << "was not found";
    }
    void unusableFileStopsTheStart()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        const QString file = m_fx->file();
        const QString folder = QFileInfo(file).absolutePath();
        if (kind.startsWith(QLatin1String("flipped"))) {
            addBookings(3000);
            if (kind.endsWith(QLatin1String("backup"))) {
                BackupDatabaseTo(GetBackupFolder(1) + kBackupFileName);
                CloseSharedConnection();
            }
            QByteArray bytes = contents(file);
            for (int i = 0; i < 16; ++i)
                bytes[bytes.size() / 2 + 100 + i] = char(~bytes[bytes.size() / 2 + 100 + i]);
            writeFile(file, bytes);
        } else if (kind == QLatin1String("empty")) {
            writeFile(file, {});
        } else if (kind == QLatin1String("text")) {
            writeFile(file, "These are the notes of the night shift.\n");
        } else if (kind == QLatin1String("key")) {
            QFile::remove(file);
            Connection other(file, "another café's key", Connection::Mode::Create);
            other.exec(QStringLiteral("CREATE TABLE Options (SuperName TEXT)"));
        } else if (kind == QLatin1String("missing")) {
            QFile::remove(file);
        }
        for (const char* journal : {"-wal", "-shm"})
            QVERIFY(!QFileInfo::exists(file + QLatin1String(journal)));
        const QByteArray before = contents(file);
        {
            std::unique_ptr<OrdinaryUser> user;
            if (kind == QLatin1String("folder")) {
                // The ordinary user may reach the folder and write the file, but not the
                // folder itself.
                QFile::setPermissions(file, QFileDevice::Permissions(0x6666));
                QFile::setPermissions(folder, QFileDevice::Permissions(0x7555));
                user = std::make_unique<OrdinaryUser>();
            }
            runStartup();
        }
        QFile::setPermissions(folder, QFileDevice::Permissions(0x7700));

        const QStringList said_ = m_prompter->textsTitled(QStringLiteral("Database Error"));
        QCOMPARE(said_.size(), 1);
        QVERIFY2(said_.first().contains(said), qPrintable(said_.first()));
        if (kind != QLatin1String("missing"))
            QVERIFY(said_.first().contains(QStringLiteral("nothing has been written")));
        // The advice fits the cause: a backup for a file that is lost, damaged or not ours;
        // the folder's rights for a folder that cannot be written; the password setting for
        // a file another key may open.
        const bool backupHelps = kind != QLatin1String("folder");
        QCOMPARE(said_.first().contains(GetBackupFolder(1) + kBackupFileName), backupHelps);
        if (kind == QLatin1String("folder"))
            QVERIFY(!said_.first().contains(QStringLiteral("kov-newdb")));
        // Without a backup, how to make a new file: the command with its argument.
        const bool noBackup = backupHelps && !kind.endsWith(QLatin1String("backup"));
        QCOMPARE(said_.first().contains(QCoreApplication::applicationDirPath() +
                                        QStringLiteral("/kov-newdb ") + file),
                 noBackup);
        if (kind == QLatin1String("key")) {
            QVERIFY(said_.first().contains(QStringLiteral("DBPassword")));
            // The restore's advice goes on the same sentence.
            QVERIFY2(said_.first().contains(QStringLiteral("Otherwise, no backup was found")),
                     qPrintable(said_.first()));
        }
        // The engine's own words come after the plain ones.
        if (const qsizetype engine = said_.first().indexOf(QStringLiteral("engine reported"));
            engine >= 0)
            QVERIFY(said_.first().indexOf(said) < engine);
        QVERIFY(QuitFlag);
        QVERIFY(!ServerForm); // the start-up went no further
        QCOMPARE(contents(file), before);
        // Refused by the first check: nothing was made beside the file.
        for (const char* journal : {"-wal", "-shm"})
            QVERIFY(!QFileInfo::exists(file + QLatin1String(journal)));
    }

    // The system's end (a real signal) during the check of a file read whole: the check stops
    // within a page, also while its connection opens, the start-up goes no further, and the
    // file is as it was, with nothing beside it.
    void aSignalStopsTheCheck_data()
    {
        QTest::addColumn<int>("atRead");
        QTest::newRow("while the check's connection opens") << 1;
        QTest::newRow("while the check reads the file") << 40;
    }
    void aSignalStopsTheCheck()
    {
        QFETCH(int, atRead);
        addBookings(3000);
        m_fx->closeDb();
        const QString file = m_fx->file();
        const QByteArray before = contents(file);
        QVERIFY(before.size() / 1024 > 10 * atRead);
        int ended = 0;
        SetEndProgramHandler([&ended] { ++ended; });
        EndSignals signals_;
        std::atomic<int> reads{0};
        std::atomic<int> readsAtSignal{-1};
        // The read that brought the signal waits until the signal is handled, so that what
        // is counted after it is what the check read once it had been told to stop.
        connect(&signals_, &EndSignals::endRequested, this, [&readsAtSignal, &reads](int n) {
            EndOnSignal(n);
            readsAtSignal = reads.load();
        });
        // The signal comes at the given read of the check, which goes on once it is handled.
        m_disk->onRead([&] {
            if (++reads != atRead)
                return;
            ::kill(::getpid(), SIGTERM);
            QElapsedTimer waited;
            waited.start();
            while (readsAtSignal < 0 && waited.elapsed() < 10000)
                QThread::msleep(1);
        });
        runStartup();
        m_disk->onRead({});
        SetEndProgramHandler({});
        QVERIFY(readsAtSignal >= atRead);
        QVERIFY2(
            reads - readsAtSignal <= 1,
            qPrintable(QStringLiteral("%1 reads after the signal").arg(reads - readsAtSignal)));
        QCOMPARE(ended, 1);
        QVERIFY(EndRequestedBySignal);
        QVERIFY(QuitFlag);
        QVERIFY(!DatabaseAccepted);
        QVERIFY(!ServerForm);
        QCOMPARE(contents(file), before);
        for (const char* journal : {"-wal", "-shm"})
            QVERIFY(!QFileInfo::exists(file + QLatin1String(journal)));
    }

    // The check is skipped only for a file exactly as the last clean end left it.
    void checkSkippedOnlyAfterACleanEnd_data()
    {
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("skipped");
        QTest::newRow("a clean end") << "clean" << true;
        QTest::newRow("no clean end recorded (a crash)") << "none" << false;
        QTest::newRow("a kill: the journal left beside the file") << "journal" << false;
        QTest::newRow("written by another program") << "written" << false;
        QTest::newRow("bytes changed, times put back") << "touched" << false;
        QTest::newRow("another file copied in its place") << "copied" << false;
    }
    void checkSkippedOnlyAfterACleanEnd()
    {
        QFETCH(QString, after);
        QFETCH(bool, skipped);
        addBookings(500);
        m_fx->closeDb();
        const QString file = m_fx->file();
        if (after != QLatin1String("none"))
            QVERIFY(RecordCleanEnd());
        QVERIFY(!QFileInfo::exists(file + QStringLiteral("-wal")));
        std::unique_ptr<Connection> held;
        if (after == QLatin1String("journal")) {
            held = std::make_unique<Connection>(file, DatabaseKey());
            held->execute(QStringLiteral("UPDATE Options SET CurSym = 'RM'"));
        } else if (after == QLatin1String("written")) {
            Connection other(file, DatabaseKey());
            other.execute(QStringLiteral("UPDATE Options SET CurSym = 'RM'"));
        } else if (after == QLatin1String("touched")) {
            // A flip in a page's bytes, the modification time set back as it was.
            struct stat st = {};
            QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
            QByteArray bytes = contents(file);
            for (int i = 0; i < 16; ++i)
                bytes[bytes.size() / 2 + 100 + i] = char(~bytes[bytes.size() / 2 + 100 + i]);
            {
                QFile f(file);
                QVERIFY(f.open(QIODevice::ReadWrite));
                f.write(bytes);
            }
            const struct timespec times[2] = {st.st_atim, st.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
        } else if (after == QLatin1String("copied")) {
            const QByteArray bytes = contents(file);
            QFile::remove(file);
            writeFile(file, bytes);
        }
        StartCheck check(file, DatabaseKey());
        check.run();
        QCOMPARE(check.skipped(), skipped);
        QCOMPARE(check.refusal().refused(), after == QLatin1String("touched"));
        if (after == QLatin1String("touched"))
            QCOMPARE(check.refusal().fault, FileRefusal::Fault::Damaged);
        // A file read whole was read to its end, as the splash shows.
        if (!skipped && !check.refusal().refused())
            QVERIFY(check.done() > 0 && check.total() >= QFileInfo(file).size());
        held.reset();
    }

    // Another program holds the file's write lock at the end: the end does not wait for it;
    // the file's state is then not recorded, and the next start checks the file.
    void cleanEndNotHeldUpByAnotherProgram()
    {
        m_fx->closeDb();
        SharedConnection().execute(QStringLiteral("UPDATE Options SET CurSym = 'RM'"));
        OutsideWriteLock lock(m_fx->file(), 4000);
        QVERIFY(lock.held());
        QVERIFY(!RecordCleanEnd());
        QVERIFY2(!lock.goes(), "the end waited for the other program's lock");
        QVERIFY(GetRegText(kRegDatabase, QStringLiteral("CleanEnd"), QString()).isEmpty());
    }

    // A file whose money was rounded at an earlier start is only looked at: another program's
    // write lock does not hold the start up.
    void roundedFileNotHeldUpByAnotherProgram_data()
    {
        QTest::addColumn<bool>("roundedBefore");
        QTest::newRow("rounded at an earlier start") << true;
        QTest::newRow("a new file") << false;
    }

    void roundedFileNotHeldUpByAnotherProgram()
    {
        QFETCH(bool, roundedBefore);
        if (roundedBefore)
            RoundStoredMoney(m_fx->db());
        OutsideWriteLock lock(m_fx->file(), 4000);
        QVERIFY(lock.held());
        RoundStoredMoney(m_fx->db());
        QVERIFY2(!lock.goes(), "the start waited for the other program's lock");
    }

    // The start-up takes a file as it was left without reading it, and forgets the record
    // once it works on the file.
    void startupForgetsTheRecordItWorksOn()
    {
        addBookings(100);
        m_fx->closeDb();
        QVERIFY(RecordCleanEnd());
        QVERIFY(!GetRegText(kRegDatabase, QStringLiteral("CleanEnd"), QString()).isEmpty());
        runStartup();
        QVERIFY(!QuitFlag);
        QVERIFY(DatabaseAccepted);
        QVERIFY(GetRegText(kRegDatabase, QStringLiteral("CleanEnd"), QString()).isEmpty());
    }

    // A message of the start-up is in front: the splash, which stays on top of every
    // window, steps aside before the message shows.
    void startupMessageInFrontOfTheSplash()
    {
        m_prompter.reset();
        SplashWatchingPrompter prompter;
        writeFile(m_fx->file(), "These are the notes of the night shift.\n");
        frmSplash splash;
        prompter.splash = &splash;
        splash.Load();
        splash.show();
        splash.RunStartup();
        QCOMPARE(prompter.textsTitled(QStringLiteral("Database Error")).size(), 1);
        QCOMPARE(prompter.splashShown, QList<bool>{false});
        QVERIFY(QuitFlag);
    }

    // A file marked immutable is refused at once, as the other unusable files are: the start
    // goes no further, and nothing is made beside it.
    void immutableFileStopsTheStart()
    {
        addBookings(100);
        m_fx->closeDb();
        const QString file = m_fx->file();
        if (!setImmutable(file, true))
            QSKIP("this file system or user cannot mark a file immutable (chattr +i)");
        const QByteArray before = contents(file);
        runStartup();
        setImmutable(file, false);
        const QStringList said = m_prompter->textsTitled(QStringLiteral("Database Error"));
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains(QStringLiteral("immutable")), qPrintable(said.first()));
        QVERIFY(said.first().contains(QStringLiteral("chattr -i")));
        QVERIFY(!said.first().contains(QStringLiteral("kov-newdb")));
        QCOMPARE(m_prompter->shown().size(), 1);
        QVERIFY(QuitFlag);
        QVERIFY(!ServerForm);
        QCOMPARE(contents(file), before);
        for (const char* journal : {"-wal", "-shm"})
            QVERIFY(!QFileInfo::exists(file + QLatin1String(journal)));
    }

    void healthyFileStartsWithoutAWord()
    {
        addBookings(100);
        runStartup();
        QVERIFY(m_prompter->shown().isEmpty());
        QVERIFY(!QuitFlag);
        QVERIFY(ServerForm);
    }

    void unreadableSettingsAreKept()
    {
        QTemporaryDir dir;
        const QString ini = dir.path() + QStringLiteral("/KOV.ini");
        const QByteArray garbage = QByteArray("\x7f\x01[Datab\xff"
                                              "ase\nDBPath1") +
                                   QByteArray(300, '\xfe') + QByteArray("\n\0\0", 3);
        writeFile(ini, garbage);
        IniSettingsStore store(ini);
        const QString kept = store.keptUnreadableFile();
        QVERIFY(!kept.isEmpty());
        QCOMPARE(QFileInfo(kept).absolutePath(), dir.path());
        // The program goes on with new settings; the database is found again.
        SettingsStore::setInstance(&store);
        store.write(QStringLiteral("Database"), QStringLiteral("DBPath1"), m_fx->folder(),
                    SettingsStore::Type::Text);
        store.write(QStringLiteral("Database"), QStringLiteral("DBPassword"),
                    m_fx->settings().read(QStringLiteral("Database"), QStringLiteral("DBPassword")),
                    SettingsStore::Type::Text);
        runStartup();
        SettingsStore::setInstance(&m_fx->settings());

        const QStringList said = m_prompter->textsTitled(QStringLiteral("Settings Error"));
        QCOMPARE(said.size(), 1);
        QVERIFY(said.first().contains(kept));
        QCOMPARE(contents(kept), garbage);
        QVERIFY(!contents(ini).contains("\xfe"));
        QVERIFY(m_prompter->textsTitled(QStringLiteral("Database Error")).isEmpty());
        QVERIFY(ServerForm);

        // Settings that read well are left where they are.
        IniSettingsStore again(ini);
        QVERIFY(again.keptUnreadableFile().isEmpty());
    }
};

QTEST_MAIN(TestStartCheck)
#include "tst_startcheck.moc"
