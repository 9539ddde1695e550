#pragma once

#include <QString>

// The program's folder holds read-only files (pictures, tips, the batch list, help pages,
// blank forms); everything the program writes goes to the data folder. Both end in "/".
QString GetAppPath();
QString GetDataPath();
// Where the help agent's character files are found.
QString GetCharacterDir();
// The path as it is when it exists, "" otherwise.
QString GetShortPath(const QString& path);
// The part after the last separator ("/" or "\"), and the part up to and including it.
QString ExtractFileName(const QString& path);
QString ExtractFolder(const QString& path);
// Removes left-over "*.tmp" files of the data folder; stops silently at the first failure.
void DeleteTempFiles();
// The message of a failed document launch.
QString ShellErrorText(int code);

// Tests and the tools point the folders elsewhere.
void SetAppPathOverride(const QString& folder);
void SetDataPathOverride(const QString& folder);
