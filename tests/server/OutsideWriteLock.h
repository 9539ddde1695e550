#pragma once

#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"

#include <QSemaphore>
#include <QString>
#include <atomic>
#include <thread>

// Another program's writer: a connection of its own on a thread of its own, holding the
// file's write lock from BEGIN IMMEDIATE until it is let go.
class OutsideWriteLock
{
public:
    // With `letGoAfterMs`, it lets go by itself after that long if not told before.
    explicit OutsideWriteLock(const QString& file, int letGoAfterMs = -1)
    {
        m_thread = std::thread([this, file, letGoAfterMs] {
            try {
                Connection c(file, DatabaseKey());
                // The counter may hold it for a moment.
                for (int tries = 0;; ++tries) {
                    try {
                        c.exec(QStringLiteral("BEGIN IMMEDIATE"));
                        break;
                    } catch (const DbError&) {
                        if (tries >= 5)
                            throw;
                    }
                }
                m_isHeld = true;
                m_held.release();
                if (letGoAfterMs < 0)
                    m_letGo.acquire();
                else
                    m_letGo.tryAcquire(1, letGoAfterMs);
                m_goes = true;
                c.exec(QStringLiteral("COMMIT"));
            } catch (const DbError&) {
                if (!m_isHeld)
                    m_held.release();
            }
        });
        m_held.acquire();
    }
    bool held() const { return m_isHeld; }
    // It is letting go, or has let go: what happened before this read false happened under
    // the lock.
    bool goes() const { return m_goes; }
    ~OutsideWriteLock() { release(); }
    void release()
    {
        if (!m_thread.joinable())
            return;
        m_letGo.release();
        m_thread.join();
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_isHeld{false};
    std::atomic<bool> m_goes{false};
    QSemaphore m_held;
    QSemaphore m_letGo;
};
