/*
 * Exercises frmOpDB against a TestDatabase and a temporary second folder. The file dialog is
 * replaced by a chooser that records each FileRequest and hands back queued answers, and the
 * prompter by a HookedPrompter whose shown titles and texts are compared. The tests cover the
 * registry switches shown on load, both Browse buttons, switches written on click, a manual backup
 * and restore, and a restore that meets a table window mid-edit, a report preview, a loaded
 * station tree and a TestStation connected to a StationServer. Closing the window is checked for
 * the Setting Information notice whenever something waits for the next start.
 */
#include "../server/OutsideWriteLock.h"
#include "../server/TestStation.h"
#include "ScriptedPrompter.h"
#include "TestDatabase.h"

#include "app/ui/frmOpDB.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/maintenance/DatabaseMaintenance.h"
#include "platform/Registry.h"
#include "reporting/PeriodReportLayouts.h"
#include "reporting/ReportData.h"
#include "reporting/ui/ReportPreview.h"
#include "reporting/ui/modReport.h"
#include "server/ActiveServer.h"
#include "server/StationServer.h"
#include "server/ui/frmComList.h"
#include "windows/MainServices.h"
#include "windows/RecordForm.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>
#include <optional>

namespace {
// A table window over the members, as an open window holds the database.
class MemberWindow : public RecordForm
{
public:
    // The single bound field, reachable by the restore test to put the window into an unsaved
    // edit.
    QLineEdit* name;
    // A minimal RecordForm over Member. It loads at construction, so it holds the database open as
    // a real table window does.
    MemberWindow() : RecordForm(definition())
    {
        name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("Text1_0"));
        binder().bind(name, QStringLiteral("MName"));
        Load();
    }
    // Names the window frmMemberTest and captions it Membership Details; the restore question is
    // checked for that caption.
    static Definition definition()
    {
        Definition d;
        d.name = QStringLiteral("frmMemberTest");
        d.caption = QStringLiteral("Membership Details");
        d.table = QStringLiteral("Member");
        d.keyColumn = QStringLiteral("MemNo");
        d.select = QStringLiteral("SELECT MemNo, MName FROM Member ORDER BY MemNo");
        d.minimumTwips = QSize(6000, 4000);
        d.usesToolbar = false;
        return d;
    }
};

// Answers from the script; before each answer the hook may let a station act, as it can
// while a real question is on the screen.
class HookedPrompter : public ScriptedPrompter
{
public:
    // Called with the 1-based count of questions asked so far, before the scripted answer is
    // taken; empty means no hook.
    std::function<void(int)> beforeAnswer;
    int asked = 0;
    // Counts the question, runs the hook while the question is "on screen", then returns the next
    // scripted answer.
    int question(const QString& text, const QString& title) override
    {
        ++asked;
        if (beforeAnswer)
            beforeAnswer(asked);
        return ScriptedPrompter::question(text, title);
    }
};

// Used both as the IP row in the database and as the address the TestStation connects from.
const QString kStation = QStringLiteral("127.0.0.2");
// How every refusal of a restore ends: nothing was let go or written.
const QString kNotRestored = QStringLiteral("The database was not restored and is as it was.");
} // namespace

// The database options window as the supervisor uses it: browsing, backup and restore by
// hand, the switches written at once, and what closing writes and says.
class TestFrmOpDB : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<HookedPrompter> m_prompter;
    QTemporaryDir m_other;
    QStringList m_answers; // the files the "dialog" returns, "" = cancel
    // Every request the chooser received, in order; each test expects exactly one per Browse
    // click.
    QList<frmOpDB::FileRequest> m_requests;

    // Ends in a slash so file names can be appended directly.
    QString other() const { return m_other.path() + QLatin1Char('/'); }
    // Opens its own Connection to the given file, so it counts what is on disk there, apart from
    // any connection the windows hold.
    int memberCount(const QString& file)
    {
        Connection c(file, DatabaseKey());
        return c.scalar(QStringLiteral("SELECT count(*) FROM Member")).toInt();
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<TestDatabase>();
        m_prompter = std::make_unique<HookedPrompter>();
        KeepDatabaseFolderForThisRun(); // as the start-up does
        m_answers.clear();
        m_requests.clear();
        // The chooser records the request and returns the first queued answer; an empty queue or
        // an empty answer both read as a cancelled dialog.
        frmOpDB::SetFileChooser([this](const frmOpDB::FileRequest& r) {
            m_requests << r;
            return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        });
    }
    void cleanup()
    {
        // Removes the chooser, whose lambda captures this test object and its answer queue.
        frmOpDB::SetFileChooser({});
        KeepDatabaseFolderForThisRun(false);
        m_prompter.reset();
        m_fx.reset();
    }

    void loadShowsTheSettings()
    {
        // Written before the window is built, since the window reads them at construction.
        SetRegValue(kRegDatabase, QStringLiteral("BackupPeriod"), 14, REG_DWORD);
        SetRegValue(kRegDatabase, QStringLiteral("AutoBackup"), 1, REG_DWORD);
        frmOpDB w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Database Options"));
        QCOMPARE(w.Text1[0]->text(), m_fx->folder());
        QCOMPARE(w.Text2->text(), QStringLiteral("14"));
        // A period of 14 appears in both the text box and the scroll bar.
        QCOMPARE(w.VScroll1->value(), 14);
        QVERIFY(w.Check1[0]->isChecked());
        QVERIFY(!w.Check1[1]->isChecked()); // PromptUpd defaults to 0
        QVERIFY(w.Check1[2]->isChecked());  // PromptDel defaults to 1
    }

    void browse_data()
    {
        // button 0 is the database Browse and 1 the backup Browse; message is the last prompt as
        // "title|text"; changedBox is the Text1 index that should take the other folder.
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("file"); // "" = cancel
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("changedBox"); // -1 none
        // Choosing KOV.mdb elsewhere moves the database folder box.
        QTest::newRow("database") << 0 << "KOV.mdb"
                                  << "" << 0;
        // A real backup picked under the database Browse moves the backup folder box instead.
        QTest::newRow("backup under the database Browse") << 0 << "Backup.mdb"
                                                          << "" << 1;
        QTest::newRow("another .mdb: nothing") << 0 << "Old.mdb"
                                               << "" << -1;
        QTest::newRow("not an .mdb") << 0 << "notes.txt"
                                     << "Access Error|Please select a correct .MDB file." << -1;
        QTest::newRow("cancelled")
            << 0 << ""
            << "Access Error|File not found or sharing violation. Please retry!" << -1;
        // The backup Browse asks for a file to save, so a new name is accepted and a backup is
        // written there.
        QTest::newRow("new backup file") << 1 << "Backup.mdb"
                                         << "" << 1;
    }
    void browse()
    {
        QFETCH(int, button);
        QFETCH(QString, file);
        QFETCH(QString, message);
        QFETCH(int, changedBox);
        // For the database Browse, empty files are made in the other folder so each chosen path
        // exists.
        for (const char* name : {"KOV.mdb", "Old.mdb", "notes.txt"})
            if (button == 0 && QLatin1String(name) != QLatin1String("Backup.mdb")) {
                QFile f(other() + QLatin1String(name));
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
        // Backup.mdb under the database Browse must be a real backup, not an empty file.
        if (button == 0 && file == QLatin1String("Backup.mdb"))
            BackupDatabaseTo(other() + file);
        // The full path of the answer, or an empty string for a cancel.
        m_answers << (file.isEmpty() ? QString() : other() + file);
        frmOpDB w;
        // The box texts before the click, so each box can be checked as changed or untouched.
        const QString before[2] = {w.Text1[0]->text(), w.Text1[1]->text()};
        w.Command1[button]->click();

        QCOMPARE(m_requests.size(), 1);
        // Only the backup button asks for a save dialog, and each button has its own title.
        QCOMPARE(m_requests.first().save, button == 1);
        QCOMPARE(m_requests.first().title,
                 button == 1 ? QStringLiteral("Backup Database") : QStringLiteral("Open Database"));
        if (message.isEmpty()) {
            QVERIFY(m_prompter->shown().isEmpty());
        } else {
            // Titles joined by a bar, plus the last text: with the single expected prompt this
            // gives "Access Error|Please select a correct .MDB file.".
            QCOMPARE(m_prompter->titles().join(QLatin1Char('|')) + QLatin1Char('|') +
                         m_prompter->lastText(),
                     message);
        }
        for (int i = 0; i < 2; ++i)
            QCOMPARE(w.Text1[i]->text(), i == changedBox ? other() : before[i]);
        QVERIFY(w.chosenPath().isEmpty());
        if (button == 1) { // browsing for a new backup made a first one there
            // The backup runs off the window's thread; counting waits until it has finished.
            QTRY_VERIFY(!BackupRunning());
            QCOMPARE(memberCount(other() + file), memberCount(m_fx->file()));
        }
        // Prompts from the click are cleared so that only what closing says is checked.
        m_prompter->clear();
        w.close();
        // A changed folder is said to wait for the next start.
        QCOMPARE(m_prompter->titles().contains(QStringLiteral("Setting Information")),
                 changedBox >= 0);
        // Whatever the boxes now show, the database in use is still the fixture's file.
        QCOMPARE(DatabaseFile(), m_fx->file());
    }

    void switchesAreWrittenAtOnce()
    {
        frmOpDB w;
        // Moving the scroll bar only updates the text; BackupPeriod still reads as the default
        // passed in, 30.
        w.VScroll1->setValue(60);
        QCOMPARE(w.Text2->text(), QStringLiteral("60"));
        QCOMPARE(GetRegNumber(kRegDatabase, QStringLiteral("BackupPeriod"), 30), 30);
        // Clicking the auto backup box writes AutoBackup as 1 and also the period shown, 60.
        w.Check1[0]->click();
        QCOMPARE(GetRegNumber(kRegDatabase, QStringLiteral("AutoBackup"), -1), 1);
        QCOMPARE(GetRegNumber(kRegDatabase, QStringLiteral("BackupPeriod"), -1), 60);
        // PromptDel starts at 1, so one click stores 0.
        w.Check1[2]->click();
        QCOMPARE(GetRegNumber(kRegDatabase, QStringLiteral("PromptDel"), -1), 0);
        w.Check1[0]->click();
        QCOMPARE(GetRegNumber(kRegDatabase, QStringLiteral("AutoBackup"), -1), 0);
        w.close();
        // The changed switches lead to exactly one Setting Information notice on closing.
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Setting Information")});
    }

    void backupAndRestoreByHand()
    {
        {
            // Written through its own connection in a scope, so that connection is closed before
            // the window opens.
            Connection c(m_fx->file(), DatabaseKey());
            c.execute(QStringLiteral("INSERT INTO Member (MName) VALUES ('Aminah')"));
        }
        frmOpDB w;
        // No to the backup confirmation writes no backup file.
        m_prompter->answer(Prompter::No);
        w.Command1[2]->click();
        const QString backup = GetBackupFolder(1) + QStringLiteral("Backup.mdb");
        QVERIFY(!QFileInfo::exists(backup));
        m_prompter->answer(Prompter::Yes);
        w.Command1[2]->click();
        // Made off the window's thread; the button waits for it.
        QVERIFY(!w.Command1[2]->isEnabled());
        QTRY_VERIFY(!BackupRunning());
        QVERIFY(w.Command1[2]->isEnabled());
        // The backup holds the single member written before it.
        QCOMPARE(memberCount(backup), 1);
        {
            Connection c(m_fx->file(), DatabaseKey());
            // A second member makes the live file hold 2, so a restore is seen when the count
            // drops back to 1.
            c.execute(QStringLiteral("INSERT INTO Member (MName) VALUES ('Badrul')"));
        }
        m_prompter->answer(Prompter::Yes);
        w.Command1[3]->click();
        // Two backup confirmations (No, then Yes), then the restore confirmation and its result.
        QCOMPARE(m_prompter->titles(), (QStringList{QStringLiteral("Backup Confirmation"),
                                                    QStringLiteral("Backup Confirmation"),
                                                    QStringLiteral("Restore Confirmation"),
                                                    QStringLiteral("Database Result")}));
        QVERIFY(m_prompter->lastText().startsWith(
            QStringLiteral("The database has been restored from the backup.")));
        QCOMPARE(memberCount(m_fx->file()), 1);
    }

    // Restore with a table window in the middle of an edit and a station connected: every
    // question is asked while the station is served; only a restore that runs lets it go,
    // and the restored database serves it again. No to the window's question leaves the
    // station connected and served throughout; so does a restore refused after it, for a
    // backup replaced since its check or a write lock another program holds.
    void restoreWhileAWindowAndAStationHoldTheDatabase_data()
    {
        // dropEdit is the answer to the second question, the window's one about its edit; obstacle
        // is empty, "backup" or "lock".
        QTest::addColumn<int>("dropEdit");
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("the edit dropped: restored") << int(Prompter::Yes) << QString();
        QTest::newRow("the edit kept: nothing changes") << int(Prompter::No) << QString();
        QTest::newRow("the backup replaced after its check: refused, nothing let go")
            << int(Prompter::Yes) << QStringLiteral("backup");
        QTest::newRow("another program holds the write lock: refused, nothing let go")
            << int(Prompter::Yes) << QStringLiteral("lock");
    }
    void restoreWhileAWindowAndAStationHoldTheDatabase()
    {
        QFETCH(int, dropEdit);
        QFETCH(QString, obstacle);
        // Refused means any run in which the restore must not happen and the station must stay
        // connected.
        const bool refused = dropEdit != Prompter::Yes || !obstacle.isEmpty();
        const QString backup = GetBackupFolder(1) + QStringLiteral("Backup.mdb");
        {
            Connection c(m_fx->file(), DatabaseKey());
            // Registers kStation as computer 1 with status Disconnect; later checks wait for the
            // served station to have made it Free.
            c.execute(QStringLiteral("INSERT INTO IP (IPAddr) VALUES (?)"), {kStation});
            c.execute(QStringLiteral("INSERT INTO Computer (ComNo, IPAddr, ComStatus) VALUES "
                                     "(1, ?, 'Disconnect')"),
                      {kStation});
            c.execute(QStringLiteral("INSERT INTO Member (MName) VALUES ('Aminah')"));
        }
        // The backup holds one member; the insert after it makes the live file hold 2, so 1 after
        // the test means restored and 2 means untouched.
        BackupDatabaseTo(backup);
        {
            Connection c(m_fx->file(), DatabaseKey());
            c.execute(QStringLiteral("INSERT INTO Member (MName) VALUES ('Badrul')"));
        }
        CloseSharedConnection();

        StationServer server;
        SetActiveStationServer(&server);
        const quint16 port = FreePort();
        QVERIFY(server.start(port));
        TestStation station(kStation);
        QVERIFY(station.connectTo(port));
        // Waits until the server has taken the station on before any window is opened.
        QTRY_COMPARE(server.activeCount(), 1);

        // A report preview, whose rows go with the window itself.
        QPointer<ReportPreview> preview;
        {
            // The report data keeps the connection it was loaded from, so the preview itself holds
            // the database open.
            auto data = std::make_shared<ReportData>();
            std::unique_ptr<Connection> connection = OpenDatabase();
            LoadPeriodReport(*connection, 1, 0, 99999, *data);
            data->keepConnection(std::move(connection));
            preview = new ReportPreview(drBookDet(), data);
            ShowChildWindow(preview);
        }
        QPointer<MemberWindow> window = new MemberWindow;
        ShowChildWindow(window);
        // The station tree stays loaded for the whole run.
        frmComList tree;
        tree.Load();
        QVERIFY(tree.isLoaded());
        // Puts the window into Editing with an unsaved change, so the restore has to ask about it.
        window->cmdEdit_Click();
        window->name->setText(QStringLiteral("Changed"));
        QCOMPARE(window->state(), RecordForm::State::Editing);

        // Another whole backup, moved in while the window's question is on the screen.
        const QString another = other() + QStringLiteral("Another.mdb");
        // A second complete backup, in the other folder, to be swapped in over the checked backup
        // during the question.
        if (obstacle == QLatin1String("backup"))
            BackupDatabaseTo(another);
        std::optional<OutsideWriteLock> lock;
        if (obstacle == QLatin1String("lock")) {
            // Waits for the station's row to read Free before another holder takes the write lock
            // on the live file.
            QTRY_COMPARE(SharedConnection()
                             .scalar(QStringLiteral("SELECT ComStatus FROM Computer"))
                             .toString(),
                         QStringLiteral("Free"));
            lock.emplace(m_fx->file());
            QVERIFY(lock->held());
        }
        // While the window's question is on the screen, the station is still served.
        const QString dateTime = QStringLiteral("DATETIME?%1?").arg(kStation);
        QString servedDuringTheQuestion;
        // Acts only before the second question, the window's. It asks the station for the date and
        // time while the question is open and, for "backup", moves the checked backup aside and
        // puts the other one in its place.
        m_prompter->beforeAnswer = [&](int asked) {
            if (asked != 2)
                return;
            servedDuringTheQuestion = station.ask(dateTime);
            if (obstacle == QLatin1String("backup")) {
                QFile::rename(backup, backup + QStringLiteral(".old"));
                QFile::rename(another, backup);
            }
        };
        // Yes to the restore confirmation, then dropEdit to the window's question.
        m_prompter->answer(Prompter::Yes);
        m_prompter->answer(dropEdit);
        {
            // The options window lives only for the click, so every later check sees it destroyed.
            frmOpDB w;
            w.Command1[3]->click();
        }
        m_prompter->beforeAnswer = {};
        // The outside lock is let go before the live file is opened for counting.
        lock.reset();
        // Every run asks the same two questions; only an obstacle turns the result into Database
        // Error.
        QCOMPARE(m_prompter->titles(),
                 (QStringList{QStringLiteral("Restore Confirmation"),
                              QStringLiteral("Restore Confirmation"),
                              obstacle.isEmpty() ? QStringLiteral("Database Result")
                                                 : QStringLiteral("Database Error")}));
        // The second question names the window by its caption.
        QVERIFY(m_prompter->shown()[1].text.contains(QStringLiteral("Membership Details")));
        QVERIFY2(servedDuringTheQuestion.startsWith(dateTime), qPrintable(servedDuringTheQuestion));
        // Files kept aside as KOV-replaced-*.mdb, which only a restore that ran should leave.
        const QStringList kept =
            QDir(m_fx->folder()).entryList({QStringLiteral("KOV-replaced-*.mdb")}, QDir::Files);
        // Refused by an obstacle: the message names its cause, the windows and the preview remain,
        // and neither a kept file nor a partial file is left; the live file still has 2 members.
        if (!obstacle.isEmpty()) {
            QVERIFY2(m_prompter->lastText().endsWith(kNotRestored),
                     qPrintable(m_prompter->lastText()));
            QVERIFY2(m_prompter->lastText().contains(obstacle == QLatin1String("lock")
                                                         ? QStringLiteral("write lock")
                                                         : QStringLiteral("changed since")),
                     qPrintable(m_prompter->lastText()));
            // Nothing was let go: the windows stay (the edit was dropped on the answer).
            QVERIFY(window && !window->isHidden());
            QVERIFY(window->state() != RecordForm::State::Editing);
            QVERIFY(preview && !preview->isHidden());
            QVERIFY(kept.isEmpty());
            QVERIFY(QDir(m_fx->folder()).entryList({QStringLiteral("*.part*")}).isEmpty());
            QCOMPARE(memberCount(m_fx->file()), 2);
        } else if (dropEdit == Prompter::Yes) {
            QVERIFY(m_prompter->lastText().startsWith(
                QStringLiteral("The database has been restored from the backup.")));
            QVERIFY(!window || (window->isHidden() && !window->connection()));
            QVERIFY(!preview);
            QVERIFY(ChildWindows().isEmpty());
            QVERIFY(tree.isLoaded()); // let go of the replaced file, took up the restored one
            QCOMPARE(memberCount(m_fx->file()), 1);
            // The replaced file holds what was there when the question was answered.
            QCOMPARE(kept.size(), 1);
            QCOMPARE(memberCount(m_fx->folder() + kept.first()), 2);
            Connection replaced(m_fx->folder() + kept.first(), DatabaseKey());
            QCOMPARE(replaced.scalar(QStringLiteral("SELECT ComStatus FROM Computer")).toString(),
                     QStringLiteral("Free"));
        } else {
            // No to the window's question: the edit, its text, the preview and the live file are
            // all as before.
            QVERIFY2(m_prompter->lastText().endsWith(kNotRestored),
                     qPrintable(m_prompter->lastText()));
            QVERIFY(!window->isHidden());
            QCOMPARE(window->state(), RecordForm::State::Editing);
            QCOMPARE(window->name->text(), QStringLiteral("Changed"));
            QVERIFY(preview && !preview->isHidden());
            QVERIFY(kept.isEmpty());
            QCOMPARE(memberCount(m_fx->file()), 2);
        }
        if (refused) {
            // Nothing was stopped: the station keeps its connection and is served on it.
            QVERIFY(!station.waitForClose(300));
            QCOMPARE(server.activeCount(), 1);
            QVERIFY(station.ask(dateTime).startsWith(dateTime));
            station.close();
            delete window.data();
            delete preview.data();
            SetActiveStationServer(nullptr);
            return;
        }
        // The station was let go once the restore ran; it comes back and is served.
        QVERIFY(station.waitForClose());
        TestStation again(kStation);
        QVERIFY(again.connectTo(port));
        QTRY_COMPARE(server.activeCount(), 1);
        QVERIFY(again.ask(QStringLiteral("DATETIME?%1?").arg(kStation))
                    .startsWith(QStringLiteral("DATETIME?%1?").arg(kStation)));
        QTRY_COMPARE(
            SharedConnection().scalar(QStringLiteral("SELECT ComStatus FROM Computer")).toString(),
            QStringLiteral("Free"));
        again.close();
        // The QPointers are null for windows already destroyed, and deleting null does nothing.
        delete window.data();
        delete preview.data();
        SetActiveStationServer(nullptr);
    }

    // No backup has been made in this test, so the restore ends in Database Error and leaves the
    // live file in place.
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
