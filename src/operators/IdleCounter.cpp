/*
 * Turns the idle period into a millisecond limit and counts ticks toward it; tick runs on each
 * timer tick and restart runs after an unlock. Five minutes gives 300000 ms, so with 1000 ms ticks
 * and no input the 300th tick locks.
 */
#include "operators/IdleCounter.h"

qint64 IdleCounter::LimitFromMinutes(qint64 minutes)
{
    return minutes > 0 ? minutes * 60000 : 0;
}

IdleCounter::Tick IdleCounter::tick(qint64 intervalMs,
                                    const std::function<std::optional<QString>()>& checkActivity)
{
    m_sawInput = false;
    if (quit)
        return Tick::Quit;
    if (overlap) {
        m_idleTime += intervalMs;
    } else if (startDetecting) {
        overlap = true;
        std::optional<QString> input;
        try {
            input = checkActivity ? checkActivity() : std::nullopt;
        } catch (...) {
            // Overlap is cleared before rethrowing, so later ticks can check again.
            overlap = false;
            throw;
        }
        overlap = false;
        if (input) {
            m_sawInput = true;
            m_idleTime = 0;
            m_interrupt = *input;
        } else {
            m_idleTime += intervalMs;
        }
    }
    // Without a limit (an idle period of 0 or less) the lock never falls.
    if (m_timeUp > 0 && m_idleTime >= m_timeUp)
        return Tick::Lock;
    return Tick::Counted;
}

void IdleCounter::restart(qint64 limitMinutes)
{
    m_idleTime = 0;
    m_interrupt.clear();
    setLimitMinutes(limitMinutes);
}
