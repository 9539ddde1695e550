#pragma once

// Everything that keeps the database file small and safe: the money stored in whole cents,
// the compaction, the start-up's care of the file, the backups, and the restore from a
// backup with what it leaves for the start-up. Each has a header of its own; this one is for
// the callers that use several.

#include "data/StoredMoney.h"
#include "data/maintenance/BackupCheck.h"
#include "data/maintenance/Compaction.h"
#include "data/maintenance/DatabaseBackup.h"
#include "data/maintenance/RestoreAdvice.h"
#include "data/maintenance/RestoreFromBackup.h"
#include "data/maintenance/RestoreLeftovers.h"
#include "data/maintenance/RestoreRoom.h"
#include "data/maintenance/StartupMaintenance.h"
