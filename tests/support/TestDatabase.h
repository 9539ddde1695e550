#pragma once

#include "platform/SettingsStore.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

class Connection;

// The fixtures' supervisor password: the tests' own, not the built-in first one (which a
// counter login must replace and a station is refused).
inline const QString kSupervisorPassword = QStringLiteral("Teh-Tarik7");

// A fresh database in a temporary folder, with a test key, and a settings store in memory
// pointing the program at it. The supervisor is "Admin" with kSupervisorPassword.
class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    QString file() const;
    MemorySettingsStore& settings() { return m_settings; }
    // A connection of the test's own, to set up and check rows.
    Connection& db();
    // Closes that connection (a test of something that needs the file to itself).
    void closeDb();

private:
    QTemporaryDir m_dir;
    MemorySettingsStore m_settings;
    std::unique_ptr<Connection> m_db;
};
