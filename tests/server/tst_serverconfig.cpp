// The server's configuration and batch runs: the address and port rules, the allowed
// addresses dialog, the batch list file, and RUNBAT to one station and to all of them.
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "TestStation.h"
#include "data/Connection.h"
#include "data/Options.h"
#include "platform/Paths.h"
#include "server/ActiveServer.h"
#include "server/AllowedAddresses.h"
#include "server/BatchRun.h"
#include "server/ServerSettings.h"
#include "server/StationServer.h"
#include "server/ui/frmRunBatch.h"
#include "server/ui/frmSetServer.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Each test gets a fresh database and scripted prompter from init. Cleanup undoes the global
// settings a test may change, the active station server and the application path override, before
// it releases them, so that no test's state reaches the next.
class TestServerConfig : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void addressRules_data();
    void addressRules();
    void portRules_data();
    void portRules();
    void dialogAddsRemovesAndStoresPort();
    void removeAllAsksFirst();
    void runListLines();
    void batchFrames();
    void batchRefusals_data();
    void batchRefusals();
    void batchBarLists();

private:
    // Valid only between init and cleanup, because m_fx is null outside them.
    Connection& db() { return m_fx->db(); }

    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;
};

void TestServerConfig::init()
{
    m_fx = std::make_unique<TestDatabase>();
    m_prompter = std::make_unique<ScriptedPrompter>();
}

void TestServerConfig::cleanup()
{
    SetActiveStationServer(nullptr);
    SetAppPathOverride(QString());
    m_prompter.reset();
    m_fx.reset();
}

// Each row gives the four typed parts. The address column is what ComposeIPAddress must produce,
// with leading zeros dropped (010 becomes 10). The error column is text that the refusal reason
// must contain. Four parts that are all zero, written at any width, count as a blank address.
void TestServerConfig::addressRules_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("address"); // "" when refused
    QTest::addColumn<QString>("error");
    QTest::newRow("leading zeros") << QStringList{"010", "001", "002", "003"} << "10.1.2.3"
                                   << "";
    QTest::newRow("only last set") << QStringList{"0", "0", "0", "1"} << "0.0.0.1"
                                   << "";
    QTest::newRow("highest") << QStringList{"255", "255", "255", "255"} << "255.255.255.255"
                             << "";
    QTest::newRow("four zeros") << QStringList{"0", "00", "000", "0"} << ""
                                << "Blank IP address cannot be accepted.";
    QTest::newRow("above 255") << QStringList{"192", "168", "0", "256"} << ""
                               << "\"256\" is not a number from 0 to 255";
    QTest::newRow("999") << QStringList{"999", "1", "1", "1"} << ""
                         << "\"999\"";
    QTest::newRow("empty part") << QStringList{"10", "", "0", "1"} << ""
                                << "\"\"";
    QTest::newRow("pasted text") << QStringList{"10", "a", "0", "1"} << ""
                                 << "\"a\"";
}

// A refused address yields an empty optional, so value_or gives the empty string the row expects.
// The reason is checked only when the row names one, and as a substring, so a row can quote just
// the offending part.
void TestServerConfig::addressRules()
{
    QFETCH(QStringList, parts);
    QFETCH(QString, address);
    QFETCH(QString, error);
    QString why;
    const auto result = ComposeIPAddress(parts, why);
    QCOMPARE(result.value_or(QString()), address);
    if (!error.isEmpty())
        QVERIFY2(why.contains(error), qPrintable(why));
}

// Valid ports run from 1 to 65535. A 0 in the port column means the text is refused, which is why
// the zero row and the out-of-range rows all expect 0.
void TestServerConfig::portRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port"); // 0 when refused
    QTest::newRow("default") << "10000" << 10000;
    QTest::newRow("lowest") << "1" << 1;
    QTest::newRow("highest") << "65535" << 65535;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("above") << "65536" << 0;
    QTest::newRow("nine digits") << "999999999" << 0;
    QTest::newRow("empty") << "" << 0;
}

// Every refusal must carry the same message, whatever made the text unusable.
void TestServerConfig::portRules()
{
    QFETCH(QString, text);
    QFETCH(int, port);
    QString why;
    const auto result = ParsePortText(text, why);
    QCOMPARE(result.value_or(0), port);
    if (!port)
        QCOMPARE(why, QString("The port must be a number from 1 to 65535."));
}

// Starts with one stored address so that list order and removal can be checked. With no port
// stored, the dialog shows 10000.
void TestServerConfig::dialogAddsRemovesAndStoresPort()
{
    db().execute("INSERT INTO IP (IPAddr) VALUES ('9.0.0.1')");
    frmSetServer dialog;
    QCOMPARE(dialog.Text1->text(), QString("10000"));
    const QStringList parts = {"010", "0", "0", "001"};
    for (int i = 0; i < 4; ++i)
        dialog.Text2[i]->setText(parts[i]);
    QVERIFY(dialog.AddIP());
    // Ordered as text: 10.0.0.1 before 9.0.0.1.
    QCOMPARE(dialog.IPList->count(), 2);
    QCOMPARE(dialog.IPList->item(0)->text(), QString("10.0.0.1"));
    // After a successful add, the first part box is reset to 0.
    QCOMPARE(dialog.Text2[0]->text(), QString("0"));

    // The same address written with leading zeros is a duplicate.
    for (int i = 0; i < 4; ++i)
        dialog.Text2[i]->setText(i == 0 ? "10" : i == 3 ? "01" : "000");
    QVERIFY(!dialog.AddIP());
    QCOMPARE(m_prompter->lastText(), QString("IP address already existed in the database."));

    // Remove with nothing selected changes nothing.
    dialog.IPList->setCurrentRow(-1);
    dialog.IPList->clearSelection();
    // RemoveIP returns true even with no selection, so only the unchanged count shows that nothing
    // happened.
    QVERIFY(dialog.RemoveIP());
    QCOMPARE(dialog.IPList->count(), 2);
    dialog.IPList->setCurrentRow(1);
    QVERIFY(dialog.RemoveIP());
    QCOMPARE(db().scalar("SELECT COUNT(*) FROM IP").toInt(), 1);

    // A port no listener can use keeps the dialog open; a good one is stored.
    dialog.show();
    dialog.Text1->setText("70000");
    dialog.accept();
    QVERIFY(dialog.isVisible());
    QCOMPARE(m_prompter->lastText(), QString("The port must be a number from 1 to 65535."));
    // The second argument is the fallback, so this reads 10000 both when nothing was stored and
    // when 10000 was.
    QCOMPARE(GetOption("ListenPort", 10000).toInt(), 10000);
    dialog.Text1->setText("10080");
    dialog.accept();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(GetOption("ListenPort", 10000).toInt(), 10080);
}

void TestServerConfig::removeAllAsksFirst()
{
    db().execute("INSERT INTO IP (IPAddr) VALUES ('10.0.0.1'), ('10.0.0.2'), ('10.0.0.3')");
    frmSetServer dialog;
    // Each answer is queued on the prompter before the call that asks. No keeps all three rows;
    // Yes empties both the table and the list.
    m_prompter->answer(Prompter::No);
    QVERIFY(dialog.RemoveAllIP());
    QCOMPARE(db().scalar("SELECT COUNT(*) FROM IP").toInt(), 3);
    m_prompter->answer(Prompter::Yes);
    QVERIFY(dialog.RemoveAllIP());
    QCOMPARE(db().scalar("SELECT COUNT(*) FROM IP").toInt(), 0);
    QCOMPARE(dialog.IPList->count(), 0);
    // Nothing to remove: no question.
    m_prompter->clear();
    QVERIFY(dialog.RemoveAllIP());
    QVERIFY(m_prompter->shown().isEmpty());
    dialog.Text1->setText("10000");
}

void TestServerConfig::runListLines()
{
    QTemporaryDir dir;
    QFile f(dir.filePath("RunList.TXT"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // One file mixes CR LF, a bare CR and a bare LF. Each counts as a single break, so the blank
    // line between the two CR LFs survives as an empty entry and the final LF adds no trailing
    // entry. A missing file gives an empty list.
    f.write("notepad.exe\r\n\r\ncalc.exe\rscandisk /a\n");
    f.close();
    QCOMPARE(ReadRunList(f.fileName()),
             (QStringList{"notepad.exe", "", "calc.exe", "scandisk /a"}));
    QCOMPARE(ReadRunList(dir.filePath("missing.txt")), QStringList());
}

void TestServerConfig::batchFrames()
{
    // Both stations are registered in IP and Computer as Free before connecting. QTRY_COMPARE then
    // waits until the server counts both.
    db().execute("INSERT INTO IP (IPAddr) VALUES ('127.0.0.2'), ('127.0.0.3')");
    db().execute("INSERT INTO Computer (ComNo, IPAddr, ComStatus) VALUES (1, '127.0.0.2', "
                 "'Free'), (2, '127.0.0.3', 'Free')");
    StationServer server;
    const quint16 port = FreePort();
    QVERIFY(server.start(port));
    TestStation a("127.0.0.2"), b("127.0.0.3");
    QVERIFY(a.connectTo(port));
    QVERIFY(b.connectTo(port));
    QTRY_COMPARE(server.activeCount(), 2);

    // Target and command are trimmed. The frame is RUNBAT?address?command%word, and an empty
    // return means the command was sent.
    QCOMPARE(RunBatch(&server, " 127.0.0.3 ", " notepad.exe ", "Stay"), QString());
    QCOMPARE(b.next(), QString("RUNBAT?127.0.0.3?notepad.exe%Stay"));
    // An empty drain shows that a command for one address reaches only that station.
    QCOMPARE(a.drain(300), QStringList());

    // All sends one frame to each connected station, each frame carrying that station's own
    // address.
    QCOMPARE(RunBatch(&server, "All", "calc.exe", "Restart"), QString());
    QCOMPARE(a.next(), QString("RUNBAT?127.0.0.2?calc.exe%Restart"));
    QCOMPARE(b.next(), QString("RUNBAT?127.0.0.3?calc.exe%Restart"));
    server.stop();
}

// Each row is a refusal that RunBatch returns instead of sending anything. % is refused because it
// separates the command from the word in the frame. The lowercase "all" row shows that the target
// is matched without regard to case.
void TestServerConfig::batchRefusals_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("no word") << "All"
                             << "notepad.exe"
                             << ""
                             << "Input cannot be blank.";
    QTest::newRow("blank command") << "All"
                                   << "   "
                                   << "Stay"
                                   << "Input cannot be blank.";
    QTest::newRow("percent") << "All"
                             << "echo 50%"
                             << "Stay"
                             << "A batch command cannot contain \"%\".";
    QTest::newRow("not connected") << "127.0.0.9"
                                   << "notepad.exe"
                                   << "Stay"
                                   << "Computer 127.0.0.9 is not connected: the command was not "
                                      "sent.";
    QTest::newRow("nobody connected") << "all"
                                      << "notepad.exe"
                                      << "Stay"
                                      << "No computer is connected: the command was not sent.";
}

void TestServerConfig::batchRefusals()
{
    QFETCH(QString, target);
    QFETCH(QString, command);
    QFETCH(QString, word);
    QFETCH(QString, refusal);
    // No station connects here, so both a single address and All fail their connection checks.
    StationServer server;
    QVERIFY(server.start(FreePort()));
    QCOMPARE(RunBatch(&server, target, command, word), refusal);
    server.stop();
}

void TestServerConfig::batchBarLists()
{
    QTemporaryDir dir;
    // The bar reads RunList.TXT from the overridden application path, so Combo3 holds the file's
    // two commands.
    SetAppPathOverride(dir.path());
    QFile f(dir.filePath("RunList.TXT"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("notepad.exe\r\ncalc.exe\r\n");
    f.close();
    db().execute("INSERT INTO Computer (ComNo, IPAddr) VALUES (1, '10.0.0.2'), (2, '10.0.0.10'), "
                 "(3, NULL)");
    frmRunBatch bar;
    QCOMPARE(bar.Combo3->count(), 2);
    QCOMPARE(bar.Combo1->count(), 3);
    QCOMPARE(bar.Combo1->itemText(0), QString("All"));
    QCOMPARE(bar.Combo1->itemText(1), QString("10.0.0.10"));
    QCOMPARE(bar.Combo2->count(), 4);
    QCOMPARE(bar.Combo2->itemText(0), QString("Stay"));
    QCOMPARE(bar.Combo2->currentText(), QString()); // nothing picked yet
    bar.cmdRun_Click();
    QCOMPARE(m_prompter->lastText(), QString("Input cannot be blank."));
}

QTEST_MAIN(TestServerConfig)
#include "tst_serverconfig.moc"
