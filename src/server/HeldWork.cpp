#include "server/HeldWork.h"

#include "platform/Clock.h"
#include "server/StationFrame.h"

#include <QElapsedTimer>
#include <QVarLengthArray>
#include <algorithm>

struct HeldWork::Node
{
    Piece piece;
    quint64 order = 0;
    // What it was counted at when held.
    qint64 bytes = 0;
    Node* prev = nullptr;
    Node* next = nullptr;
    // Its place in the chain of each thing it touches.
    QVarLengthArray<Link, 2> links;
    // The chains in which another piece comes before it: it may run at none.
    int behind = 0;
    // Its station's pieces held before it, when it was held.
    int depth = 0;
    // What it writes is its station's alone.
    bool own = false;
    // It waits for its connection's supervisor check.
    bool checking = false;

    Link& linkIn(const Chain* chain)
    {
        for (Link& link : links)
            if (link.chain == chain)
                return link;
        Q_UNREACHABLE();
    }
    const Link& linkIn(const Chain* chain) const { return const_cast<Node*>(this)->linkIn(chain); }
    bool linkedIn(const Chain* chain) const
    {
        return std::any_of(links.cbegin(), links.cend(),
                           [&](const Link& link) { return link.chain == chain; });
    }
};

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

qsizetype namedIn(const HeldWork::Touches& t)
{
    return t.stations.size() + t.members.size() + t.cards.size() + t.bookings.size();
}

// Its work writes nothing beyond its station (a join, a frame that reads or changes its
// station's status, a status write): once held, its changes no longer name its own station.
bool writesOwnStationOnly(const HeldWork::Piece& p)
{
    return !p.ip.isEmpty() && !p.leaving && p.ends.isEmpty() && p.kept.isEmpty() &&
           namedIn(p.changes) == 0;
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

HeldWork::~HeldWork()
{
    clear();
}

HeldWork::HeldWork(HeldWork&& other) noexcept
{
    *this = std::move(other);
}

HeldWork& HeldWork::operator=(HeldWork&& other) noexcept
{
    if (this == &other)
        return *this;
    clear();
    m_first = std::exchange(other.m_first, nullptr);
    m_last = std::exchange(other.m_last, nullptr);
    m_count = std::exchange(other.m_count, 0);
    m_nextOrder = other.m_nextOrder;
    m_unkeptFrom = other.m_unkeptFrom;
    // The chains' nodes move with the table: the links into them stay good.
    m_chains = std::move(other.m_chains);
    m_ready = std::move(other.m_ready);
    m_readyOwn = std::move(other.m_readyOwn);
    m_unnamed = std::move(other.m_unnamed);
    m_checks = std::move(other.m_checks);
    m_joins = std::move(other.m_joins);
    m_connections = std::move(other.m_connections);
    m_perStation = std::move(other.m_perStation);
    m_bytes = std::move(other.m_bytes);
    m_stations = std::move(other.m_stations);
    m_members = std::move(other.m_members);
    m_cards = std::move(other.m_cards);
    m_bookings = std::move(other.m_bookings);
    m_unkeptEnds = std::exchange(other.m_unkeptEnds, 0);
    m_totalBytes = std::exchange(other.m_totalBytes, 0);
    m_peakBytes = std::exchange(other.m_peakBytes, 0);
    m_drainedBytes = std::exchange(other.m_drainedBytes, 0);
    other.clear();
    return *this;
}

void HeldWork::clear()
{
    for (Node* node = m_first; node;)
        delete std::exchange(node, node->next);
    m_first = m_last = nullptr;
    m_count = 0;
    freshTables();
    m_unkeptEnds = 0;
    m_totalBytes = 0;
}

void HeldWork::freshTables()
{
    // A hash table keeps the buckets it grew to when its entries go; new ones keep none.
    m_chains = Chains();
    m_ready = {};
    m_readyOwn = {};
    m_unnamed = {};
    m_checks = {};
    m_joins = {};
    m_connections = {};
    m_perStation = {};
    m_bytes = {};
    m_stations = {};
    m_members = {};
    m_cards = {};
    m_bookings = {};
}

qint64 HeldWork::takeDrainedBytes()
{
    return std::exchange(m_drainedBytes, 0);
}

qsizetype HeldWork::tablePlaces() const
{
    return qsizetype(m_chains.bucket_count()) + m_checks.capacity() + m_joins.capacity() +
           m_connections.capacity() + m_perStation.capacity() + m_bytes.capacity() +
           m_stations.capacity() + m_members.capacity() + m_cards.capacity() +
           m_bookings.capacity();
}

QList<HeldWork::Piece> HeldWork::pieces() const
{
    QList<Piece> out;
    out.reserve(m_count);
    for (const Node* node = m_first; node; node = node->next)
        out.append(node->piece);
    return out;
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
        // The station's last piece is the last of those touching the station that is its own.
        const auto chain = m_chains.find(QLatin1Char('s') + piece.ip);
        Node* last = chain != m_chains.end() ? chain->second.last : nullptr;
        while (last && last->piece.ip != piece.ip)
            last = last->linkIn(&chain->second).prev;
        if (last && statusOnly(last->piece) && last != m_running)
            remove(last);
    }
    append(std::move(piece));
}

void HeldWork::append(Piece piece)
{
    auto* node = new Node;
    node->piece = std::move(piece);
    node->order = m_nextOrder++;
    node->bytes = bytesOf(node->piece);
    node->depth = node->piece.ip.isEmpty() ? 0 : m_perStation.value(node->piece.ip);
    node->own = writesOwnStationOnly(node->piece);
    node->prev = m_last;
    (m_last ? m_last->next : m_first) = node;
    m_last = node;
    ++m_count;
    // Each thing it touches once: its station, and what it changes and reads.
    const Piece& p = node->piece;
    QVarLengthArray<QString, 4> keys;
    const auto add = [&](const QString& key) {
        if (!keys.contains(key))
            keys.append(key);
    };
    if (!p.ip.isEmpty())
        add(QLatin1Char('s') + p.ip);
    for (const Touches* t : {&p.changes, &p.reads}) {
        for (const QString& ip : t->stations)
            add(QLatin1Char('s') + ip);
        for (int member : t->members)
            add(QLatin1Char('m') + QString::number(member));
        for (const QString& card : t->cards)
            add(QLatin1Char('c') + card);
        for (int booking : t->bookings)
            add(QLatin1Char('b') + QString::number(booking));
    }
    for (const QString& key : keys) {
        auto [at, added] = m_chains.try_emplace(key);
        Chain& chain = at->second;
        if (added)
            chain.key = key;
        node->links.append({&chain, chain.last, nullptr});
        if (chain.last) {
            chain.last->linkIn(&chain).next = node;
            ++node->behind;
        } else {
            chain.first = node;
        }
        chain.last = node;
    }
    if (p.join)
        m_joins[p.ip].append(node);
    if (keys.isEmpty())
        m_unnamed.insert(node->order);
    count(*node, 1);
    if (node->behind == 0)
        markReady(node);
}

void HeldWork::remove(Node* node)
{
    count(*node, -1);
    m_ready.erase(node->order);
    m_readyOwn.erase({node->depth, node->order});
    if (node->links.isEmpty())
        m_unnamed.erase(node->order);
    if (node->checking)
        m_checks.remove({node->piece.index, node->piece.serial}, node);
    if (node->piece.join) {
        auto joins = m_joins.find(node->piece.ip);
        if (joins != m_joins.end() && joins->removeOne(node) && joins->isEmpty())
            m_joins.erase(joins);
    }
    for (const Link& link : node->links) {
        Chain* chain = link.chain;
        (link.prev ? link.prev->linkIn(chain).next : chain->first) = link.next;
        if (link.next) {
            link.next->linkIn(chain).prev = link.prev;
            // The next in the chain comes first in it now: it may run once it is first in all.
            if (!link.prev && --link.next->behind == 0 && !link.next->checking)
                markReady(link.next);
        } else {
            chain->last = link.prev;
        }
        if (!chain->first) {
            const QString key = chain->key;
            m_chains.erase(key);
        }
    }
    (node->prev ? node->prev->next : m_first) = node->next;
    (node->next ? node->next->prev : m_last) = node->prev;
    --m_count;
    delete node;
    if (m_count == 0) {
        // Drained: what the tables grew to goes back, and the most it held is told once.
        freshTables();
        m_drainedBytes += std::exchange(m_peakBytes, 0);
    }
}

bool HeldWork::run(const std::function<Ran(const Piece&)>& runPiece, qint64 budgetNs)
{
    // Pieces held from here on wait for the next run.
    const quint64 limit = m_nextOrder;
    QElapsedTimer timer;
    timer.start();
    bool first = true;
    bool ranShallow = false;
    for (;;) {
        // Work whose writes are its station's alone that can run goes first: nothing before it
        // touches what it touches. Of it, the pieces held behind fewer of their station's come
        // first, so a station that comes, or has little held, while a long run goes on in
        // slices is answered in the next tick, not behind the others' backlog. The rest keeps
        // its order. Work that names nothing it touches (the start's writes of every station)
        // comes before all that was held after it.
        Node* node = nullptr;
        auto own = m_readyOwn.begin();
        // Those held during this run (few) wait for the next.
        while (own != m_readyOwn.end() && own->second->order >= limit)
            ++own;
        if (own != m_readyOwn.end() &&
            (m_unnamed.empty() || *m_unnamed.begin() > own->second->order)) {
            node = own->second;
        } else if (const auto next = m_ready.begin();
                   next != m_ready.end() && next->first < limit) {
            node = next->second;
        }
        if (!node)
            break;
        // A slice that ran a station's first work stops before the others' backlog: its
        // answers leave at the commit that follows.
        const bool shallow = node->depth < kShallowDepth;
        if (!first && budgetNs >= 0 &&
            (timer.nsecsElapsed() >= budgetNs || (ranShallow && !shallow)))
            break;
        first = false;
        ranShallow = ranShallow || shallow;
        m_ready.erase(node->order);
        m_readyOwn.erase({node->depth, node->order});
        m_running = node;
        m_runningForgotten = false;
        Ran ran = Ran::Done;
        {
            struct Over
            {
                HeldWork& held;
                ~Over() { held.m_running = nullptr; }
            } over{*this};
            const ClockPin moment(node->piece.at);
            ran = runPiece(node->piece);
        }
        if (ran == Ran::Waits && !m_runningForgotten) {
            // Not looked at again until its connection's check is answered; what comes after
            // it in its chains stays behind it.
            node->checking = true;
            m_checks.insert({node->piece.index, node->piece.serial}, node);
        } else {
            remove(node);
        }
    }
    return canRun();
}

void HeldWork::markReady(Node* node)
{
    if (node->own)
        m_readyOwn.emplace(std::pair(node->depth, node->order), node);
    else
        m_ready.emplace(node->order, node);
}

void HeldWork::answered(int index, quint64 serial)
{
    const QList<Node*> waiting = m_checks.values({index, serial});
    m_checks.remove({index, serial});
    for (Node* node : waiting) {
        node->checking = false;
        markReady(node);
    }
}

QList<HeldWork::Piece> HeldWork::take()
{
    QList<Piece> taken = pieces();
    clear();
    return taken;
}

void HeldWork::putBack(const QList<Piece>& pieces)
{
    if (pieces.isEmpty())
        return;
    const QList<Piece> meanwhile = take();
    for (const Piece& piece : pieces)
        append(piece);
    for (const Piece& piece : meanwhile)
        append(piece);
}

void HeldWork::forget(int index, quint64 serial)
{
    const auto connection = m_connections.constFind({index, serial});
    if (connection == m_connections.cend())
        return;
    // Its pieces are all in its station's chain, or (with no station) anywhere.
    const QString ip = connection->first;
    QList<Node*> gone;
    if (const auto chain = m_chains.find(QLatin1Char('s') + ip);
        !ip.isEmpty() && chain != m_chains.end()) {
        for (Node* node = chain->second.first; node; node = node->linkIn(&chain->second).next)
            if (node->piece.index == index && node->piece.serial == serial)
                gone.append(node);
    } else {
        for (Node* node = m_first; node; node = node->next)
            if (node->piece.index == index && node->piece.serial == serial)
                gone.append(node);
    }
    for (Node* node : gone) {
        if (node == m_running)
            m_runningForgotten = true;
        else
            remove(node);
    }
}

bool HeldWork::changesAny(const Touches& reads) const
{
    return anyIn(m_stations, reads.stations) || anyIn(m_members, reads.members) ||
           anyIn(m_cards, reads.cards) || anyIn(m_bookings, reads.bookings);
}

bool HeldWork::joinHeld(int index, quint64 serial) const
{
    for (const QList<Node*>& joins : m_joins)
        for (const Node* node : joins)
            if (node->piece.index == index && node->piece.serial == serial)
                return true;
    return false;
}

bool HeldWork::joinHeldBefore(const QString& ip, int index, quint64 serial) const
{
    const auto joins = m_joins.constFind(ip);
    if (joins == m_joins.cend() || joins->isEmpty())
        return false;
    const Piece& first = joins->first()->piece;
    return first.index != index || first.serial != serial;
}

bool HeldWork::mayEnd(const QString& ip, const QString& sessionKey) const
{
    const QString bookNo = bookingOf(sessionKey);
    const auto names = [&](const QList<SessionEndMade>& ends) {
        return std::any_of(ends.cbegin(), ends.cend(), [&](const SessionEndMade& end) {
            return end.ip == ip && bookingOf(end.sessionKey) == bookNo;
        });
    };
    // A piece that ends a session of the station is held for that station.
    const auto chain = m_chains.find(QLatin1Char('s') + ip);
    if (chain == m_chains.end())
        return false;
    const Chain* station = &chain->second;
    for (const Node* node = station->first; node; node = node->linkIn(station).next) {
        if (m_reworking && node->order >= m_reworking->order)
            break;
        if (names(node->piece.ends) || names(node->piece.kept))
            return true;
    }
    return false;
}

QSet<QPair<int, quint64>> HeldWork::connectionsMeeting(const QSet<QString>& stations,
                                                       const QSet<int>& members,
                                                       const QSet<QString>& cards) const
{
    QSet<QPair<int, quint64>> found;
    if (!stations.isEmpty())
        for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
            if (it.key().first != 0 && stations.contains(it->first))
                found.insert(it.key());
    const auto framesIn = [&](const QString& key) {
        const auto chain = m_chains.find(key);
        if (chain == m_chains.end())
            return;
        const Chain* things = &chain->second;
        for (const Node* node = things->first; node; node = node->linkIn(things).next)
            if (!node->piece.frame.isEmpty())
                found.insert({node->piece.index, node->piece.serial});
    };
    for (int member : members)
        framesIn(QLatin1Char('m') + QString::number(member));
    for (const QString& card : cards)
        framesIn(QLatin1Char('c') + card);
    return found;
}

void HeldWork::reworkFrames(int index, quint64 serial, const Rework& rework)
{
    // Its frames are all in its station's chain.
    const auto connection = m_connections.constFind({index, serial});
    if (connection == m_connections.cend() || connection->first.isEmpty())
        return;
    const auto chain = m_chains.find(QLatin1Char('s') + connection->first);
    if (chain == m_chains.end())
        return;
    const Chain* station = &chain->second;
    for (Node* node = station->first; node; node = node->linkIn(station).next) {
        Piece& p = node->piece;
        if (p.index != index || p.serial != serial || p.frame.isEmpty() || node == m_running)
            continue;
        // Its ends were handed out (as the pieces held before the last hand-out), whatever they
        // were: those it gets now are kept by the caller, not handed out again.
        const bool handedOut = node->order < m_unkeptFrom;
        m_reworking = node;
        std::optional<QList<SessionEndMade>> kept = rework(p, handedOut);
        m_reworking = nullptr;
        if (!kept || *kept == p.kept)
            continue;
        // It changes every session it may end.
        Touches more;
        for (const SessionEndMade& end : *kept)
            more.addKey(end.sessionKey);
        count(*node, -1);
        p.kept = std::move(*kept);
        p.endsKept = p.endsKept || handedOut;
        touchMore(node, more);
        node->bytes = bytesOf(p);
        count(*node, 1);
        // What it writes is no longer its station's alone, or is again: in its lane if ready.
        if (const bool own = writesOwnStationOnly(p); own != node->own) {
            const bool ready =
                m_ready.erase(node->order) + m_readyOwn.erase({node->depth, node->order}) > 0;
            node->own = own;
            if (ready)
                markReady(node);
        }
    }
}

void HeldWork::touchMore(Node* node, const Touches& more)
{
    Piece& p = node->piece;
    QVarLengthArray<QString, 4> keys;
    for (int member : more.members)
        if (!p.changes.members.contains(member)) {
            p.changes.members.insert(member);
            keys.append(QLatin1Char('m') + QString::number(member));
        }
    for (const QString& card : more.cards)
        if (!p.changes.cards.contains(card)) {
            p.changes.cards.insert(card);
            keys.append(QLatin1Char('c') + card);
        }
    for (int booking : more.bookings)
        if (!p.changes.bookings.contains(booking)) {
            p.changes.bookings.insert(booking);
            keys.append(QLatin1Char('b') + QString::number(booking));
        }
    if (keys.isEmpty())
        return;
    if (node->links.isEmpty())
        m_unnamed.erase(node->order);
    const auto notReady = [this](const Node* n) {
        m_ready.erase(n->order);
        m_readyOwn.erase({n->depth, n->order});
    };
    for (const QString& key : keys) {
        auto [at, added] = m_chains.try_emplace(key);
        Chain& chain = at->second;
        if (added)
            chain.key = key;
        else if (node->linkedIn(&chain))
            continue; // it reads it already
        // In its place by the order the work came: what came before it stays before it.
        Node* before = chain.last;
        while (before && before->order > node->order)
            before = before->linkIn(&chain).prev;
        Node* after = before ? before->linkIn(&chain).next : chain.first;
        node->links.append({&chain, before, after});
        (before ? before->linkIn(&chain).next : chain.first) = node;
        (after ? after->linkIn(&chain).prev : chain.last) = node;
        if (before)
            ++node->behind;
        else if (after && after->behind++ == 0)
            notReady(after);
    }
    if (node->behind > 0)
        notReady(node);
}

QList<SessionEndMade> HeldWork::takeEndsToKeep()
{
    QList<SessionEndMade> ends;
    // Only the pieces held since the last call can have ends not yet handed out.
    const quint64 from = std::exchange(m_unkeptFrom, m_nextOrder);
    if (m_unkeptEnds == 0)
        return ends;
    Node* start = nullptr;
    for (Node* node = m_last; node && node->order >= from; node = node->prev)
        start = node;
    for (Node* node = start; node; node = node->next) {
        Piece& p = node->piece;
        if (!hasUnkeptEnds(p))
            continue;
        p.endsKept = true;
        --m_unkeptEnds;
        ends << p.ends << p.kept;
    }
    return ends;
}

void HeldWork::count(const Node& node, int by)
{
    const Piece& piece = node.piece;
    if (hasUnkeptEnds(piece))
        m_unkeptEnds += by;
    auto connection = m_connections.find({piece.index, piece.serial});
    if (connection == m_connections.end())
        connection = m_connections.insert({piece.index, piece.serial}, {piece.ip, 0});
    if ((connection->second += by) <= 0)
        m_connections.erase(connection);
    if (piece.ip.isEmpty())
        return;
    countIn(m_perStation, piece.ip, by);
    m_totalBytes += by * node.bytes;
    m_peakBytes = std::max(m_peakBytes, m_totalBytes);
    auto bytes = m_bytes.find(piece.ip);
    if (bytes == m_bytes.end())
        bytes = m_bytes.insert(piece.ip, 0);
    if ((*bytes += by * node.bytes) <= 0)
        m_bytes.erase(bytes);
    countIn(m_stations, piece.ip, by);
    countIn(m_stations, piece.changes.stations, by);
    countIn(m_members, piece.changes.members, by);
    countIn(m_cards, piece.changes.cards, by);
    countIn(m_bookings, piece.changes.bookings, by);
}
