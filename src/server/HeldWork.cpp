#include "server/HeldWork.h"

#include "platform/Clock.h"
#include "server/StationFrame.h"

#include <algorithm>

namespace {
bool hasUnkeptEnds(const HeldWork::Piece& piece)
{
    return !piece.endsKept && (!piece.ends.isEmpty() || !piece.kept.isEmpty());
}

template <typename K> void countIn(QHash<K, int>& counts, const K& key, int by)
{
    auto it = counts.find(key);
    if (it == counts.end())
        it = counts.insert(key, 0);
    if ((*it += by) <= 0)
        counts.erase(it);
}

template <typename K> void countIn(QHash<K, int>& counts, const HeldWork::Few<K>& keys, int by)
{
    for (const K& key : keys)
        countIn(counts, key, by);
}

template <typename K> bool anyIn(const QHash<K, int>& counts, const HeldWork::Few<K>& keys)
{
    return std::any_of(keys.begin(), keys.end(),
                       [&](const K& key) { return counts.value(key) > 0; });
}

template <typename K> void addTo(QSet<K>& set, const HeldWork::Few<K>& keys)
{
    for (const K& key : keys)
        set.insert(key);
}

template <typename K> bool anyOf(const QSet<K>& set, const HeldWork::Few<K>& keys)
{
    return std::any_of(keys.begin(), keys.end(), [&](const K& key) { return set.contains(key); });
}

// What the pieces kept behind a supervisor check touch, however many they are.
struct Reach
{
    QSet<QString> stations;
    QSet<int> members;
    QSet<QString> cards;
    QSet<int> bookings;

    void add(const HeldWork::Touches& t)
    {
        addTo(stations, t.stations);
        addTo(members, t.members);
        addTo(cards, t.cards);
        addTo(bookings, t.bookings);
    }
    bool meets(const HeldWork::Touches& t) const
    {
        return anyOf(stations, t.stations) || anyOf(members, t.members) || anyOf(cards, t.cards) ||
               anyOf(bookings, t.bookings);
    }
};

qsizetype namedIn(const HeldWork::Touches& t)
{
    return t.stations.size() + t.members.size() + t.cards.size() + t.bookings.size();
}

// The booking number a session key starts with.
QString bookingOf(const QString& sessionKey)
{
    return sessionKey.section(QLatin1Char('%'), 0, 0).trimmed();
}
} // namespace

void HeldWork::Touches::addUser(const QString& userType, const QString& userID)
{
    if (userType == QLatin1String("Mem")) {
        if (const auto memNo = ParseWholeNumber(userID))
            members.insert(*memNo);
    } else if (userType == QLatin1String("Cust") && !userID.isEmpty()) {
        cards.insert(userID);
    }
}

void HeldWork::Touches::addKey(const QString& sessionKey)
{
    QString bookNo, userType, userID, day;
    SplitFields(sessionKey, bookNo, userType, userID, day);
    if (const auto number = ParseWholeNumber(bookNo))
        bookings.insert(*number);
    addUser(userType, userID);
}

void HeldWork::Touches::add(const Touches& other)
{
    stations.unite(other.stations);
    members.unite(other.members);
    cards.unite(other.cards);
    bookings.unite(other.bookings);
}

bool HeldWork::Touches::meets(const Touches& other) const
{
    return stations.intersects(other.stations) || members.intersects(other.members) ||
           cards.intersects(other.cards) || bookings.intersects(other.bookings);
}

qint64 HeldWork::bytesOf(const Piece& piece)
{
    // Its own station is not named again once held.
    const qsizetype named = piece.ends.size() + piece.kept.size() + namedIn(piece.changes) +
                            namedIn(piece.reads) - piece.changes.stations.contains(piece.ip) -
                            piece.reads.stations.contains(piece.ip);
    return kPieceBytes + piece.frame.size() + (piece.leaving ? kGoneSlotBytes : 0) +
           kNamedBytes * named;
}

void HeldWork::hold(Piece piece)
{
    if (!piece.at.isValid())
        piece.at = Clock::instance().now();
    // Its own station is counted with it: the piece does not name it again. A frame is kept in
    // the bytes it takes, not in the buffer it was read into.
    piece.changes.stations.remove(piece.ip);
    piece.reads.stations.remove(piece.ip);
    if (piece.frame.capacity() > piece.frame.size())
        piece.frame = QByteArray(piece.frame.constData(), piece.frame.size());
    // A station joining and leaving in a loop during a long lock keeps one status write.
    const auto statusOnly = [](const Piece& p) {
        return p.index == 0 && p.frame.isEmpty() && p.ends.isEmpty() && !p.leaving;
    };
    if (!piece.ip.isEmpty() && statusOnly(piece) && heldFor(piece.ip)) {
        for (qsizetype k = m_pieces.size() - 1; k >= 0; --k) {
            if (m_pieces[k].ip != piece.ip)
                continue;
            if (statusOnly(m_pieces[k])) {
                count(m_pieces[k], -1);
                m_pieces.removeAt(k);
            }
            break;
        }
    }
    count(piece, 1);
    m_pieces.append(std::move(piece));
}

void HeldWork::run(const std::function<Ran(const Piece&)>& runPiece)
{
    const QList<Piece> held = take();
    QList<Piece> later;
    // What the kept pieces touch: work after them that touches any of it keeps its place
    // behind them.
    Reach waiting;
    bool anyWaits = false;
    const auto touchedBy = [](const Piece& piece) {
        Touches touched = piece.changes;
        touched.add(piece.reads);
        if (!piece.ip.isEmpty())
            touched.stations.insert(piece.ip);
        return touched;
    };
    for (const Piece& piece : held) {
        // Nothing waits in the common case: no piece pays for the comparison then.
        if (anyWaits) {
            const Touches touched = touchedBy(piece);
            if (waiting.meets(touched)) {
                waiting.add(touched);
                later.append(piece);
                continue;
            }
        }
        Ran ran = Ran::Done;
        {
            const ClockPin moment(piece.at);
            ran = runPiece(piece);
        }
        if (ran == Ran::Waits)
            later.append(piece);
        if (ran != Ran::Done) {
            waiting.add(touchedBy(piece));
            anyWaits = true;
        }
    }
    putBack(later);
}

QList<HeldWork::Piece> HeldWork::take()
{
    QList<Piece> taken = std::exchange(m_pieces, {});
    recount();
    return taken;
}

void HeldWork::putBack(const QList<Piece>& pieces)
{
    if (pieces.isEmpty())
        return;
    m_pieces = pieces + m_pieces;
    recount();
}

void HeldWork::forget(int index, quint64 serial)
{
    m_pieces.removeIf([&](const Piece& p) {
        if (p.index != index || p.serial != serial)
            return false;
        count(p, -1);
        return true;
    });
}

bool HeldWork::changesAny(const Touches& reads) const
{
    return anyIn(m_stations, reads.stations) || anyIn(m_members, reads.members) ||
           anyIn(m_cards, reads.cards) || anyIn(m_bookings, reads.bookings);
}

bool HeldWork::joinHeld(int index, quint64 serial) const
{
    return std::any_of(m_pieces.cbegin(), m_pieces.cend(), [&](const Piece& p) {
        return p.join && p.index == index && p.serial == serial;
    });
}

bool HeldWork::joinHeldBefore(const QString& ip, int index, quint64 serial) const
{
    for (const Piece& p : m_pieces) {
        if (!p.join || p.ip != ip)
            continue;
        if (p.index == index && p.serial == serial)
            return false;
        return true;
    }
    return false;
}

bool HeldWork::mayEnd(const QString& ip, const QString& sessionKey) const
{
    const QString bookNo = bookingOf(sessionKey);
    const auto names = [&](const QList<SessionEndMade>& ends) {
        return std::any_of(ends.cbegin(), ends.cend(), [&](const SessionEndMade& end) {
            return end.ip == ip && bookingOf(end.sessionKey) == bookNo;
        });
    };
    return std::any_of(m_pieces.cbegin(), m_pieces.cend(),
                       [&](const Piece& p) { return names(p.ends) || names(p.kept); });
}

QList<SessionEndMade> HeldWork::takeEndsToKeep()
{
    QList<SessionEndMade> ends;
    if (m_unkeptEnds == 0)
        return ends;
    for (Piece& p : m_pieces) {
        if (!hasUnkeptEnds(p))
            continue;
        p.endsKept = true;
        --m_unkeptEnds;
        ends << p.ends << p.kept;
    }
    return ends;
}

void HeldWork::count(const Piece& piece, int by)
{
    if (hasUnkeptEnds(piece))
        m_unkeptEnds += by;
    if (piece.ip.isEmpty())
        return;
    countIn(m_perStation, piece.ip, by);
    auto bytes = m_bytes.find(piece.ip);
    if (bytes == m_bytes.end())
        bytes = m_bytes.insert(piece.ip, 0);
    if ((*bytes += by * bytesOf(piece)) <= 0)
        m_bytes.erase(bytes);
    countIn(m_stations, piece.ip, by);
    countIn(m_stations, piece.changes.stations, by);
    countIn(m_members, piece.changes.members, by);
    countIn(m_cards, piece.changes.cards, by);
    countIn(m_bookings, piece.changes.bookings, by);
}

void HeldWork::recount()
{
    m_perStation.clear();
    m_bytes.clear();
    m_stations.clear();
    m_members.clear();
    m_cards.clear();
    m_bookings.clear();
    m_unkeptEnds = 0;
    for (const Piece& piece : m_pieces)
        count(piece, 1);
}
