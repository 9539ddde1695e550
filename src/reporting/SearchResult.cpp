/*
 * Lists the rows of one table that satisfy a compiled criteria as a Qt table model. It holds only
 * their keys in m_keys and reads the listed columns a page of kPageRows rows at a time through one
 * IN query. open runs the key query in the table's order and resets the model, and KeyList's
 * appended signal then grows the model as more keys arrive. The current row is m_pos, 0-based with
 * -1 for none, and every change goes through setPos so positionChanged fires. Deleting one row
 * patches the key list in place, while Delete All reruns open.
 */
#include "reporting/SearchResult.h"

#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Statement.h"
#include "data/Transaction.h"

#include <cmath>

namespace {
// Turns a stored value into the grid's text according to the column's display kind. A null value
// shows empty for every kind, and Plain falls through to the value's own string form.
QString display(const QVariant& v, SearchDisplay kind)
{
    if (v.isNull())
        return {};
    switch (kind) {
    case SearchDisplay::Date:
        // 0 is how an impossible or never given date is stored.
        return v.toInt() == 0 ? QString() : FormatDayNumber(v.toInt());
    case SearchDisplay::Time:
        return FormatTimeOfDay(v.toInt());
    case SearchDisplay::Money:
        return FormatMoney(v.toDouble());
    case SearchDisplay::YesNo:
        // Any nonzero integer shows Yes, so 1 and -1 both do.
        return v.toInt() ? QStringLiteral("Yes") : QStringLiteral("No");
    case SearchDisplay::Plain:
        break;
    }
    return v.toString();
}
} // namespace

SearchResult::SearchResult(Connection& connection, const SearchTable& table,
                           const CompiledCriteria& criteria, QObject* parent)
    : QAbstractTableModel(parent), m_connection(connection), m_table(table), m_criteria(criteria)
{
    // The key comes first in the page query's select list. value and data read column c of a page
    // row as listed column c, so the rows kept in m_pages hold only the listed columns.
    QStringList cols{keyColumn()};
    for (const SearchColumn& c : m_table.listColumns)
        cols << c.column;
    // One statement with kPageRows key slots serves every page, so the connection can cache a
    // single prepared text.
    m_pageSql =
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)")
            .arg(cols.join(QLatin1Char(',')), m_table.name, keyColumn(), KeySlots(kPageRows));
    // A row index divided by kPageRows names its page. Keys appended from index 300 drop page 1
    // (rows 256 to 511), which may have been read while it was still short.
    connect(&m_keys, &KeyList::appended, this, [this](int first, int last) {
        // The page that held the old last rows grows.
        m_pages.remove(first / kPageRows);
        beginInsertRows({}, first, last);
        endInsertRows();
    });
}

QString SearchResult::keyColumn() const
{
    return m_table.key;
}

void SearchResult::open()
{
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
            .arg(keyColumn(), m_table.name, m_criteria.where, m_table.order.join(QLatin1Char(',')));
    // The page cache is cleared inside the reset, so no view can pair old pages with the new keys.
    beginResetModel();
    m_pages.clear();
    try {
        m_keys.start(m_connection, sql, m_criteria.params);
    } catch (...) {
        m_keys.clear();
        endResetModel();
        setPos(-1);
        throw;
    }
    endResetModel();
    setPos(m_keys.isEmpty() ? -1 : 0);
}

QString SearchResult::statusText() const
{
    // An empty list is both bof and eof, so that case is tested first. Otherwise m_pos is shown
    // 1-based.
    if (bof() && eof())
        return QStringLiteral("Record: None");
    if (eof())
        return QStringLiteral("Record: End of File");
    if (bof())
        return QStringLiteral("Record: Beginning of File");
    return QStringLiteral("Record: ") + QString::number(m_pos + 1);
}

void SearchResult::setPos(int pos)
{
    m_pos = pos;
    Q_EMIT positionChanged(absolutePosition());
}

void SearchResult::moveFirst()
{
    setPos(m_keys.isEmpty() ? -1 : 0);
}

void SearchResult::moveLast()
{
    m_keys.readAll();
    setPos(m_keys.isEmpty() ? -1 : m_keys.size() - 1);
}

bool SearchResult::moveNext()
{
    // Asks the key list for m_pos + 2 keys, one past the row the move goes to, so the end is known
    // before stepping.
    m_keys.readTo(m_pos + 2);
    if (m_keys.isEmpty())
        return false;
    // At the last row the position stays put but is emitted again, and true reports running into
    // the end. A real step returns false.
    if (m_pos + 1 >= m_keys.size()) {
        setPos(m_keys.size() - 1);
        return true;
    }
    setPos(m_pos + 1);
    return false;
}

bool SearchResult::movePrevious()
{
    if (m_keys.isEmpty())
        return false;
    // Mirrors moveNext at the first row: it stays at 0 and returns true.
    if (m_pos - 1 < 0) {
        setPos(0);
        return true;
    }
    setPos(m_pos - 1);
    return false;
}

bool SearchResult::setAbsolutePosition(int position)
{
    m_keys.readTo(position);
    // position is 1-based, so 1 sets m_pos to 0. A position of 0 or one beyond the keys read
    // leaves the current row unchanged.
    if (position < 1 || position > m_keys.size())
        return false;
    setPos(position - 1);
    return true;
}

QVariant SearchResult::value(const QString& column) const
{
    if (bof() || eof())
        return {};
    const QVector<QVariant>* r = row(m_pos);
    // row can be null when its page could not be read. Column names match case-insensitively, and
    // an unknown name gives a null value.
    if (!r)
        return {};
    for (int c = 0; c < m_table.listColumns.size(); ++c)
        if (m_table.listColumns[c].column.compare(column, Qt::CaseInsensitive) == 0)
            return r->value(c);
    return {};
}

QString SearchResult::deleteCurrent(const DeleteGuard& guard)
{
    if (bof() || eof())
        throw DbError(QStringLiteral("There is no current record to delete."));
    // The guard runs before any SQL, so a refusal leaves both the table and the list untouched.
    if (guard)
        if (QString refusal = guard(m_keys.at(m_pos)); !refusal.isEmpty())
            return refusal;
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(m_table.name, keyColumn());
    // A zero affected-row count means the key no longer exists. Throwing before beginRemoveRows
    // keeps the list as it was.
    if (m_connection.execute(sql, {m_keys.at(m_pos)}) == 0)
        throw DbError(QStringLiteral("The record was already deleted by another user. Refresh the "
                                     "list to see the records as they are now."));
    const int removed = m_pos;
    beginRemoveRows({}, removed, removed);
    m_keys.removeAt(removed);
    // Every page is dropped because removing one key shifts each later row into another page slot.
    m_pages.clear();
    endRemoveRows();
    // The row that slid into the removed index becomes current. Removing index 4 of 5 makes index
    // 3 current.
    setPos(m_keys.isEmpty() ? -1 : std::min(removed, m_keys.size() - 1));
    return {};
}

SearchResult::DeleteAllResult SearchResult::deleteAll(const std::function<void(int)>& progress,
                                                      const DeleteGuard& guard)
{
    DeleteAllResult result;
    // Every key is read first, so n is the full count and the percentages are of the true total.
    m_keys.readAll();
    const int n = m_keys.size();
    if (n > 0) {
        const QString sql =
            QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(m_table.name, keyColumn());
        // A throw inside the loop skips both commit and open, so the list stays as it was read.
        Transaction t(m_connection);
        int shown = 0;
        if (progress)
            progress(0);
        for (int i = 0; i < n; ++i) {
            // Asked inside the transaction, on the row as it is stored now.
            QString refusal = guard ? guard(m_keys.at(i)) : QString();
            if (!refusal.isEmpty())
                result.kept << refusal;
            else if (m_connection.execute(sql, {m_keys.at(i)}) == 0)
                throw DbError(QStringLiteral("A listed record was already deleted by another "
                                             "user, so nothing was deleted. Refresh the list and "
                                             "try again."));
            // Whole percentages, halves to even (the default rounding mode).
            const int pct = int(std::nearbyint(double(i + 1) * 100.0 / n));
            if (progress && pct != shown)
                progress(shown = pct);
        }
        t.commit();
        // Every row the guard did not refuse was deleted, since a failed delete throws.
        result.deleted = n - int(result.kept.size());
    }
    // Rerunning the query drops the deleted rows and lists again the kept rows that still match.
    open();
    return result;
}

const QVector<QVariant>* SearchResult::row(int r) const
{
    // Returns null for an out-of-range index, for a page still missing after a read, or for a slot
    // beyond a short page. For example, r = 600 is page 2, slot 88.
    if (r < 0 || r >= m_keys.size())
        return nullptr;
    const int page = r / kPageRows;
    const RowPages::Rows* rows = m_pages.find(page);
    if (!rows) {
        fetchPage(page);
        rows = m_pages.find(page);
        if (!rows)
            return nullptr;
    }
    const int i = r - page * kPageRows;
    return i < rows->size() ? &(*rows)[i] : nullptr;
}

void SearchResult::fetchPage(int page) const
{
    // mid gives fewer than kPageRows keys on the last page.
    const int first = page * kPageRows;
    // A row deleted elsewhere since the list was read shows empty.
    m_pages.insert(page, ReadRowsByKey(m_connection.cached(m_pageSql), 1, kPageRows,
                                       m_keys.mid(first, kPageRows), 0, 1,
                                       int(m_table.listColumns.size())));
}

int SearchResult::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the root has rows.
    return parent.isValid() ? 0 : m_keys.size();
}

int SearchResult::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_table.listColumns.size());
}

QVariant SearchResult::data(const QModelIndex& index, int role) const
{
    // The edit role returns the raw stored value. The display role formats it by the column's
    // kind.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QVector<QVariant>* r = row(index.row());
    if (!r)
        return {};
    const QVariant& v = r->value(index.column());
    if (role == Qt::EditRole)
        return v;
    return display(v, m_table.listColumns[index.column()].display);
}

QVariant SearchResult::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Row headers count from 1. listColumns.value gives an empty caption for a section out of
    // range.
    if (orientation == Qt::Vertical)
        return section + 1;
    return m_table.listColumns.value(section).caption;
}
