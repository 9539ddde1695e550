#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Connection;

// The addresses stations may connect from (table IP) and the port, as the configuration
// dialog keeps them.

// The four typed numbers as the address the server compares ("010" gives 10). Nothing,
// with the reason, for four zeros, an empty or non-digit part, or a part above 255.
std::optional<QString> ComposeIPAddress(const QStringList& parts, QString& error);
// The typed port: 1 to 65535; nothing, with the reason, otherwise.
std::optional<int> ParsePortText(const QString& text, QString& error);

// The allowed addresses in the order of their text.
QStringList ReadAllowedIPs(Connection& db);
// Adds an address; "" when added, else why not (already listed).
QString AddAllowedIP(Connection& db, const QString& address);
void RemoveAllowedIP(Connection& db, const QString& address);
// Removes every address in one transaction; the number removed. progress gets 0..100.
int RemoveAllAllowedIPs(Connection& db, const std::function<void(int)>& progress = {});
