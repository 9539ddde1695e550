#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

// Tells the station views (tree, session list) that a station's status was written.
class StationNotifier : public QObject
{
    Q_OBJECT
public:
    static StationNotifier& instance();

    // Tells the views now, or once the writes are committed while they are held.
    void notify(const QString& ip, const QString& status);
    // While written statuses are not yet committed, the views (which read through their own
    // connections) are told only after the commit.
    void hold();
    void release();

signals:
    // The address as the server sees it and the status text written (or attempted).
    void statusChanged(const QString& ip, const QString& status);

private:
    bool m_held = false;
    QList<QPair<QString, QString>> m_pending;
};
