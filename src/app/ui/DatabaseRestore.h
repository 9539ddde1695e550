#pragma once

#include <QString>

// Restores the database from `backup` at once, while the program runs: the backup is
// checked; the station server lets its stations go (they reconnect as after a restart);
// every child window closes, a table window with a change not saved asking first; the
// windows that stay loaded let their connection go. Then the backup is put in place (the
// replaced file kept beside it), everything opens again and the user is told. A refusal
// or a failure leaves the database as it was and is told as well. True when restored.
bool RestoreDatabaseNow(const QString& backup);
