#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

// The loaded windows of the program, by name, in the order they were loaded.
class WindowRegistry
{
public:
    static void add(QObject* window);
    static void remove(QObject* window);
    static QList<QObject*> windows();
};

// True when a loaded window's object name equals the name, trimmed, in any letter case.
bool IsFormLoaded(const QString& name);
