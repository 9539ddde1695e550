#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

// What the windows do while the database file is replaced under the running program: the
// child windows close, and the windows that stay loaded for the whole run let their
// connection go and open it again afterwards.

// The captions of the table windows among `windows` that hold an add or edit not saved yet.
QStringList UnsavedEditCaptions(const QList<QWidget*>& windows);
// The one question about unsaved edits: the windows' captions, then `question`.
QString UnsavedEditsQuestion(const QStringList& captions, const QString& question);
// Cancels every add or edit not saved yet among `windows`; the captions of those dropped.
QStringList DropUnsavedEdits(const QList<QWidget*>& windows);

// Asks once about the table windows among `windows` that hold an add or edit not saved yet
// (their captions, then `question`, under `title`): No keeps them all as they are and gives
// false; Yes cancels each such edit and gives true. True at once when there is none.
bool ConfirmDropUnsavedEdits(const QList<QWidget*>& windows, const QString& question,
                             const QString& title);

// Closes every child window (table windows, previews, results, charts), the last shown
// first. Table windows with a change not yet saved are asked about first, under `title`
// (ConfirmDropUnsavedEdits); when the answer is No, no window is closed and the result is
// false.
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
