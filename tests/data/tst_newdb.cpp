/*
 * Runs the installation tool as a separate process and checks what it leaves behind: owner-only
 * permissions, an encrypted file with the expected tables and column types, the seeded
 * administrator row and categories, and refusal to overwrite an existing file. runTool points the
 * XDG config and data roots at a temporary home. The tool therefore reads the settings file that
 * initTestCase writes there and places its data under it. The later tests call CreateDatabaseFile,
 * Connection and the search-index functions directly. They check key reuse per file,
 * case-insensitive login names and the one-time addition of indexes to older files.
 */
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/PasswordHash.h"
#include "data/Schema.h"
#include "data/Statement.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The installation tool, run as a user runs it.
class TestNewDb : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

    // Returns the tool's exit code after writing input to its stdin. Closing the write channel
    // ends the input, so a prompt reading a line is not left waiting. Stdout and stderr are joined
    // into output when a pointer is given. An empty home falls back to the shared temporary
    // directory, whose settings hold the key written by initTestCase.
    int runTool(const QStringList& args, const QByteArray& input, QString* output = nullptr,
                QString home = {})
    {
        if (home.isEmpty())
            home = m_home.path();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both XDG roots point into the chosen home, so the tool reads the settings written there
        // and makes its data folder there rather than in the real account.
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DATA_HOME", home + "/data");
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + "/kov-newdb", args);
        p.write(input);
        p.closeWriteChannel();
        // Waits at most 60 seconds for the tool to end.
        p.waitForFinished(60000);
        if (output)
            *output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    }

private Q_SLOTS:
    // Runs once before the tests: the settings file written under the shared home carries the key
    // that files made there are opened with.
    void initTestCase()
    {
        // The key comes from the settings store, as the program takes it.
        QDir().mkpath(m_home.path() + "/config/KOV");
        QFile ini(m_home.path() + "/config/KOV/KOV.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Database]\nDBPassword=site-key\n");
    }

    // On a fresh account the tool makes the settings, the data folder and the database file
    // readable by their owner only.
    void whatItMakesIsOwnerOnly()
    {
        // A second, empty home: nothing exists there yet, so every folder and the settings file
        // checked below must be made by the tool itself.
        QTemporaryDir home;
        // Keeps only the group and other permission bits; zero means nobody but the owner has any
        // access.
        auto mode = [](const QString& path) {
            return int(QFileInfo(path).permissions() &
                       (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther));
        };
        QString where;
        // --where prints the database path the tool would use; the output is trimmed of its line
        // end before it is compared and reused.
        QCOMPARE(runTool({"--where"}, {}, &where, home.path()), 0);
        where = where.trimmed();
        QVERIFY2(where.startsWith(home.path() + "/data/KOV/"), qPrintable(where));
        // The line on stdin answers the administrator password prompt.
        QCOMPARE(runTool({where}, "s3cret\n", nullptr, home.path()), 0);
        for (const QString& path : QStringList{
                 home.path() + "/data", home.path() + "/data/KOV", where, home.path() + "/config",
                 home.path() + "/config/KOV", home.path() + "/config/KOV/KOV.ini"}) {
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            QVERIFY2(mode(path) == 0, qPrintable(path));
        }
    }

    void makesAnEncryptedFileWithEveryTable()
    {
        const QString file = m_home.path() + "/new.mdb";
        QCOMPARE(runTool({file}, "s3cret\n"), 0);

        // A key other than the one in the settings must be refused, so the file is encrypted with
        // the settings key.
        QVERIFY_THROWS_EXCEPTION(DbError, Connection(file, "QPT482QPT284QPT"));
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // A plain SQLite file begins with the text SQLite format 3; not finding it in the first 16
        // bytes shows the header is encrypted too.
        QVERIFY(!raw.read(16).startsWith("SQLite format"));

        Connection db(file, "site-key");
        QStringList tables;
        Statement st(db, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                         "'sqlite_%' ORDER BY name");
        while (st.step())
            tables << st.value(0).toString();
        // DatabaseTables has no set order, so it is sorted to match the ORDER BY name of the
        // query.
        QStringList expected = DatabaseTables();
        expected.sort();
        QCOMPARE(tables, expected);

        // Storage types fixed for every table.
        auto typeOf = [&](const QString& table, const QString& column) {
            Statement info(db, QStringLiteral("PRAGMA table_info(%1)").arg(table));
            while (info.step())
                if (info.value(1).toString() == column)
                    return info.value(2).toString();
            return QString();
        };
        QCOMPARE(typeOf("Booking", "BDate"), QStringLiteral("INTEGER"));
        QCOMPARE(typeOf("Booking", "BStart"), QStringLiteral("INTEGER"));
        QCOMPARE(typeOf("Booking", "Pay"), QStringLiteral("REAL"));
        QCOMPARE(typeOf("Booking", "BDone"), QStringLiteral("INTEGER"));
        QCOMPARE(typeOf("Booking", "BStartDay"), QStringLiteral("INTEGER"));
        QCOMPARE(typeOf("Member", "MemIC"), QStringLiteral("TEXT"));
        // AUTOINCREMENT in Booking's CREATE statement keeps SQLite from reusing the keys of
        // deleted bookings.
        QVERIFY(db.scalar("SELECT sql FROM sqlite_master WHERE name='Booking'")
                    .toString()
                    .contains("AUTOINCREMENT"));

        // Exactly one Options row, holding the administrator name and a hash of the typed password
        // rather than the password itself.
        QCOMPARE(db.scalar("SELECT count(*) FROM Options").toInt(), 1);
        QCOMPARE(db.scalar("SELECT SuperName FROM Options").toString(), QStringLiteral("Admin"));
        const QString hash = db.scalar("SELECT SuperPass FROM Options").toString();
        QVERIFY(hash != "s3cret");
        QVERIFY(VerifyPassword("s3cret", hash));
        // Each category table starts with an Other entry, and the licence table with more than
        // three rows.
        QCOMPARE(db.scalar("SELECT count(*) FROM HwCat WHERE CName='Other'").toInt(), 1);
        QCOMPARE(db.scalar("SELECT count(*) FROM SwCat WHERE CName='Other'").toInt(), 1);
        QVERIFY(db.scalar("SELECT count(*) FROM SoftLic").toInt() > 3);
    }

    void emptyLineKeepsTheDefaultPassword()
    {
        const QString file = m_home.path() + "/default.mdb";
        // A bare line end at the password prompt keeps the default administrator password.
        QCOMPARE(runTool({file}, "\n"), 0);
        Connection db(file, "site-key");
        QVERIFY(VerifyPassword("Wendrix", db.scalar("SELECT SuperPass FROM Options").toString()));
    }

    void refusesToOverwrite()
    {
        const QString file = m_home.path() + "/taken.mdb";
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
        f.close();
        QString out;
        // Exit code 1 with a message naming the clash, and the existing bytes still there.
        QCOMPARE(runTool({file}, "\n", &out), 1);
        QVERIFY2(out.contains("already exists"), qPrintable(out));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me"));
    }

    // The key is derived once per file and later connections reuse it: a wrong key must
    // still fail, and a file replaced by another one (a restore) must still open.
    void laterConnectionsReuseTheKeyOnlyForTheirFile()
    {
        const QString file = m_home.path() + "/reuse.mdb";
        const QString other = m_home.path() + "/other.mdb";
        // Two files made with the same key and password, so only the file itself tells them apart.
        CreateDatabaseFile(file, "k1", "pw");
        CreateDatabaseFile(other, "k1", "pw");
        {
            // Two connections on one file at once: a row written through the second is counted
            // through the first.
            Connection first(file, "k1");
            Connection second(file, "k1");
            second.execute("INSERT INTO Vendor (VName) VALUES ('kept')");
            QCOMPARE(first.scalar("SELECT count(*) FROM Vendor").toInt(), 1);
        }
        // After the key is reused, a different key, or the right one with a trailing space, must
        // still fail.
        QVERIFY_THROWS_EXCEPTION(DbError, Connection(file, "k2"));
        QVERIFY_THROWS_EXCEPTION(DbError, Connection(file, "k1 "));

        // The file is swapped on disk for the other one. Opening it again must work and show that
        // file's empty Vendor table, not the row written before.
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::copy(other, file));
        Connection replaced(file, "k1");
        QCOMPARE(replaced.scalar("SELECT count(*) FROM Vendor").toInt(), 0);
    }

    void loginNamesUniqueInAnyCase()
    {
        const QString file = m_home.path() + "/names.mdb";
        CreateDatabaseFile(file, "k", "pw");
        Connection db(file, "k");
        // Names differing only in case clash, while empty login names may repeat.
        db.execute("INSERT INTO Operator (LoginName) VALUES ('Ali')");
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 db.execute("INSERT INTO Operator (LoginName) VALUES ('ALI')"));
        db.execute("INSERT INTO Operator (LoginName) VALUES ('')");
        db.execute("INSERT INTO Operator (LoginName) VALUES ('')");
    }

    // A file made before the search's indexes gets them from the program, once, and keeps
    // its rows; a new file has them from the start.
    void olderFilesGetTheSearchIndexes()
    {
        const QString file = m_home.path() + "/older.mdb";
        CreateDatabaseFile(file, "k", "pw");
        Connection db(file, "k");
        // Counts the four search indexes by name.
        const QString count = "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                              "name IN ('BookingByCustICNoCase', 'BookingByBStart', "
                              "'MemberByMNameNoCase', 'OpLogByLoginDate')";
        QCOMPARE(db.scalar(count).toInt(), 4);
        // One exec drops all four and adds a booking row, which must survive the rebuild.
        db.exec("DROP INDEX BookingByCustICNoCase; DROP INDEX BookingByBStart; "
                "DROP INDEX MemberByMNameNoCase; DROP INDEX OpLogByLoginDate; "
                "INSERT INTO Booking (CustIC) VALUES ('x')");
        QCOMPARE(db.scalar(count).toInt(), 0);
        QCOMPARE(MissingSearchIndexes(db), 4);
        QStringList told;
        // Records each progress call as built/missing, so the order of calls can be compared.
        const auto tell = [&](int built, int missing) {
            told << QString("%1/%2").arg(built).arg(missing);
        };
        AddSearchIndexes(db, tell);
        QCOMPARE(db.scalar(count).toInt(), 4);
        // One call per index built, counting up to the number missing.
        QCOMPARE(told, (QStringList{"1/4", "2/4", "3/4", "4/4"}));
        QCOMPARE(MissingSearchIndexes(db), 0);
        told.clear();
        // A second run finds nothing missing, builds nothing and reports no progress.
        AddSearchIndexes(db, tell);
        QCOMPARE(db.scalar(count).toInt(), 4);
        QVERIFY(told.isEmpty());
        QCOMPARE(db.scalar("SELECT CustIC FROM Booking").toString(), QString("x"));
        // quick_check returns the single row ok when the file has no damage.
        QCOMPARE(db.scalar("PRAGMA quick_check").toString(), QString("ok"));
    }
};

QTEST_GUILESS_MAIN(TestNewDb)
#include "tst_newdb.moc"
