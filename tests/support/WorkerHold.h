#pragma once

#include "HoldGate.h"
#include "platform/WorkerWait.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <functional>

// While it lives: holds each piece of WorkerWait's work on its worker until the test lets it
// go (at most a minute), and counts the pieces. A piece run on the window's thread itself is
// counted and never held, since nothing could let it go there.
class WorkerHold : public HoldGate
{
public:
    WorkerHold()
    {
        WorkerWait::setWorkerHook([this] {
            std::unique_lock lock(m_mutex);
            ++m_started;
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                holdHere(lock);
        });
    }
    ~WorkerHold()
    {
        release();
        WorkerWait::setWorkerHook({});
        QThreadPool::globalInstance()->waitForDone();
    }
    // Until a piece of work waits at the hold (at most 30 s); no event of the window's thread
    // is needed for that.
    bool waitHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_held; });
    }
    // Runs `during` inside the window's wait, once a piece of work waits at the hold.
    void whileHeld(QObject* context, std::function<void()> during)
    {
        QTimer::singleShot(0, context, [this, during = std::move(during)] {
            if (waitHeld())
                during();
        });
    }
    int started()
    {
        std::lock_guard lock(m_mutex);
        return m_started;
    }

private:
    int m_started = 0;
};

// The program's end as the loops that run see it: every one is told to end.
inline void EndEveryLoop()
{
    QCoreApplication::exit(0);
}

// Once those loops are over, loops may run again (the application's own loop starts anew).
inline void LetLoopsRunAgain()
{
    // exit(), not quit(), which would close the windows first.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}
