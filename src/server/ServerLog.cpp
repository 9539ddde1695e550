/*
 * Keeps a fixed ring of lines. add writes at m_next and then advances it modulo the size, so once
 * the ring is full each new line overwrites the oldest. The readers walk back from the slot before
 * m_next, so lines come out newest first.
 */
#include "server/ServerLog.h"

#include <algorithm>

ServerLog::ServerLog(int maxLines)
{
    m_ring.resize(std::max(1, maxLines));
}

void ServerLog::add(const QString& line)
{
    m_ring[m_next] = line;
    m_next = (m_next + 1) % int(m_ring.size());
    m_count = std::min(m_count + 1, int(m_ring.size()));
    ++m_changes;
}

void ServerLog::clear()
{
    for (QString& s : m_ring)
        s.clear();
    m_next = 0;
    m_count = 0;
    ++m_changes;
}

QStringList ServerLog::lines() const
{
    QStringList out;
    out.reserve(m_count);
    const int n = int(m_ring.size());
    // With 3 slots and m_next at 1, k=1 reads slot 0, k=2 reads slot 2 and k=3 reads slot 1.
    for (int k = 1; k <= m_count; ++k)
        out << m_ring[(m_next - k + n) % n];
    return out;
}

QString ServerLog::text() const
{
    QString out;
    const int n = int(m_ring.size());
    qsizetype length = 0;
    for (int k = 1; k <= m_count; ++k)
        length += m_ring[(m_next - k + n) % n].size() + 2;
    out.reserve(length);
    for (int k = 1; k <= m_count; ++k) {
        out += m_ring[(m_next - k + n) % n];
        out += QLatin1String("\r\n");
    }
    return out;
}
