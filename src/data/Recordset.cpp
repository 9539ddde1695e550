/*
 * Keeps a query's result either as rows read whole at open() or, with rows on demand and an
 * integer key, as a KeyList of keys plus a small cache of row pages read by key. The current row
 * is held in m_pos (0-based, -1 before the first row, recordCount() after the last) or, before the
 * keys are counted, in m_back as a place from the end. settle() turns that place into a position
 * once KeyList reports the count. Edits go through m_buffer and are written by key, guarded by the
 * old values of the changed columns. open() must run before any move, read or write.
 */
#include "data/Recordset.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Statement.h"
#include "data/Transaction.h"

#include <algorithm>
#include <climits>

#include <QRegularExpression>

namespace {
// Rows read by one page query unless the owner asks for fewer.
constexpr int kPageRows = 100;
// After the last row while its position is not known yet.
constexpr int kPastEnd = INT_MAX / 2;

// The select without its closing ORDER BY, and that order reversed, when the order ends with
// the key itself: the order is then total and its reverse gives exactly the same rows last
// first. False for any other select.
bool reversedOrder(const QString& sql, const QString& key, QString& base, QString& reversed)
{
    // Captures everything before a trailing ORDER BY whose list holds only words, blanks and
    // commas; an order with expressions, quotes or parentheses does not match, and the function
    // returns false.
    static const QRegularExpression orderBy(QStringLiteral("^(.*)\\border\\s+by\\s+([\\w\\s,]+)$"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    // Each term is one name with an optional direction; a term such as "NULLS LAST" or a collation
    // makes the whole order unusable.
    static const QRegularExpression term(QStringLiteral("^(\\w+)(?:\\s+(asc|desc))?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = orderBy.match(sql.trimmed());
    if (!m.hasMatch())
        return false;
    QStringList terms;
    QString last;
    for (const QString& t : m.captured(2).split(QLatin1Char(','))) {
        const QRegularExpressionMatch tm = term.match(t.trimmed());
        if (!tm.hasMatch())
            return false;
        last = tm.captured(1);
        const bool descending =
            tm.captured(2).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
        // Each direction is flipped, and a term with none counts as ascending: "name, id DESC"
        // with key "id" gives "name DESC,id ASC".
        terms << last + (descending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    }
    // Only the last term is compared with the key, ignoring case.
    if (last.compare(key, Qt::CaseInsensitive) != 0)
        return false;
    // base ends just before "order", so the caller can add its own ORDER BY or wrap it in a count.
    base = m.captured(1);
    reversed = terms.join(QLatin1Char(','));
    return true;
}
} // namespace

Recordset::Recordset(Connection& connection, const QString& sql, const QVariantList& params,
                     const QString& table, const QString& key, QObject* parent)
    : QObject(parent), m_connection(connection), m_sql(sql), m_params(params), m_table(table),
      m_key(key), m_pageRows(kPageRows), m_nextPageRows(kPageRows)
{
    // Example with 100 rows a page: keys 0..149 are known and page 1 was read with 50 rows; keys
    // 150..199 arrive with first 150, so page 1 is dropped and read whole next time.
    connect(&m_keys, &KeyList::appended, this, [this](int first, int last) {
        // The page that held the old last rows grows.
        m_pages.remove(first / m_pageRows);
        Q_EMIT rowsAppended(first, last);
    });
    // The place from the end becomes a position before counted() is emitted, so handlers already
    // see the final position.
    connect(&m_keys, &KeyList::counted, this, [this] {
        settle();
        Q_EMIT counted();
    });
}

int Recordset::shownPosition() const
{
    // Example: m_pos 4 gives 5, while m_back 3 gives 0 until the rows are counted.
    return (m_back > 0 || bof() || eof()) ? 0 : m_pos + 1;
}

int Recordset::absolutePosition() const
{
    if (m_back > 0) {
        // Asked for: the rows are counted now.
        auto* self = const_cast<Recordset*>(this);
        // When the count arrives, settle() sets m_pos from it, so shownPosition() below returns a
        // real position.
        self->m_keys.count();
        self->settle();
    }
    return shownPosition();
}

void Recordset::setBack(int fromEnd)
{
    // positionChanged gets 0 because no position is known while m_back is positive.
    m_back = fromEnd;
    m_pos = -1;
    Q_EMIT positionChanged(0);
}

void Recordset::settle()
{
    // Does nothing until the rows are counted; without rows on demand m_back never becomes
    // positive, since every setBack() path needs m_paged.
    if (!m_paged || !m_keys.sizeKnown())
        return;
    // A step past the last row made before the count lands on EOF once the count is known.
    if (m_pos == kPastEnd)
        m_pos = recordCount();
    if (m_back == 0)
        return;
    // Example: 1000 rows counted and m_back 3 give m_pos 997, absolute position 998; the max with
    // -1 puts a place beyond the count at BOF.
    m_pos = std::max(recordCount() - m_back, -1);
    m_back = 0;
    // The pages read from the end are pages by position now.
    m_pages.clear();
    Q_EMIT positionChanged(shownPosition());
}

bool Recordset::moveFromEnd(int fromEnd, const QVariant& key)
{
    // Refused before a paged open(), for places below 1, and when m_keys reports that it cannot
    // read from the end.
    if (!m_paged || fromEnd < 1 || !m_keys.canReadFromEnd())
        return false;
    // Only integer keys can be searched for among the keys; a key of another kind is matched by
    // place alone.
    bool isNumber = false;
    const qint64 k = key.toLongLong(&isNumber);
    // Reading from the end can itself meet the forward keys and complete the count, hence the
    // second check after it.
    if (!m_keys.sizeKnown()) {
        m_keys.readLast();
        // A page past the place, so that a row moved by a few rows added after it is found.
        m_keys.fromEnd(fromEnd + kPageRows);
        if (!m_keys.sizeKnown()) {
            // found is the key's own place from the end, so a row that is still there is followed
            // by its key rather than by the old place.
            const int found = isNumber ? m_keys.fromEndOf(k) : 0;
            if (found > 0 || m_keys.fromEnd(fromEnd) != 0) {
                setBack(found > 0 ? found : fromEnd);
                return true;
            }
        }
    }
    // Both ends met (a short list): every key is known.
    if (const int p = isNumber && m_keys.complete() ? m_keys.positionOf(k) : 0; p > 0) {
        setPos(p - 1);
        return true;
    }
    // Fallback by place: with 50 rows, fromEnd 3 gives row 47 (0-based), and fromEnd 80 clamps to
    // the first row.
    const int n = recordCount();
    if (n == 0)
        return false;
    setPos(std::clamp(n - fromEnd, 0, n - 1));
    return true;
}

void Recordset::setPageRows(int rows)
{
    // At least one row, so page arithmetic never divides by zero.
    m_nextPageRows = std::max(rows, 1);
}

void Recordset::setQuery(const QString& sql, const QVariantList& params)
{
    // The open rows stay as they are; the new query is used at the next open().
    m_sql = sql;
    m_params = params;
}

void Recordset::open()
{
    m_keys.clear();
    Statement st(m_connection, m_sql);
    st.bindAll(m_params);
    const int n = st.columnCount();
    QStringList names, origins;
    for (int c = 0; c < n; ++c) {
        names << st.columnName(c);
        // A column is writable only if it comes from m_table; its table-side name is kept for the
        // write queries, and an empty name marks it read-only.
        const bool fromTable =
            !m_table.isEmpty() && st.originTable(c).compare(m_table, Qt::CaseInsensitive) == 0;
        origins << (fromTable ? st.originName(c) : QString());
    }
    // The first column named like m_key, ignoring case, is the key column; -1 leaves the set
    // read-only and makes bookmarks plain positions.
    int keyColumn = -1;
    if (!m_key.isEmpty())
        for (int c = 0; c < n && keyColumn < 0; ++c)
            if (names[c].compare(m_key, Qt::CaseInsensitive) == 0)
                keyColumn = c;
    // Rows on demand need the key column; without it the whole result is read as if the option
    // were off.
    const bool onDemand = m_onDemand && keyColumn >= 0;
    QVector<QVector<QVariant>> rows;
    if (!onDemand)
        while (st.step()) {
            QVector<QVariant> row(n);
            for (int c = 0; c < n; ++c)
                row[c] = st.value(c);
            rows.append(std::move(row));
        }
    // Any edit under way is dropped along with the old rows.
    m_names = names;
    m_origins = origins;
    m_rows = std::move(rows);
    m_keyColumn = keyColumn;
    m_paged = onDemand;
    m_pages.clear();
    // The page size changes only here, because the cached pages were cut at the old size.
    m_pageRows = m_nextPageRows;
    m_mode = EditMode::None;
    m_buffer.clear();
    m_changed.clear();
    if (onDemand) {
        // The key through the query itself, so that its order and filter hold; the engine
        // reads only the key from it.
        const QString key = m_names[m_keyColumn];
        m_pageSql = QStringLiteral("SELECT * FROM (%1) WHERE %2 IN (%3)")
                        .arg(m_sql, key, KeySlots(m_pageRows));
        // Where the order allows, the keys can also be read from the end and counted, so
        // that the last rows are reached without reading every key.
        QString base, reversed, reverseSql, countSql;
        if (reversedOrder(m_sql, key, base, reversed)) {
            // Example: base "SELECT * FROM t " with order "name, id" gives "SELECT id FROM (SELECT
            // * FROM t ORDER BY name DESC,id DESC)".
            reverseSql = QStringLiteral("SELECT %1 FROM (%2 ORDER BY %3)").arg(key, base, reversed);
            countSql = QStringLiteral("SELECT count(*) FROM (%1)").arg(base);
        }
        // Without a usable order, reverseSql and countSql stay empty.
        m_keys.start(m_connection, QStringLiteral("SELECT %1 FROM (%2)").arg(key, m_sql), m_params,
                     reverseSql, countSql);
    }
    m_open = true;
    m_back = 0;
    // The first row is current after opening; an empty result is at BOF and EOF at once.
    m_pos = recordCount() == 0 ? -1 : 0;
    Q_EMIT reset();
    Q_EMIT positionChanged(shownPosition());
}

void Recordset::readAllKeys()
{
    if (m_paged)
        m_keys.readAll();
}

const QVector<QVariant>* Recordset::rowAt(int row) const
{
    // recordCount() covers only the keys read so far, so a row past them gives nullptr.
    if (row < 0 || row >= recordCount())
        return nullptr;
    if (!m_paged)
        return &m_rows[row];
    // Example with 100 rows a page: row 250 is index 50 of page 2.
    const int page = row / m_pageRows;
    const RowPages::Rows* rows = m_pages.find(page);
    if (!rows) {
        readPage(page);
        rows = m_pages.find(page);
    }
    const int i = row - page * m_pageRows;
    // A page shorter than expected gives nullptr for the rows it lacks.
    return rows && i < rows->size() ? &(*rows)[i] : nullptr;
}

const QVector<QVariant>* Recordset::currentRow() const
{
    if (m_back > 0) {
        const QVector<QVariant>* row = rowFromEnd(m_back);
        // Unless reading back met the keys read forward, and the place became a position.
        if (m_back > 0)
            return row;
    }
    return rowAt(m_pos);
}

const QVector<QVariant>* Recordset::rowFromEnd(int fromEnd) const
{
    // Example with 100 rows a page: places 1..100 from the end are page -1 (first 1), and places
    // 101..200 are page -2 (first 101), so place 105 is index 4 of page -2.
    const int page = -1 - (fromEnd - 1) / m_pageRows;
    const RowPages::Rows* rows = m_pages.find(page);
    const int first = (-1 - page) * m_pageRows + 1;
    if (!rows) {
        QVector<qint64> keys;
        auto& list = const_cast<KeyList&>(m_keys);
        for (int k = first; k < first + m_pageRows; ++k) {
            // A zero key means no row stands that far from the end, so the page ends there.
            const qint64 key = list.fromEnd(k);
            if (key == 0)
                break;
            keys.append(key);
        }
        // Reading back may have met the keys read forward: the place is a position now.
        if (m_back == 0 || m_keys.sizeKnown())
            return nullptr;
        readRows(page, keys);
        rows = m_pages.find(page);
    }
    const int i = fromEnd - first;
    return rows && i < rows->size() ? &(*rows)[i] : nullptr;
}

void Recordset::readPage(int page) const
{
    // Example: page 2 of 100-row pages reads the keys of rows 200..299 (0-based).
    readRows(page, m_keys.mid(page * m_pageRows, m_pageRows));
}

void Recordset::readRows(int page, const QVector<qint64>& keys) const
{
    // The cached statement is bound again each time: the query's own parameters first, then the
    // keys from slot m_params.size() + 1.
    Statement& st = m_connection.cached(m_pageSql);
    st.bindAll(m_params);
    RowPages::Rows rows = ReadRowsByKey(st, int(m_params.size()) + 1, m_pageRows, keys, m_keyColumn,
                                        0, int(m_names.size()));
    // A row deleted elsewhere since its key was read keeps its key and nothing else.
    for (int i = 0; i < keys.size(); ++i)
        rows[i][m_keyColumn] = keys[i];
    m_pages.insert(page, std::move(rows));
}

void Recordset::requery()
{
    // The bookmark must be taken before open() clears the keys and rows.
    const QVariant mark = bookmark();
    open();
    // An invalid bookmark (BOF or EOF) leaves the first row that open() chose.
    if (mark.isValid() && !moveToBookmark(mark))
        moveFirst();
}

int Recordset::fieldIndex(const QString& name) const
{
    for (int c = 0; c < m_names.size(); ++c)
        if (m_names[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void Recordset::setPos(int pos)
{
    // Any explicit position ends a place from the end.
    m_back = 0;
    m_pos = pos;
    Q_EMIT positionChanged(shownPosition());
}

void Recordset::setMode(EditMode m)
{
    if (m_mode == m)
        return;
    m_mode = m;
    Q_EMIT editModeChanged();
}

bool Recordset::setAbsolutePosition(int position)
{
    // The keys are read up to the position first, so positions beyond those read so far can be
    // reached; a position still out of range gives false and no move.
    if (m_paged)
        m_keys.readTo(position);
    if (position < 1 || position > recordCount())
        return false;
    setPos(position - 1);
    return true;
}

void Recordset::moveFirst()
{
    // An empty set goes to -1, so bof() and eof() both hold.
    setPos(recordCount() == 0 ? -1 : 0);
}
void Recordset::moveLast()
{
    if (m_paged) {
        m_keys.readLast();
        // The last rows read from the end: their positions once the rows are counted.
        if (!m_keys.sizeKnown() && m_keys.fromEnd(1) != 0) {
            setBack(1);
            return;
        }
    }
    // An empty set gives -1 here as well.
    setPos(recordCount() - 1);
}

void Recordset::moveNext()
{
    // From the end, a move goes towards the end: place 3 becomes 2, and place 1 steps past the
    // last row.
    if (m_back > 0) {
        if (m_back > 1) {
            setBack(m_back - 1);
        } else {
            m_back = 0;
            // kPastEnd keeps eof() true until settle() replaces it with the count.
            m_pos = kPastEnd;
            settle();
            Q_EMIT positionChanged(0);
        }
        return;
    }
    if (m_pos >= kPastEnd)
        return;
    if (m_paged)
        m_keys.readTo(m_pos + 2);
    if (recordCount() == 0)
        return;
    // Clamped to recordCount(), so a move off the last row ends at EOF.
    setPos(std::min(m_pos + 1, recordCount()));
}

void Recordset::movePrevious()
{
    if (m_back > 0) {
        // Reading one place further back may meet the forward keys, count the rows and end m_back
        // through settle().
        const qint64 key = m_keys.fromEnd(m_back + 1);
        // Still not counted (else the place became a position, moved from below).
        if (m_back > 0) {
            // With no key there, the current row is the first one, and nothing moves.
            if (key != 0)
                setBack(m_back + 1);
            return;
        }
    }
    // From past the end before the count, the previous row is the last one.
    if (m_pos >= kPastEnd) {
        moveLast();
        return;
    }
    if (recordCount() == 0)
        return;
    // Stops at -1, so a move from BOF stays at BOF.
    setPos(std::max(m_pos - 1, -1));
}

QVariant Recordset::value(int column) const
{
    // While editing or adding, the buffer is read even at BOF or EOF, and an unknown column gives
    // an invalid value.
    if (m_mode != EditMode::None)
        return m_buffer.value(column);
    if (bof() || eof() || column < 0 || column >= m_names.size())
        return {};
    const QVector<QVariant>* row = currentRow();
    return row ? row->value(column) : QVariant();
}

QVariant Recordset::value(const QString& name) const
{
    return value(fieldIndex(name));
}

QVariant Recordset::valueAt(int row, int column) const
{
    if (column < 0 || column >= m_names.size())
        return {};
    const QVector<QVariant>* r = rowAt(row);
    return r ? r->value(column) : QVariant();
}

QVariant Recordset::keyAt(int row) const
{
    // With rows on demand the key comes from the key list, without reading the row's page.
    if (m_paged)
        return row >= 0 && row < recordCount() ? QVariant(m_keys.at(row)) : QVariant();
    return m_keyColumn < 0 ? QVariant() : valueAt(row, m_keyColumn);
}

QVariant Recordset::bookmark() const
{
    if (m_back > 0)
        return QVariant(const_cast<KeyList&>(m_keys).fromEnd(m_back));
    if (bof() || eof())
        return {};
    // Without a key column the bookmark is the 1-based position, so after requery() it finds the
    // same position, not the same row.
    return m_keyColumn < 0 ? QVariant(m_pos + 1) : keyAt(m_pos);
}

int Recordset::positionOfKey(const QVariant& key)
{
    if (!key.isValid())
        return 0;
    if (m_keyColumn < 0) {
        // A non-numeric bookmark gives 0 from toInt() and so no position.
        const int p = key.toInt();
        return (p >= 1 && p <= recordCount()) ? p : 0;
    }
    if (m_paged) {
        bool isNumber = false;
        const qint64 k = key.toLongLong(&isNumber);
        return isNumber ? m_keys.positionOf(k) : 0;
    }
    // A linear scan of the snapshot; the first equal key wins.
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows[r][m_keyColumn] == key)
            return r + 1;
    return 0;
}

bool Recordset::moveToBookmark(const QVariant& mark)
{
    if (m_paged && !m_keys.sizeKnown()) {
        // Among the rows read from the end: there again without counting.
        bool isNumber = false;
        const qint64 k = mark.toLongLong(&isNumber);
        if (const int back = isNumber ? m_keys.fromEndOf(k) : 0; back > 0) {
            setBack(back);
            return true;
        }
    }
    // A result of 0 means the row is gone, and nothing moves.
    const int p = positionOfKey(mark);
    if (p == 0)
        return false;
    setPos(p - 1);
    return true;
}

bool Recordset::find(const QString& column, const std::function<bool(const QVariant&)>& match,
                     int start, bool forward)
{
    const int c = fieldIndex(column);
    // An unknown column is an error, not a miss.
    if (c < 0)
        throw DbError(QStringLiteral("Item cannot be found in the collection: %1").arg(column));
    // A forward search sees every row; a backward one sees only the keys read so far.
    if (forward)
        readAllKeys();
    const int n = recordCount();
    if (forward) {
        // Example: start 1 begins at row 0, and start 0 or below also begins there.
        for (int r = std::max(start - 1, 0); r < n; ++r)
            if (match(valueAt(r, c))) {
                setPos(r);
                return true;
            }
        // Not found: EOF forwards, BOF backwards.
        setPos(n);
    } else {
        for (int r = std::min(start - 1, n - 1); r >= 0; --r)
            if (match(valueAt(r, c))) {
                setPos(r);
                return true;
            }
        setPos(-1);
    }
    return false;
}

void Recordset::requireWritable() const
{
    if (m_table.isEmpty() || m_keyColumn < 0)
        throw DbError(QStringLiteral("The recordset cannot be changed."));
}

void Recordset::requireCurrent() const
{
    if (bof() || eof())
        throw DbError(QStringLiteral("Either BOF or EOF is True, or the current record has been "
                                     "deleted. Requested operation requires a current record."));
}

int Recordset::writableIndex(const QString& name) const
{
    const int c = fieldIndex(name);
    if (c < 0)
        throw DbError(QStringLiteral("Item cannot be found in the collection: %1").arg(name));
    // Columns that do not come from the table, and the key itself, cannot be set.
    if (m_origins.value(c).isEmpty() || c == m_keyColumn)
        throw DbError(QStringLiteral("The field %1 cannot be changed.").arg(name));
    return c;
}

void Recordset::addNew()
{
    requireWritable();
    // The new row stands after the last one, so every key must be there first.
    readAllKeys();
    // One empty slot per column; m_changed is cleared so that only the columns set afterwards are
    // inserted.
    m_buffer = QVector<QVariant>(m_names.size());
    m_changed.clear();
    setMode(EditMode::Add);
}

void Recordset::edit()
{
    requireWritable();
    // Already editing or adding: the buffer is kept as it is.
    if (m_mode != EditMode::None)
        return;
    requireCurrent();
    const QVector<QVariant>* row = currentRow();
    if (!row)
        throw DbError(QStringLiteral("The record cannot be read."));
    m_buffer = *row;
    // The values the user saw guard the write, even if the page is read again meanwhile.
    m_original = m_buffer;
    m_changed.clear();
    setMode(EditMode::Edit);
}

void Recordset::setValue(const QString& name, const QVariant& value)
{
    // The name is checked before edit(), so a bad name throws without entering edit mode.
    const int c = writableIndex(name);
    if (m_mode == EditMode::None)
        edit();
    m_buffer[c] = value;
    m_changed.insert(c);
}

bool Recordset::isChanged(const QString& name) const
{
    return m_changed.contains(fieldIndex(name));
}

void Recordset::update()
{
    if (m_mode == EditMode::None)
        return;
    requireWritable();
    QList<int> cols(m_changed.begin(), m_changed.end());
    // Sorted, so the columns go into the SQL in result order whatever the set's order.
    std::sort(cols.begin(), cols.end());
    if (m_mode == EditMode::Add) {
        QStringList names, marks;
        QVariantList params;
        for (int c : cols) {
            names << m_origins[c];
            marks << QStringLiteral("?");
            params << m_buffer[c];
        }
        // With no column set, the table's defaults fill the row.
        const QString sql =
            names.isEmpty()
                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_table)
                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(m_table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        m_connection.execute(sql, params);
        m_buffer[m_keyColumn] = QVariant(qlonglong(m_connection.lastInsertRowId())).toInt();
        if (m_paged) {
            // The new key joins the end of the list, and the cached pages are read again when next
            // needed.
            m_keys.append(m_buffer[m_keyColumn].toLongLong());
            m_pages.clear();
        } else {
            m_rows.append(m_buffer);
        }
        m_changed.clear();
        setMode(EditMode::None);
        // Views insert the row before the position moves onto it.
        Q_EMIT rowInserted(recordCount() - 1);
        setPos(recordCount() - 1);
        return;
    }
    requireCurrent();
    // Nothing changed: the edit ends without a write.
    if (cols.isEmpty()) {
        setMode(EditMode::None);
        return;
    }
    const QVector<QVariant> old = m_original;
    QStringList sets, guards;
    QVariantList params, guardParams;
    // Example for changed columns a and b: "UPDATE t SET a=?,b=? WHERE id=? AND a IS ? AND b IS ?"
    // with new a, new b, old key, old a, old b; IS also matches NULL, where = would not.
    for (int c : cols) {
        sets << m_origins[c] + QStringLiteral("=?");
        params << m_buffer[c];
        guards << m_origins[c] + QStringLiteral(" IS ?");
        guardParams << old[c];
    }
    // Uses the key column's name in the table, or m_key as given when the key column has no
    // origin.
    const QString keyName = m_origins.value(m_keyColumn).isEmpty() ? m_key : m_origins[m_keyColumn];
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3=? AND %4")
                            .arg(m_table, sets.join(QLatin1Char(',')), keyName,
                                 guards.join(QStringLiteral(" AND ")));
    params << old[m_keyColumn];
    params << guardParams;
    // No row matched: the mode stays Edit and the buffer keeps the typed values for another try.
    if (m_connection.execute(sql, params) == 0) {
        m_pages.clear(); // the row shows as stored now once the edit is left
        throw DbError(QStringLiteral("The record was changed or deleted by another user since it "
                                     "was read. Refresh to see it, then try again."));
    }
    if (m_paged)
        m_pages.clear(); // read again as stored
    else
        m_rows[m_pos] = m_buffer;
    m_changed.clear();
    setMode(EditMode::None);
    // Views are told only when the row has a position.
    if (m_back == 0)
        Q_EMIT rowChanged(m_pos);
}

void Recordset::cancelUpdate()
{
    m_buffer.clear();
    m_changed.clear();
    setMode(EditMode::None);
    // Views re-read the current row, which now shows its stored values again.
    Q_EMIT positionChanged(shownPosition());
}

void Recordset::deleteCurrent()
{
    requireWritable();
    requireCurrent();
    const QString keyName = m_origins.value(m_keyColumn).isEmpty() ? m_key : m_origins[m_keyColumn];
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(m_table, keyName);
    // The current row's key, taken from its place from the end or from its position.
    if (m_connection.execute(sql, {m_back > 0 ? bookmark() : keyAt(m_pos)}) == 0)
        throw DbError(QStringLiteral("The record was already deleted by another user."));
    if (m_back > 0) {
        // The row after it takes its place, the one before it when it was the last.
        m_keys.removeFromEnd(m_back);
        m_pages.clear();
        setMode(EditMode::None);
        // Example: if place 3 is removed, place 2 is the row after it; if place 1 is removed, the
        // new last row is place 1.
        const int back = std::max(m_back - 1, 1);
        if (!m_keys.sizeKnown() && m_keys.fromEnd(back) != 0) {
            setBack(back);
        } else {
            settle();
            // Once the rows are counted, the same place is used as a position, clamped into range.
            setPos(recordCount() == 0 ? -1
                                      : std::clamp(recordCount() - back, 0, recordCount() - 1));
        }
        return;
    }
    const int removed = m_pos;
    if (m_paged) {
        m_keys.removeAt(removed);
        m_pages.clear();
    } else {
        m_rows.removeAt(removed);
    }
    setMode(EditMode::None);
    // Views drop the row before the position moves; the row after it now has the removed index, or
    // the new last row does when the last was removed.
    Q_EMIT rowRemoved(removed);
    if (recordCount() == 0)
        setPos(-1);
    else
        setPos(std::min(removed, recordCount() - 1));
}

void Recordset::deleteAll(const std::function<void(int)>& progress)
{
    requireWritable();
    const QString keyName = m_origins.value(m_keyColumn).isEmpty() ? m_key : m_origins[m_keyColumn];
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(m_table, keyName);
    // Every key is read so that the whole snapshot is deleted, not only the rows read so far.
    readAllKeys();
    Transaction t(m_connection);
    const int n = recordCount();
    int lastPct = -1;
    for (int r = 0; r < n; ++r) {
        // A row that is already gone throws before commit().
        if (m_connection.execute(sql, {keyAt(r)}) == 0)
            throw DbError(QStringLiteral("A record was already deleted by another user; nothing "
                                         "was deleted."));
        // progress is called only when the whole percent changes: with 300 rows, about every third
        // row, from 0 up to 100.
        const int pct = n ? (r + 1) * 100 / n : 100;
        if (progress && pct != lastPct)
            progress(lastPct = pct);
    }
    t.commit();
    m_rows.clear();
    m_keys.clear();
    m_pages.clear();
    setMode(EditMode::None);
    Q_EMIT reset();
    setPos(-1);
}
