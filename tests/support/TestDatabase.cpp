#include "TestDatabase.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

TestDatabase::TestDatabase()
{
    SettingsStore::setInstance(&m_settings);
    SetDataPathOverride(folder());
    m_settings.write(QStringLiteral("Database"), QStringLiteral("DBPassword"),
                     QStringLiteral("test-key"), SettingsStore::Type::Text);
    m_settings.write(QStringLiteral("Database"), QStringLiteral("DBPath1"), folder(),
                     SettingsStore::Type::Text);
    CloseSharedConnection();
    CreateDatabaseFile(file(), DatabaseKey(), QStringLiteral("Wendrix"));
}

TestDatabase::~TestDatabase()
{
    m_db.reset();
    CloseSharedConnection();
    SettingsStore::setInstance(nullptr);
    SetDataPathOverride(QString());
}

QString TestDatabase::file() const
{
    return folder() + QStringLiteral("KOV.mdb");
}

Connection& TestDatabase::db()
{
    if (!m_db)
        m_db = std::make_unique<Connection>(file(), DatabaseKey());
    return *m_db;
}
