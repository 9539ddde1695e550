#include "data/KeyList.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Statement.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace {
// About a page: what a window shows first. A criteria matching few rows reads far to find
// them, so more would hold up the first rows.
constexpr int kFirstKeys = 100;
// An idle slice stops after this long, so that the program stays responsive.
constexpr qint64 kSliceNanoseconds = 8'000'000;
// Keys read while idle are told this often at most: each telling redraws the grids.
constexpr qint64 kTellMilliseconds = 100;
// A position this far past the keys read is reached from the end (counting the rows costs
// about as much as reading this many keys on a large table, far less than reading them all).
constexpr int kForwardReach = 20000;
int g_keysPerRead = 0;
int g_forwardReach = 0;
} // namespace

void KeyList::setKeysPerRead(int keys)
{
    g_keysPerRead = std::max(keys, 0);
}

void KeyList::setForwardReach(int keys)
{
    g_forwardReach = std::max(keys, 0);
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
    // Finishing the statements ends the read snapshot.
    m_statement.reset();
    m_reverse.reset();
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
    if (m_statement)
        m_timer->start();
}

void KeyList::read(int count, bool slice)
{
    if (!m_statement) {
        tell();
        return;
    }
    const int first = int(m_keys.size());
    QElapsedTimer clock;
    clock.start();
    const int sliceKeys = slice && g_keysPerRead > 0 ? g_keysPerRead : INT_MAX;
    // With the rows counted, reading forward ends where the keys read backwards begin.
    const int limit = m_total >= 0 ? m_total - int(m_tail.size()) : INT_MAX;
    bool ended = false;
    try {
        while (m_keys.size() < count && m_keys.size() < limit) {
            if (!m_statement->step()) {
                ended = true;
                break;
            }
            const qint64 key = m_statement->value(0).toLongLong();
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
    if (m_total >= 0 && m_keys.size() >= limit)
        join();
    else if (ended)
        stop();
    else if (slice)
        m_timer->start();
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
    if (count - int(m_keys.size()) > (g_forwardReach > 0 ? g_forwardReach : kForwardReach))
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
    if (!count()) {
        readAll();
        return;
    }
    if (m_total > 0)
        reach(m_total - 1);
}

bool KeyList::count()
{
    if (m_total >= 0)
        return true;
    // Without an open statement the list is complete or failed: nothing left to count.
    if (m_countSql.isEmpty() || m_reverseSql.isEmpty() || !m_statement)
        return false;
    try {
        // On the reader, while its statement holds the snapshot: the count of the same rows.
        Statement st(*m_reader, m_countSql);
        st.bindAll(m_params);
        if (!st.step())
            return false;
        const int total = st.value(0).toInt();
        tell();
        m_total = std::max(total, int(m_keys.size()));
    } catch (const DbError& e) {
        m_error = e.text();
        return false;
    }
    const int first = m_shown;
    m_shown = m_total;
    m_keys.reserve(m_total);
    if (m_total > first) {
        m_told.start();
        Q_EMIT appended(first, m_total - 1);
    }
    if (m_keys.size() >= m_total)
        join();
    return true;
}

void KeyList::readBack(int count)
{
    if (m_total < 0)
        return;
    const int limit = m_total - int(m_keys.size());
    try {
        if (!m_reverse && m_tail.size() < std::min(count, limit)) {
            m_reverse = std::make_unique<Statement>(*m_reader, m_reverseSql);
            m_reverse->bindAll(m_params);
        }
        while (m_tail.size() < count && m_tail.size() < limit) {
            if (!m_reverse->step())
                break;
            m_tail.append(m_reverse->value(0).toLongLong());
        }
    } catch (const DbError& e) {
        m_error = e.text();
    }
    if (m_tail.size() >= limit)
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
    for (auto it = m_tail.crbegin(); it != m_tail.crend(); ++it) {
        if (!m_keys.isEmpty() && *it <= m_keys.last())
            m_ascending = false;
        m_keys.append(*it);
    }
    m_tail.clear();
    m_timer->stop();
    m_statement.reset();
    m_reverse.reset();
    m_total = -1;
    m_shown = int(m_keys.size());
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
    if (const int j = int(m_tail.indexOf(key)); j >= 0)
        return m_total - j;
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
        m_keys.removeAt(i);
        m_shown = int(m_keys.size());
        return;
    }
    if (i < m_keys.size())
        m_keys.removeAt(i);
    else if (const int j = m_total - 1 - i; j >= 0 && j < m_tail.size())
        m_tail.removeAt(j);
    else
        return;
    --m_total;
    m_shown = m_total;
}
