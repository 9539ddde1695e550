#include "ReportData.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Statement.h"

namespace {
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
    m_detailFields.clear();
    m_groupFields.clear();
    m_groups.clear();
    m_cells.clear();
    m_rowCount = 0;

    const int expected = countSql.isEmpty() ? 0 : connection.scalar(countSql, params).toInt();
    Statement st(connection, detailSql);
    st.bindAll(params);
    const int n = st.columnCount();
    for (int c = 0; c < n; ++c)
        m_detailFields << st.columnName(c);
    const int groupCol = indexOf(m_detailFields, groupColumn);
    if (groupCol < 0)
        throw DbError(QStringLiteral("The report has no column %1.").arg(groupColumn));
    QVector<int> sumCols;
    m_groupFields << m_detailFields[groupCol];
    for (const Sum& s : sums) {
        const int c = indexOf(m_detailFields, s.column);
        if (c < 0)
            throw DbError(QStringLiteral("The report has no column %1.").arg(s.column));
        sumCols << c;
        m_groupFields << s.name;
    }
    if (expected > 0)
        m_cells.reserve(qsizetype(expected) * n);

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
        for (int c = 0; c < n; ++c)
            m_cells.append(st.value(c));
        const QVariant* row = m_cells.constData() + qsizetype(m_rowCount) * n;
        for (int i = 0; i < sumCols.size(); ++i) {
            const QVariant& v = row[sumCols[i]];
            if (!v.isNull()) {
                totals[i] += v.toDouble();
                anyValue[i] = true;
            }
        }
        ++m_rowCount;
        if (progress && expected > 0 && (m_rowCount & 1023) == 0) {
            const int percent = int(qint64(m_rowCount) * 100 / expected);
            if (percent != lastPercent && percent < 100)
                progress(lastPercent = percent);
        }
    }
    closeGroup();
    if (progress && expected > 0)
        progress(100);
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
    return m_cells[qsizetype(row) * n + column];
}

QVariant ReportData::groupValue(int group, int column) const
{
    if (group < 0 || group >= m_groups.size())
        return {};
    return m_groups[group].values.value(column);
}
