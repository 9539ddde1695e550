// The start-up finds a database file that cannot be used (damaged, empty, not ours, in a
// folder that cannot be written) before anything works on it: the user is told why and
// how to restore the backup, the file stays as it was, and the program stops. A settings
// file that cannot be read is kept beside the new one.
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "app/ui/AppGlobals.h"
#include "app/ui/StartupSequence.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DatabaseMaintenance.h"
#include "data/Transaction.h"
#include "operators/ui/frmIdleTimer.h"
#include "platform/Registry.h"
#include "platform/SettingsStore.h"
#include "server/ui/frmServer.h"

#include <QCryptographicHash>
#include <QtTest>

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
} // namespace

class TestStartCheck : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;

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
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        QuitFlag = false;
    }
    void cleanup()
    {
        delete ServerForm.data();
        delete IdleTimerForm.data();
        delete BalloonForm.data();
        m_prompter.reset();
        m_fx.reset();
        QuitFlag = false;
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
        // The user learns how to put the backup in place.
        QVERIFY(said_.first().contains(GetBackupFolder(1) + kBackupFileName));
        QVERIFY(QuitFlag);
        QVERIFY(!ServerForm); // the start-up went no further
        QCOMPARE(contents(file), before);
        // Refused by the first check: no connection opened the file to work.
        if (!kind.startsWith(QLatin1String("flipped")) && kind != QLatin1String("key"))
            QVERIFY(!QFileInfo::exists(file + QStringLiteral("-wal")));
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
