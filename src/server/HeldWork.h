#pragma once

#include "server/Sessions.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

// The station server's work waiting for the tick's write lock or a supervisor check: frames,
// joins, drops and status writes, in the order they came, each with the moment it came. It
// knows what each piece changes (stations, members, customer cards, bookings), so that a
// later frame of any station that reads any of these waits behind it; what each piece ends
// or may end, to be kept on the disk while it waits; and the bytes of the frames each
// station has held, which are bounded.
class HeldWork
{
public:
    // A set of the few things one piece names: a list, which costs a piece far less than a
    // hash table would.
    template <typename T> class Few
    {
    public:
        Few() = default;
        Few(std::initializer_list<T> items)
        {
            for (const T& item : items)
                insert(item);
        }
        void insert(const T& item)
        {
            if (!m_items.contains(item))
                m_items.append(item);
        }
        void remove(const T& item)
        {
            m_items.removeAll(item);
            if (m_items.isEmpty())
                m_items = QList<T>();
        }
        bool contains(const T& item) const { return m_items.contains(item); }
        bool isEmpty() const { return m_items.isEmpty(); }
        qsizetype size() const { return m_items.size(); }
        void unite(const Few& other)
        {
            for (const T& item : other.m_items)
                insert(item);
        }
        bool intersects(const Few& other) const
        {
            return std::any_of(m_items.cbegin(), m_items.cend(),
                               [&](const T& item) { return other.contains(item); });
        }
        auto begin() const { return m_items.cbegin(); }
        auto end() const { return m_items.cend(); }

    private:
        QList<T> m_items;
    };

    // What a piece of work changes, or what a frame reads.
    struct Touches
    {
        Few<QString> stations;
        Few<int> members;
        Few<QString> cards;
        Few<int> bookings;

        // The member or the customer card a frame's user fields name ("Mem", "Cust").
        void addUser(const QString& userType, const QString& userID);
        // The booking a session key names, and its member or customer card.
        void addKey(const QString& sessionKey);
        void add(const Touches& other);
        bool meets(const Touches& other) const;
    };

    struct Piece
    {
        // The connection of a frame, a join or a leaving; 0 for the rest.
        int index = 0;
        quint64 serial = 0;
        // The station it is held for: its later frames wait behind it.
        QString ip = {};
        QDateTime at = {};
        // A frame, as the bytes that came.
        QByteArray frame = {};
        // Session ends it makes, each at its own time, before its work.
        QList<SessionEndMade> ends = {};
        std::function<void()> work = {};
        // A frame's place in the send queue.
        quint64 id = 0;
        // The end of a connection that went while work of it waited: it ends what the
        // connection runs once that work has run.
        bool leaving = false;
        // A connection's join: it may take the station's running session over.
        bool join = false;
        // The ends it may make (a logout, a login ending the connection's other session, a
        // connection's end), kept on the disk while it waits.
        QList<SessionEndMade> kept = {};
        // What it changes and (a frame) what it reads, besides its station.
        Touches changes = {};
        Touches reads = {};
        // Its ends were handed out to be kept on the disk.
        bool endsKept = false;
    };

    // At most this many bytes are held for one station address, over all its connections:
    // what its pieces cost the counter's memory, not only their frames' bytes.
    static constexpr qint64 kMaxBytesPerStation = 512 * 1024;
    // What a piece costs besides its frame's bytes (the piece, its place in the list, the place
    // kept for its answers in its connection's queue), whatever its frame's size; each thing it
    // names (an end, a member, a card, a booking, another station) adds to it, and a
    // connection's end adds the slot kept for the connection until it is made.
    static constexpr qint64 kPieceBytes = 640;
    static constexpr qint64 kNamedBytes = 96;
    static constexpr qint64 kGoneSlotBytes = 1024;
    static qint64 bytesOf(const Piece& piece);
    // A piece held behind fewer of its station's than this is among a station's first work (its
    // last connection's end, its join, its first frames).
    static constexpr int kShallowDepth = 4;

    HeldWork() = default;
    ~HeldWork();
    HeldWork(const HeldWork&) = delete;
    HeldWork& operator=(const HeldWork&) = delete;
    HeldWork(HeldWork&& other) noexcept;
    HeldWork& operator=(HeldWork&& other) noexcept;

    bool isEmpty() const { return m_count == 0; }
    int size() const { return m_count; }
    // A copy of the pieces in their order, for views and checks: nothing that runs per tick.
    QList<Piece> pieces() const;

    // Holds the piece behind the others, with the moment of the clock when it has none. A
    // station's status written again makes a held status write of it needless when nothing of
    // the station came between.
    void hold(Piece piece);
    // What became of a piece given to run.
    enum class Ran
    {
        Done,
        // Its connection waits for a supervisor check: it is kept, and so is what comes after
        // it that touches what it touches, and it is not given to run again until the check
        // is answered (`answered`).
        Waits,
        // It ran, and its connection waits for a supervisor check from now on.
        DoneNowWaits
    };
    // Runs the held work that can run now in its order, each piece with the moment it came
    // (the clock pinned to it); what waits is not looked at. Pieces held while it runs wait
    // for the next run. Work whose writes are its station's alone (a join, a frame that writes
    // nothing or only its station's status, a status write) goes before the rest once it can
    // run (nothing before it touches what it touches), the pieces held behind fewer of their
    // station's first: a station with little held is not kept waiting behind others' long
    // runs. The rest keeps its order. With a budget, it stops once that many nanoseconds
    // have gone (after one piece at least), or before the others' backlog once it ran a
    // station's first work (a join and its first frame: so its answers leave at once); true
    // when work that can run is left.
    bool run(const std::function<Ran(const Piece&)>& runPiece, qint64 budgetNs = -1);
    // Work that can run now is held: nothing before it touches what it touches, and its
    // connection does not wait for a supervisor check.
    bool canRun() const { return !m_ready.empty() || !m_readyOwn.empty(); }
    // The supervisor check of the connection was answered: its work may run again.
    void answered(int index, quint64 serial);
    // The pieces, in order, to be run; those put back come before what was held meanwhile.
    QList<Piece> take();
    void putBack(const QList<Piece>& pieces);
    // The work of a connection that went, which nothing can answer any more.
    void forget(int index, quint64 serial);

    // Work is held for the station.
    bool heldFor(const QString& ip) const { return m_perStation.value(ip) > 0; }
    // The station addresses with work held.
    int stationsHeld() const { return int(m_perStation.size()); }
    // Held work changes something of what is read.
    bool changesAny(const Touches& reads) const;
    // The connection's join is held.
    bool joinHeld(int index, quint64 serial) const;
    // Another connection's join of the station is held before the connection's own.
    bool joinHeldBefore(const QString& ip, int index, quint64 serial) const;
    // A held piece may end the session (while a connection's frames are worked out again, a
    // piece before the frame being worked out).
    bool mayEnd(const QString& ip, const QString& sessionKey) const;
    // The connections with held work at one of these stations, or with a held frame that names
    // one of these members or customer cards.
    QSet<QPair<int, quint64>> connectionsMeeting(const QSet<QString>& stations,
                                                 const QSet<int>& members,
                                                 const QSet<QString>& cards) const;
    // The connection's held frames, in their order, each given to `rework` with whether its ends
    // were handed out to be kept on the disk: the ends it returns are the frame's kept ends from
    // now on (kept by the caller when those before were handed out), and what the frame changes
    // grows with them (later work that reads what they end waits behind it). Nothing returned
    // leaves them as they were.
    using Rework = std::function<std::optional<QList<SessionEndMade>>(const Piece&, bool)>;
    void reworkFrames(int index, quint64 serial, const Rework& rework);
    // These bytes fit beside what the station has held.
    bool fits(const QString& ip, qint64 bytes) const
    {
        return m_bytes.value(ip) + bytes <= kMaxBytesPerStation;
    }
    bool fits(const Piece& piece) const { return fits(piece.ip, bytesOf(piece)); }
    qint64 bytesFor(const QString& ip) const { return m_bytes.value(ip); }
    // The ends the held work makes or may make, in its order, that were not yet handed out
    // to be kept on the disk: those of the pieces held since the last call.
    QList<SessionEndMade> takeEndsToKeep();

    // The most bytes held at once since the last call, once all of it has gone (0 while
    // work is held): what a drain let go of.
    qint64 takeDrainedBytes();
    // The places the queue's tables keep besides its pieces (buckets and entries): a queue
    // that drained keeps no more than a new one.
    qsizetype tablePlaces() const;

private:
    struct Node;
    // The held pieces that touch one thing (a station, a member, a card, a booking), in their
    // order: only the first of them may run.
    struct Chain
    {
        QString key;
        Node* first = nullptr;
        Node* last = nullptr;
    };
    struct Link
    {
        Chain* chain = nullptr;
        Node* prev = nullptr;
        Node* next = nullptr;
    };
    using Chains = std::unordered_map<QString, Chain, std::hash<QString>>;

    // Adds the piece to the counts, or (by -1) takes it out.
    void count(const Node& node, int by);
    // Takes the piece out of the order and its chains; what then comes first in each chain
    // may run.
    void remove(Node* node);
    // Holds it as the last piece, as it is.
    void append(Piece piece);
    void markReady(Node* node);
    // The piece names more than when it was held: it joins the chains of what it names now.
    void touchMore(Node* node, const Touches& more);
    void clear();
    // Every table as a new one: what they grew to goes back once the queue is empty.
    void freshTables();

    // Every piece, in order, as a list of its own: a piece goes from anywhere in it without
    // moving the others.
    Node* m_first = nullptr;
    Node* m_last = nullptr;
    int m_count = 0;
    quint64 m_nextOrder = 0;
    // Pieces held from here on have not handed out their ends to be kept.
    quint64 m_unkeptFrom = 0;
    Chains m_chains;
    // The pieces that can run now, by their order; those whose writes are their station's
    // alone apart, by how many of their station's pieces were held before them, then order.
    std::map<quint64, Node*> m_ready;
    std::map<std::pair<int, quint64>, Node*> m_readyOwn;
    // The pieces that name nothing they touch, by their order.
    std::set<quint64> m_unnamed;
    // The piece that waits for its connection's supervisor check, by connection.
    QMultiHash<QPair<int, quint64>, Node*> m_checks;
    // The joins held for each station, in their order.
    QHash<QString, QList<Node*>> m_joins;
    // The station of each connection with work held, and how many pieces it has.
    QHash<QPair<int, quint64>, QPair<QString, int>> m_connections;
    // The piece being run: a forget meanwhile takes it once it has run.
    Node* m_running = nullptr;
    // The frame whose ends are being worked out again.
    const Node* m_reworking = nullptr;
    bool m_runningForgotten = false;
    QHash<QString, int> m_perStation;
    QHash<QString, qint64> m_bytes;
    QHash<QString, int> m_stations;
    QHash<int, int> m_members;
    QHash<QString, int> m_cards;
    QHash<int, int> m_bookings;
    // Pieces whose ends were not yet handed out to be kept: a tick with none looks at nothing.
    int m_unkeptEnds = 0;
    // Bytes held now, and the most at once since the queue was last empty.
    qint64 m_totalBytes = 0;
    qint64 m_peakBytes = 0;
    qint64 m_drainedBytes = 0;
};
