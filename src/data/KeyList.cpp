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
int g_keysPerRead = 0;
} // namespace

void KeyList::setKeysPerRead(int keys)
{
    g_keysPerRead = std::max(keys, 0);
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
    // Finishing the statement ends the read snapshot.
    m_statement.reset();
}

void KeyList::clear()
{
    stop();
    m_keys.clear();
    m_shown = 0;
    m_ascending = true;
    m_error.clear();
}

void KeyList::start(Connection& connection, const QString& keySql, const QVariantList& params)
{
    clear();
    if (!m_reader || m_reader->path() != connection.path()) {
        m_reader.reset();
        m_reader = connection.openAnother();
    }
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
    bool ended = false;
    try {
        while (m_keys.size() < count) {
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
    if (ended)
        stop();
    else if (slice)
        m_timer->start();
    // A wish for keys is answered at once; keys read while idle are told now and then.
    if (!slice || ended || !m_told.isValid() || m_told.elapsed() >= kTellMilliseconds)
        tell();
}

void KeyList::tell()
{
    if (m_shown == m_keys.size())
        return;
    const int first = m_shown;
    m_shown = int(m_keys.size());
    m_told.start();
    Q_EMIT appended(first, m_shown - 1);
}

void KeyList::readTo(int count)
{
    if (count > size())
        read(count, false);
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
    if (complete())
        return 0;
    const int from = size();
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
    m_keys.removeAt(i);
    m_shown = int(m_keys.size());
}
