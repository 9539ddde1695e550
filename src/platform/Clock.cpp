/*
 * Clock::instance prefers this thread's innermost ClockPin, then the clock given to setInstance,
 * then a SystemClock. Pins nest, and each one restores the pin it replaced.
 */
#include "platform/Clock.h"

namespace {
Clock* g_clock = nullptr;
thread_local Clock* t_pinned = nullptr;
} // namespace

Clock& Clock::instance()
{
    return t_pinned ? *t_pinned : live();
}

Clock& Clock::live()
{
    if (!g_clock) {
        static SystemClock systemClock;
        g_clock = &systemClock;
    }
    return *g_clock;
}

void Clock::setInstance(Clock* clock)
{
    g_clock = clock;
}

ClockPin::ClockPin(const QDateTime& at) : m_moment(at), m_outer(t_pinned)
{
    t_pinned = &m_moment;
}

ClockPin::~ClockPin()
{
    t_pinned = m_outer;
}
