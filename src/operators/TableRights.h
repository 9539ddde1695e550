#pragma once

#include <QString>

// Which tables the operator logged in now may change. The operator, vendor and log tables
// are the supervisor's: their windows are on the supervisor's menus only, and every other
// way to their rows (a window or a results list left open by a log-off) is held to the
// same rule.
bool IsSupervisorTable(const QString& table);
// Why the operator logged in now may not add, change or delete rows of the table; "" when
// they may.
QString RefuseTableChange(const QString& table);
