#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "app/DatabaseOptions.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DatabaseMaintenance.h"
#include "data/DbError.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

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

        QCOMPARE(RestoreDatabaseFrom(backup, false), RestoreOutcome::Restored);
        QCOMPARE(memberCount(m_fx->file()), 1);
        // The replaced file is kept whole, with the member made after the backup.
        const QStringList kept =
            QDir(m_fx->folder()).entryList({QStringLiteral("KOV-replaced-*.mdb")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(memberCount(m_fx->folder() + kept.first()), 2);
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
        const QByteArray before = fileHash(m_fx->file());
        try {
            RestoreDatabaseFrom(backup, false);
            QFAIL("the bad backup was taken");
        } catch (const DbError& e) {
            if (kind == 3)
                QVERIFY(e.text().contains(QStringLiteral("OpLog")));
        }
        QCOMPARE(memberCount(m_fx->file()), 1);
        QVERIFY(QDir(m_fx->folder())
                    .entryList({QStringLiteral("KOV-replaced-*")}, QDir::Files)
                    .isEmpty());
        Q_UNUSED(before);
    }

    void restoreWhileInUseWaitsForTheNextStart()
    {
        addMember(QStringLiteral("Aminah"));
        const QString backup = GetBackupFolder(1) + kBackupFileName;
        BackupDatabaseTo(backup);
        addMember(QStringLiteral("Badrul"));
        auto window = OpenDatabase(); // a window holds the database
        QVERIFY(DatabaseHeldByOthers());

        QCOMPARE(RestoreDatabaseFrom(backup, DatabaseHeldByOthers()), RestoreOutcome::AtNextStart);
        QCOMPARE(memberCount(m_fx->file()), 2);
        QVERIFY(QFileInfo::exists(PendingRestoreFile()));
        // Changing the backup meanwhile does not change what is restored.
        QFile::remove(backup);

        window.reset(); // the next start: nothing holds the file any more
        QVERIFY(ApplyPendingRestore());
        QCOMPARE(memberCount(m_fx->file()), 1);
        QVERIFY(!QFileInfo::exists(PendingRestoreFile()));
        QVERIFY(!ApplyPendingRestore());
        QVERIFY(m_prompter->shown().isEmpty());
    }

    void pendingRestoreForAnotherDatabaseIsDropped()
    {
        const QString backup = GetBackupFolder(1) + kBackupFileName;
        BackupDatabaseTo(backup);
        QCOMPARE(RestoreDatabaseFrom(backup, true), RestoreOutcome::AtNextStart);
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
