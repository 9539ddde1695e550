#include "platform/SingleInstance.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QUuid>
#include <QtTest>

// One copy per user: a second copy activates the first and ends; the channel takes nothing
// but the activation message.
class TestSingleInstance : public QObject
{
    Q_OBJECT
    QString m_key;

private Q_SLOTS:
    void init()
    {
        m_key = QStringLiteral("kov-test-") + QUuid::createUuid().toString(QUuid::Id128);
    }

    void secondCopyActivatesTheFirstAndEnds()
    {
        SingleInstance first(m_key);
        QVERIFY(first.claim());
        QSignalSpy activated(&first, &SingleInstance::activationRequested);

        SingleInstance second(m_key);
        QVERIFY(!second.claim());
        QVERIFY(!second.isPrimary());
        QTRY_COMPARE(activated.count(), 1);
    }

    void firstCopyGoneLetsTheNextOneRun()
    {
        {
            SingleInstance first(m_key);
            QVERIFY(first.claim());
        }
        SingleInstance next(m_key);
        QVERIFY(next.claim());
    }

    void onlyTheActivationMessageCounts_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("activations");
        QTest::newRow("activation") << QByteArray("+") << 1;
        QTest::newRow("other text") << QByteArray("SHUTDOWN") << 0;
        QTest::newRow("activation with more") << QByteArray("+rm -rf") << 0;
        QTest::newRow("empty line") << QByteArray("\n") << 0;
    }
    void onlyTheActivationMessageCounts()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, activations);
        SingleInstance first(m_key);
        QVERIFY(first.claim());
        QSignalSpy activated(&first, &SingleInstance::activationRequested);

        QLocalSocket peer;
        peer.connectToServer(first.serverName());
        QVERIFY(peer.waitForConnected(1000));
        peer.write(message);
        QVERIFY(peer.waitForBytesWritten(1000));
        // The first copy reads, answers nothing and closes the line.
        QTRY_COMPARE(peer.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(activated.count(), activations);
    }

    void runsWhenNoLockCanBeMade()
    {
        // The lock's folder is a file: no lock can be made, and the program runs all the same.
        QTemporaryFile notAFolder;
        QVERIFY(notAFolder.open());
        SingleInstance only(m_key);
        only.setLockFolder(notAFolder.fileName());
        QVERIFY(only.claim());
    }

    void twoKeysAreTwoPrograms()
    {
        SingleInstance a(m_key);
        SingleInstance b(m_key + QStringLiteral("-other"));
        QVERIFY(a.claim());
        QVERIFY(b.claim());
        QVERIFY(a.serverName() != b.serverName());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
