#pragma once

#include "data/Database.h"

#include <QFile>
#include <QSemaphore>
#include <QString>
#include <atomic>
#include <sqlcipher/sqlite3.h>
#include <thread>

// Another program's writer: a handle of the engine's own (not one of the program's
// connections) on a thread of its own, holding the file's write lock from BEGIN IMMEDIATE
// until it is let go.
class OutsideWriteLock
{
public:
    // With `letGoAfterMs`, it lets go by itself after that long if not told before.
    explicit OutsideWriteLock(const QString& file, int letGoAfterMs = -1)
    {
        m_thread = std::thread([this, file, letGoAfterMs] {
            sqlite3* db = nullptr;
            const QByteArray key = DatabaseKey();
            // The counter may hold it for a moment.
            if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE,
                                nullptr) == SQLITE_OK &&
                sqlite3_key(db, key.constData(), int(key.size())) == SQLITE_OK &&
                sqlite3_busy_timeout(db, 5000) == SQLITE_OK &&
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
                m_isHeld = true;
                m_held.release();
                if (letGoAfterMs < 0)
                    m_letGo.acquire();
                else
                    m_letGo.tryAcquire(1, letGoAfterMs);
                m_goes = true;
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            } else {
                m_held.release();
            }
            sqlite3_close(db);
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
