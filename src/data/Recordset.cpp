#include "data/Recordset.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Statement.h"
#include "data/Transaction.h"

Recordset::Recordset(Connection& connection, const QString& sql, const QVariantList& params,
                     const QString& table, const QString& key, QObject* parent)
    : QObject(parent), m_connection(connection), m_sql(sql), m_params(params), m_table(table),
      m_key(key)
{
}

void Recordset::setQuery(const QString& sql, const QVariantList& params)
{
    m_sql = sql;
    m_params = params;
}

void Recordset::open()
{
    Statement st(m_connection, m_sql);
    st.bindAll(m_params);
    QVector<QVector<QVariant>> rows;
    const int n = st.columnCount();
    QStringList names, origins;
    for (int c = 0; c < n; ++c) {
        names << st.columnName(c);
        const bool fromTable =
            !m_table.isEmpty() && st.originTable(c).compare(m_table, Qt::CaseInsensitive) == 0;
        origins << (fromTable ? st.originName(c) : QString());
    }
    while (st.step()) {
        QVector<QVariant> row(n);
        for (int c = 0; c < n; ++c)
            row[c] = st.value(c);
        rows.append(std::move(row));
    }
    m_names = names;
    m_origins = origins;
    m_rows = std::move(rows);
    m_keyColumn = -1;
    if (!m_key.isEmpty()) {
        m_keyColumn = fieldIndex(m_key);
        if (m_keyColumn < 0 && m_key.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0)
            for (int c = 0; c < n; ++c)
                if (m_names[c].compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0)
                    m_keyColumn = c;
    }
    m_open = true;
    m_mode = EditMode::None;
    m_buffer.clear();
    m_changed.clear();
    m_pos = m_rows.isEmpty() ? -1 : 0;
    Q_EMIT reset();
    Q_EMIT positionChanged(absolutePosition());
}

void Recordset::requery()
{
    const QVariant mark = bookmark();
    open();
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
    m_pos = pos;
    Q_EMIT positionChanged(absolutePosition());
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
    if (position < 1 || position > m_rows.size())
        return false;
    setPos(position - 1);
    return true;
}

void Recordset::moveFirst()
{
    setPos(m_rows.isEmpty() ? -1 : 0);
}
void Recordset::moveLast()
{
    setPos(m_rows.isEmpty() ? -1 : int(m_rows.size()) - 1);
}

void Recordset::moveNext()
{
    if (m_rows.isEmpty())
        return;
    setPos(std::min(m_pos + 1, int(m_rows.size())));
}

void Recordset::movePrevious()
{
    if (m_rows.isEmpty())
        return;
    setPos(std::max(m_pos - 1, -1));
}

QVariant Recordset::value(int column) const
{
    if (m_mode != EditMode::None)
        return m_buffer.value(column);
    if (bof() || eof() || column < 0 || column >= m_names.size())
        return {};
    return m_rows[m_pos][column];
}

QVariant Recordset::value(const QString& name) const
{
    return value(fieldIndex(name));
}

QVariant Recordset::valueAt(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_names.size())
        return {};
    return m_rows[row][column];
}

QVariant Recordset::keyAt(int row) const
{
    return m_keyColumn < 0 ? QVariant() : valueAt(row, m_keyColumn);
}

QVariant Recordset::bookmark() const
{
    if (bof() || eof())
        return {};
    return m_keyColumn < 0 ? QVariant(m_pos + 1) : m_rows[m_pos][m_keyColumn];
}

int Recordset::positionOfKey(const QVariant& key) const
{
    if (!key.isValid())
        return 0;
    if (m_keyColumn < 0) {
        const int p = key.toInt();
        return (p >= 1 && p <= m_rows.size()) ? p : 0;
    }
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows[r][m_keyColumn] == key)
            return r + 1;
    return 0;
}

bool Recordset::moveToBookmark(const QVariant& mark)
{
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
    if (c < 0)
        throw DbError(QStringLiteral("Item cannot be found in the collection: %1").arg(column));
    const int n = int(m_rows.size());
    if (forward) {
        for (int r = std::max(start - 1, 0); r < n; ++r)
            if (match(m_rows[r][c])) {
                setPos(r);
                return true;
            }
        setPos(n);
    } else {
        for (int r = std::min(start - 1, n - 1); r >= 0; --r)
            if (match(m_rows[r][c])) {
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
    if (m_origins.value(c).isEmpty() || c == m_keyColumn)
        throw DbError(QStringLiteral("The field %1 cannot be changed.").arg(name));
    return c;
}

void Recordset::addNew()
{
    requireWritable();
    m_buffer = QVector<QVariant>(m_names.size());
    m_changed.clear();
    setMode(EditMode::Add);
}

void Recordset::edit()
{
    requireWritable();
    if (m_mode != EditMode::None)
        return;
    requireCurrent();
    m_buffer = m_rows[m_pos];
    m_changed.clear();
    setMode(EditMode::Edit);
}

void Recordset::setValue(const QString& name, const QVariant& value)
{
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
    std::sort(cols.begin(), cols.end());
    if (m_mode == EditMode::Add) {
        QStringList names, marks;
        QVariantList params;
        for (int c : cols) {
            names << m_origins[c];
            marks << QStringLiteral("?");
            params << m_buffer[c];
        }
        const QString sql =
            names.isEmpty()
                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_table)
                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(m_table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        m_connection.execute(sql, params);
        m_buffer[m_keyColumn] = QVariant(qlonglong(m_connection.lastInsertRowId())).toInt();
        m_rows.append(m_buffer);
        m_changed.clear();
        setMode(EditMode::None);
        Q_EMIT rowInserted(int(m_rows.size()) - 1);
        setPos(int(m_rows.size()) - 1);
        return;
    }
    requireCurrent();
    if (cols.isEmpty()) {
        setMode(EditMode::None);
        return;
    }
    const QVector<QVariant>& old = m_rows[m_pos];
    QStringList sets, guards;
    QVariantList params, guardParams;
    for (int c : cols) {
        sets << m_origins[c] + QStringLiteral("=?");
        params << m_buffer[c];
        guards << m_origins[c] + QStringLiteral(" IS ?");
        guardParams << old[c];
    }
    const QString keyName = m_origins.value(m_keyColumn).isEmpty() ? m_key : m_origins[m_keyColumn];
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3=? AND %4")
                            .arg(m_table, sets.join(QLatin1Char(',')), keyName,
                                 guards.join(QStringLiteral(" AND ")));
    params << old[m_keyColumn];
    params << guardParams;
    if (m_connection.execute(sql, params) == 0)
        throw DbError(QStringLiteral("The record was changed or deleted by another user since it "
                                     "was read. Refresh to see it, then try again."));
    m_rows[m_pos] = m_buffer;
    m_changed.clear();
    setMode(EditMode::None);
    Q_EMIT rowChanged(m_pos);
}

void Recordset::cancelUpdate()
{
    m_buffer.clear();
    m_changed.clear();
    setMode(EditMode::None);
    Q_EMIT positionChanged(absolutePosition());
}

void Recordset::deleteCurrent()
{
    requireWritable();
    requireCurrent();
    const QString keyName = m_origins.value(m_keyColumn).isEmpty() ? m_key : m_origins[m_keyColumn];
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(m_table, keyName);
    if (m_connection.execute(sql, {m_rows[m_pos][m_keyColumn]}) == 0)
        throw DbError(QStringLiteral("The record was already deleted by another user."));
    const int removed = m_pos;
    m_rows.removeAt(removed);
    setMode(EditMode::None);
    Q_EMIT rowRemoved(removed);
    if (m_rows.isEmpty())
        setPos(-1);
    else
        setPos(std::min(removed, int(m_rows.size()) - 1));
}

void Recordset::deleteAll(const std::function<void(int)>& progress)
{
    requireWritable();
    const QString keyName = m_origins.value(m_keyColumn).isEmpty() ? m_key : m_origins[m_keyColumn];
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(m_table, keyName);
    Transaction t(m_connection);
    const int n = int(m_rows.size());
    int lastPct = -1;
    for (int r = 0; r < n; ++r) {
        if (m_connection.execute(sql, {m_rows[r][m_keyColumn]}) == 0)
            throw DbError(QStringLiteral("A record was already deleted by another user; nothing "
                                         "was deleted."));
        const int pct = n ? (r + 1) * 100 / n : 100;
        if (progress && pct != lastPct)
            progress(lastPct = pct);
    }
    t.commit();
    m_rows.clear();
    setMode(EditMode::None);
    Q_EMIT reset();
    setPos(-1);
}
