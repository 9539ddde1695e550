/*
 * Keeps the slot table behind the server's station connections. take gives a socket the first slot
 * that has no socket and is not gone, or appends one; admit counts it for its address; leave or
 * free end it. leave keeps the slot's state for frames still to run until free clears it. The slot
 * index is stored on the socket, so indexOf finds the slot again and refuses a socket whose slot
 * now holds another. Running sessions sit in m_runs by address and booking number, and each Run
 * keeps its slot's serial, so runValid counts a run only while that same connection holds the
 * slot.
 */
#include "server/StationConnections.h"

#include "server/StationFrame.h"

#include <QTcpSocket>
#include <QVariant>
#include <algorithm>

namespace {
// Together with kNoUserName as the user, this address marks a slot that no connection holds (see
// slotFree).
const QString kUnknown = QStringLiteral("Unknown");
const char* kSlotProperty = "kovSlot";
// Files kept free for the database, logs and windows when the connections are counted.
constexpr int kReservedFiles = 64;
// Without a known open-files limit.
constexpr int kDefaultMaxConnections = 1000;
} // namespace

StationConnections::StationConnections()
{
    // Slot 0 is never handed out: every loop over connections starts at 1, and isConnected,
    // indexOf and runValid refuse index 0.
    StationConnection own;
    own.remoteIP = QStringLiteral("127.0.0.1");
    own.userName = own.remoteIP;
    m_slots.append(own);
}

void StationConnections::reset()
{
    // m_nextSerial is not reset, so serials given after a reset never repeat earlier ones.
    m_slots.resize(1);
    m_perAddress.clear();
    m_runs.clear();
}

int StationConnections::quietestOf(const QString& ip) const
{
    int quietest = -1;
    // A connection waiting for a held answer (its frames, a supervisor check) is not quiet.
    for (int k = 1; k < m_slots.size(); ++k)
        if (isConnected(k) && !slotFree(k) && m_slots[k].remoteIP == ip && m_slots[k].held == 0 &&
            !m_slots[k].waiting &&
            (quietest < 0 || m_slots[k].lastHeard < m_slots[quietest].lastHeard))
            quietest = k;
    return quietest;
}

int StationConnections::take(QTcpSocket* socket, const QString& ip, qint64 now)
{
    // m_tookNew records whether a slot had to be appended, so that untake can remove it again.
    int i = -1;
    for (int k = 1; k < m_slots.size(); ++k)
        if (!m_slots[k].socket && !m_slots[k].gone) {
            i = k;
            break;
        }
    m_tookNew = i < 0;
    if (m_tookNew) {
        m_slots.append(StationConnection());
        i = int(m_slots.size()) - 1;
    }
    StationConnection& slot = m_slots[i];
    slot = StationConnection();
    slot.socket = socket;
    slot.serial = m_nextSerial++;
    slot.remoteIP = ip;
    slot.userName = kNoUserName;
    slot.lastHeard = now;
    socket->setProperty(kSlotProperty, i);
    return i;
}

void StationConnections::admit(int index)
{
    ++m_perAddress[m_slots[index].remoteIP];
}

// m_perAddress is not touched, because a slot that was never admitted was never counted; the
// appended slot is removed only while it is still the last one.
void StationConnections::untake(int index)
{
    StationConnection& slot = m_slots[index];
    slot = StationConnection();
    slot.remoteIP = kUnknown;
    slot.userName = kNoUserName;
    if (m_tookNew && index == m_slots.size() - 1)
        m_slots.removeLast();
}

void StationConnections::spoke(int index)
{
    m_slots[index].spokeOrder = ++m_spokeCount;
}

bool StationConnections::isRun(const QString& ip, const QString& key) const
{
    const auto station = m_runs.constFind(ip);
    if (station == m_runs.cend())
        return false;
    // Runs are keyed by the trimmed text before the first '%' of the key: for example, "42%abc" is
    // looked up as "42".
    const auto run = station->constFind(key.section(QLatin1Char('%'), 0, 0).trimmed());
    return run != station->cend() && runValid(*run);
}

void StationConnections::setLimits(int perAddress, int total)
{
    m_capPerAddress = std::max(0, perAddress);
    m_capTotal = std::max(0, total);
}

int StationConnections::maxConnectionsPerAddress() const
{
    return m_capPerAddress > 0 ? m_capPerAddress : kMaxPerAddress;
}

int StationConnections::maxConnections() const
{
    if (m_capTotal > 0)
        return m_capTotal;
    // With an open-files limit of 1024 this gives 1024 - 64 = 960; a limit of 70 would give 6,
    // which is raised to 16.
    return m_filesLimit > 0 ? std::max(16, m_filesLimit - kReservedFiles) : kDefaultMaxConnections;
}

bool StationConnections::isConnected(int index) const
{
    if (index < 1 || index >= m_slots.size())
        return false;
    const QTcpSocket* s = m_slots[index].socket;
    // A slot whose socket exists but is no longer in the connected state does not count.
    return s && s->state() == QAbstractSocket::ConnectedState;
}

bool StationConnections::slotFree(int index) const
{
    return m_slots[index].remoteIP == kUnknown && m_slots[index].userName == kNoUserName;
}

int StationConnections::indexOf(QTcpSocket* socket) const
{
    const QVariant v = socket->property(kSlotProperty);
    const int i = v.isValid() ? v.toInt() : -1;
    return i >= 1 && i < m_slots.size() && m_slots[i].socket == socket ? i : -1;
}

namespace {
void countDown(QHash<QString, int>& counts, const QString& ip)
{
    auto it = counts.find(ip);
    // An address whose count reaches zero is erased, so countOf falls back to 0 and the hash keeps
    // no idle addresses.
    if (it != counts.end() && --*it <= 0)
        counts.erase(it);
}
} // namespace

void StationConnections::leave(int i)
{
    StationConnection& slot = m_slots[i];
    // Only a counted, live connection is counted down: a second leave, or a leave on a slot that
    // was given back, does nothing.
    if (slot.gone || slot.remoteIP == kUnknown)
        return;
    countDown(m_perAddress, slot.remoteIP);
    slot.gone = true;
    slot.unread = false;
}

void StationConnections::free(int i)
{
    StationConnection& slot = m_slots[i];
    // A slot that already left was counted down then, so each connection is counted down exactly
    // once.
    if (!slot.gone && slot.remoteIP != kUnknown)
        countDown(m_perAddress, slot.remoteIP);
    slot.gone = false;
    // dropRuns must run before remoteIP is reset, because it finds the runs through the slot's
    // address.
    dropRuns(i);
    slot.remoteIP = kUnknown;
    slot.userName = kNoUserName;
    slot.checkedUser.clear();
    slot.member.reset();
    slot.sessionMember.reset();
    slot.ownBookNo = 0;
    slot.waiting = false;
    slot.checkPlace = 0;
    slot.unread = false;
    slot.spoke = false;
    slot.spokeOrder = 0;
    slot.held = 0;
    // What it did not send goes with it, and the memory it took.
    m_freedBytes += slot.queue.capacity() * qint64(sizeof(StationConnection::Outbound));
    slot.queue = {};
    // Slots of connections gone at the end of the table are not kept: a churn of connections
    // during a long lock leaves no table behind it.
    while (m_slots.size() > 1 && !m_slots.last().socket && !m_slots.last().gone &&
           slotFree(int(m_slots.size()) - 1))
        m_slots.removeLast();
}

bool StationConnections::hasNewerSpeaker(int i) const
{
    // Serials rise with each take, so a larger serial means a later connection from the same
    // address.
    for (int k = 1; k < m_slots.size(); ++k)
        if (k != i && isConnected(k) && !slotFree(k) && m_slots[k].spoke &&
            m_slots[k].remoteIP == m_slots[i].remoteIP && m_slots[k].serial > m_slots[i].serial)
            return true;
    return false;
}

int StationConnections::commandTarget(const QString& ip) const
{
    const int runner = runnerOf(ip);
    if (runner >= 0 && isConnected(runner))
        return runner;
    // The connection that spoke last, else the newest (an older one may be dead).
    int best = -1;
    for (int k = 1; k < m_slots.size(); ++k) {
        const StationConnection& s = m_slots[k];
        if (!isConnected(k) || slotFree(k) || s.remoteIP != ip)
            continue;
        // When spokeOrder ties, for example when both connections are still at 0 because neither
        // has spoken, the larger serial (the newer connection) wins.
        if (best < 0 || s.spokeOrder > m_slots[best].spokeOrder ||
            (s.spokeOrder == m_slots[best].spokeOrder && s.serial > m_slots[best].serial))
            best = k;
    }
    return best;
}

bool StationConnections::runValid(const Run& run) const
{
    // A Run counts only while its slot still holds the connection that claimed it: the same
    // serial, not free, and the same address.
    return run.index >= 1 && run.index < m_slots.size() &&
           m_slots[run.index].serial == run.serial && !slotFree(run.index) &&
           m_slots[run.index].remoteIP == run.ip;
}

int StationConnections::runnerOf(const QString& ip) const
{
    // Of the station's running sessions, the connection that claimed one last.
    const auto station = m_runs.constFind(ip);
    if (station == m_runs.cend())
        return -1;
    const Run* latest = nullptr;
    for (const Run& run : *station)
        if (runValid(run) && (!latest || run.order > latest->order))
            latest = &run;
    return latest ? latest->index : -1;
}

QStringList StationConnections::runsOf(int i) const
{
    QList<const Run*> own;
    const auto station = m_runs.constFind(m_slots[i].remoteIP);
    if (station == m_runs.cend())
        return {};
    for (const Run& run : *station)
        if (run.index == i && runValid(run))
            own << &run;
    // Hash iteration order is arbitrary, so the keys are sorted by claim order.
    std::sort(own.begin(), own.end(),
              [](const Run* a, const Run* b) { return a->order < b->order; });
    QStringList keys;
    for (const Run* run : own)
        keys << run->key;
    return keys;
}

void StationConnections::claim(int i, const QString& key)
{
    // A key with an empty booking number is ignored. insert replaces any run of the same booking,
    // so the last claimer takes it over and gets a newer order.
    const QString bookNo = key.section(QLatin1Char('%'), 0, 0).trimmed();
    if (bookNo.isEmpty())
        return;
    m_runs[m_slots[i].remoteIP].insert(
        bookNo, {m_slots[i].remoteIP, key, i, m_slots[i].serial, ++m_runOrder});
}

void StationConnections::release(const QString& ip, const QString& key)
{
    const auto station = m_runs.find(ip);
    if (station == m_runs.end())
        return;
    // The run is removed whichever connection holds it.
    station->remove(key.section(QLatin1Char('%'), 0, 0).trimmed());
    if (station->isEmpty())
        m_runs.erase(station);
}

void StationConnections::dropRuns(int i)
{
    const auto station = m_runs.find(m_slots[i].remoteIP);
    if (station == m_runs.end())
        return;
    station->removeIf([&](const QHash<QString, Run>::iterator it) {
        // Matching the serial as well means only the runs that this connection claimed are
        // dropped.
        return it->index == i && it->serial == m_slots[i].serial;
    });
    if (station->isEmpty())
        m_runs.erase(station);
}
