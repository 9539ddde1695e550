#pragma once

#include <QHash>
#include <QList>
#include <QVariant>
#include <QVector>

// The pages of rows a grid has read lately, so that a long list is read a page at a time
// and only a few pages are held: the page used least recently goes first.
class RowPages
{
public:
    using Rows = QVector<QVector<QVariant>>;

    explicit RowPages(int kept) : m_kept(kept) {}

    // The page when it is held, from now on the one used last; nullptr when it is not.
    const Rows* find(int page);
    // Holds a page just read, letting go of the least recently used beyond the number kept.
    void insert(int page, Rows rows);
    void remove(int page);
    void clear();

private:
    int m_kept;
    QHash<int, Rows> m_pages;
    QList<int> m_order; // least recently used first
};
