#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A station's address as the computer window shows it in four boxes. Splitting takes the
// text up to each of the first three dots and the rest into the last box; an empty
// address, one with fewer than three dots or one that begins with a dot shows "0" in all
// four.
QStringList SplitIPAddr(const QString& ipAddr);
// The four box texts as one dotted address without leading zeros; nothing when a part is
// empty, not a number or above 255.
std::optional<QString> JoinIPAddr(const QStringList& parts);
// What an address box shows once it is left: "0" for an empty box, a number without
// leading zeros, anything else as typed.
QString NormalizeIPPart(const QString& text);
// Whether the four boxes still show the stored address (each part read as a box shows it
// once left). Only a changed address is checked and written: one stored before the checks
// existed must not block every later save of its row.
bool IPAddrChanged(const QString& storedIPAddr, const QStringList& boxes);
