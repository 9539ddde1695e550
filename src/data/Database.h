#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class Connection;

// The folders of the database file and its backup, ending in "/". A missing or empty
// setting takes the data folder and writes it back.
QString GetDBFolder(int index = 1);
QString GetBackupFolder(int index = 1);
// From start-up on, the database of this run stays where it was when the run began; a
// folder chosen meanwhile takes effect at the next start. false forgets it (tests).
void KeepDatabaseFolderForThisRun(bool keep = true);

inline const QString kDatabaseFileName = QStringLiteral("KOV.mdb");
inline const QString kBackupFileName = QStringLiteral("Backup.mdb");
QString DatabaseFile(); // GetDBFolder(1) + "KOV.mdb"
// The database key from the settings store (Database/DBPassword).
QByteArray DatabaseKey();

// A new keyed connection to the database file, for a window that keeps it while open.
std::unique_ptr<Connection> OpenDatabase();
// The long-lived connection of the shared routines and the station server. It is
// opened on first use and again when the database file changes; every statement still
// reads the current rows.
Connection& SharedConnection();
// Drops the shared connection (compaction, restore, tests).
void CloseSharedConnection();
// True while a connection other than the shared one (a window's) has the database open.
bool DatabaseHeldByOthers();
