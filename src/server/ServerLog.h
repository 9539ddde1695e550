#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// One of the station server's in-memory logs: the latest lines, newest first. Adding a
// line is cheap and never grows the log past its number of lines (the oldest line goes),
// so a busy café's traffic costs the same whether anyone looks or not. A view reads it
// only while shown, and only when changeCount() moved since its last read.
class ServerLog
{
public:
    explicit ServerLog(int maxLines);

    void add(const QString& line);
    void clear();

    // The lines, newest first.
    QStringList lines() const;
    // The lines, newest first, each followed by a carriage return and line feed.
    QString text() const;
    int size() const { return m_count; }
    int maxLines() const { return int(m_ring.size()); }
    // Rises with every line added (and at clear), so a view can tell whether to re-read.
    quint64 changeCount() const { return m_changes; }

private:
    QList<QString> m_ring;
    int m_next = 0; // where the next line goes
    int m_count = 0;
    quint64 m_changes = 0;
};
