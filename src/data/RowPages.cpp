/*
 * Holds recent pages of rows, with m_order listing page numbers least recently used first: find
 * moves a hit to the end and insert drops pages from the front. ReadRowsByKey fills a page through
 * fixed IN slots, placing each result row at its key's index.
 */
#include "data/RowPages.h"

#include "data/Statement.h"

#include <QStringList>

const RowPages::Rows* RowPages::find(int page)
{
    const auto it = m_pages.constFind(page);
    if (it == m_pages.constEnd())
        return nullptr;
    if (m_order.last() != page) {
        m_order.removeOne(page);
        m_order.append(page);
    }
    return &*it;
}

void RowPages::insert(int page, Rows rows)
{
    // With m_kept 3 and pages 1, 2, 3 held, inserting 4 drops page 1; the isEmpty test ends the
    // loop when m_kept is zero or less.
    while (!m_order.isEmpty() && m_order.size() >= m_kept)
        m_pages.remove(m_order.takeFirst());
    m_pages.insert(page, std::move(rows));
    m_order.append(page);
}

void RowPages::remove(int page)
{
    if (m_pages.remove(page))
        m_order.removeOne(page);
}

void RowPages::clear()
{
    m_pages.clear();
    m_order.clear();
}

QString KeySlots(int slotCount)
{
    QStringList marks;
    for (int i = 0; i < slotCount; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

RowPages::Rows ReadRowsByKey(Statement& st, int keyParam, int slotCount,
                             const QVector<qint64>& keys, int keyColumn, int firstColumn,
                             int columns)
{
    const int count = int(keys.size());
    QHash<qint64, int> slot;
    slot.reserve(count);
    // Slots past the key count get NULL, which an IN list never matches.
    for (int i = 0; i < slotCount; ++i)
        st.bind(keyParam + i, i < count ? QVariant(keys[i]) : QVariant());
    for (int i = 0; i < count; ++i)
        slot.insert(keys[i], i);
    RowPages::Rows rows(count, QVector<QVariant>(columns));
    while (st.step()) {
        const auto at = slot.constFind(st.value(keyColumn).toLongLong());
        if (at == slot.constEnd())
            continue;
        QVector<QVariant>& r = rows[*at];
        for (int c = 0; c < columns; ++c)
            r[c] = st.value(firstColumn + c);
    }
    st.reset();
    return rows;
}
