/*
 * Checks reading and writing single settings in the Options row, and the lookups of the database
 * and backup folders, each test on a fresh TestDatabase. A ScriptedPrompter stands in for message
 * boxes; its shown() and titles() tell which errors were reported. Reads fall back to the given
 * default on a NULL value, a missing row or an unknown column. Writes are refused with one error
 * message on a bad value or column, and silently on a null value.
 */
#include "ScriptedPrompter.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/Options.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

#include <QtTest>

class TestOptions : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_fx;
    std::unique_ptr<ScriptedPrompter> m_prompter;

private Q_SLOTS:
    void init()
    {
        // Fresh database and prompter per test, so one test's writes and messages never reach the
        // next.
        m_fx = std::make_unique<TestDatabase>();
        m_prompter = std::make_unique<ScriptedPrompter>();
    }
    void cleanup()
    {
        m_prompter.reset();
        m_fx.reset();
    }

    void readsStoredValuesAndDefaults()
    {
        QCOMPARE(GetOption(QStringLiteral("ListenPort"), 10000).toInt(), 10000);
        QCOMPARE(GetOption(QStringLiteral("CurSym"), QStringLiteral("RM")).toString(),
                 QStringLiteral("RM"));
        // NULL falls back to the default, but 0 is a stored value and is returned as is.
        m_fx->db().execute(QStringLiteral("UPDATE Options SET CurSym = NULL, IdlePeriod = 0"));
        QCOMPARE(GetOption(QStringLiteral("CurSym"), QStringLiteral("$$")).toString(),
                 QStringLiteral("$$"));
        QCOMPARE(GetOption(QStringLiteral("IdlePeriod"), 5).toInt(), 0);
        // An empty string is a stored value too and is returned instead of the default.
        m_fx->db().execute(QStringLiteral("UPDATE Options SET CurSym = ''"));
        QCOMPARE(GetOption(QStringLiteral("CurSym"), QStringLiteral("RM")).toString(), QString());
        QVERIFY(m_prompter->shown().isEmpty());
    }

    void writesAreSeenByTheNextRead()
    {
        // Text is accepted for a money column and read back as the number 2.25.
        QVERIFY(SetOption(QStringLiteral("PayUnit"), QStringLiteral("2.25")));
        QCOMPARE(GetOptionDouble(QStringLiteral("PayUnit")), 2.25);
        QVERIFY(SetOption(QStringLiteral("ListenPort"), 12000));
        // typeof shows the port was stored as an integer, not as text.
        QCOMPARE(m_fx->db()
                     .scalar(QStringLiteral("SELECT typeof(ListenPort) || ListenPort FROM Options"))
                     .toString(),
                 QStringLiteral("integer12000"));
        // Another connection's change is read at once.
        m_fx->db().execute(QStringLiteral("UPDATE Options SET BookDur = 90"));
        QCOMPARE(GetOptionInt(QStringLiteral("BookDur")), 90);
    }

    // Each row is a column and value SetOption must refuse: wrong kind of value, a symbol over
    // length, an unknown column, and a column name carrying SQL text.
    void refusals_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("letters in a number") << "IdlePeriod" << QVariant(QStringLiteral("abc"));
        QTest::newRow("fraction in a whole number") << "BookDur" << QVariant(QStringLiteral("1.5"));
        QTest::newRow("letters in money") << "PayUnit" << QVariant(QStringLiteral("x1"));
        QTest::newRow("too long symbol") << "CurSym" << QVariant(QStringLiteral("EURO"));
        QTest::newRow("misspelt column") << "PayUnits" << QVariant(1);
        QTest::newRow("column name with SQL") << "CurSym FROM Options; --" << QVariant(1);
    }
    void refusals()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        // The four columns joined in one string, so a change to any of them shows in the compare
        // after the refusal.
        const QString before =
            m_fx->db()
                .scalar(QStringLiteral("SELECT IdlePeriod||CurSym||BookDur||PayUnit FROM Options"))
                .toString();
        QVERIFY(!SetOption(column, value));
        // Exactly one message, titled Error Result.
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Error Result")});
        QCOMPARE(
            m_fx->db()
                .scalar(QStringLiteral("SELECT IdlePeriod||CurSym||BookDur||PayUnit FROM Options"))
                .toString(),
            before);
    }

    void nullValueIsRefusedSilently()
    {
        // A null value is refused without any message.
        QVERIFY(!SetOption(QStringLiteral("CurSym"), QVariant()));
        QVERIFY(m_prompter->shown().isEmpty());
    }

    void missingRowReportsAndFallsBack()
    {
        // Without the Options row, the read reports an error and returns the default, and the
        // write reports a second one.
        m_fx->db().execute(QStringLiteral("DELETE FROM Options"));
        QCOMPARE(GetOption(QStringLiteral("MaxUsg"), 10).toInt(), 10);
        QVERIFY(!SetOption(QStringLiteral("MaxUsg"), 20));
        QCOMPARE(m_prompter->titles(), QStringList({"Error Result", "Error Result"}));
    }

    void misspeltColumnReportsAndFallsBack()
    {
        // An unknown column in a read gives one error message and the default.
        QCOMPARE(GetOption(QStringLiteral("Bogus"), 42).toInt(), 42);
        QCOMPARE(m_prompter->titles(), QStringList{QStringLiteral("Error Result")});
    }

    void dbFolder()
    {
        auto& s = m_fx->settings();
        // A set folder comes back with a trailing slash added, while the stored setting keeps its
        // own text.
        s.write("Database", "DBPath1", "/srv/cafe", SettingsStore::Type::Text);
        QCOMPARE(GetDBFolder(1), QStringLiteral("/srv/cafe/"));
        QCOMPARE(s.read("Database", "DBPath1").toString(),
                 QStringLiteral("/srv/cafe")); // unchanged

        // A blank (one space) or empty folder setting falls back to the data path, and that path
        // is written back to the setting.
        for (const QString& unset : {QStringLiteral(" "), QString()}) {
            s.write("Database", "DBPath1", unset, SettingsStore::Type::Text);
            QCOMPARE(GetDBFolder(1), GetDataPath());
            QCOMPARE(s.read("Database", "DBPath1").toString(), GetDataPath());
        }
        // An unset backup folder falls back the same way and is written back as well.
        QCOMPARE(GetBackupFolder(1), GetDataPath());
        QCOMPARE(s.read("Database", "BackupPath1").toString(), GetDataPath());
    }
};

QTEST_GUILESS_MAIN(TestOptions)
#include "tst_options.moc"
