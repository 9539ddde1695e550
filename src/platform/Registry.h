#pragma once

#include <QString>
#include <QVariant>

// The registry routines of the program over the settings store. The sub-key is written
// as the program names it ("SOFTWARE\KOV\Database"); only its last part, the group, is
// kept. Reading never needs write access.
constexpr int REG_SZ = 1;
constexpr int REG_DWORD = 4;

QVariant GetRegValue(const QString& subKey, const QString& valueName, const QVariant& defaultValue);
bool SetRegValue(const QString& subKey, const QString& valueName, const QVariant& value,
                 int valueType);

// The three keys of the program's area.
inline const QString kRegDatabase = QStringLiteral("SOFTWARE\\KOV\\Database");
inline const QString kRegOption = QStringLiteral("SOFTWARE\\KOV\\Option");
inline const QString kRegScreen = QStringLiteral("SOFTWARE\\KOV\\Screen");

// Typed readers for the common cases.
int GetRegNumber(const QString& subKey, const QString& valueName, int defaultValue);
QString GetRegText(const QString& subKey, const QString& valueName, const QString& defaultValue);
