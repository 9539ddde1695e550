// What the staff see of the station server: the message and the status bar panel when it
// cannot listen, and one notice window however many stations' frames fail.
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "TestStation.h"
#include "data/Codecs.h"
#include "data/Connection.h"
#include "platform/ui/MessageBoxPrompter.h"
#include "server/ServerErrors.h"
#include "server/StationServer.h"
#include "server/ui/ServerListenNotice.h"
#include "windows/MainServices.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QTcpServer>
#include <QTest>
#include <memory>

class TestServerStartup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cannotListenIsTold();
    void listeningSaysNothing();
    void oneNoticeWindowForManyFailures();

private:
    QLabel* panel() const { return m_bar->findChild<QLabel*>("sbServerState"); }

    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<QStatusBar> m_bar;
};

void TestServerStartup::init()
{
    m_fx = std::make_unique<TestDatabase>();
    m_bar = std::make_unique<QStatusBar>();
    MainWindowParts parts;
    parts.statusBar = m_bar.get();
    RegisterMainWindow(parts);
    ResetServerErrorReports();
}

void TestServerStartup::cleanup()
{
    RegisterMainWindow(MainWindowParts());
    m_bar.reset();
    m_fx.reset();
}

void TestServerStartup::cannotListenIsTold()
{
    ScriptedPrompter prompter;
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::AnyIPv4, 0));
    const int port = taken.serverPort();
    StationServer server;
    server.setListenRetryInterval(50);
    QVERIFY(!server.start(port));
    QVERIFY(!server.listenError().isEmpty());

    ShowServerListenState(server);
    const QStringList told = prompter.textsTitled("Server Error");
    QCOMPARE(told.size(), 1);
    QVERIFY2(told[0].contains(QString::number(port)), qPrintable(told[0]));
    QVERIFY2(told[0].contains(server.listenError()), qPrintable(told[0]));
    QVERIFY(prompter.shown().first().blocking); // at start-up, not inside a socket event
    QVERIFY(panel());
    QVERIFY(panel()->text().contains(QString::number(port)));
    // Told once: a second call adds no second panel.
    ShowServerListenState(server);
    QCOMPARE(m_bar->findChildren<QLabel*>("sbServerState").size(), 1);

    // Once the port is free the server listens, and the panel goes.
    taken.close();
    QTRY_VERIFY(server.isListening());
    QCOMPARE(server.port(), port);
    QTRY_VERIFY(!panel());
    QVERIFY2(server.infoLog().startsWith(QString("Server is listening on port %1...").arg(port)),
             qPrintable(server.infoLog()));
}

void TestServerStartup::listeningSaysNothing()
{
    ScriptedPrompter prompter;
    StationServer server;
    QVERIFY(server.start(FreePort()));
    ShowServerListenState(server);
    QVERIFY(prompter.shown().isEmpty());
    QVERIFY(!panel());
}

void TestServerStartup::oneNoticeWindowForManyFailures()
{
    MessageBoxPrompter prompter;
    Prompter::setInstance(&prompter);
    m_fx->db().execute("INSERT INTO IP (IPAddr) VALUES ('127.0.0.2'), ('127.0.0.3')");
    StationServer server;
    const quint16 port = FreePort();
    QVERIFY(server.start(port));
    // A day no whole number can hold fails on every frame, differently for each station.
    TestStation a("127.0.0.2"), b("127.0.0.3");
    QVERIFY(a.connectTo(port));
    QVERIFY(b.connectTo(port));
    for (int k = 0; k < 5; ++k) {
        QCOMPARE(a.ask(QString("NAMEPASS?127.0.0.2?Cust%x%%1e300")), "DONE?127.0.0.2?1");
        QCOMPARE(b.ask(QString("NAMEPASS?127.0.0.3?Cust%x%%1e300")), "DONE?127.0.0.3?1");
        ResetServerErrorReports(); // as if a minute had passed each time
    }
    int boxes = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible())
            ++boxes;
    QCOMPARE(boxes, 1);
    QMessageBox* box = prompter.noticeBox();
    QVERIFY(box);
    QCOMPARE(box->text(), "127.0.0.2: Overflow");
    QCOMPARE(box->informativeText(), "1 more notice came since.");
    QVERIFY(box->detailedText().contains("127.0.0.3: Overflow"));
    // Closed, the next notice opens one box again.
    box->close();
    QTRY_VERIFY(!prompter.noticeBox());
    QCOMPARE(b.ask(QString("NAMEPASS?127.0.0.3?Cust%x%%1e300")), "DONE?127.0.0.3?1");
    QVERIFY(prompter.noticeBox());
    QCOMPARE(prompter.noticeBox()->text(), "127.0.0.3: Overflow");
    prompter.noticeBox()->close();
    Prompter::setInstance(nullptr);
}

QTEST_MAIN(TestServerStartup)
#include "tst_serverstartup.moc"
