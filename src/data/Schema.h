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
// Makes a new database file for an installation: schema, indexes and seed rows, the
// supervisor "Admin" with the given password (stored as a hash). Refuses an existing
// file. Throws DbError.
void CreateDatabaseFile(const QString& path, const QByteArray& key,
                        const QString& supervisorPassword);
