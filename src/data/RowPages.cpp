#include "data/RowPages.h"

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
