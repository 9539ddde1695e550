#pragma once

#include <QString>

// Restores the database from `backup` at once, while the program runs: the backup and the
// room on the disk are checked; a table window with a change not saved asks first; then
// whatever can still refuse is settled (the backup unchanged since its check, the room, the
// database's write lock); only then the station server lets its stations go (they reconnect as
// after a restart), every child window closes and the windows that stay loaded let their connection
// go. Then the backup is put in place (the replaced file kept beside it), everything opens again
// and the user is told. A refusal or a failure leaves the database as it was and is told as well.
// True when restored.
bool RestoreDatabaseNow(const QString& backup);
