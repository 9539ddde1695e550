/*
 * Catches SIGTERM, SIGINT and SIGHUP through a pipe. The handler sets a flag and writes the signal
 * number, and a QSocketNotifier on the read end emits endRequested from the event loop. The pipe
 * is made once per process and kept. The constructor installs the handlers and the destructor puts
 * the default handling back.
 */
#include "platform/EndSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_received{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set inside a signal handler");
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Only what is safe inside a signal handler: one write to a non-blocking pipe.
void onSignal(int number)
{
    // errno is saved and restored so the interrupted code never sees the write's error.
    const int saved = errno;
    g_received.store(true);
    const unsigned char byte = static_cast<unsigned char>(number);
    if (g_pipe[1] >= 0)
        (void)::write(g_pipe[1], &byte, 1);
    errno = saved;
}
} // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent)
{
    g_received = false;
    // The pipe outlives earlier instances, so a later EndSignals reuses it. Non-blocking ends keep
    // the handler from stalling on a full pipe and keep the reader's loop from blocking.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        qWarning("the end signals cannot be caught: no pipe");
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignals::readPipe);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

EndSignals::~EndSignals()
{
    // The system's own handling again: a signal after this ends the process as usual.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
    g_received = false;
}

bool EndSignals::received()
{
    return g_received.load();
}

void EndSignals::readPipe()
{
    unsigned char byte = 0;
    // Drains every queued byte, so several signals that arrive together each emit once.
    while (::read(g_pipe[0], &byte, 1) == 1)
        Q_EMIT endRequested(int(byte));
}
