#pragma once

#include <QString>
#include <functional>

class QWidget;

// The one table window the docked search pane works for. A table window names itself in
// its FindRec (and on activation while the pane is shown); the pane reads it back. The
// window is held weakly: once it is closed, FindTargetForm() gives nullptr, so a search
// never moves a window that is gone.
void SetFindTarget(QWidget* window, const QString& table);
QWidget* FindTargetForm();
// The table of the target; "" when there is none.
QString FindTargetTable();

// The search pane's side: called after every SetFindTarget with the window and its table,
// so that the pane sets its table and reopens its rows (its SetConn).
void SetFindTargetHandler(std::function<void(QWidget* window, const QString& table)> handler);
