#include "reporting/SearchCursor.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Statement.h"

namespace {
// Some ten milliseconds of rows read in key order.
constexpr qint64 kNearKeys = 10000;
} // namespace

SearchCursor::SearchCursor(Connection& connection, const SearchTable& table)
    : m_connection(connection), m_table(table), m_nearKeys(kNearKeys)
{
}

void SearchCursor::reset()
{
    m_state = State::First;
    m_place.clear();
}

QString SearchCursor::orderList() const
{
    return m_table.order.join(QLatin1Char(','));
}

QString SearchCursor::afterPlace(QVariantList& params) const
{
    // (c1 > v1) OR (c1 IS v1 AND c2 > v2) OR ..., where "greater than NULL" is "not NULL",
    // as NULL sorts first.
    QStringList alternatives;
    QStringList equalSoFar;
    for (int i = 0; i < m_table.order.size(); ++i) {
        const QString& c = m_table.order[i];
        const QVariant& v = m_place.value(i);
        QStringList terms = equalSoFar;
        QVariantList termParams;
        if (v.isNull()) {
            terms << c + QStringLiteral(" IS NOT NULL");
        } else {
            terms << c + QStringLiteral(" > ?");
        }
        alternatives << terms.join(QStringLiteral(" AND "));
        for (int j = 0; j < i; ++j)
            params << m_place.value(j);
        if (!v.isNull())
            params << v;
        equalSoFar << c + QStringLiteral(" IS ?");
    }
    return QStringLiteral("((") + alternatives.join(QStringLiteral(") OR (")) +
           QStringLiteral("))");
}

std::optional<QVariantList> SearchCursor::firstRow(const QString& where, const QVariantList& params,
                                                   bool notIndexed)
{
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2%3%4 ORDER BY %1 LIMIT 1")
            .arg(orderList(), m_table.name, notIndexed ? QStringLiteral(" NOT INDEXED") : QString(),
                 where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
    Statement& st = m_connection.cached(sql);
    st.bindAll(params);
    if (!st.step())
        return std::nullopt;
    QVariantList row;
    for (int c = 0; c < m_table.order.size(); ++c)
        row << st.value(c);
    st.reset();
    return row;
}

std::optional<QVariantList>
SearchCursor::firstMatch(const QString& where, const QVariantList& params, const QVariant& from)
{
    // A criteria that many rows meet is met soon along the keys, but the engine, which
    // cannot tell how many rows an index gives, would read every one of them through the
    // criteria's index and sort them first. So the rows just ahead are tried in key order
    // first, and only then is the engine left to its own choice, where a criteria met by
    // few rows is quick through its index.
    bool isKey = false;
    const qint64 start = from.toLongLong(&isKey);
    if (m_table.order != QStringList{m_table.key} || !isKey || m_nearKeys <= 0)
        return firstRow(where, params);
    const QString key = m_table.key;
    QVariantList bounded = params;
    bounded << start + m_nearKeys;
    if (auto row = firstRow(QStringLiteral("(%1) AND %2 <= ?").arg(where, key), bounded, true))
        return row;
    // The same question whole: bounding it by key would tempt the engine to walk the keys.
    return firstRow(where, params);
}

SearchCursor::Outcome SearchCursor::find(const CompiledCriteria& criteria)
{
    const auto first = firstRow(QString(), {});
    if (!first)
        return Outcome::Nothing;
    if (auto row = firstMatch(criteria.where, criteria.params,
                              first->value(m_table.order.indexOf(m_table.key)))) {
        m_place = *row;
        m_state = State::OnRow;
        return Outcome::Found;
    }
    m_state = State::PastEnd;
    m_place.clear();
    return Outcome::NoMatch;
}

SearchCursor::Outcome SearchCursor::next(const CompiledCriteria& criteria)
{
    if (m_state == State::PastEnd)
        throw DbError(QStringLiteral("The last search went past the last record, so there is no "
                                     "next one. Choose Find to search again from the first "
                                     "record."));
    if (m_state == State::First) {
        const auto first = firstRow(QString(), {});
        if (!first)
            return Outcome::Nothing;
        m_place = *first;
        m_state = State::OnRow;
    }
    QVariantList params;
    const QString after = afterPlace(params);
    QVariantList withCriteria = params;
    withCriteria << criteria.params;
    if (auto row = firstMatch(after + QStringLiteral(" AND (") + criteria.where + QLatin1Char(')'),
                              withCriteria, m_place.value(m_table.order.indexOf(m_table.key)))) {
        m_place = *row;
        return Outcome::Found;
    }
    const bool lastRow = !firstRow(after, params);
    m_state = State::PastEnd;
    m_place.clear();
    return lastRow ? Outcome::Nothing : Outcome::NoMatch;
}

QVariant SearchCursor::foundKey() const
{
    if (m_state != State::OnRow)
        return {};
    return m_place.value(m_table.order.indexOf(m_table.key));
}
