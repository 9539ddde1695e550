#include "data/KeyList.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Statement.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <sqlcipher/sqlite3.h>

namespace {
// About a page: what a window shows first. A criteria matching few rows reads far to find
// them, so more would hold up the first rows.
constexpr int kFirstKeys = 100;
// An idle slice stops after this long, so that the program stays responsive: a click or a
// key that comes during a slice waits for its end (a move of the computer window, drawn in a
// few milliseconds, is followed by a slice of its station's bookings).
constexpr qint64 kSliceNanoseconds = 4'000'000;
// The idle reading of a list just started begins after this long.
constexpr int kFirstSliceDelayMs = 50;
// Keys read while idle are told this often at most: each telling redraws the grids.
constexpr qint64 kTellMilliseconds = 100;
// A position this far past the keys read is reached from the end (counting the rows costs
// about as much as reading this many keys on a large table, far less than reading them all).
constexpr int kForwardReach = 20000;
// While rows are counted, the engine looks this often (in steps of its program, a few
// hundred rows) whether the count is still wanted.
constexpr int kCountLookSteps = 1000;
int g_keysPerRead = 0;
int g_forwardReach = 0;
KeyList::CountProbe g_countProbe;
// On the thread that counts (the engine's look runs on whichever thread steps the reader).
thread_local bool t_counting = false;
} // namespace

namespace {
QString quotedName(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// The count as the engine runs it row by row. A count of a whole table is a single step of
// the engine's program (it adds up the entries of the table's smallest index page by page)
// that listens to nothing until its end; the same index read row by row costs a little more,
// and the engine looks between the rows whether the count is still wanted. Any other count
// (a filter, a join) is a loop over its rows already. Names come from the file's own schema.
QString steppedCount(Connection& db, const QString& countSql)
{
    int cursor = -1;
    QHash<int, qint64> roots; // cursor -> root page
    {
        Statement program(db, QStringLiteral("EXPLAIN ") + countSql);
        while (program.step()) {
            const QString op = program.value(1).toString();
            if (op == QLatin1String("OpenRead"))
                roots.insert(program.value(2).toInt(), program.value(3).toLongLong());
            else if (op == QLatin1String("Count"))
                cursor = program.value(2).toInt();
        }
    }
    if (cursor < 0 || !roots.contains(cursor))
        return countSql;
    Statement object(db, QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master WHERE "
                                        "rootpage = ? AND type IN ('table', 'index')"));
    object.bind(1, roots.value(cursor));
    if (!object.step())
        return countSql;
    const QString table = quotedName(object.value(2).toString());
    // WHERE keeps the engine from counting the whole table in one step again.
    if (object.value(0).toString() == QLatin1String("index"))
        return QStringLiteral("SELECT count(*) FROM %1 INDEXED BY %2 WHERE 1")
            .arg(table, quotedName(object.value(1).toString()));
    return QStringLiteral("SELECT count(*) FROM %1 WHERE 1").arg(table);
}
} // namespace

void KeyList::setCountProbe(CountProbe probe)
{
    g_countProbe = std::move(probe);
}

int KeyList::countLook(void* list)
{
    auto* self = static_cast<KeyList*>(list);
    if (t_counting && self->m_probe)
        self->m_probe(self->m_stopCount);
    return self->m_stopCount ? 1 : 0;
}

void KeyList::setKeysPerRead(int keys)
{
    g_keysPerRead = std::max(keys, 0);
}

void KeyList::setForwardReach(int keys)
{
    g_forwardReach = std::max(keys, 0);
}

int KeyList::forwardReach()
{
    return g_forwardReach > 0 ? g_forwardReach : kForwardReach;
}

KeyList::KeyList(QObject* parent) : QObject(parent)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, [this] { read(INT_MAX, true); });
}

KeyList::~KeyList()
{
    stop();
}

void KeyList::stop()
{
    m_timer->stop();
    stopCounting();
    // Finishing the statements ends the read snapshot.
    m_statement.reset();
    m_reverse.reset();
    m_removed.clear();
    m_uncounted = 0;
}

void KeyList::clear()
{
    stop();
    m_keys.clear();
    m_tail.clear();
    m_total = -1;
    m_shown = 0;
    m_ascending = true;
    m_error.clear();
}

void KeyList::stopCounting()
{
    ++m_countRun; // an answer on its way is no longer this list's
    // A count no longer wanted is broken off by the engine at its next look, within a few
    // hundred rows; closing or requerying a window does not wait for the rest of it.
    m_stopCount = true;
    endCount();
}

void KeyList::endCount()
{
    if (m_counter.joinable()) {
        m_counter.join();
        sqlite3_progress_handler(m_reader->handle(), 0, nullptr, nullptr);
    }
    m_counting.reset();
}

void KeyList::startCounting()
{
    if (m_counter.joinable() || m_total >= 0 || !m_statement)
        return;
    try {
        // On the reader, while its statement holds the snapshot: the count of the same rows.
        // Inside that read the count takes no lock, so it never waits (nor runs the wait's
        // release of held writes, which belongs to the window's thread).
        const QString sql = steppedCount(*m_reader, m_countSql);
        m_counting = std::make_unique<Statement>(*m_reader, sql);
        // A count of a whole table takes no parameter.
        if (sql == m_countSql)
            m_counting->bindAll(m_params);
    } catch (const DbError& e) {
        m_counting.reset();
        m_error = e.text();
        return;
    }
    m_countDone = false;
    m_countResult = -1;
    m_stopCount = false;
    m_probe = g_countProbe;
    // The count visits the rows one by one (see the count statement), and the engine looks
    // between them whether it is still wanted: a count of a whole table as one step of its
    // own would not listen to anything until its end.
    sqlite3_progress_handler(m_reader->handle(), kCountLookSteps, &KeyList::countLook, this);
    const int run = ++m_countRun;
    Statement* st = m_counting.get();
    m_counter = std::thread([this, st, run] {
        t_counting = true;
        int total = -1;
        try {
            if (st->step())
                total = st->value(0).toInt();
        } catch (const DbError&) {
            // Broken off or failed: the idle reading finds the number in the end.
        }
        m_countResult = total;
        m_countDone = true;
        QMetaObject::invokeMethod(
            this, [this, run] { countArrived(run); }, Qt::QueuedConnection);
    });
}

void KeyList::countArrived(int run)
{
    if (run != m_countRun || !m_counter.joinable())
        return;
    endCount();
    if (m_countResult >= 0 && m_total < 0)
        applyCount(m_countResult);
    if (m_statement)
        m_timer->start(0);
}

void KeyList::applyCount(int total)
{
    tell();
    // Rows deleted through this list since its snapshot are still in the count.
    m_total = std::max(total - m_uncounted, int(m_keys.size() + m_tail.size()));
    const int first = m_shown;
    m_shown = m_total;
    if (m_total > first) {
        m_told.start();
        Q_EMIT appended(first, m_total - 1);
    }
    if (m_keys.size() + m_tail.size() >= m_total)
        join();
    Q_EMIT counted(size());
}

void KeyList::forget(qint64 key)
{
    // Only while a statement may still read it from the snapshot.
    if (m_statement)
        m_removed.insert(key);
    if (m_total < 0)
        ++m_uncounted;
}

void KeyList::start(Connection& connection, const QString& keySql, const QVariantList& params,
                    const QString& reverseKeySql, const QString& countSql)
{
    clear();
    if (!m_reader || m_reader->path() != connection.path()) {
        m_reader.reset();
        m_reader = connection.openAnother();
    }
    m_reverseSql = reverseKeySql;
    m_countSql = countSql;
    m_params = params;
    m_statement = std::make_unique<Statement>(*m_reader, keySql);
    m_statement->bindAll(params);
    // The first keys quietly: whoever started the list reads its size afterwards.
    {
        const QSignalBlocker quiet(this);
        read(g_keysPerRead > 0 ? g_keysPerRead : kFirstKeys, false);
    }
    if (!m_error.isEmpty())
        throw DbError(m_error);
    // The rest once the user lingers: a window moved on at once (a station, a member) starts
    // its list again, and what was read for the row it left would be thrown away.
    if (m_statement)
        m_timer->start(kFirstSliceDelayMs);
}

void KeyList::read(int count, bool slice)
{
    if (!m_statement) {
        tell();
        return;
    }
    // While the rows are counted the reader is busy: the idle reading goes on after the count.
    if (slice && m_counter.joinable())
        return;
    const int first = int(m_keys.size());
    QElapsedTimer clock;
    clock.start();
    const int sliceKeys = slice && g_keysPerRead > 0 ? g_keysPerRead : INT_MAX;
    // With the rows counted, reading forward ends where the keys read backwards begin.
    const int limit = m_total >= 0 ? m_total - int(m_tail.size()) : INT_MAX;
    // Without the number, reading forward ends at the first key read backwards.
    const bool meets = m_total < 0 && !m_tail.isEmpty();
    const qint64 meet = meets ? m_tail.last() : 0;
    bool ended = false, met = false;
    try {
        while (m_keys.size() < count && m_keys.size() < limit) {
            if (!m_statement->step()) {
                ended = true;
                break;
            }
            const qint64 key = m_statement->value(0).toLongLong();
            if (meets && key == meet) {
                met = true;
                break;
            }
            if (!m_removed.isEmpty() && m_removed.contains(key))
                continue;
            if (!m_keys.isEmpty() && key <= m_keys.last())
                m_ascending = false;
            m_keys.append(key);
            const int n = int(m_keys.size()) - first;
            if (n >= sliceKeys || (slice && g_keysPerRead == 0 && (n & 255) == 0 &&
                                   clock.nsecsElapsed() > kSliceNanoseconds))
                break;
        }
    } catch (const DbError& e) {
        // The keys read so far stay; a later wish for all of them reports why.
        m_error = e.text();
        ended = true;
    }
    if (met || (m_total >= 0 && m_keys.size() >= limit))
        join();
    else if (ended)
        stop();
    else if (slice)
        m_timer->start(0);
    // A wish for keys is answered at once; keys read while idle are told now and then.
    if (!slice || ended || !m_told.isValid() || m_told.elapsed() >= kTellMilliseconds)
        tell();
}

void KeyList::tell()
{
    // Counted rows were all told when they were counted.
    if (m_total >= 0 || m_shown == m_keys.size())
        return;
    const int first = m_shown;
    m_shown = int(m_keys.size());
    m_told.start();
    Q_EMIT appended(first, m_shown - 1);
}

void KeyList::readTo(int count)
{
    if (m_total >= 0) {
        if (count <= m_total)
            reach(count - 1);
        return;
    }
    if (count <= m_keys.size()) {
        tell();
        return;
    }
    if (complete())
        return;
    if (count - int(m_keys.size()) > forwardReach())
        this->count();
    if (m_total < 0)
        read(count, false);
    else if (count <= m_total)
        reach(count - 1);
}

void KeyList::readLast()
{
    if (complete())
        return;
    if (m_total >= 0) {
        reach(m_total - 1);
        return;
    }
    if (m_countSql.isEmpty() || m_reverseSql.isEmpty() || !m_statement) {
        readAll();
        return;
    }
    // The last keys at once; their places from the start once the rows are counted.
    readBack(g_keysPerRead > 0 ? g_keysPerRead : kFirstKeys);
    // The count takes the reader for as long as it runs: it starts once the step at hand has
    // read what it shows (the last rows, the page past a row found again by Refresh), which
    // would otherwise wait for the count. Not when the list was started again meanwhile.
    const int run = m_countRun;
    QMetaObject::invokeMethod(
        this,
        [this, run] {
            if (run == m_countRun && m_total < 0 && !complete())
                startCounting();
        },
        Qt::QueuedConnection);
}

qint64 KeyList::fromEnd(int k)
{
    if (k < 1)
        return 0;
    if (m_total < 0 && !complete() && k > m_tail.size())
        readBack(k);
    if (m_total >= 0 || complete()) {
        const int n = size();
        return k <= n ? at(n - k) : 0;
    }
    return k <= m_tail.size() ? m_tail[k - 1] : 0;
}

int KeyList::fromEndOf(qint64 key) const
{
    const int j = int(m_tail.indexOf(key));
    return j < 0 ? 0 : j + 1;
}

bool KeyList::count()
{
    if (m_total >= 0)
        return true;
    // Without an open statement the list is complete or failed: nothing left to count.
    if (m_countSql.isEmpty() || m_reverseSql.isEmpty() || !m_statement)
        return false;
    if (m_counter.joinable()) {
        // The count under way: its answer.
        ++m_countRun;
        endCount();
        if (m_countResult >= 0) {
            applyCount(m_countResult);
            if (m_statement)
                m_timer->start(0);
            return true;
        }
    }
    int total = 0;
    try {
        Statement st(*m_reader, m_countSql);
        st.bindAll(m_params);
        if (!st.step())
            return false;
        total = st.value(0).toInt();
    } catch (const DbError& e) {
        m_error = e.text();
        return false;
    }
    applyCount(total);
    return true;
}

void KeyList::readBack(int count)
{
    if (m_reverseSql.isEmpty() || !m_statement)
        return;
    const int limit = m_total >= 0 ? m_total - int(m_keys.size()) : INT_MAX;
    bool met = false, ended = false;
    try {
        if (!m_reverse && m_tail.size() < std::min(count, limit)) {
            m_reverse = std::make_unique<Statement>(*m_reader, m_reverseSql);
            m_reverse->bindAll(m_params);
        }
        while (m_tail.size() < count && m_tail.size() < limit) {
            if (!m_reverse->step()) {
                ended = true;
                break;
            }
            const qint64 key = m_reverse->value(0).toLongLong();
            // Without the number, reading backwards ends at the last key read forward.
            if (m_total < 0 && !m_keys.isEmpty() && key == m_keys.last()) {
                met = true;
                break;
            }
            if (!m_removed.isEmpty() && m_removed.contains(key))
                continue;
            m_tail.append(key);
        }
    } catch (const DbError& e) {
        m_error = e.text();
    }
    if (met || (m_total >= 0 && m_tail.size() >= limit) ||
        (ended && m_total < 0 && m_keys.isEmpty() && m_error.isEmpty()))
        join();
}

void KeyList::reach(int i)
{
    if (i < m_keys.size() || m_total < 0 || i >= m_total)
        return;
    const int fromEnd = m_total - i;
    if (fromEnd <= m_tail.size())
        return;
    // From whichever end is nearer.
    if (fromEnd - int(m_tail.size()) < i + 1 - int(m_keys.size()))
        readBack(fromEnd);
    else
        read(i + 1, false);
}

void KeyList::join()
{
    const bool wasCounted = m_total >= 0;
    stopCounting();
    for (auto it = m_tail.crbegin(); it != m_tail.crend(); ++it) {
        if (!m_keys.isEmpty() && *it <= m_keys.last())
            m_ascending = false;
        m_keys.append(*it);
    }
    m_tail.clear();
    m_timer->stop();
    m_statement.reset();
    m_reverse.reset();
    m_removed.clear();
    m_uncounted = 0;
    m_total = -1;
    const int first = m_shown;
    m_shown = int(m_keys.size());
    if (!wasCounted) {
        if (m_shown > first) {
            m_told.start();
            Q_EMIT appended(first, m_shown - 1);
        }
        Q_EMIT counted(m_shown);
    }
}

qint64 KeyList::at(int i) const
{
    if (i < m_keys.size())
        return m_keys[i];
    const int fromEnd = m_total - i;
    if (m_total >= 0 && fromEnd >= 1 && fromEnd <= m_tail.size())
        return m_tail[fromEnd - 1];
    // Read on demand, from the nearer end: the list is still the same list.
    const_cast<KeyList*>(this)->reach(i);
    if (i < m_keys.size())
        return m_keys[i];
    const int back = m_total - i;
    return m_total >= 0 && back >= 1 && back <= m_tail.size() ? m_tail[back - 1] : 0;
}

QVector<qint64> KeyList::mid(int first, int count) const
{
    QVector<qint64> keys;
    const int last = std::min(first + count, size());
    for (int i = std::max(first, 0); i < last; ++i)
        keys.append(at(i));
    return keys;
}

void KeyList::readAll()
{
    read(INT_MAX, false);
    if (!m_error.isEmpty())
        throw DbError(m_error);
}

int KeyList::search(qint64 key, int from) const
{
    if (m_ascending) {
        const auto it = std::lower_bound(m_keys.cbegin() + from, m_keys.cend(), key);
        return it != m_keys.cend() && *it == key ? int(it - m_keys.cbegin()) + 1 : 0;
    }
    const int at = int(m_keys.indexOf(key, from));
    return at < 0 ? 0 : at + 1;
}

int KeyList::positionOf(qint64 key)
{
    tell();
    if (const int p = search(key, 0))
        return p;
    if (const int j = int(m_tail.indexOf(key)); j >= 0) {
        // Read from the end: its place from the start needs the number of keys.
        count();
        if (m_total >= 0)
            if (const int back = int(m_tail.indexOf(key)); back >= 0)
                return m_total - back;
        return search(key, 0);
    }
    if (complete())
        return 0;
    const int from = int(m_keys.size());
    readAll();
    return search(key, from);
}

void KeyList::append(qint64 key)
{
    tell();
    if (!m_keys.isEmpty() && key <= m_keys.last())
        m_ascending = false;
    m_keys.append(key);
    m_shown = int(m_keys.size());
}

void KeyList::removeAt(int i)
{
    tell();
    if (m_total < 0) {
        if (i < 0 || i >= m_keys.size())
            return;
        forget(m_keys[i]);
        m_keys.removeAt(i);
        m_shown = int(m_keys.size());
        return;
    }
    if (i < m_keys.size()) {
        forget(m_keys[i]);
        m_keys.removeAt(i);
    } else if (const int j = m_total - 1 - i; j >= 0 && j < m_tail.size()) {
        forget(m_tail[j]);
        m_tail.removeAt(j);
    } else {
        return;
    }
    --m_total;
    m_shown = m_total;
}

void KeyList::removeFromEnd(int k)
{
    if (m_total >= 0 || complete()) {
        removeAt(size() - k);
        return;
    }
    if (k < 1 || k > m_tail.size())
        return;
    forget(m_tail[k - 1]);
    m_tail.removeAt(k - 1);
}
