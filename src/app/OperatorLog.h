#pragma once

#include "operators/CurrentOperator.h"

#include <QString>

// The operator log (table OpLog): one row per session at the counter, opened at login and
// closed at log-off.
//   mode 0: opens the row of a new session for CurrentOpCode;
//   mode 1: closes the row this session opened (and only that one);
//   mode 2: deletes every row but the current session's open row.
// True when done; a failure is reported ("Log Result") and gives false.
bool LogOperator(int mode);
// Mode 1 at the program's end, which does not wait for another program's write lock: the
// logout, with its moment, is then kept in the settings and written at the next login.
bool CloseOperatorLogAtEnd();

// The display name of CurrentOpCode: "Administrator", "Unregister User", the operator's
// name, "Unknown User", or "" (no operators at all, or a database failure).
QString GetCurrentUserName();
