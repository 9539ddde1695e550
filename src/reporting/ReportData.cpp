#include "reporting/ReportData.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Statement.h"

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

void ReportData::load(Connection& connection, const QString& countSql, const QString& detailSql,
                      const QVariantList& params, const QString& groupColumn,
                      const QVector<Sum>& sums, const std::function<void(int)>& progress)
{
    clear();
    const int expected = countSql.isEmpty() ? 0 : connection.scalar(countSql, params).toInt();
    Statement st(connection, detailSql);
    st.bindAll(params);
    const int n = st.columnCount();
    for (int c = 0; c < n; ++c)
        m_detailFields << st.columnName(c);
    const int groupCol = indexOf(m_detailFields, groupColumn);
    if (groupCol < 0)
        throw DbError(QStringLiteral("The report has no column %1.").arg(groupColumn));
    m_groupFields << m_detailFields[groupCol];
    const QVector<int> sumCols = sumColumns(sums);
    if (expected > 0)
        m_offsets.reserve(expected);

    QVector<double> totals(sumCols.size());
    QVector<bool> anyValue(sumCols.size());
    auto closeGroup = [&] {
        if (m_groups.isEmpty())
            return;
        Group& g = m_groups.last();
        g.rowCount = m_rowCount - g.firstRow;
        for (int i = 0; i < sumCols.size(); ++i)
            g.values[1 + i] = anyValue[i] ? QVariant(totals[i]) : QVariant();
    };

    int lastPercent = -1;
    while (st.step()) {
        const QVariant key = st.value(groupCol);
        if (m_groups.isEmpty() || m_groups.last().values[0] != key) {
            closeGroup();
            Group g;
            g.values.resize(1 + sumCols.size());
            g.values[0] = key;
            g.firstRow = m_rowCount;
            m_groups.append(g);
            totals.fill(0);
            anyValue.fill(false);
        }
        appendRow(st);
        for (int i = 0; i < sumCols.size(); ++i) {
            const QVariant v = st.value(sumCols[i]);
            if (!v.isNull()) {
                totals[i] += v.toDouble();
                anyValue[i] = true;
            }
        }
        // Room for the whole result once the size of a row is known, so the block does
        // not grow by doubling.
        if (m_rowCount == 1024 && expected > m_rowCount)
            m_packed.reserve(m_packed.size() / m_rowCount * expected * 11 / 10);
        if (progress && expected > 0 && (m_rowCount & 1023) == 0) {
            const int percent = int(qint64(m_rowCount) * 100 / expected);
            if (percent != lastPercent && percent < 100)
                progress(lastPercent = percent);
        }
    }
    closeGroup();
    m_packed.squeeze();
    if (progress && expected > 0)
        progress(100);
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
    const char* p = m_packed.constData() + m_offsets[row];
    for (int c = 0; c < m_detailFields.size(); ++c)
        values.append(unpack(p));
    return values;
}

QVariant ReportData::groupValue(int group, int column) const
{
    if (group < 0 || group >= m_groups.size())
        return {};
    return m_groups[group].values.value(column);
}
