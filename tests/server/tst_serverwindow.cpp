// The server window: the logs and the connection count redrawn only when changed and
// shown, the logs' cap as the window shows it, and the debug send for the supervisor only.
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "TestStation.h"
#include "data/Connection.h"
#include "operators/CurrentOperator.h"
#include "server/ServerSettings.h"
#include "server/StationServer.h"
#include "server/ui/frmServer.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

class TestServerWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void logsRedrawnWhenChangedAndShown();
    void logCapAsShown();
    void debugSend_data();
    void debugSend();
    void debugSendIsTheSupervisors();

private:
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<frmServer> m_window;
    quint16 m_port = 0;
};

// The port goes into Options before GetListenPort runs and before the window is created and
// loaded. Both stations are registered in the IP and Computer tables, starting as Disconnect. init
// fails the test unless the window's server is listening afterwards.
void TestServerWindow::init()
{
    m_fx = std::make_unique<TestDatabase>();
    m_prompter = std::make_unique<ScriptedPrompter>();
    CurrentOpCode = kSupervisorCode;
    m_port = FreePort();
    Connection& c = m_fx->db();
    c.execute("UPDATE Options SET ListenPort=?", {m_port});
    c.execute("INSERT INTO IP (IPAddr) VALUES ('127.0.0.2'), ('127.0.0.3')");
    c.execute("INSERT INTO Computer (ComNo, IPAddr, ComStatus) VALUES (1, '127.0.0.2', "
              "'Disconnect'), (2, '127.0.0.3', 'Disconnect')");
    GetListenPort();
    m_window = std::make_unique<frmServer>();
    m_window->Load();
    QVERIFY(m_window->server().isListening());
}

void TestServerWindow::cleanup()
{
    // The window is destroyed first, while the database and prompter it may use still exist. The
    // operator code is reset so the global does not carry into the next test.
    m_window.reset();
    CurrentOpCode = kNobodyLoggedIn;
    m_prompter.reset();
    m_fx.reset();
}

void TestServerWindow::logsRedrawnWhenChangedAndShown()
{
    // Counts each redraw of the session log, so the test can tell a redraw from an unchanged text.
    QSignalSpy sessionDrawn(m_window->txtTotalIncoming, &QPlainTextEdit::textChanged);
    TestStation a("127.0.0.2");
    QVERIFY(a.connectTo(m_port));
    QTRY_COMPARE(m_window->server().activeCount(), 1);
    // Timers keep ticking while the window is hidden. The test expects no redraw, and the count
    // label stays at 0 though the server already counts one connection.
    QTest::qWait(250); // ticks while hidden
    QCOMPARE(sessionDrawn.count(), 0);
    QCOMPARE(m_window->lblActiveConnections->text(), QString("0"));

    // Showing draws at once: the join line, the listen line and the count are checked right after
    // show, without waiting.
    m_window->show();
    QVERIFY(m_window->txtTotalIncoming->toPlainText().startsWith(
        "127.0.0.2 just joined in the server."));
    QVERIFY(m_window->txtServerLog->toPlainText().startsWith(
        QString("Server is listening on port %1...").arg(m_port)));
    QCOMPARE(m_window->lblActiveConnections->text(), QString("1"));
    const int drawn = sessionDrawn.count();
    // Waits longer than a tick. The spy count must not move when nothing new arrived.
    QTest::qWait(350); // nothing new: nothing redrawn
    QCOMPARE(sessionDrawn.count(), drawn);

    a.send("DATETIME?127.0.0.2?");
    QVERIFY(!a.next().isEmpty());
    QTRY_VERIFY(m_window->txtTotalIncoming->toPlainText().contains("DATETIME?127.0.0.2?"));
    // Hide only hides the window; the server keeps listening.
    m_window->cmdHide->click();
    QVERIFY(!m_window->isVisible());
    QVERIFY(m_window->server().isListening()); // hidden, still serving
}

void TestServerWindow::logCapAsShown()
{
    StationServer& server = m_window->server();
    // Fills 50 lines past the cap before the window is first shown.
    for (int i = 0; i < StationServer::kSessionLogLines + 50; ++i)
        server.AddSessionLog(QString("line %1").arg(i));
    m_window->show();
    const QStringList shown =
        m_window->txtTotalIncoming->toPlainText().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(shown.size(), StationServer::kSessionLogLines);
    QCOMPARE(shown.first().trimmed(), QString("line %1").arg(StationServer::kSessionLogLines + 49));
}

void TestServerWindow::debugSend_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("toA");
    QTest::addColumn<QString>("toB");
    // Typed in lower case to ALL: each station gets the command in upper case, with its own
    // address in place of ALL.
    QTest::newRow("all") << "free?ALL?"
                         << "FREE?127.0.0.2?"
                         << "FREE?127.0.0.3?";
    QTest::newRow("one station") << "RESTART?127.0.0.3?"
                                 << ""
                                 << "RESTART?127.0.0.3?";
    // A frame with no address field reaches no station.
    QTest::newRow("no address") << "FREE"
                                << ""
                                << "";
}

void TestServerWindow::debugSend()
{
    QFETCH(QString, typed);
    QFETCH(QString, toA);
    QFETCH(QString, toB);
    TestStation a("127.0.0.2"), b("127.0.0.3");
    QVERIFY(a.connectTo(m_port));
    QVERIFY(b.connectTo(m_port));
    QTRY_COMPARE(m_window->server().activeCount(), 2);
    m_window->show();
    m_window->txtMessage->setPlainText(typed);
    // Return in the message box sends, and the box is cleared once sent.
    QTest::keyClick(m_window->txtMessage, Qt::Key_Return);
    QTRY_VERIFY(m_window->txtMessage->toPlainText().isEmpty());
    // A is drained with a 300 ms wait, which also gives B's frames time to arrive, so B is read
    // without waiting.
    QCOMPARE(a.drain(300).join('|'), toA);
    QCOMPARE(b.drain(0).join('|'), toB);
}

void TestServerWindow::debugSendIsTheSupervisors()
{
    TestStation a("127.0.0.2");
    QVERIFY(a.connectTo(m_port));
    QTRY_COMPARE(m_window->server().activeCount(), 1);
    // Code 4 is not the supervisor's. The button is checked after show, so its state reflects this
    // operator.
    CurrentOpCode = 4;
    m_window->show();
    QVERIFY(!m_window->cmdSend->isEnabled());
    // Reached some other way, the send still refuses.
    m_window->txtMessage->setPlainText("SHUTDOWN?ALL?");
    // Calls the slot directly, past the disabled button. The text is still cleared, the refusal is
    // shown, and station A receives nothing.
    m_window->cmdSend_Click();
    QVERIFY(m_window->txtMessage->toPlainText().isEmpty());
    QCOMPARE(m_prompter->lastText(),
             QString("Only the supervisor may send a frame to the stations."));
    QCOMPARE(a.drain(300), QStringList());
}

QTEST_MAIN(TestServerWindow)
#include "tst_serverwindow.moc"
