#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

class Connection;

// The entries of a lookup list: one column of a table in its order, read a page at a time as
// the list is scrolled (the view asks for more), so that a list over every member opens as
// quickly as one over a few stations. Table and column names come from the window's code.
class LookupModel : public QAbstractListModel
{
    Q_OBJECT
public:
    LookupModel(const QString& table, const QString& column, QObject* parent = nullptr);

    // Forgets the entries and reads the first page again (Refresh); nullptr: no entries.
    void reset(Connection* connection);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // An entry asked for by its text is looked for among the entries read, in one step.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith |
                                                                Qt::MatchWrap)) const override;

    // The table holds the text as an entry, whether read yet or not.
    bool holds(const QString& text) const;
    bool allRead() const { return m_complete; }
    QString table() const { return m_table; }
    QString column() const { return m_column; }

private:
    // The next page of entries (the first at a reset).
    QStringList readPage();
    void add(const QStringList& texts);

    QString m_table, m_column;
    Connection* m_connection = nullptr;
    // The column is the table's own integer key: pages are read by it alone.
    bool m_isKey = false;
    QStringList m_texts;
    QHash<QString, int> m_rows;       // first row of each text as read
    QHash<QString, int> m_foldedRows; // the same, by the text in lower case
    QVariant m_lastValue, m_lastRowId;
    bool m_complete = true;
};
