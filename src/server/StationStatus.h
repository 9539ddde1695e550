#pragma once

#include <QString>
#include <QVariant>

// A station's status lives in Computer.ComStatus, found by the station's address.
inline const QString kStatusFree = QStringLiteral("Free");
inline const QString kStatusOccupied = QStringLiteral("Occupied");
inline const QString kStatusProblem = QStringLiteral("Problem");
inline const QString kStatusDisconnect = QStringLiteral("Disconnect");
// The longest status the column keeps: a text column's common width. Stations report
// statuses of their own; a longer one is not stored.
constexpr int kMaxComStatusLength = 50;

// "Problem" when no row carries the address or on failure.
QString GetComStatus(const QString& ip);
// Writes the status of the first row with the address; false when none or on failure
// (a status longer than kMaxComStatusLength is refused and reported as a failure).
// The station views hear of every call that did not fail.
bool SetComStatus(const QString& ip, const QString& status);
// Whether SetComStatus would write the station's row: it has one, and its status differs
// (and is not one it refuses).
bool ComStatusWouldChange(const QString& ip, const QString& status);
// Every station's status at once (the server's start: nobody is connected yet); false on
// failure.
bool SetAllComStatus(const QString& status);
// The station's number, -1 when none or on failure.
int GetComNoByIP(const QString& ip);
// The station's address ("127.0.0.1" when no row has that number or on failure; an
// invalid QVariant when the row has no address).
QVariant GetComIP(int comNo);
