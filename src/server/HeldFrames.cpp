#include "server/HeldFrames.h"

#include "platform/Clock.h"
#include "platform/HelpAgent.h"
#include "server/ConnectionLeaving.h"
#include "server/FrameHandlers.h"
#include "server/StationConnections.h"
#include "server/StationFrame.h"
#include "server/StationNotifier.h"
#include "server/TickBatch.h"

namespace {
// Held work runs within moments of another program's lock going, not up to a whole tick
// later: the lock is tried this often at first (a short write of another program), then, once
// the lock has stayed a while, less often: each try wakes the loop, which costs more than the
// try itself, and the work still runs within a few tens of milliseconds of the lock going. While
// many stations wait on it, what the end of the lock is found later costs each of them: it is
// tried as often as at first.
constexpr int kLockProbeMs = 10;
constexpr int kLockProbeSlowMs = 35;
constexpr int kLockProbeFastForMs = 200;
constexpr int kLockProbeFastStations = 16;
// A run of held work that would start this soon after another ended is in the same turn of the
// loop (a tick and a slice due together).
constexpr qint64 kSameTurnNs = 1'000'000;
} // namespace

HeldFrames::HeldFrames(Server& server, StationConnections& connections, TickBatch& batch,
                       FrameHandlers& handlers, ConnectionLeaving& leaving,
                       const StationUsers& users)
    : m_server(server), m_connections(connections), m_batch(batch), m_handlers(handlers),
      m_leaving(leaving), m_users(users)
{
    m_lockProbe.setInterval(kLockProbeMs);
    connect(&m_lockProbe, &QTimer::timeout, this, &HeldFrames::probeLock);
    m_slice.setSingleShot(true);
    m_slice.setInterval(0);
    connect(&m_slice, &QTimer::timeout, this, &HeldFrames::runHeldSlice);
}

void HeldFrames::clear()
{
    m_heldWork = HeldWork();
    m_afterCheck.clear();
    m_ran = {};
    m_rekept.clear();
}

void HeldFrames::hold(Piece work)
{
    if (m_batch.isOpen() && work.frame.isEmpty()) {
        m_batch.makeEnds(work.ends);
        m_batch.run(work.work);
        return;
    }
    m_heldWork.hold(std::move(work));
}

void HeldFrames::forgetHeld(int i)
{
    m_heldWork.forget(i, m_connections[i].serial);
    m_connections[i].held = 0;
    m_connections[i].heldCheck.reset();
    m_connections[i].heldCheckPending = false;
    m_connections[i].heldTakes.clear();
    // What of them was kept on the disk stays there for the next start, as their other ends.
    const quint64 serial = m_connections[i].serial;
    m_afterCheck.removeIf([&](const QHash<quint64, AfterCheck>::iterator it) {
        return it->index == i && it->serial == serial;
    });
}

bool HeldFrames::mustFollow(int i, const QString& action, const QString& msg)
{
    // Its own frames held, its supervisor check, any work held for its station on any of
    // its connections, a session end of the station still to be made, or held work of any
    // station that changes what the frame reads (worked out only while work is held: a frame
    // with nothing held pays nothing for it).
    const Slot& slot = m_connections[i];
    return slot.held > 0 || slot.waiting || m_heldWork.heldFor(slot.remoteIP) ||
           m_batch.endWaiting(slot.remoteIP) ||
           (!m_heldWork.isEmpty() && m_heldWork.changesAny(m_handlers.reads(i, action, msg)));
}

QList<SessionEndMade> HeldFrames::mayEnd(int i, const QString& action, const QString& msg,
                                         const QDateTime& at, bool* afterCheck) const
{
    *afterCheck = false;
    const Slot& slot = m_connections[i];
    if (action == QLatin1String("LOGOUT"))
        return {{slot.remoteIP, msg, at, LogoutBy::Station, slot.ownBookNo}};
    if (action != QLatin1String("LOGIN"))
        return {};
    // What the login will find: the user its connection's NAMEPASS passed and the sessions the
    // connection runs once its earlier held work has run. Behind a supervisor check still out,
    // it ends what it would once the check passes.
    *afterCheck = slot.heldCheck && slot.heldCheckPending;
    return FrameHandlers::loginEnds(slot.remoteIP, heldRuns(i),
                                    slot.heldCheck.value_or(slot.checkedUser), msg, at, &m_users);
}

void HeldFrames::noteHeld(int i, const QString& action, const QString& msg)
{
    Slot& slot = m_connections[i];
    if (action == QLatin1String("NAMEPASS")) {
        // A member's or a card's check only reads, also under another program's lock: the user
        // it passes is known now. The supervisor's waits for its slow check.
        QString f1, f2, f3, f4;
        SplitFields(msg, f1, f2, f3, f4);
        slot.heldCheckPending = FrameHandlers::supervisorTry(msg);
        QString reply = msg;
        slot.heldCheck = slot.heldCheckPending || (f1 != QLatin1String("Admin") &&
                                                   CheckNamePass(slot.remoteIP, reply))
                             ? f1 + QLatin1Char('_') + f2
                             : QString();
    } else if (action == QLatin1String("LOGIN") || action == QLatin1String("LOGOUT")) {
        // Either clears what a NAMEPASS passed.
        slot.heldCheck = QString();
        slot.heldCheckPending = false;
    } else if (action == QLatin1String("USAGE")) {
        // Timing a running session of its station, the connection takes it over.
        if (const int timed = TimedBookNo(slot.remoteIP, msg, slot.ownBookNo); timed != 0) {
            const QString key = FrameHandlers::usageKey(slot.sessionKey, msg, timed);
            if (!slot.heldTakes.contains(key))
                slot.heldTakes << key;
        }
    } else if (action == QLatin1String("DATETIME")) {
        if (const QString running = adoptable(i);
            !running.isEmpty() && !slot.heldTakes.contains(running))
            slot.heldTakes << running;
    }
}

void HeldFrames::settleHeldCheck(int i)
{
    // With nothing of it waiting, what it passed is known.
    Slot& slot = m_connections[i];
    if (slot.held == 0 && !slot.waiting) {
        slot.heldCheck.reset();
        slot.heldCheckPending = false;
        slot.heldTakes.clear();
    }
}

QList<SessionEndMade> HeldFrames::joinWouldEnd(int i) const
{
    // Its join, still held, takes the station's running session when no connection runs it
    // and no other join or end held before comes first; with the file free, its end would
    // then end that session.
    const QString ip = m_connections[i].remoteIP;
    const quint64 serial = m_connections[i].serial;
    if (!m_heldWork.joinHeld(i, serial) || m_heldWork.joinHeldBefore(ip, i, serial))
        return {};
    const QString running = adoptable(i);
    if (running.isEmpty())
        return {};
    return {{ip, running, Clock::instance().now()}};
}

QString HeldFrames::adoptable(int i) const
{
    const QString ip = m_connections[i].remoteIP;
    const QString running = RunningSessionKey(ip);
    if (running.isEmpty() || m_connections.isRun(ip, running) || m_heldWork.mayEnd(ip, running))
        return {};
    return running;
}

QStringList HeldFrames::heldRuns(int i) const
{
    QStringList runs = m_connections.runsOf(i);
    QStringList bookings;
    for (const QString& key : runs)
        bookings << key.section(QLatin1Char('%'), 0, 0).trimmed();
    const auto add = [&](const QString& key) {
        const QString bookNo = key.section(QLatin1Char('%'), 0, 0).trimmed();
        if (!bookNo.isEmpty() && !bookings.contains(bookNo)) {
            bookings << bookNo;
            runs << key;
        }
    };
    for (const SessionEndMade& end : joinWouldEnd(i))
        add(end.sessionKey);
    for (const QString& key : m_connections[i].heldTakes)
        add(key);
    return runs;
}

void HeldFrames::runHeld(qint64 budgetNs)
{
    // The ends kept for connections gone are on the disk before any of their work runs.
    m_leaving.keepNow();
    if (m_heldWork.isEmpty())
        return;
    NonBlockingMessages guard;
    const TickBatch::OwnWork access(m_batch);
    if (!m_heldWork.canRun()) {
        // All of it waits for supervisor checks: nothing to write, only the session ends the
        // work held since makes or may make to keep on the disk.
        m_batch.keepOnDisk(m_heldWork.takeEndsToKeep());
        return;
    }
    m_batch.open();
    if (!m_batch.isOpen() && m_batch.fileLocked()) {
        // Another program holds the file: the work waits for a later tick, and the session
        // ends it makes or may make are kept on the disk meanwhile, each with its own time, in
        // one write. They are made in their place among the work, not before what came ahead
        // of them.
        m_batch.keepOnDisk(m_heldWork.takeEndsToKeep());
        if (m_server.ticking() && !m_lockProbe.isActive()) {
            m_lockProbe.start(kLockProbeMs);
            m_lockSeen.start();
        }
        return;
    }
    // Without a batch (the file refused it for another reason) each write commits on its own.
    // Each piece runs with the moment it arrived. A station whose supervisor check is still
    // out keeps the rest of its work until the check's answer, and so does any work after it
    // that touches what that work touches; none of it is looked at meanwhile.
    {
        const ConnectionLeaving::Walk walk(m_leaving);
        m_heldWork.run(
            [this](const Piece& work) {
                if (work.leaving) {
                    noteRan(work);
                    m_leaving.finishLeaving(work);
                } else if (work.frame.isEmpty()) {
                    if (work.join || !work.ends.isEmpty())
                        noteRan(work);
                    m_batch.makeEnds(work.ends);
                    m_batch.keptSettled(work.ends);
                    if (work.work)
                        m_batch.run(work.work);
                } else {
                    return runHeldFrame(work);
                }
                return HeldWork::Ran::Done;
            },
            budgetNs);
        placeHeldAnswers();
    }
    // What waits behind a supervisor check keeps on the disk the ends it makes or may make.
    m_batch.keepOnDisk(m_heldWork.takeEndsToKeep());
    reworkKept();
    m_server.scheduleDrain();
}

bool HeldFrames::ranThisTurn() const
{
    return m_ranAt.isValid() && m_ranAt.nsecsElapsed() < kSameTurnNs;
}

void HeldFrames::scheduleHeldSlice()
{
    if (m_slice.isActive() || !m_heldWork.canRun() || !m_server.ticking())
        return;
    m_slice.start();
}

void HeldFrames::runHeldSlice()
{
    // What was left unread for it is read once it is over.
    struct ReadAfter
    {
        Server& server;
        ~ReadAfter() { server.scheduleDrain(); }
    } readAfter{m_server};
    if (!m_server.ticking() || m_server.isBusy())
        return;
    // Right behind the tick's run, in the same turn of the loop: once more, after what else
    // the loop has.
    if (!std::exchange(m_sliceDeferred, false) && ranThisTurn()) {
        m_sliceDeferred = true;
        m_slice.start();
        return;
    }
    QElapsedTimer timer;
    timer.start();
    runHeld(m_heldSliceNs);
    const qint64 heldNs = timer.nsecsElapsed();
    m_batch.commit();
    if (!m_batch.isOpen())
        StationNotifier::instance().release();
    // Its answers leave now that its work is on the disk.
    m_server.sliceCommitted(heldNs);
    ranUntilNow();
    if (!m_lockProbe.isActive())
        scheduleHeldSlice();
}

HeldWork::Ran HeldFrames::runHeldFrame(const Piece& work)
{
    const int i = work.index;
    // With the ends a login behind a supervisor check kept once the check passed.
    const auto keptByIt = [&] {
        QList<SessionEndMade> kept = work.kept;
        if (m_afterCheck.isEmpty())
            return kept;
        if (const auto after = m_afterCheck.constFind(work.id); after != m_afterCheck.cend()) {
            if (after->kept)
                kept += after->ends;
            m_afterCheck.erase(after);
        }
        return kept;
    };
    if (i >= m_connections.size() || m_connections[i].serial != work.serial ||
        (!m_connections[i].socket && !m_connections[i].gone) || m_connections.slotFree(i)) {
        m_batch.keptSettled(keptByIt());
        return HeldWork::Ran::Done;
    }
    if (m_connections[i].waiting)
        return HeldWork::Ran::Waits;
    --m_connections[i].held;
    QString action, stationIP, msg;
    ParseMessage(QString::fromLatin1(work.frame), action, stationIP, msg);
    // What it changes of who runs which session, of a station's sessions or of a member.
    if (action == QLatin1String("LOGIN") || action == QLatin1String("LOGOUT") ||
        action == QLatin1String("SETPASS") || action == QLatin1String("USAGE") ||
        action == QLatin1String("DATETIME"))
        noteRan(work);
    // Its answers take the place kept for them, once the run is over: put there one by one,
    // each would move the rest of the queue.
    QList<Outbound> queued = std::exchange(m_connections[i].queue, {});
    const QList<SessionEndMade> kept = keptByIt();
    m_server.handleFrame(i, action, msg);
    m_batch.keptSettled(kept);
    QList<Outbound> answers = std::exchange(m_connections[i].queue, std::move(queued));
    // The answers of a connection that went go nowhere.
    if (m_connections[i].gone)
        m_connections[i].queue = {};
    else
        m_placed.append({i, work.serial, work.id, std::move(answers)});
    settleHeldCheck(i);
    m_server.endBusy();
    return m_connections[i].waiting ? HeldWork::Ran::DoneNowWaits : HeldWork::Ran::Done;
}

void HeldFrames::placeHeldAnswers()
{
    if (m_placed.isEmpty())
        return;
    const QList<Placed> placed = std::exchange(m_placed, {});
    // Per connection, the held frames that ran, in their order.
    QHash<int, QList<qsizetype>> byConnection;
    for (qsizetype k = 0; k < placed.size(); ++k)
        byConnection[placed[k].index].append(k);
    for (auto it = byConnection.cbegin(); it != byConnection.cend(); ++it) {
        const int i = it.key();
        if (i >= m_connections.size())
            continue;
        QHash<quint64, qsizetype> byId;
        for (qsizetype k : it.value())
            if (m_connections[i].serial == placed[k].serial)
                byId.insert(placed[k].id, k);
        if (byId.isEmpty())
            continue;
        // One walk over the queue: each place kept gives way to its frame's answers.
        QList<Outbound> queue = std::exchange(m_connections[i].queue, {});
        QList<Outbound> out;
        out.reserve(queue.size());
        for (Outbound& o : queue) {
            const auto at = o.heldFrame != 0 ? byId.find(o.heldFrame) : byId.end();
            if (at == byId.end()) {
                out.append(std::move(o));
                continue;
            }
            out.append(placed[*at].answers);
            byId.erase(at);
        }
        // A frame whose place is gone has its answers last, in the frames' order.
        for (qsizetype k : it.value())
            if (byId.contains(placed[k].id))
                out.append(placed[k].answers);
        m_connections[i].queue = std::move(out);
        m_server.checkUnsent(i);
    }
}

void HeldFrames::probeLock()
{
    if (!m_heldWork.canRun() || !m_server.ticking() || m_server.isBusy()) {
        m_lockProbe.stop();
        return;
    }
    {
        NonBlockingMessages guard;
        const TickBatch::OwnWork access(m_batch);
        m_batch.open();
    }
    if (!m_batch.isOpen()) {
        if (!m_batch.fileLocked()) {
            m_lockProbe.stop();
        } else if (m_lockSeen.elapsed() >= kLockProbeFastForMs) {
            const int interval = m_heldWork.stationsHeld() >= kLockProbeFastStations
                                     ? kLockProbeMs
                                     : kLockProbeSlowMs;
            if (m_lockProbe.interval() != interval)
                m_lockProbe.setInterval(interval);
        }
        return;
    }
    // The lock went: the tick comes now, and the ticks after it a period apart, so the held
    // work is answered at once and no connection gets two frames within a period.
    m_lockProbe.stop();
    m_server.tickNow();
}

void HeldFrames::noteRan(const Piece& work)
{
    if (work.index != 0)
        m_ran.connections.insert({work.index, work.serial});
    if (!work.ip.isEmpty())
        m_ran.stations.insert(work.ip);
    HeldWork::Touches touches = work.changes;
    for (const SessionEndMade& end : work.ends) {
        m_ran.stations.insert(end.ip);
        touches.addKey(end.sessionKey);
    }
    for (const QString& ip : touches.stations)
        m_ran.stations.insert(ip);
    for (int member : touches.members)
        m_ran.members.insert(member);
    for (const QString& card : touches.cards)
        m_ran.cards.insert(card);
}

void HeldFrames::reworkKept()
{
    if (m_ran.connections.isEmpty() && m_ran.stations.isEmpty() && m_ran.members.isEmpty() &&
        m_ran.cards.isEmpty())
        return;
    // Only the work whose ends it can have changed: of the same connection, station, member or
    // customer card.
    const Ran ran = std::exchange(m_ran, {});
    QSet<QPair<int, quint64>> affected =
        m_heldWork.connectionsMeeting(ran.stations, ran.members, ran.cards);
    affected.unite(ran.connections);
    const qsizetype from = m_rekept.size();
    for (const auto& [i, serial] : affected) {
        if (i >= m_connections.size())
            continue;
        const Slot& slot = m_connections[i];
        // A connection with a held NAMEPASS, LOGIN or LOGOUT; one whose supervisor check
        // is out is worked out again once it is answered and its frames run.
        if (slot.serial != serial || slot.held == 0 || slot.checksRead == slot.checksRun ||
            slot.waiting)
            continue;
        reworkHeldOf(i);
    }
    // The ends the work makes now are on the disk before the work that made them is committed.
    QList<SessionEndMade> added;
    for (qsizetype k = from; k < m_rekept.size(); ++k)
        for (const SessionEndMade& end : m_rekept[k].after)
            if (!m_rekept[k].before.contains(end))
                added << end;
    m_batch.keepOnDisk(added);
    // Without a batch each write committed on its own.
    if (!m_batch.isOpen())
        batchClosed(true);
}

void HeldFrames::reworkHeldOf(int i)
{
    Slot& slot = m_connections[i];
    const quint64 serial = slot.serial;
    // From what has run: the user its NAMEPASS passed and the sessions it runs now, then its
    // held frames in their order, each as it was held.
    slot.heldCheck.reset();
    slot.heldCheckPending = false;
    slot.heldTakes.clear();
    m_heldWork.reworkFrames(
        i, serial, [&](const Piece& p, bool handedOut) -> std::optional<QList<SessionEndMade>> {
            QString action, stationIP, msg;
            ParseMessage(QString::fromLatin1(p.frame), action, stationIP, msg);
            bool afterCheck = false;
            QList<SessionEndMade> ends = mayEnd(i, action, msg, p.at, &afterCheck);
            noteHeld(i, action, msg);
            // A login behind a supervisor check keeps its ends apart until the check passes.
            if (afterCheck || m_afterCheck.contains(p.id) || ends == p.kept)
                return std::nullopt;
            if (handedOut)
                m_rekept.append({i, serial, p.id, p.kept, ends});
            return ends;
        });
}

void HeldFrames::batchClosed(bool committed)
{
    if (m_rekept.isEmpty())
        return;
    const QList<Rekept> rekept = std::exchange(m_rekept, {});
    QList<SessionEndMade> settled;
    QSet<QPair<int, quint64>> again;
    for (auto r = rekept.crbegin(); r != rekept.crend(); ++r) {
        const QList<SessionEndMade>& gone = committed ? r->before : r->after;
        const QList<SessionEndMade>& stays = committed ? r->after : r->before;
        for (const SessionEndMade& end : gone)
            if (!stays.contains(end))
                settled << end;
        if (committed)
            continue;
        // Undone: the frames end what they did before the batch, until worked out again.
        m_heldWork.reworkFrames(r->index, r->serial,
                                [&](const Piece& p, bool) -> std::optional<QList<SessionEndMade>> {
                                    if (p.id != r->id)
                                        return std::nullopt;
                                    return r->before;
                                });
        again.insert({r->index, r->serial});
    }
    m_batch.keptSettled(settled);
    if (!again.isEmpty()) {
        m_ran.connections = std::move(again);
        reworkKept();
    }
}

void HeldFrames::checkAnswered(int i, quint64 serial, quint64 check, bool matched)
{
    QList<SessionEndMade> keep;
    m_afterCheck.removeIf([&](const QHash<quint64, AfterCheck>::iterator it) {
        if (it->index != i || it->serial != serial || it->check != check || it->kept)
            return false;
        if (!matched)
            return true;
        it->kept = true;
        keep += it->ends;
        return false;
    });
    m_batch.keepOnDisk(keep);
}
