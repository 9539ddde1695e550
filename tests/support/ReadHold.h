#pragma once

#include "HoldGate.h"
#include "data/FileLayer.h"

#include <QByteArray>

// Under every connection opened while it lives: holds the n-th read of a backup's page
// beyond its first until the test lets it go (at most a minute).
class ReadHold : public FileLayer::Watcher, public HoldGate
{
public:
    explicit ReadHold(int holdAt) : m_holdAt(holdAt) {}

    int reading(const Access& access) override
    {
        if (!access.name || !QByteArray(access.name).endsWith("Backup.mdb") || access.offset == 0)
            return 0;
        std::unique_lock lock(m_mutex);
        if (++m_reads != m_holdAt)
            return 0;
        holdHere(lock);
        return 0;
    }
    bool waitHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_held; });
    }

private:
    int m_holdAt;
    int m_reads = 0;
    FileLayer m_layer{"kov-test-read-hold", *this, true}; // last: it goes first
};
