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
    explicit OutsideWriteLock(const QString& file)
    {
        m_thread = std::thread([this, file] {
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
                m_letGo.acquire();
                c.exec(QStringLiteral("COMMIT"));
            } catch (const DbError&) {
                if (!m_isHeld)
                    m_held.release();
            }
        });
        m_held.acquire();
    }
    bool held() const { return m_isHeld; }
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
    QSemaphore m_held;
    QSemaphore m_letGo;
};
