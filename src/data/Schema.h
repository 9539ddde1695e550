#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// The fifteen tables of the database.
QStringList DatabaseTables();
class Connection;

// Adds the indexes the search uses to a file made before they existed, in one
// transaction; a file that has them is left as it is. `built` hears after each index how
// many of the missing ones are done. Throws DbError.
void AddSearchIndexes(Connection& db,
                      const std::function<void(int built, int missing)>& built = {});
// How many of the search's indexes the file lacks.
int MissingSearchIndexes(Connection& db);
// The pages AddSearchIndexes would add to the file: for each missing index, its entries
// (the rows of its table, counted) of the size a sample of those rows gives them, packed as
// the engine packs an index it builds. Throws DbError.
qint64 MissingSearchIndexPages(Connection& db);
// Adds the column that keeps a running session's start day (Booking.BStartDay) to a file
// made before it existed; a file that has it is left as it is. Quick whatever the file's
// size: the engine only rewrites the table's definition. Throws DbError.
void AddSessionStartDay(Connection& db);
// Whether the file has that column.
bool HasSessionStartDay(Connection& db);
// Makes a new database file for an installation: schema, indexes and seed rows, the
// supervisor "Admin" with the given password (stored as a hash). Refuses an existing
// file. Throws DbError.
void CreateDatabaseFile(const QString& path, const QByteArray& key,
                        const QString& supervisorPassword);
