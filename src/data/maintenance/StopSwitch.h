#pragma once

#include "data/FileLayer.h"

#include <QByteArray>
#include <atomic>
#include <functional>
#include <sqlcipher/sqlite3.h>

// Stops the work on the files opened through its layer at once, from any thread, also
// inside one engine step that never looks at an interrupt (the online backup's): from then
// on every read and write of them fails. Counts the bytes moved meanwhile, for the bar.
class StopSwitch : public FileLayer::Watcher
{
public:
    StopSwitch() : m_layer(QByteArray("kov-stop-") + QByteArray::number(++s_made), *this) {}
    const char* layer() const { return m_layer.name(); }
    void stop() { m_stopped = true; }
    // Stops also once `when` says so, asked at each read and write on the thread doing it;
    // set before the work begins.
    void stopWhen(std::function<bool()> when) { m_when = std::move(when); }
    bool stopped() const { return m_stopped; }
    qint64 bytes() const { return m_bytes; }

    int reading(const Access& access) override { return pass(access.amount, SQLITE_IOERR_READ); }
    int writing(const Access& access) override { return pass(access.amount, SQLITE_IOERR_WRITE); }

private:
    int pass(int amount, int refusal)
    {
        if (!m_stopped && m_when && m_when())
            m_stopped = true;
        if (m_stopped)
            return refusal;
        m_bytes += amount;
        return SQLITE_OK;
    }

    static inline std::atomic<int> s_made{0};
    std::function<bool()> m_when;
    std::atomic<bool> m_stopped{false};
    std::atomic<qint64> m_bytes{0};
    FileLayer m_layer; // last: it goes before the rest
};
