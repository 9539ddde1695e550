#include "platform/Clock.h"

namespace {
Clock* g_clock = nullptr;
}

Clock& Clock::instance()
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
