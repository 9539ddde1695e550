#include "windows/DatabaseWindows.h"

#include "platform/HelpAgent.h"
#include "windows/MainServices.h"
#include "windows/RecordForm.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

bool CloseChildWindowsAsking(const QString& title)
{
    const QList<QWidget*> children = ChildWindows();
    QList<QPointer<QWidget>> toClose;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        QWidget* child = *it;
        const auto* form = qobject_cast<RecordForm*>(child);
        if (form && form->state() != RecordForm::State::Browsing) {
            const QString question = QStringLiteral("The window \"%1\" holds a change that is "
                                                    "not saved. Close it without saving the "
                                                    "change?")
                                         .arg(child->windowTitle());
            if (AskYesNo(question, title) != Prompter::Yes)
                return false;
        }
        toClose << child;
    }
    // The questions let events run: a window may have gone meanwhile.
    for (const QPointer<QWidget>& child : toClose) {
        if (!child)
            continue;
        // The change is dropped as Cancel drops it, so closing asks nothing more.
        if (auto* form = qobject_cast<RecordForm*>(child.data());
            form && form->state() != RecordForm::State::Browsing)
            form->cmdCancel_Click();
        if (child)
            CloseChildWindow(child);
    }
    // Windows that go with their frame let their rows and connection go only when deleted:
    // now, not at the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

namespace {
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
    for (DatabaseHolder* holder : holders())
        holder->releaseDatabase();
}

void ReopenDatabaseHolders()
{
    for (DatabaseHolder* holder : holders())
        holder->reopenDatabase();
}
