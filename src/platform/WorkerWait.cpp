#include "platform/WorkerWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QList>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace {
std::function<void()> g_hook;
// The waits in progress on the window's thread, the innermost last.
QList<QEventLoop*> g_waits;

// The user's input while the window's thread waits in the loop at `level`; what a loop
// opened on top of that one gets goes through.
class InputDrop : public QObject
{
public:
    explicit InputDrop(int level) : m_level(level)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (QThread::currentThread()->loopLevel() != m_level)
            return false;
        if (event->isInputEvent() || event->type() == QEvent::Shortcut)
            return true;
        // A close from the window manager (a program's own close is not spontaneous).
        if (event->type() == QEvent::Close && event->spontaneous()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int m_level;
};
} // namespace

int WorkerWait::waits()
{
    return int(g_waits.size());
}

void WorkerWait::stop(int from)
{
    for (qsizetype i = std::max(from, 0); i < g_waits.size(); ++i)
        g_waits[i]->quit();
}

void WorkerWait::setWorkerHook(std::function<void()> hook)
{
    g_hook = std::move(hook);
}

bool WorkerWait::wait(std::function<void()> work)
{
    // The promise is shared with the worker: a wait that ends first leaves it behind.
    auto promise = std::make_shared<QPromise<void>>();
    const QFuture<void> done = promise->future();
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(done);
    promise->start();
    QThreadPool::globalInstance()->start([promise, hook = g_hook, work = std::move(work)] {
        if (hook)
            hook();
        work();
        promise->finish();
    });
    InputDrop drop(QThread::currentThread()->loopLevel() + 1);
    g_waits.append(&loop);
    if (!done.isFinished())
        loop.exec();
    g_waits.removeLast();
    // Left early when the program ends (every loop is told to end then) or by stop().
    return done.isFinished();
}
