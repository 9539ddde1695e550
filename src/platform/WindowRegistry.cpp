/*
 * Keeps a process-wide list of guarded pointers to loaded windows; destroyed windows turn null and
 * are skipped when listed, so name lookups see only live ones.
 */
#include "platform/WindowRegistry.h"

namespace {
QList<QPointer<QObject>>& loaded()
{
    static QList<QPointer<QObject>> list;
    return list;
}
} // namespace

void WindowRegistry::add(QObject* window)
{
    // Null and already listed windows are refused.
    if (window && !windows().contains(window))
        loaded().append(window);
}

void WindowRegistry::remove(QObject* window)
{
    loaded().removeAll(window);
}

QList<QObject*> WindowRegistry::windows()
{
    QList<QObject*> out;
    for (const auto& w : loaded())
        if (w)
            out.append(w.data());
    return out;
}

bool IsFormLoaded(const QString& name)
{
    const QString wanted = name.trimmed();
    for (QObject* w : WindowRegistry::windows())
        if (w->objectName().trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
