/*
 * Queues supervisor password tries from station addresses and runs the slow checks one at a time
 * on a single-thread pool, limited by a token bucket. check either answers at once or marks the
 * address in flight and queues the try; startNext drops tries whose connection has gone, takes a
 * token and starts the waiting try with the fewest recent strikes. The worker posts its result
 * back to this object's thread, where finish updates the address's backoff and strikes and
 * takeTurns starts the next check. takeTurns must also be called regularly, to refuse tries that
 * waited too long and to spend tokens earned meanwhile.
 */
#include "server/SupervisorTurns.h"

#include "platform/Clock.h"
#include "platform/HelpAgent.h"

#include <algorithm>

SupervisorTurns::SupervisorTurns(Answer answer, Gone gone, QObject* parent)
    : QObject(parent), m_answer(std::move(answer)), m_gone(std::move(gone))
{
    // Each check holds tens of megabytes and a core while it runs: one at a time.
    m_checks.setMaxThreadCount(1);
}

SupervisorTurns::~SupervisorTurns()
{
    m_checks.waitForDone();
}

bool SupervisorTurns::mayTry(const QString& ip) const
{
    const auto it = m_tries.constFind(ip);
    if (it == m_tries.cend())
        return true;
    // An invalid until means the address has never failed, so there is no backoff to wait out.
    return !it->inFlight && !(it->until.isValid() && Clock::live().now() < it->until);
}

bool SupervisorTurns::check(const Try& request, const SupervisorLogin& login)
{
    if (!login.nameMatches || !login.hashed) {
        // Nothing slow to verify.
        finish(request, SupervisorPasswordMatches(login, request.password));
        return false;
    }
    // Set before queueing, so mayTry refuses a second try from the address until finish or removal
    // clears it.
    m_tries[request.ip].inFlight = true;
    m_turns.append({request, login, ++m_order, Clock::live().now()});
    startNext();
    return true;
}

int SupervisorTurns::recentStrikes(const QString& ip, const QDateTime& now) const
{
    const auto it = m_tries.constFind(ip);
    // Strikes older than kStrikeMemorySecs count as none, but the counter is not reset, so a new
    // strike after a quiet spell continues from the old count.
    if (it == m_tries.cend() || !it->lastStrike.isValid() ||
        it->lastStrike.secsTo(now) >= kStrikeMemorySecs)
        return 0;
    return it->strikes;
}

void SupervisorTurns::takeTurns()
{
    if (m_turns.isEmpty())
        return;
    const QDateTime now = Clock::live().now();
    // Tries that waited too long are refused unchecked, which puts their address behind
    // the others the next time.
    QList<Waiting> late;
    for (qsizetype k = 0; k < m_turns.size();) {
        // A late try adds a strike but no failure, so it gives its address no backoff.
        if (m_turns[k].queuedAt.secsTo(now) >= kTurnWaitSecs) {
            late.append(m_turns.takeAt(k));
            Tries& tries = m_tries[late.last().request.ip];
            tries.inFlight = false;
            ++tries.strikes;
            tries.lastStrike = now;
        } else {
            ++k;
        }
    }
    startNext();
    for (const Waiting& t : late)
        m_answer(t.request, false);
}

void SupervisorTurns::startNext()
{
    // Tries whose connection went leave the line.
    for (qsizetype k = 0; k < m_turns.size();) {
        if (m_gone(m_turns[k].request)) {
            m_tries[m_turns[k].request.ip].inFlight = false;
            m_turns.removeAt(k);
        } else {
            ++k;
        }
    }
    const QDateTime now = Clock::live().now();
    // A token is spent only when a try is waiting for it.
    if (m_turns.isEmpty() || !takeCheck())
        return;
    // Fewest recent strikes first; of equals, the latest try (a newcomer is not put behind a
    // crowd that arrived before it).
    qsizetype best = 0;
    int bestStrikes = recentStrikes(m_turns[0].request.ip, now);
    for (qsizetype k = 1; k < m_turns.size(); ++k) {
        const int strikes = recentStrikes(m_turns[k].request.ip, now);
        // A with 0 strikes and order 5, B with 0 strikes and order 7, C with 2 strikes and order
        // 9: B is started.
        if (strikes < bestStrikes ||
            (strikes == bestStrikes && m_turns[k].order > m_turns[best].order)) {
            best = k;
            bestStrikes = strikes;
        }
    }
    start(m_turns.takeAt(best));
}

void SupervisorTurns::start(const Waiting& waiting)
{
    m_checkRunning = true;
    // Copied, so a setVerifier call made while the check runs does not affect it.
    const Verifier verifier = m_verifier;
    m_checks.start([this, verifier, waiting] {
        const bool matched =
            verifier ? verifier(waiting.login, waiting.request.password)
                     : SupervisorPasswordMatches(waiting.login, waiting.request.password);
        QMetaObject::invokeMethod(
            this,
            [this, waiting, matched] {
                // Cleared first, so that takeTurns, through startNext and takeCheck, can start the
                // next check.
                m_checkRunning = false;
                finish(waiting.request, matched);
                takeTurns();
            },
            Qt::QueuedConnection);
    });
}

bool SupervisorTurns::takeCheck()
{
    if (m_checkRunning)
        return false;
    const QDateTime now = Clock::live().now();
    if (m_tokensAt.isValid()) {
        // 2.5 seconds after the last refill, 0.2 tokens become min(3, 2.7) = 2.7; a clock that
        // went back adds nothing.
        const double secs = double(std::max<qint64>(0, m_tokensAt.msecsTo(now))) / 1000.0;
        m_tokens = std::min(double(kChecksBurst), m_tokens + secs * kChecksPerSecond);
    }
    m_tokensAt = now;
    if (m_tokens < 1)
        return false;
    m_tokens -= 1;
    return true;
}

void SupervisorTurns::finish(const Try& request, bool matched)
{
    NonBlockingMessages guard;
    Tries& tries = m_tries[request.ip];
    tries.inFlight = false;
    if (matched) {
        // A match forgets the address's failures and strikes altogether.
        m_tries.remove(request.ip);
    } else {
        ++tries.failures;
        // Failures 1, 2, 3 wait 1, 2, 4 seconds; from the 7th the shift stays at 6, giving 64,
        // which is capped at 60.
        const int wait = std::min(kWaitMaxSecs, 1 << std::min(tries.failures - 1, 6));
        tries.until = Clock::live().now().addSecs(wait);
        ++tries.strikes;
        tries.lastStrike = Clock::live().now();
    }
    m_answer(request, matched);
}
