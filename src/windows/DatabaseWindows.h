#pragma once

#include <QObject>
#include <QString>

// What the windows do while the database file is replaced under the running program: the
// child windows close, and the windows that stay loaded for the whole run let their
// connection go and open it again afterwards.

// Closes every child window (table windows, previews, results, charts), the last shown
// first. A table window with a change not yet saved asks first, under `title`, whether to
// drop the change; when any answer is No, no window is closed and the result is false.
// The closed windows are deleted before it returns.
bool CloseChildWindowsAsking(const QString& title);

// A window that stays loaded for the whole run and keeps a connection to the database.
class DatabaseHolder
{
public:
    virtual ~DatabaseHolder() = default;
    // Drops the connection and everything read through it.
    virtual void releaseDatabase() = 0;
    // Opens the connection again and shows what the database holds now.
    virtual void reopenDatabase() = 0;
};
#define DatabaseHolder_iid "kov.windows.DatabaseHolder"
Q_DECLARE_INTERFACE(DatabaseHolder, DatabaseHolder_iid)

// Every loaded window that is a DatabaseHolder lets its connection go, or opens it again.
void ReleaseDatabaseHolders();
void ReopenDatabaseHolders();
