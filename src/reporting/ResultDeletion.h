#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class Connection;

// The rules a row of a searched table is deleted by, the same that the table's own window
// applies: the rights of the operator logged in now, and the table's own rules (a running
// booking is not deleted). Asked for each row just before it goes, on the rows as stored
// now. "" when the row may be deleted, else the reason it is kept.
QString RefuseResultDelete(Connection& connection, const QString& table, const QVariant& key);

// What a Delete All tells the user when rows were kept: how many went, and each distinct
// reason (at most ten, then how many more).
QString KeptRowsText(int deleted, const QStringList& kept);
