#pragma once

#include <functional>
#include <memory>
#include <optional>

// Slow work that a window's caller waits for (a password's check or hash) made on a worker
// thread, while the window's thread turns a loop of its own: the stations are answered and
// the windows drawn meanwhile. Until the work is done the user's input is dropped, as a busy
// window's is, so that nothing typed or clicked can start it again or close what waits for
// it; a window that a wait opens on top of it takes input as usual.
class WorkerWait
{
public:
    // The work's result; nothing when the program's end stopped the wait (the work then ends
    // on its own, and its result is dropped). The work must not throw.
    template <typename T> static std::optional<T> run(std::function<T()> work)
    {
        auto result = std::make_shared<std::optional<T>>();
        if (!wait([result, work = std::move(work)] { *result = work(); }))
            return std::nullopt;
        return std::move(*result);
    }

    // How many waits are in progress on this thread (a window opened during one may wait
    // too).
    static int waits();
    // Ends the waits from the given one (counted from 0) inwards at once, as the program's
    // end does: their work's results are dropped.
    static void stop(int from);

    // Run on the worker before each piece of work: tests hold the work there.
    static void setWorkerHook(std::function<void()> hook);

private:
    // False when the wait was ended before the work was done.
    static bool wait(std::function<void()> work);
};
