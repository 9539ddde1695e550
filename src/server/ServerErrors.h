#pragma once

#include <QString>

// Error reports of the station server. They run inside socket and timer events, so they
// never block, and a failure that repeats (a broken database on every frame) is reported
// once a minute rather than once per frame.
void ReportServerError(const QString& text, bool msgBoxIfNoAgent);
// Forgets what was reported (tests).
void ResetServerErrorReports();
