#pragma once

#include <QString>

// The port the server listens on: read from the settings row at start-up; a change takes
// effect at the next start.
int GetListenPort();
// Stores a new port (1 to 65535); false when refused.
bool SetListenPort(int port);
// The port read at start-up (read now when start-up has not read it yet).
int ServerPort();
bool IsValidPort(int port);

// True when table IP lists the address; a failure refuses (reported without blocking).
bool IsAllowedIP(const QString& ip);
// The counter PC's own IPv4 address, "" when it has none but the loopback.
QString GetLocalIP();
