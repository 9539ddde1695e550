#pragma once

#include <QString>
#include <QVariant>

// The one settings row. Column names are checked against the table's own list before
// they reach SQL. Failures are reported as "Error Result" and give the caller's default
// (GetOption) or false (SetOption).
QVariant GetOption(const QString& column, const QVariant& defaultValue);
bool SetOption(const QString& column, const QVariant& value);

// The default every reader passes for a column; an invalid QVariant for one without.
QVariant OptionDefault(const QString& column);

// Typed shorthands that pass the column's own default.
int GetOptionInt(const QString& column);
double GetOptionDouble(const QString& column);
QString GetOptionText(const QString& column);

// The supervisor's built-in first password, which a new database file gets unless told
// otherwise. Everybody can know it: it never lets anyone in but to change it.
QString BuiltInSuperPass();
