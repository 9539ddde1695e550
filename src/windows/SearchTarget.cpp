/*
 * Keeps the search pane's target in file-scope state: a weak QPointer to the window, its table,
 * and a handler that SetFindTarget calls on every change.
 */
#include "windows/SearchTarget.h"

#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget> g_target;
QString g_table;
std::function<void(QWidget*, const QString&)> g_handler;
} // namespace

void SetFindTarget(QWidget* window, const QString& table)
{
    g_target = window;
    g_table = window ? table : QString();
    if (g_handler)
        g_handler(window, g_table);
}

QWidget* FindTargetForm()
{
    return g_target.data();
}

QString FindTargetTable()
{
    // Once the window is destroyed, the stored table is no longer given out.
    return g_target ? g_table : QString();
}

void SetFindTargetHandler(std::function<void(QWidget*, const QString&)> handler)
{
    g_handler = std::move(handler);
}
