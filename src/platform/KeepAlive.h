#pragma once

#include <QtGlobal>

// Short keep-alive timers on a connected TCP socket, so that a peer switched off hard (no
// close ever comes) is found within about idleSecs + intervalSecs * probes seconds, and
// data that nobody acknowledges fails after as long. False when the platform does not
// take them (the system's own keep-alive, if any, then applies).
bool SetShortKeepAlive(qintptr socket, int idleSecs, int intervalSecs, int probes);
