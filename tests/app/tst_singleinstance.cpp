#include "platform/SettingsStore.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUuid>
#include <QtTest>

// One copy per café and user: a second copy activates the first and ends, or knows that it
// could not; the channel takes nothing but the activation message.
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

    // A copy that holds the café's lock but does not listen cannot be brought forward: the
    // start that finds it knows so, and no activation is claimed.
    void unreachableRunningCopyIsTold()
    {
        SingleInstance first(m_key);
        QVERIFY(first.claim());
        QLocalServer::removeServer(first.serverName());

        SingleInstance second(m_key);
        QVERIFY(!second.claim());
        QVERIFY(!second.reachedRunning());

        SingleInstance third(m_key);
        QLocalServer answering;
        answering.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(answering.listen(first.serverName()));
        QVERIFY(!third.claim());
        QVERIFY(third.reachedRunning());
    }

    // Each café's settings give its own name; the same file spelt two ways is one café.
    void oneNamePerCafe()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a/KOV")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("b/KOV")));
        const QString a = dir.filePath(QStringLiteral("a/KOV/KOV.ini"));
        const QString b = dir.filePath(QStringLiteral("b/KOV/KOV.ini"));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("c"))));
        IniSettingsStore cafeA(a), cafeB(b);
        QCOMPARE(cafeA.identity(), a);
        const QString keyA = SingleInstance::keyFor(cafeA.identity());
        const QString keyB = SingleInstance::keyFor(cafeB.identity());
        QVERIFY(keyA != keyB);
        QCOMPARE(SingleInstance::keyFor(dir.filePath(QStringLiteral("b/../a/KOV/KOV.ini"))), keyA);
        QCOMPARE(SingleInstance::keyFor(dir.filePath(QStringLiteral("c/KOV/KOV.ini"))), keyA);

        // Café B started after café A runs on its own and leaves A's line alone.
        SingleInstance runningA(keyA + m_key);
        QVERIFY(runningA.claim());
        QSignalSpy activatedA(&runningA, &SingleInstance::activationRequested);
        {
            SingleInstance runningB(keyB + m_key);
            QVERIFY(runningB.claim());
            QVERIFY(runningA.serverName() != runningB.serverName());
        }
        // After B has quit, starting A again still finds A and brings it forward.
        SingleInstance againA(keyA + m_key);
        QVERIFY(!againA.claim());
        QVERIFY(againA.reachedRunning());
        QTRY_COMPARE(activatedA.count(), 1);
    }

    // A copy that finds another listening on its name (its lock kept elsewhere) leaves that
    // line alone instead of taking it over.
    void aListeningCopyKeepsItsLine()
    {
        QTemporaryDir locksA, locksB;
        SingleInstance a(m_key);
        a.setLockFolder(locksA.path());
        QVERIFY(a.claim());
        QSignalSpy activated(&a, &SingleInstance::activationRequested);
        {
            SingleInstance b(m_key);
            b.setLockFolder(locksB.path());
            QVERIFY(b.claim());
        }
        SingleInstance again(m_key);
        again.setLockFolder(locksA.path());
        QVERIFY(!again.claim());
        QVERIFY(again.reachedRunning());
        QTRY_COMPARE(activated.count(), 1);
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
