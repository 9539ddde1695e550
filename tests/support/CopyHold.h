#pragma once

#include "HoldGate.h"
#include "data/FileLayer.h"

#include <QByteArray>
#include <atomic>
#include <functional>

// Under every connection opened while it lives: holds the backup's copy at the n-th write of
// its pages beyond the first (the first is written when the copy is made, before the copying
// begins) until the test lets it go (at most a minute), and counts the writes that reach
// the copy. Another file's writes instead: those of the file whose name ends in `nameEnd`.
class CopyHold : public FileLayer::Watcher, public HoldGate
{
public:
    explicit CopyHold(int holdAt = 1, bool released = false,
                      const QByteArray& nameEnd = QByteArray(".part"))
        : HoldGate(released), m_holdAt(holdAt), m_nameEnd(nameEnd)
    {
    }
    // Called on the backup's thread when the hold is reached.
    std::function<void()> atHold;

    // Counts only the writes after the first to a file whose name ends so.
    void armAfter(const QByteArray& nameEnd) { m_armedBy = nameEnd; }

    int writing(const Access& access) override
    {
        if (!access.name)
            return 0;
        const QByteArray name(access.name);
        if (!m_armedBy.isEmpty() && name.endsWith(m_armedBy))
            m_armed = true;
        if (!name.endsWith(m_nameEnd) || (!m_armedBy.isEmpty() && !m_armed))
            return 0;
        std::unique_lock lock(m_mutex);
        ++m_writes;
        if (access.offset == 0 || ++m_pageWrites != m_holdAt)
            return 0;
        m_writesAtHold = m_writes;
        m_timedOut = !holdHere(lock, atHold);
        return 0;
    }
    // Until the copy is held.
    bool waitHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return m_pageWrites >= m_holdAt; });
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

private:
    int m_holdAt;
    QByteArray m_nameEnd;
    QByteArray m_armedBy;
    std::atomic<bool> m_armed{false};
    int m_writes = 0;
    int m_pageWrites = 0;
    int m_writesAtHold = 0;
    bool m_timedOut = false;
    FileLayer m_layer{"kov-test-hold", *this, true}; // last: it goes first
};
