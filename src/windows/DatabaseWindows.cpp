/*
 * Finds the table windows with an unsaved add or edit among a list of widgets: a window counts
 * when it is a RecordForm whose state is anything other than Browsing. Around that test it builds
 * the question's text, asks once, and cancels each such form through cmdCancel_Click. It closes
 * every child window in reverse order and handles the deletions they post before returning. It
 * walks all the application's widgets to let each DatabaseHolder drop or reopen its connection.
 */
#include "windows/DatabaseWindows.h"

#include "platform/HelpAgent.h"
#include "windows/MainServices.h"
#include "windows/RecordForm.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace {
// Returns guarded pointers, so a caller that lets events run can tell which of these forms was
// deleted in the meantime.
QList<QPointer<RecordForm>> unsavedForms(const QList<QWidget*>& windows)
{
    QList<QPointer<RecordForm>> pending;
    for (QWidget* window : windows)
        if (auto* form = qobject_cast<RecordForm*>(window);
            form && form->state() != RecordForm::State::Browsing)
            pending << form;
    return pending;
}
} // namespace

QStringList UnsavedEditCaptions(const QList<QWidget*>& windows)
{
    QStringList captions;
    for (const QPointer<RecordForm>& form : unsavedForms(windows))
        captions << form->definition().caption;
    return captions;
}

QString UnsavedEditsQuestion(const QStringList& captions, const QString& question)
{
    return QStringLiteral("These windows have changes that are not saved: %1.\n\n")
               .arg(captions.join(QStringLiteral(", "))) +
           question;
}

QStringList DropUnsavedEdits(const QList<QWidget*>& windows)
{
    QStringList dropped;
    for (const QPointer<RecordForm>& form : unsavedForms(windows))
        if (form) {
            dropped << form->definition().caption;
            form->cmdCancel_Click();
        }
    return dropped;
}

bool ConfirmDropUnsavedEdits(const QList<QWidget*>& windows, const QString& question,
                             const QString& title)
{
    const QList<QPointer<RecordForm>> pending = unsavedForms(windows);
    // When no form is pending, nothing is asked and the caller may go on.
    if (pending.isEmpty())
        return true;
    QStringList captions;
    for (const QPointer<RecordForm>& form : pending)
        captions << form->definition().caption;
    // Any answer other than Yes returns false and leaves every pending edit as it is.
    if (AskYesNo(UnsavedEditsQuestion(captions, question), title) != Prompter::Yes)
        return false;
    // The question let events run: a window may have gone meanwhile.
    for (const QPointer<RecordForm>& form : pending)
        if (form)
            form->cmdCancel_Click();
    return true;
}

bool CloseChildWindowsAsking(const QString& title)
{
    const QList<QWidget*> children = ChildWindows();
    if (!ConfirmDropUnsavedEdits(children, QStringLiteral("Close them without saving the changes?"),
                                 title))
        return false;
    // The list is reversed, so the last entry of ChildWindows() closes first. It is held through
    // guarded pointers, so a child already deleted when its turn comes is skipped.
    QList<QPointer<QWidget>> toClose;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        toClose << *it;
    for (const QPointer<QWidget>& child : toClose)
        if (child)
            CloseChildWindow(child);
    // Windows that go with their frame let their rows and connection go only when deleted:
    // now, not at the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

namespace {
// Scans every widget the application has, hidden ones too, and keeps those that cast to the
// DatabaseHolder interface.
QList<DatabaseHolder*> holders()
{
    QList<DatabaseHolder*> out;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* holder = qobject_cast<DatabaseHolder*>(w))
            out << holder;
    return out;
}
} // namespace

void ReleaseDatabaseHolders()
{
    // The list is taken once, before any holder is called.
    for (DatabaseHolder* holder : holders())
        holder->releaseDatabase();
}

void ReopenDatabaseHolders()
{
    for (DatabaseHolder* holder : holders())
        holder->reopenDatabase();
}
