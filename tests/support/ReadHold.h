#pragma once

#include "HoldGate.h"
#include "data/FileLayer.h"

#include <QByteArray>
#include <QSet>

// Under every connection opened while it lives: holds the n-th read of a backup's page
// beyond its first until the test lets it go (at most a minute; 0: never), and counts the
// reads.
class ReadHold : public FileLayer::Watcher, public HoldGate
{
public:
    explicit ReadHold(int holdAt) : m_holdAt(holdAt) {}

    int reading(const Access& access) override
    {
        if (!access.name || !QByteArray(access.name).endsWith("Backup.mdb") || access.offset == 0)
            return 0;
        std::unique_lock lock(m_mutex);
        m_pages.insert(access.offset);
        if (++m_reads != m_holdAt)
            return 0;
        holdHere(lock);
        return 0;
    }
    // The reads of the backup's pages beyond its first so far.
    int reads()
    {
        std::lock_guard lock(m_mutex);
        return m_reads;
    }
    // How many of the backup's pages beyond its first were read.
    int pagesRead()
    {
        std::lock_guard lock(m_mutex);
        return int(m_pages.size());
    }
    bool waitHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_held; });
    }

private:
    int m_holdAt;
    int m_reads = 0;
    QSet<qint64> m_pages;
    FileLayer m_layer{"kov-test-read-hold", *this, true}; // last: it goes first
};
