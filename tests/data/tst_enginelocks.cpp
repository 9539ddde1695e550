// The engine keeps its locks on the database file while the program runs: another program
// that opens, uses and closes the file (a query tool, a backup or sync tool) must find the
// program still there, leave the journal alone, and see the program's rows as they see
// its own.
#include "data/Connection.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "data/Statement.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

namespace {
// A passphrase, not a raw key: the program derives the page key from the file's salt.
const QByteArray kPassphrase = "café counter passphrase";

QStringList memberNames(Connection& db)
{
    QStringList names;
    Statement st(db, QStringLiteral("SELECT MName FROM Member ORDER BY MemNo"));
    while (st.step())
        names << st.value(0).toString();
    return names;
}

void addMember(Connection& db, const QString& name)
{
    db.execute(QStringLiteral("INSERT INTO Member (MName, MemIC) VALUES (?, '000000-00-0002')"),
               {name});
}

// The program's side in a process of its own, so that it can be killed: the connections of
// a window, of the station server and a second reader stay open; commands come on standard
// input ("add NAME", "names"), each answered with one line.
int hold(const QString& file)
{
    Connection server(file, kPassphrase);
    Connection window(file, kPassphrase);
    auto reader = window.openAnother();
    memberNames(*reader);
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        const QString command = QString::fromStdString(line);
        if (command.startsWith(QLatin1String("add "))) {
            addMember(window, command.mid(4));
            std::cout << "added" << std::endl;
        } else if (command == QLatin1String("names")) {
            std::cout << memberNames(server).join(QLatin1Char(',')).toStdString() << std::endl;
        }
    }
    return 0;
}
} // namespace

class TestEngineLocks : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_template;
    QString m_file;
    MemorySettingsStore m_settings;

    QString helper() const { return QCoreApplication::applicationDirPath() + "/engine_user"; }

    // Another program uses the file: reads the members, adds `name`, closes. The names it
    // saw.
    QStringList outsideUse(const QString& name)
    {
        QProcess p;
        p.start(helper(), {QStringLiteral("use"), m_file, QString::fromUtf8(kPassphrase), name});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            qWarning() << p.readAllStandardError();
            return {QStringLiteral("<failed>")};
        }
        return QString::fromUtf8(p.readAllStandardOutput())
            .trimmed()
            .split(QLatin1Char(','), Qt::SkipEmptyParts);
    }

    qint64 sharedLockHolder()
    {
        QProcess p;
        p.start(helper(), {QStringLiteral("lock"), m_file});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toLongLong();
    }

    bool journalThere() const
    {
        return QFileInfo::exists(m_file + "-wal") && QFileInfo::exists(m_file + "-shm");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QFileInfo(helper()).isExecutable());
        m_template = m_dir.path() + "/template.mdb";
        CreateDatabaseFile(m_template, kPassphrase, QStringLiteral("Wendrix"));
    }

    void init()
    {
        static int n = 0;
        const QString folder = m_dir.path() + QStringLiteral("/run%1/").arg(++n);
        QDir().mkpath(folder);
        m_file = folder + kDatabaseFileName;
        QVERIFY(QFile::copy(m_template, m_file));
        SettingsStore::setInstance(&m_settings);
        SetDataPathOverride(folder);
        m_settings.write("Database", "DBPassword", QString::fromUtf8(kPassphrase),
                         SettingsStore::Type::Text);
        m_settings.write("Database", "DBPath1", folder, SettingsStore::Type::Text);
        KeepDatabaseFolderForThisRun(false);
    }

    void cleanup()
    {
        CloseSharedConnection();
        SettingsStore::setInstance(nullptr);
        SetDataPathOverride(QString());
    }

    // The connections the running program holds (the station server's, a window's and a
    // second reader's), then another program reads, writes and closes.
    void anotherProgramLeavesTheJournalAndBothSeeEachOther()
    {
        Connection& server = SharedConnection();
        addMember(server, QStringLiteral("Counter A"));
        auto window = OpenDatabase();
        auto reader = window->openAnother();
        QCOMPARE(memberNames(*reader), QStringList{QStringLiteral("Counter A")});

        QCOMPARE(outsideUse(QStringLiteral("Outside B")), QStringList{QStringLiteral("Counter A")});
        QVERIFY2(journalThere(), "the other program removed the journal under the program");

        const QStringList both{QStringLiteral("Counter A"), QStringLiteral("Outside B")};
        QCOMPARE(memberNames(server), both);
        QCOMPARE(memberNames(*window), both);
        QCOMPARE(memberNames(*reader), both);
        addMember(*window, QStringLiteral("Counter C"));
        QCOMPARE(outsideUse(QStringLiteral("Outside D")),
                 (QStringList{QStringLiteral("Counter A"), QStringLiteral("Outside B"),
                              QStringLiteral("Counter C")}));
        QVERIFY(journalThere());
        QCOMPARE(memberNames(server).size(), 4);
    }

    // While a connection is open, another process finds the engine's shared lock on the
    // file taken by this one.
    void anotherProcessFindsTheSharedLock_data()
    {
        QTest::addColumn<int>("connections");
        QTest::newRow("one") << 1;
        QTest::newRow("three") << 3;
    }
    void anotherProcessFindsTheSharedLock()
    {
        QFETCH(int, connections);
        QCOMPARE(sharedLockHolder(), 0);
        std::vector<std::unique_ptr<Connection>> open;
        for (int i = 0; i < connections; ++i) {
            open.push_back(OpenDatabase());
            memberNames(*open.back());
        }
        QCOMPARE(sharedLockHolder(), QCoreApplication::applicationPid());
        // A connection that closes leaves the others' lock in place.
        open.erase(open.begin());
        if (!open.empty())
            QCOMPARE(sharedLockHolder(), QCoreApplication::applicationPid());
    }

    // What the program wrote, around another program's use of the file, is still there
    // after the program is killed and the file opened again.
    void rowsSurviveAKilledProgram()
    {
        QProcess program;
        program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("hold"), m_file});
        QVERIFY(program.waitForStarted());
        auto ask = [&](const QByteArray& command) {
            program.write(command + "\n");
            while (!program.canReadLine())
                if (!program.waitForReadyRead(30000))
                    return QString();
            return QString::fromUtf8(program.readLine()).trimmed();
        };
        while (!program.canReadLine())
            QVERIFY(program.waitForReadyRead(30000));
        QCOMPARE(QString::fromUtf8(program.readLine()).trimmed(), QStringLiteral("ready"));
        QCOMPARE(ask("add Counter A"), QStringLiteral("added"));

        const QStringList outsideSaw = outsideUse(QStringLiteral("Outside B"));
        const bool journal = journalThere();
        const QString programSaw = ask("names");
        const QString added = ask("add Counter C");

        ::kill(pid_t(program.processId()), SIGKILL);
        QVERIFY(program.waitForFinished(30000));

        Connection again(m_file, kPassphrase);
        QCOMPARE(memberNames(again),
                 (QStringList{QStringLiteral("Counter A"), QStringLiteral("Outside B"),
                              QStringLiteral("Counter C")}));
        QCOMPARE(outsideSaw, QStringList{QStringLiteral("Counter A")});
        QCOMPARE(programSaw, QStringLiteral("Counter A,Outside B"));
        QCOMPARE(added, QStringLiteral("added"));
        QVERIFY(journal);
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "hold") == 0)
        return hold(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TestEngineLocks test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_enginelocks.moc"
