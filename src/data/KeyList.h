#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class Connection;
class QTimer;
class Statement;

// The integer keys of a query's rows in the query's order, read without holding the
// program up: start() reads the first keys, the rest are read a slice at a time while
// the program is idle, from a read snapshot of their own (a second connection to the
// file), so the keys are those of the moment start() ran. A wish for keys not read yet
// (readTo, readAll, positionOf) reads on until there.
//
// Given the same keys in the reverse order and a count of them, the list also reads from
// the end: a wish for the last keys (readLast) reads backwards from the last one, in the
// same snapshot, so the end of a long list is reached without reading every key before
// it. The rows are counted meanwhile on a thread of their own (a count takes as long as
// reading a large table's smallest index), and counted() tells the number; until then the
// keys read from the end are known by their place from the end (fromEnd). A key far past
// those read waits for the count. The keys in between are read when wished for, from the
// nearer end; the idle reading goes on until both ends meet.
class KeyList : public QObject
{
    Q_OBJECT
public:
    explicit KeyList(QObject* parent = nullptr);
    ~KeyList() override;

    // keySql selects the key alone; params are bound to it (and to the other two). The
    // optional reverseKeySql gives the same keys last first, countSql their number. Throws
    // when it cannot start.
    void start(Connection& connection, const QString& keySql, const QVariantList& params,
               const QString& reverseKeySql = {}, const QString& countSql = {});
    // Forgets every key and stops reading.
    void clear();

    // The keys told so far (appended): those read while idle are told now and then, so that
    // grids over the list are not redrawn for every slice. Once the rows were counted, all.
    int size() const { return m_total >= 0 ? m_total : m_shown; }
    // size() is the number of keys: all were read, or they were counted.
    bool sizeKnown() const { return m_total >= 0 || (!m_statement && m_tail.isEmpty()); }
    bool isEmpty() const { return size() == 0; }
    // A key in between the two ends is read when asked for (0 when that read failed).
    qint64 at(int i) const;
    QVector<qint64> mid(int first, int count) const;
    bool complete() const
    {
        return m_total >= 0 ? m_keys.size() == m_total
                            : !m_statement && m_shown == m_keys.size() && m_tail.isEmpty();
    }
    // Reads until the key at position count (from 1) is known or none are left; a position
    // far past the keys read is reached from the end when the list can read from there.
    void readTo(int count);
    // Knows the last key: from the end when the list can read from there (the rows are then
    // counted meanwhile unless their number is known; counted() tells it), else by reading
    // every key.
    void readLast();
    // The list was given the keys in the reverse order and their count.
    bool canReadFromEnd() const { return !m_reverseSql.isEmpty() && !m_countSql.isEmpty(); }
    // The key k-th from the end (1: the last), read backwards as needed; 0 when there is none.
    qint64 fromEnd(int k);
    // The place from the end (1: the last) of a key among those read from the end, else 0.
    int fromEndOf(qint64 key) const;
    // Counts the rows now unless their number is known (waiting for a count under way); false
    // when the list cannot count them.
    bool count();
    // Reads every key left; throws the reason when reading failed.
    void readAll();
    // 1-based position of the key, 0 when it is not among the keys (reading on as needed).
    int positionOf(qint64 key);

    // The list's own changes after a write: a new row's key at the end (every key must have
    // been read), a deleted row's key out (by its place from the start or from the end).
    void append(qint64 key);
    void removeAt(int i);
    void removeFromEnd(int k);

    // Keys read at start() and by each idle slice; 0 (the default) reads by time. For tests
    // that need more rows than one read takes.
    static void setKeysPerRead(int keys);
    // How far past the keys read a position is still read forward rather than from the end;
    // 0 (the default) is the program's own. For tests with small tables.
    static void setForwardReach(int keys);
    static int forwardReach();
    // For tests: called on the counting thread from inside the engine's step, now and then
    // while rows are counted, with the flag that tells the count to stop. A test may hold
    // the count there (until the flag is up) to find out what waits for it.
    using CountProbe = std::function<void(const std::atomic<bool>& stop)>;
    static void setCountProbe(CountProbe probe);

Q_SIGNALS:
    // Keys joined the end (not those of start() or append()).
    void appended(int first, int last);
    // The number of keys became known (counted, or both ends met).
    void counted(int total);

private:
    void read(int count, bool slice);
    // Reads backwards until the last count keys are known.
    void readBack(int count);
    // The count on its own thread, through the reader while nothing else uses it: the idle
    // reading waits, a read the window needs waits on the engine's lock of the connection.
    void startCounting();
    // Breaks a count under way off.
    void stopCounting();
    // After the count's thread (ended or ending): waits for it and lets the reader go.
    void endCount();
    // The engine's look while rows are counted: non-zero breaks the count off.
    static int countLook(void* list);
    void countArrived(int run);
    void applyCount(int total);
    void forget(qint64 key);
    // Makes the key at i (from 0) known, from the nearer end.
    void reach(int i);
    // Both ends have met: the keys read backwards join the others.
    void join();
    // Tells the keys read but not told yet.
    void tell();
    void stop();
    int search(qint64 key, int from) const;

    QVector<qint64> m_keys;
    int m_shown = 0;
    QElapsedTimer m_told;
    bool m_ascending = true;
    // Kept between starts: a list started again (a window moving to another row) reads
    // through the same second connection.
    std::unique_ptr<Connection> m_reader;
    std::unique_ptr<Statement> m_statement;
    // Reading from the end: the statements, the keys read backwards (the last one first)
    // and the number of rows, -1 until counted.
    QString m_reverseSql, m_countSql;
    QVariantList m_params;
    std::unique_ptr<Statement> m_reverse;
    QVector<qint64> m_tail;
    int m_total = -1;
    // Keys of the snapshot deleted by this list's owner: skipped by the reads, and taken off
    // a count of the snapshot (those deleted before it was known).
    QSet<qint64> m_removed;
    int m_uncounted = 0;
    std::unique_ptr<Statement> m_counting;
    std::thread m_counter;
    // Up when a count under way is no longer wanted: the engine breaks it off at its next
    // look (see startCounting).
    std::atomic<bool> m_stopCount{false};
    CountProbe m_probe;
    std::atomic<bool> m_countDone{false};
    std::atomic<int> m_countResult{-1};
    int m_countRun = 0;
    QString m_error;
    QTimer* m_timer = nullptr;
};
