/*
 * Serves one table column as list entries, read 100 at a time by queries that resume after the
 * last value (and rowid) already read, so a view pulls pages through canFetchMore and fetchMore.
 * reset must come first with a connection: it learns whether the column is the table's INTEGER key
 * and reads the first page. Each text read is indexed as written and in lower case, so an exact
 * single match needs no scan, and holds asks the table for texts not read yet. A database error
 * during later reading ends the list with the entries it has.
 */
#include "windows/LookupModel.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Statement.h"

namespace {
// Entries read at a time: a drop-down shows a dozen, and scrolling asks for the next page.
constexpr int kPageEntries = 100;
} // namespace

LookupModel::LookupModel(const QString& table, const QString& column, QObject* parent)
    : QAbstractListModel(parent), m_table(table), m_column(column)
{
}

void LookupModel::reset(Connection* connection)
{
    // On a failure the catch ends the reset before rethrowing, so views are never left inside an
    // unfinished reset.
    beginResetModel();
    m_connection = connection;
    m_texts.clear();
    m_rows.clear();
    m_foldedRows.clear();
    m_lastValue = m_lastRowId = QVariant();
    // With no connection the list counts as complete, so canFetchMore stays false and no query
    // runs.
    m_complete = connection == nullptr;
    m_isKey = false;
    if (connection) {
        try {
            // The table's integer key orders its rows by itself (and has no equal values).
            Statement info(*connection, QStringLiteral("PRAGMA table_info(%1)").arg(m_table));
            // table_info rows give the name in column 1, the declared type in 2 and the key
            // position in 5; the name is compared without case.
            while (info.step())
                if (info.value(1).toString().compare(m_column, Qt::CaseInsensitive) == 0)
                    m_isKey = info.value(5).toInt() == 1 &&
                              info.value(2).toString().compare(QLatin1String("INTEGER"),
                                                               Qt::CaseInsensitive) == 0;
            add(readPage());
        } catch (const DbError&) {
            m_complete = true;
            endResetModel();
            throw;
        }
    }
    endResetModel();
}

void LookupModel::add(const QStringList& texts)
{
    for (const QString& text : texts) {
        m_rows.insert(text, int(m_texts.size()));
        m_foldedRows.insert(text.toLower(), int(m_texts.size()));
        m_texts.append(text);
    }
}

QStringList LookupModel::readPage()
{
    // From where the last page ended, in the list's order; an empty entry is no choice.
    QString sql;
    QVariantList params;
    if (m_isKey) {
        // Key values are unique, so "greater than the last one" resumes exactly where the previous
        // page stopped.
        sql = m_lastValue.isValid()
                  ? QStringLiteral("SELECT %1 FROM %2 WHERE %1 > ? ORDER BY %1 LIMIT ?")
                  : QStringLiteral("SELECT %1 FROM %2 ORDER BY %1 LIMIT ?");
        if (m_lastValue.isValid())
            params << m_lastValue;
    } else {
        // Equal values are ordered by rowid: after a page ending at ("Ann", rowid 7) the next
        // starts at ("Ann", 8) or the first value above "Ann". NULLs never pass either comparison.
        sql = m_lastValue.isValid()
                  ? QStringLiteral("SELECT %1, rowid FROM %2 WHERE %1 > ?1 OR (%1 = ?1 AND "
                                   "rowid > ?2) ORDER BY %1, rowid LIMIT ?3")
                  : QStringLiteral("SELECT %1, rowid FROM %2 WHERE %1 IS NOT NULL ORDER BY %1, "
                                   "rowid LIMIT ?");
        if (m_lastValue.isValid())
            params << m_lastValue << m_lastRowId;
    }
    // The page size binds last, to LIMIT.
    params << kPageEntries;
    Statement st(*m_connection, sql.arg(m_column, m_table));
    st.bindAll(params);
    QStringList texts;
    // Starting from the old position means an empty page leaves the resume point unchanged.
    QVariant lastValue = m_lastValue, lastRowId = m_lastRowId;
    int read = 0;
    while (st.step()) {
        lastValue = st.value(0);
        if (!m_isKey)
            lastRowId = st.value(1);
        // Counted before the null check, so completeness depends on rows the query returned, not
        // texts kept.
        ++read;
        if (!lastValue.isNull())
            texts << lastValue.toString();
    }
    m_lastValue = lastValue;
    m_lastRowId = lastRowId;
    // 100 rows read leaves more to fetch; 37 means the end. A table ending exactly on a page
    // boundary costs one empty read.
    m_complete = read < kPageEntries;
    return texts;
}

int LookupModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_texts.size());
}

QVariant LookupModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_texts.size() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_texts[index.row()];
}

bool LookupModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_complete && m_connection;
}

void LookupModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // The new rows start where the current ones end.
    const int first = int(m_texts.size());
    QStringList added;
    try {
        added = readPage();
    } catch (const DbError&) {
        // Rows read so far stay; further fetching stops.
        m_complete = true;
        return;
    }
    // An empty page must not open an insertion whose last row precedes its first.
    if (added.isEmpty())
        return;
    beginInsertRows({}, first, first + int(added.size()) - 1);
    add(added);
    endInsertRows();
}

QModelIndexList LookupModel::match(const QModelIndex& start, int role, const QVariant& value,
                                   int hits, Qt::MatchFlags flags) const
{
    const Qt::MatchFlags how = flags & Qt::MatchTypeMask;
    const bool exact = how == Qt::MatchExactly || how == Qt::MatchFixedString;
    // Only a single exact match searched from the top uses the hashes; every other search goes to
    // the base scan.
    if (!exact || hits != 1 || (role != Qt::DisplayRole && role != Qt::EditRole) || start.row() > 0)
        return QAbstractListModel::match(start, role, value, hits, flags);
    const QString text = value.toString();
    // MatchFixedString alone compares without case, through the lower-cased index.
    const bool cased = how == Qt::MatchExactly || (flags & Qt::MatchCaseSensitive);
    const auto& rows = cased ? m_rows : m_foldedRows;
    const auto it = rows.constFind(cased ? text : text.toLower());
    if (it == rows.cend())
        return {};
    return {index(it.value())};
}

bool LookupModel::holds(const QString& text) const
{
    // Entries already read answer without a query, case-sensitively.
    if (m_rows.contains(text))
        return true;
    if (!m_connection || text.isEmpty())
        return false;
    // The entry as the table stores it: a typed number is the number, not its text.
    bool isNumber = false;
    const qlonglong number = text.toLongLong(&isNumber);
    // For the key column "12" is sought as the number 12, and "abc" cannot be a key, so no query
    // runs; otherwise the text is compared as written.
    const QVariant key = m_isKey ? (isNumber ? QVariant(number) : QVariant()) : QVariant(text);
    if (!key.isValid())
        return false;
    try {
        Statement st(
            *m_connection,
            QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1").arg(m_table, m_column));
        st.bind(1, key);
        return st.step();
    } catch (const DbError&) {
        // A failing query counts as not held.
        return false;
    }
}
