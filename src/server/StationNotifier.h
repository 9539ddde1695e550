#pragma once

#include <QObject>
#include <QString>

// Tells the station views (tree, session list) that a station's status was written.
class StationNotifier : public QObject
{
    Q_OBJECT
public:
    static StationNotifier& instance();

signals:
    // The address as the server sees it and the status text written (or attempted).
    void statusChanged(const QString& ip, const QString& status);
};
