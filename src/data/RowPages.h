#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

class Statement;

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

// A page is read by its keys: a statement selecting "... WHERE key IN (KeySlots(n))" with n
// key slots.
QString KeySlots(int slotCount);
// Binds the keys to the statement's slotCount slots from parameter keyParam on (NULL in the
// slots left over), runs it and places each row by its key (result column keyColumn): the
// rows come in the keys' order, each with the result columns from firstColumn on, columns
// of them. A key whose row is no longer there reads as NULLs.
RowPages::Rows ReadRowsByKey(Statement& st, int keyParam, int slotCount,
                             const QVector<qint64>& keys, int keyColumn, int firstColumn,
                             int columns);
