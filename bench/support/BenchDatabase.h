#pragma once

#include "data/Database.h"
#include "data/Schema.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QString>

// Points the program at the database in the folder through settings held in memory, and
// makes that database with the program's own key (supervisor password "Wendrix") unless one
// is there already. True when it made one.
inline bool UseBenchDatabase(MemorySettingsStore& settings, const QString& folder)
{
    SettingsStore::setInstance(&settings);
    SetDataPathOverride(folder);
    settings.write("Database", "DBPath1", folder, SettingsStore::Type::Text);
    if (QFile::exists(DatabaseFile()))
        return false;
    CreateDatabaseFile(DatabaseFile(), DatabaseKey(), QStringLiteral("Wendrix"));
    return true;
}
