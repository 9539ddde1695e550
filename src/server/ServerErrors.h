#pragma once

#include <QString>

// Error reports of the station server, titled "Error Result". Inside socket and timer
// events they never block, and a failure that repeats there (a broken database on every
// frame) is reported once a minute rather than once per frame.
void ReportServerError(const QString& text, bool msgBoxIfNoAgent);
// Forgets what was reported (tests).
void ResetServerErrorReports();
