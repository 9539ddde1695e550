#include "TestDatabase.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

#include <QFile>

namespace {
// A raw key skips the key derivation, so the many connections of the tests open at once;
// the program's own key handling is the same for either form.
const QString kTestKey =
    QStringLiteral("x'2DD29CA851E7B56E4697B0E1F08507293D761A05CE4D1B628663F411A8086D99'");

// The seeded file is made once per test program (hashing the supervisor's password is
// slow on purpose) and copied for every fixture.
QString templateFile()
{
    static QTemporaryDir dir;
    static const QString file = [] {
        const QString f = dir.path() + QStringLiteral("/template.mdb");
        CreateDatabaseFile(f, kTestKey.toUtf8(), kSupervisorPassword);
        return f;
    }();
    return file;
}
} // namespace

TestDatabase::TestDatabase()
{
    SettingsStore::setInstance(&m_settings);
    SetDataPathOverride(folder());
    m_settings.write(QStringLiteral("Database"), QStringLiteral("DBPassword"), kTestKey,
                     SettingsStore::Type::Text);
    m_settings.write(QStringLiteral("Database"), QStringLiteral("DBPath1"), folder(),
                     SettingsStore::Type::Text);
    // A start-up run by an earlier test kept that test's folder for its run.
    KeepDatabaseFolderForThisRun(false);
    CloseSharedConnection();
    QFile::copy(templateFile(), file());
}

TestDatabase::~TestDatabase()
{
    m_db.reset();
    CloseSharedConnection();
    KeepDatabaseFolderForThisRun(false);
    SettingsStore::setInstance(nullptr);
    SetDataPathOverride(QString());
}

QString TestDatabase::file() const
{
    return folder() + QStringLiteral("KOV.mdb");
}

void TestDatabase::closeDb()
{
    m_db.reset();
}

Connection& TestDatabase::db()
{
    if (!m_db)
        m_db = std::make_unique<Connection>(file(), DatabaseKey());
    return *m_db;
}
