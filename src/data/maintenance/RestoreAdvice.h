#pragma once

#include <QString>

// How to put the last backup in place by hand, for a database file that cannot be used.
QString RestoreAdvice(const QString& database);

// Tells the user that the database file cannot be used, why, and how to restore the last
// backup by hand ("Database Error").
void ReportUnusableDatabase(const QString& database, const QString& why);
