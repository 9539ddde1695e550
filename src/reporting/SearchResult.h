#pragma once

#include "data/KeyList.h"
#include "data/RowPages.h"
#include "reporting/SearchCatalogue.h"
#include "reporting/SearchCriteria.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>
#include <functional>

class Connection;

// The rows of a table that satisfy a criteria, as a results window lists them. Only the
// matching rows' keys are held (a snapshot of which rows matched, in the table's order):
// opening reads the first ones and the rest follow while the program is idle, so the
// first rows show before every key is read; the columns are read a page at a time as a
// grid asks for them. Rows are deleted by key (rowid for a table
// without one). Positions count from 1, with BOF and EOF as the record windows have them.
class SearchResult : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kPageRows = 256;

    SearchResult(Connection& connection, const SearchTable& table, const CompiledCriteria& criteria,
                 QObject* parent = nullptr);

    const SearchTable& table() const { return m_table; }
    // Runs the query; the first row becomes current (none when the result is empty).
    void open();
    // Runs it again and starts from the first row.
    void requery() { open(); }

    // Rows listed so far: all of them once allKeysRead().
    int recordCount() const { return m_keys.size(); }
    bool allKeysRead() const { return m_keys.complete(); }
    bool bof() const { return m_keys.isEmpty() || m_pos < 0; }
    bool eof() const { return m_keys.isEmpty() || m_pos >= m_keys.size(); }
    int absolutePosition() const { return (bof() || eof()) ? 0 : m_pos + 1; }
    // "Record: None", "Record: End of File", "Record: Beginning of File" or "Record: n".
    QString statusText() const;
    qint64 keyAt(int row) const { return row >= 0 && row < m_keys.size() ? m_keys.at(row) : 0; }
    qint64 currentKey() const { return (bof() || eof()) ? 0 : m_keys.at(m_pos); }
    // The current row's value of a listed column, read from the database if need be.
    QVariant value(const QString& column) const;

    void moveFirst();
    void moveLast();
    // Next and previous stop at the last and first row; true when the move ran into the
    // end (the window beeps).
    bool moveNext();
    bool movePrevious();
    bool setAbsolutePosition(int position);

    // Asked for each row (by key) just before it is deleted: why it must stay, or "".
    using DeleteGuard = std::function<QString(qint64 key)>;
    // What a Delete All did: how many rows went, and why the others stayed (one reason per
    // kept row, in list order).
    struct DeleteAllResult
    {
        int deleted = 0;
        QStringList kept;
    };

    // Deletes the current row from its table unless the guard keeps it; the row that took
    // its place (or the new last row) becomes current. Returns the guard's reason when the
    // row was kept, "" once deleted. A row that is no longer in the table is an error and
    // the list stays as it is.
    QString deleteCurrent(const DeleteGuard& guard = {});
    // Deletes every listed row that the guard lets go, in one transaction, then runs the
    // query again (kept rows that still match are listed again). progress gets 0 first and
    // then each whole percentage done (halves to even), each once. When a listed row is
    // already gone, nothing is deleted and a DbError says so.
    DeleteAllResult deleteAll(const std::function<void(int)>& progress = {},
                              const DeleteGuard& guard = {});

    // The grid's side.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // After every change of the current row, also at the open (0 when there is none).
    void positionChanged(int position);

private:
    void setPos(int pos);
    const QVector<QVariant>* row(int row) const;
    void fetchPage(int page) const;
    QString keyColumn() const;

    Connection& m_connection;
    const SearchTable& m_table;
    CompiledCriteria m_criteria;
    KeyList m_keys;
    int m_pos = -1;
    QString m_pageSql;
    mutable RowPages m_pages{64};
};
