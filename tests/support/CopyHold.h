#pragma once

#include "data/FileLayer.h"

#include <QByteArray>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// Under every connection opened while it lives: holds the backup's copy at the n-th write of
// its pages beyond the first (the first is written when the copy is made, before the copying
// begins) until the test lets it go (at most a minute), and counts the writes that reach
// the copy.
class CopyHold : public FileLayer::Watcher
{
public:
    explicit CopyHold(int holdAt = 1, bool released = false)
        : m_holdAt(holdAt), m_released(released)
    {
    }
    // Called on the backup's thread when the hold is reached.
    std::function<void()> atHold;

    int writing(const Access& access) override
    {
        if (!access.name || !QByteArray(access.name).endsWith(".part"))
            return 0;
        std::unique_lock lock(m_mutex);
        ++m_writes;
        if (access.offset == 0 || ++m_pageWrites != m_holdAt)
            return 0;
        m_writesAtHold = m_writes;
        m_held = true;
        m_changed.notify_all();
        if (atHold) {
            lock.unlock();
            atHold();
            lock.lock();
        }
        m_timedOut =
            !m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_released; });
        m_held = false;
        return 0;
    }
    // Until the copy is held.
    bool waitHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return m_pageWrites >= m_holdAt; });
    }
    bool holding()
    {
        std::lock_guard lock(m_mutex);
        return m_held;
    }
    bool timedOut()
    {
        std::lock_guard lock(m_mutex);
        return m_timedOut;
    }
    // Writes that reached the copy after the one held.
    int writesAfterHold()
    {
        std::lock_guard lock(m_mutex);
        return m_writes - m_writesAtHold;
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
    bool m_released;
    int m_writes = 0;
    int m_pageWrites = 0;
    int m_writesAtHold = 0;
    bool m_held = false;
    bool m_timedOut = false;
    FileLayer m_layer{"kov-test-hold", *this, true}; // last: it goes first
};
