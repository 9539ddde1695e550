#include "reporting/ReportData.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Statement.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {
// Packed values: a tag byte, then the value. Numbers keep their type (whole or real).
enum Tag : char
{
    Null,
    Int32,
    Int64,
    Real,
    Text
};

void pack(QByteArray& out, const QVariant& v)
{
    if (v.isNull()) {
        out.append(char(Null));
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong: {
        const qint64 n = v.toLongLong();
        if (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max()) {
            const qint32 m = qint32(n);
            out.append(char(Int32));
            out.append(reinterpret_cast<const char*>(&m), sizeof m);
        } else {
            out.append(char(Int64));
            out.append(reinterpret_cast<const char*>(&n), sizeof n);
        }
        return;
    }
    case QMetaType::Double: {
        const double d = v.toDouble();
        out.append(char(Real));
        out.append(reinterpret_cast<const char*>(&d), sizeof d);
        return;
    }
    default: {
        const QByteArray text = v.toString().toUtf8();
        const qint32 size = qint32(text.size());
        out.append(char(Text));
        out.append(reinterpret_cast<const char*>(&size), sizeof size);
        out.append(text);
        return;
    }
    }
}

template <typename T> T readAt(const char* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Reads the value at p and moves p past it.
QVariant unpack(const char*& p)
{
    switch (*p++) {
    case Int32: {
        const qint32 n = readAt<qint32>(p);
        p += sizeof n;
        return n;
    }
    case Int64: {
        const qint64 n = readAt<qint64>(p);
        p += sizeof n;
        return n;
    }
    case Real: {
        const double d = readAt<double>(p);
        p += sizeof d;
        return d;
    }
    case Text: {
        const qint32 size = readAt<qint32>(p);
        p += sizeof size;
        const QString text = QString::fromUtf8(p, size);
        p += size;
        return text;
    }
    default:
        return {};
    }
}

int indexOf(const QStringList& names, const QString& name)
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
} // namespace

ReportData::ReportData() = default;

ReportData::~ReportData()
{
    releaseMoment();
}

void ReportData::releaseMoment() const
{
    if (!m_holdsMoment || !m_connection)
        return;
    m_holdsMoment = false;
    // Ended as a commit: the report only read, and a caller that wrote through the same
    // connection meanwhile keeps what it wrote.
    try {
        m_connection->exec(QStringLiteral("COMMIT"));
    } catch (const DbError&) {
        try {
            m_connection->exec(QStringLiteral("ROLLBACK"));
        } catch (const DbError&) {
        }
    }
}

namespace {
// Rows read at a time, and how many such blocks are kept: a page of any layout fits in
// two blocks, and moving a page back and forth reads nothing again.
constexpr int kBlockRows = 64;
constexpr int kBlocksKept = 6;
// The first pass counts each group in this many date slices, for its progress.
constexpr int kSlices = 16;
} // namespace

QString ReportData::periodSql(bool forward) const
{
    // Rows after (or before) a known row in the report's order. The date is bounded once on
    // each side, so that the engine starts its walk of the index right at the known row.
    const PeriodSource& s = m_source;
    const QString sql =
        forward ? QStringLiteral("SELECT %1 FROM %2 WHERE %3 IS ?1 AND %4>=?2 AND %4<=?3 AND "
                                 "(%4>?2 OR %5>?4) AND %5<=?5 ORDER BY %4,%5 LIMIT ?6 OFFSET ?7")
                : QStringLiteral("SELECT %1 FROM %2 WHERE %3 IS ?1 AND %4>=?2 AND "
                                 "%4<=?3 AND (%4<?3 OR %5<?4) AND %5<=?5 ORDER BY "
                                 "%4 DESC,%5 DESC LIMIT ?6 OFFSET ?7");
    return sql.arg(s.columns, s.table, s.groupColumn, s.dateColumn, s.keyColumn);
}

void ReportData::loadPeriod(Connection& connection, const PeriodSource& source, qint64 fromDate,
                            qint64 toDate, const std::function<void(int)>& progress)
{
    clear();
    m_source = source;
    m_from = fromDate;
    m_to = toDate;
    // One moment for counts, sums, rows and page breaks alike: the engine keeps the
    // snapshot of the first read below for as long as the transaction lasts.
    if (sqlite3_get_autocommit(connection.handle())) {
        connection.exec(QStringLiteral("BEGIN"));
        m_connection = &connection;
        m_holdsMoment = true;
    }
    // A load that fails lets the moment go at once: the caller may drop the connection
    // before this.
    struct Undo
    {
        ReportData* data;
        bool done = false;
        ~Undo()
        {
            if (!done) {
                data->releaseMoment();
                data->m_connection = nullptr;
            }
        }
    } undo{this};
    {
        Statement& st = connection.cached(periodSql(true));
        for (int c = 0; c < st.columnCount(); ++c)
            m_detailFields << st.columnName(c);
    }
    m_dateColumn = indexOf(m_detailFields, source.dateColumn);
    m_keyColumn = indexOf(m_detailFields, source.keyColumn);
    const int groupCol = indexOf(m_detailFields, source.groupColumn);
    for (const QString& name : {source.dateColumn, source.keyColumn, source.groupColumn})
        if (indexOf(m_detailFields, name) < 0)
            throw DbError(QStringLiteral("The report has no column %1.").arg(name));
    m_groupFields << m_detailFields[groupCol];
    for (const Sum& sum : source.sums)
        m_groupFields << sum.name;

    const QString table = source.table, group = source.groupColumn, date = source.dateColumn,
                  key = source.keyColumn;
    // Rows added from now on (their keys grow) are left out, so that pages and counts agree.
    m_maxKey =
        connection.scalar(QStringLiteral("SELECT max(%1) FROM %2").arg(key, table)).toLongLong();

    // The groups: the distinct values walked one after the other (each found through an
    // index where there is one), with the dates of their first and last row in the period.
    struct Found
    {
        QVariant value;
        qint64 first, last;
    };
    QVector<Found> found;
    const QString edgeSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 IS ?1 AND %1>=?2 AND "
                                           "%1<=?3 AND %4<=?4 ORDER BY %1 %5 LIMIT 1");
    auto addIfDated = [&](const QVariant& value) {
        const QVariantList params{value, fromDate, toDate, m_maxKey};
        const QVariant first =
            connection.scalar(edgeSql.arg(date, table, group, key, QStringLiteral("ASC")), params);
        if (first.isNull())
            return;
        const QVariant last =
            connection.scalar(edgeSql.arg(date, table, group, key, QStringLiteral("DESC")), params);
        found.append({value, first.toLongLong(), last.toLongLong()});
    };
    addIfDated(QVariant());
    QVariant value = connection.scalar(
        QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL ORDER BY %1 LIMIT 1")
            .arg(group, table));
    const QString nextSql =
        QStringLiteral("SELECT %1 FROM %2 WHERE %1>?1 ORDER BY %1 LIMIT 1").arg(group, table);
    while (!value.isNull()) {
        addIfDated(value);
        value = connection.scalar(nextSql, {value});
    }

    // Each group counted, slice by slice of its dates. Where the period holds every row
    // of the table, a group is counted without looking at dates, through the narrowest
    // index of the group's column.
    auto dateEdge = [&](const char* order) {
        return connection.scalar(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1 %3 LIMIT 1")
                                     .arg(date, table, QLatin1String(order)));
    };
    const QVariant earliest = dateEdge("ASC"), latest = dateEdge("DESC");
    const bool everyRow =
        !earliest.isNull() && earliest.toLongLong() >= fromDate && latest.toLongLong() <= toDate;
    const QString countSql =
        everyRow ? QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IS ?1 AND %3<=?2")
                       .arg(table, group, key)
                 : QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IS ?1 AND %3>=?3 AND "
                                  "%3<=?4 AND %4<=?2")
                       .arg(table, group, date, key);
    qint64 allDays = 0, daysDone = 0;
    for (const Found& f : found)
        allDays += f.last - f.first + 1;
    int lastPercent = -1;
    for (const Found& f : found) {
        Group g;
        g.values.resize(1 + source.sums.size());
        g.values[0] = f.value;
        g.firstRow = m_rowCount;
        const qint64 days = f.last - f.first + 1;
        const qint64 slices = everyRow ? 1 : std::min<qint64>(kSlices, days);
        for (qint64 i = 0; i < slices; ++i) {
            const qint64 from = f.first + days * i / slices;
            const qint64 to = f.first + days * (i + 1) / slices - 1;
            Statement& st = connection.cached(countSql);
            st.bindAll(everyRow ? QVariantList{f.value, m_maxKey}
                                : QVariantList{f.value, m_maxKey, from, to});
            if (st.step())
                g.rowCount += st.value(0).toInt();
            st.reset();
            daysDone += to - from + 1;
            const int percent = int(daysDone * 100 / std::max<qint64>(1, allDays));
            if (progress && percent != lastPercent && percent < 100)
                progress(lastPercent = percent);
        }
        m_rowCount += g.rowCount;
        m_groups.append(g);
        m_dates.append({f.first, f.last});
    }
    m_summed.fill(false, m_groups.size());
    m_keys.resize(m_groups.size());
    m_connection = &connection;
    undo.done = true;
    if (progress)
        progress(100);
}

void ReportData::keepConnection(std::unique_ptr<Connection> connection)
{
    m_ownConnection = std::move(connection);
}

ReportData::Block ReportData::readBlock(int group, int offset, int count) const
{
    const Group& g = m_groups[group];
    const int end = std::min(offset + count, g.rowCount);
    const QMap<int, Key>& keys = m_keys[group];
    // The nearest rows with a known key; the group's bounds stand for the rows just outside
    // it.
    int before = -1;
    Key beforeKey{m_from, std::numeric_limits<qint64>::min()};
    auto it = keys.lowerBound(offset);
    if (it != keys.begin()) {
        --it;
        before = it.key();
        beforeKey = it.value();
    }
    int after = g.rowCount;
    Key afterKey{m_to, m_maxKey + 1};
    auto jt = keys.lowerBound(end);
    if (jt != keys.end()) {
        after = jt.key();
        afterKey = jt.value();
    }
    const int skipForward = offset - before - 1, skipBackward = after - end;
    const bool forward = skipForward <= skipBackward;
    Statement& st = m_connection->cached(periodSql(forward));
    st.bindAll({g.values[0], forward ? beforeKey.date : m_from, forward ? m_to : afterKey.date,
                forward ? beforeKey.no : afterKey.no, m_maxKey, end - offset,
                forward ? skipForward : skipBackward});
    Block block;
    while (st.step()) {
        QVector<QVariant> row(m_detailFields.size());
        for (int c = 0; c < row.size(); ++c)
            row[c] = st.value(c);
        block.rows.append(row);
    }
    st.reset();
    if (!forward)
        std::reverse(block.rows.begin(), block.rows.end());
    // Rows deleted since the first pass leave blank rows, at the end read towards.
    const int read = int(block.rows.size());
    const int firstRead = forward ? offset : end - read;
    if (read > 0) {
        QMap<int, Key>& known = m_keys[group];
        known[firstRead] = {block.rows.first()[m_dateColumn],
                            block.rows.first()[m_keyColumn].toLongLong()};
        known[firstRead + read - 1] = {block.rows.last()[m_dateColumn],
                                       block.rows.last()[m_keyColumn].toLongLong()};
    }
    const QVector<QVariant> blank(m_detailFields.size());
    while (block.rows.size() < end - offset) {
        if (forward)
            block.rows.append(blank);
        else
            block.rows.prepend(blank);
    }
    return block;
}

const QVector<QVariant>* ReportData::periodRow(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return nullptr;
    for (auto b = m_blocks.crbegin(); b != m_blocks.crend(); ++b)
        if (row >= b->firstRow && row < b->firstRow + b->rows.size())
            return &b->rows[row - b->firstRow];
    const auto it = std::upper_bound(m_groups.begin(), m_groups.end(), row,
                                     [](int r, const Group& g) { return r < g.firstRow; });
    const int group = int(it - m_groups.begin()) - 1;
    const int offset = (row - m_groups[group].firstRow) / kBlockRows * kBlockRows;
    Block block;
    try {
        block = readBlock(group, offset, kBlockRows);
    } catch (const DbError&) {
        // A page drawn while the file cannot be read shows its rows blank.
        block.rows.fill(QVector<QVariant>(m_detailFields.size()),
                        std::min(kBlockRows, m_groups[group].rowCount - offset));
    }
    block.firstRow = m_groups[group].firstRow + offset;
    if (m_blocks.size() >= kBlocksKept)
        m_blocks.removeFirst();
    m_blocks.append(block);
    return &m_blocks.last().rows[row - block.firstRow];
}

qint64 ReportData::heldLogBytes() const
{
    if (!m_holdsMoment || !m_connection)
        return 0;
    try {
        // The engine's own count of the frames in the log, from a connection outside the
        // moment; the passive checkpoint that tells it copies only what no reader needs,
        // as the engine's automatic one does.
        std::unique_ptr<Connection> other = m_connection->openAnother();
        Statement st(*other, QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        const qint64 frames = st.step() ? st.value(1).toLongLong() : 0;
        const qint64 pageSize =
            m_connection->scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        return std::max<qint64>(0, frames) * (pageSize + 24);
    } catch (const DbError&) {
        return 0;
    }
}

int ReportData::heldRows() const
{
    if (!m_connection)
        return m_rowCount;
    int rows = 0;
    for (const Block& b : m_blocks)
        rows += int(b.rows.size());
    return rows;
}

QVector<int> ReportData::sumColumns(const QVector<Sum>& sums)
{
    QVector<int> columns;
    for (const Sum& s : sums) {
        const int c = indexOf(m_detailFields, s.column);
        if (c < 0)
            throw DbError(QStringLiteral("The report has no column %1.").arg(s.column));
        columns << c;
        m_groupFields << s.name;
    }
    return columns;
}

void ReportData::clear()
{
    releaseMoment();
    m_connection = nullptr;
    m_keys.clear();
    m_dates.clear();
    m_summed.clear();
    m_blocks.clear();
    m_detailFields.clear();
    m_groupFields.clear();
    m_groups.clear();
    m_packed.clear();
    m_offsets.clear();
    m_rowCount = 0;
}

void ReportData::appendRow(const Statement& st)
{
    m_offsets.append(m_packed.size());
    for (int c = 0; c < m_detailFields.size(); ++c)
        pack(m_packed, st.value(c));
    ++m_rowCount;
}

void ReportData::loadGrouped(Connection& connection, const QString& groupSql,
                             const QString& detailSql, const QVariantList& params,
                             const QString& keyColumn, const QVector<Sum>& sums)
{
    clear();
    Statement groups(connection, groupSql);
    groups.bindAll(params);
    const int groupColumns = groups.columnCount();
    for (int c = 0; c < groupColumns; ++c)
        m_groupFields << groups.columnName(c);
    Statement details(connection, detailSql);
    details.bindAll(params);
    for (int c = 0; c < details.columnCount(); ++c)
        m_detailFields << details.columnName(c);
    const int groupKey = indexOf(m_groupFields, keyColumn);
    const int detailKey = indexOf(m_detailFields, keyColumn);
    if (groupKey < 0 || detailKey < 0)
        throw DbError(QStringLiteral("The report has no column %1.").arg(keyColumn));
    const QVector<int> sumCols = sumColumns(sums);

    // Both sides ascend by the key: each group takes the run of detail rows of its key, and
    // detail rows whose key has no group are stepped over.
    bool detailRow = details.step();
    auto keyLess = [](const QVariant& a, const QVariant& b) {
        return QVariant::compare(a, b) == QPartialOrdering::Less;
    };
    while (groups.step()) {
        Group g;
        g.values.resize(groupColumns + sumCols.size());
        for (int c = 0; c < groupColumns; ++c)
            g.values[c] = groups.value(c);
        const QVariant key = g.values[groupKey];
        g.firstRow = m_rowCount;
        QVector<double> totals(sumCols.size(), 0.0);
        while (detailRow &&
               (details.value(detailKey).isNull() || keyLess(details.value(detailKey), key)))
            detailRow = details.step();
        while (detailRow && details.value(detailKey) == key) {
            appendRow(details);
            for (int i = 0; i < sumCols.size(); ++i)
                totals[i] += details.value(sumCols[i]).toDouble();
            detailRow = details.step();
        }
        g.rowCount = m_rowCount - g.firstRow;
        for (int i = 0; i < sumCols.size(); ++i)
            g.values[groupColumns + i] = totals[i];
        m_groups.append(g);
    }
    m_packed.squeeze();
}

int ReportData::detailColumn(const QString& name) const
{
    return indexOf(m_detailFields, name);
}
int ReportData::groupColumn(const QString& name) const
{
    return indexOf(m_groupFields, name);
}

QVariant ReportData::detail(int row, int column) const
{
    const int n = int(m_detailFields.size());
    if (row < 0 || row >= m_rowCount || column < 0 || column >= n)
        return {};
    if (m_connection) {
        const QVector<QVariant>* values = periodRow(row);
        return values ? values->value(column) : QVariant();
    }
    const char* p = m_packed.constData() + m_offsets[row];
    for (int c = 0; c < column; ++c)
        unpack(p);
    return unpack(p);
}

QVector<QVariant> ReportData::detailRow(int row) const
{
    QVector<QVariant> values;
    if (row < 0 || row >= m_rowCount)
        return values;
    if (m_connection) {
        const QVector<QVariant>* read = periodRow(row);
        return read ? *read : values;
    }
    const char* p = m_packed.constData() + m_offsets[row];
    for (int c = 0; c < m_detailFields.size(); ++c)
        values.append(unpack(p));
    return values;
}

void ReportData::sumGroup(int group) const
{
    m_summed[group] = true;
    if (m_source.sums.isEmpty())
        return;
    QString sql = QStringLiteral("SELECT ");
    for (int s = 0; s < m_source.sums.size(); ++s)
        sql += QStringLiteral("%1SUM(%2)")
                   .arg(s ? QStringLiteral(",") : QString(), m_source.sums[s].column);
    sql += QStringLiteral(" FROM %1 WHERE %2 IS ?1 AND %3>=?2 AND %3<=?3 AND %4<=?4")
               .arg(m_source.table, m_source.groupColumn, m_source.dateColumn, m_source.keyColumn);
    Group& g = m_groups[group];
    try {
        Statement& st = m_connection->cached(sql);
        st.bindAll({g.values[0], m_dates[group].first, m_dates[group].second, m_maxKey});
        if (st.step())
            for (int s = 0; s < m_source.sums.size(); ++s) {
                const QVariant v = st.value(s);
                g.values[1 + s] = v.isNull() ? QVariant() : QVariant(v.toDouble());
            }
        st.reset();
    } catch (const DbError&) {
        // A total that cannot be read is shown blank, as the rows are.
    }
}

QVariant ReportData::groupValue(int group, int column) const
{
    if (group < 0 || group >= m_groups.size())
        return {};
    if (m_connection && column > 0 && !m_summed[group])
        sumGroup(group);
    return m_groups[group].values.value(column);
}
