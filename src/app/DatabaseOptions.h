#pragma once

#include <QString>

// The database options apart from their window: what a browsed file changes, the first
// backup made by browsing for the backup file, and the settings written at closing.

// The folders as the settings name them (the data folder when not set), ending in "/".
QString OptionsDatabaseFolder();
QString OptionsBackupFolder();

enum class BrowsedFile
{
    NotMdb,   // the name does not end in ".mdb": the user is told to pick a correct file
    Database, // "KOV.mdb": the database folder
    Backup,   // "Backup.mdb": the backup folder
    Other     // another .mdb file: nothing changes
};
// Sorts a chosen file by its name (the name decides, not the Browse button) and, for the
// database or the backup file, writes its folder to DBPath1 or BackupPath1 at once.
// `folder` receives that folder. A changed database folder is used from the next start.
BrowsedFile ApplyBrowsedFile(const QString& path, QString& folder);

enum class BackupChoice
{
    Use,       // the chosen file may be taken as the backup file
    NoDatabase // there is no database to back up
};
// Browsing for the backup file: an existing file is taken as it is and never written
// over; a new name gets a first backup of the live database (a consistent copy, made off
// the window's thread by StartBackup; a failure is reported as "Database Error" when it
// ends), unless the database folder already holds a Backup.mdb. Throws DbError when the
// copy cannot be started.
BackupChoice PrepareBackupChoice(const QString& chosen);

struct DatabaseOptionValues
{
    int autoBackup = 0;
    int promptUpd = 0;
    int promptDel = 1;
    int backupPeriod = 30;
    QString databaseFolder;
    QString backupFolder;
};
// What the window shows when it opens.
DatabaseOptionValues ReadDatabaseOptions();
// Closing the window: the three switches and the period; the database folder only when it
// holds KOV.mdb, the backup folder only when it holds a file. False at the first failed
// write (the values before it stay written).
bool SaveDatabaseOptions(const DatabaseOptionValues& values);
