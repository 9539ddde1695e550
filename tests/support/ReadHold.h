#pragma once

#include "data/FileLayer.h"

#include <QByteArray>
#include <chrono>
#include <condition_variable>
#include <mutex>

// Under every connection opened while it lives: holds the n-th read of a backup's page
// beyond its first until the test lets it go (at most a minute).
class ReadHold : public FileLayer::Watcher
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
        m_held = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_released; });
        m_held = false;
        return 0;
    }
    bool waitHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_held; });
    }
    bool holding()
    {
        std::lock_guard lock(m_mutex);
        return m_held;
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_holdAt;
    int m_reads = 0;
    bool m_held = false;
    bool m_released = false;
    FileLayer m_layer{"kov-test-read-hold", *this, true}; // last: it goes first
};
