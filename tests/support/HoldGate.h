#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// Where a test's file layer holds the engine: the thread that reaches the hold waits there
// until the test lets it go (at most a minute).
class HoldGate
{
public:
    explicit HoldGate(bool released = false) : m_released(released) {}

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

protected:
    // On the engine's thread, `lock` holding m_mutex: held until let go, with `atHold` run
    // first without the lock. False when the minute ran out.
    bool holdHere(std::unique_lock<std::mutex>& lock, const std::function<void()>& atHold = {})
    {
        m_held = true;
        m_changed.notify_all();
        if (atHold) {
            lock.unlock();
            atHold();
            lock.lock();
        }
        const bool released =
            m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_released; });
        m_held = false;
        return released;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;

private:
    bool m_released;
};
