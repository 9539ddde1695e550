#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "app/ui/frmOpDB.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DatabaseMaintenance.h"
#include "platform/Registry.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

// The database options window as the supervisor uses it: browsing, backup and restore by
// hand, the switches written at once, and what closing writes and says.
class TestFrmOpDB : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    QTemporaryDir m_other;
    QStringList m_answers; // the files the "dialog" returns, "" = cancel
    QList<frmOpDB::FileRequest> m_requests;

    QString other() const { return m_other.path() + QLatin1Char('/'); }
    int memberCount(const QString& file)
    {
        Connection c(file, DatabaseKey());
        return c.scalar(QStringLiteral("SELECT count(*) FROM Member")).toInt();
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        KeepDatabaseFolderForThisRun(); // as the start-up does
        m_answers.clear();
        m_requests.clear();
        frmOpDB::SetFileChooser([this](const frmOpDB::FileRequest& r) {
            m_requests << r;
            return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        });
    }
    void cleanup()
    {
        frmOpDB::SetFileChooser({});
        KeepDatabaseFolderForThisRun(false);
        m_prompter.reset();
        m_fx.reset();
    }

    void loadShowsTheSettings()
    {
        SetRegValue(kRegDatabase, QStringLiteral("BackupPeriod"), 14, REG_DWORD);
        SetRegValue(kRegDatabase, QStringLiteral("AutoBackup"), 1, REG_DWORD);
        frmOpDB w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Database Options"));
        QCOMPARE(w.Text1[0]->text(), m_fx->folder());
        QCOMPARE(w.Text2->text(), QStringLiteral("14"));
        QCOMPARE(w.VScroll1->value(), 14);
        QVERIFY(w.Check1[0]->isChecked());
        QVERIFY(!w.Check1[1]->isChecked()); // PromptUpd defaults to 0
        QVERIFY(w.Check1[2]->isChecked());  // PromptDel defaults to 1
    }

    void browse_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("file"); // "" = cancel
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("changedBox"); // -1 none
        QTest::newRow("database") << 0 << "KOV.mdb"
                                  << "" << 0;
        QTest::newRow("backup under the database Browse") << 0 << "Backup.mdb"
                                                          << "" << 1;
        QTest::newRow("another .mdb: nothing") << 0 << "Old.mdb"
                                               << "" << -1;
        QTest::newRow("not an .mdb") << 0 << "notes.txt"
                                     << "Access Error|Please select a correct .MDB file." << -1;
        QTest::newRow("cancelled")
            << 0 << ""
            << "Access Error|File not found or sharing violation. Please retry!" << -1;
        QTest::newRow("new backup file") << 1 << "Backup.mdb"
                                         << "" << 1;
    }
    void browse()
    {
        QFETCH(int, button);
        QFETCH(QString, file);
        QFETCH(QString, message);
        QFETCH(int, changedBox);
        for (const char* name : {"KOV.mdb", "Old.mdb", "notes.txt"})
            if (button == 0 && QLatin1String(name) != QLatin1String("Backup.mdb")) {
                QFile f(other() + QLatin1String(name));
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
        if (button == 0 && file == QLatin1String("Backup.mdb"))
            BackupDatabaseTo(other() + file);
        m_answers << (file.isEmpty() ? QString() : other() + file);
        frmOpDB w;
        const QString before[2] = {w.Text1[0]->text(), w.Text1[1]->text()};
        w.Command1[button]->click();

        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests.first().save, button == 1);
        QCOMPARE(m_requests.first().title,
                 button == 1 ? QStringLiteral("Backup Database") : QStringLiteral("Open Database"));
        if (message.isEmpty()) {
            QVERIFY(m_prompter->shown().isEmpty());
        } else {
            QCOMPARE(m_prompter->titles().join(QLatin1Char('|')) + QLatin1Char('|') +
                         m_prompter->lastText(),
                     message);
        }
        for (int i = 0; i < 2; ++i)
            QCOMPARE(w.Text1[i]->text(), i == changedBox ? other() : before[i]);
        QVERIFY(w.chosenPath().isEmpty());
        if (button == 1) // browsing for a new backup made a first one there
            QCOMPARE(memberCount(other() + file), memberCount(m_fx->file()));
        m_prompter->clear();
        w.close();
        // A changed folder is said to wait for the next start.
        QCOMPARE(m_prompter->titles().contains(QStringLiteral("Setting Information")),
                 changedBox >= 0);
        QCOMPARE(DatabaseFile(), m_fx->file());
    }

    void switchesAreWrittenAtOnce()
    {
        frmOpDB w;
        w.VScroll1->setValue(60);
        QCOMPARE(w.Text2->text(), QStringLiteral("60"));
        QCOMPARE(GetRegNumber(kRegDatabase, QStringLiteral("BackupPeriod"), 30), 30);
        w.Check1[0]->click();
        QCOMPARE(GetRegNumber(kRegDatabase, QStringLiteral("AutoBackup"), -1), 1);
        QCOMPARE(GetRegNumber(kRegDatabase, QStringLiteral("BackupPeriod"), -1), 60);
        w.Check1[2]->click();
        QCOMPARE(GetRegNumber(kRegDatabase, QStringLiteral("PromptDel"), -1), 0);
        w.Check1[0]->click();
        QCOMPARE(GetRegNumber(kRegDatabase, QStringLiteral("AutoBackup"), -1), 0);
        w.close();
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Setting Information")});
    }

    void backupAndRestoreByHand()
    {
        {
            Connection c(m_fx->file(), DatabaseKey());
            c.execute(QStringLiteral("INSERT INTO Member (MName) VALUES ('Aminah')"));
        }
        frmOpDB w;
        m_prompter->answer(Prompter::No);
        w.Command1[2]->click();
        const QString backup = GetBackupFolder(1) + QStringLiteral("Backup.mdb");
        QVERIFY(!QFileInfo::exists(backup));
        m_prompter->answer(Prompter::Yes);
        w.Command1[2]->click();
        QCOMPARE(memberCount(backup), 1);
        {
            Connection c(m_fx->file(), DatabaseKey());
            c.execute(QStringLiteral("INSERT INTO Member (MName) VALUES ('Badrul')"));
        }
        m_prompter->answer(Prompter::Yes);
        w.Command1[3]->click();
        QCOMPARE(m_prompter->titles(), (QStringList{QStringLiteral("Backup Confirmation"),
                                                    QStringLiteral("Backup Confirmation"),
                                                    QStringLiteral("Restore Confirmation")}));
        QCOMPARE(memberCount(m_fx->file()), 1);
    }

    void restoreWhileAWindowHoldsTheDatabase()
    {
        const QString backup = GetBackupFolder(1) + QStringLiteral("Backup.mdb");
        BackupDatabaseTo(backup);
        m_fx->db(); // an open table window's connection
        frmOpDB w;
        m_prompter->answer(Prompter::Yes);
        w.Command1[3]->click();
        QCOMPARE(m_prompter->titles().last(), QStringLiteral("Database Result"));
        QVERIFY(QFileInfo::exists(PendingRestoreFile()));
        QFile::remove(PendingRestoreFile());
    }

    void restoreWithoutBackupIsReported()
    {
        frmOpDB w;
        m_prompter->answer(Prompter::Yes);
        w.Command1[3]->click();
        QCOMPARE(m_prompter->titles().last(), QStringLiteral("Database Error"));
        QVERIFY(QFileInfo::exists(m_fx->file()));
    }
};

QTEST_MAIN(TestFrmOpDB)
#include "tst_frmopdb.moc"
