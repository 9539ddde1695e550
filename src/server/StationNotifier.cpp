/*
 * One process-wide notifier relays station status writes; between hold and release they queue, one
 * entry per address, and release emits them in first-seen order.
 */
#include "server/StationNotifier.h"

#include <utility>

StationNotifier& StationNotifier::instance()
{
    static StationNotifier notifier;
    return notifier;
}

void StationNotifier::notify(const QString& ip, const QString& status)
{
    if (m_held) {
        // A station told twice in one hold is told once, with its last status.
        for (auto& p : m_pending)
            if (p.first == ip) {
                p.second = status;
                return;
            }
        m_pending.append({ip, status});
        return;
    }
    emit statusChanged(ip, status);
}

void StationNotifier::hold()
{
    m_held = true;
}

void StationNotifier::release()
{
    m_held = false;
    // Emptied before emitting, so a notify from a slot emits at once.
    const auto pending = std::exchange(m_pending, {});
    for (const auto& p : pending)
        emit statusChanged(p.first, p.second);
}
