#pragma once

// Everything that keeps the database file small and safe: the money stored in whole cents,
// the compaction, the start-up's care of the file, the backups, and the restore from a
// backup with what it leaves for the start-up. Each has a header of its own; this one is for
// the callers that use several.

#include "data/BackupCheck.h"
#include "data/Compaction.h"
#include "data/DatabaseBackup.h"
#include "data/RestoreAdvice.h"
#include "data/RestoreFromBackup.h"
#include "data/RestoreLeftovers.h"
#include "data/RestoreRoom.h"
#include "data/StartupMaintenance.h"
#include "data/StoredMoney.h"
