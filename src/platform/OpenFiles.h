#pragma once

// The number of files (sockets included) the process may hold open. A server with many
// stations needs more than the usual default.

// Raises the soft limit to the hard maximum; the limit in force afterwards (0 when the
// platform does not tell).
int RaiseOpenFilesLimit();
// The limit in force now (0 when the platform does not tell).
int OpenFilesLimit();
