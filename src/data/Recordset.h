#pragma once

#include "data/KeyList.h"
#include "data/RowPages.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class Connection;

// A client-side static snapshot of a query: the whole result is read and the statement
// finished before open() returns, so other connections' changes show only after
// requery(). Positions count from 1. When it is given its table and key column (the
// key, or "rowid" for a table without one, must be among the selected columns), rows
// can be added, edited and deleted; each write goes by key, writes only the changed
// columns, and is guarded by their old values, so a row changed or deleted meanwhile
// by someone else is an error and the typed values stay for another try.
//
// With rows on demand (an integer key is needed) only the keys are held: the first keys
// are read by open(), the rest a slice at a time while the program is idle, from a read
// snapshot of their own taken at open(), so positions and the count are those of that
// moment as before. Row values are read a page at a time as they are asked for, as the
// file holds them then; a row deleted elsewhere meanwhile reads empty but for its key.
// Moves past the keys read so far read on until there. The last rows are reached from the
// end without counting the rows first: until counted() the current row is known by its
// place from the end (positionKnown() false), and absolutePosition() waits for the count.
class Recordset : public QObject
{
    Q_OBJECT
public:
    enum class EditMode
    {
        None,
        Edit,
        Add
    };

    Recordset(Connection& connection, const QString& sql, const QVariantList& params = {},
              const QString& table = {}, const QString& key = {}, QObject* parent = nullptr);

    // Takes effect at the next open().
    void setRowsOnDemand(bool on) { m_onDemand = on; }
    bool rowsOnDemand() const { return m_onDemand; }
    // Rows read by one page query (100 unless set); takes effect at the next open(). A grid
    // that shows a few rows at a time reads no more than it shows.
    void setPageRows(int rows);
    // Every key of the open rows has been read (always so without rows on demand).
    bool allKeysRead() const { return !m_paged || m_keys.complete(); }
    // Reads the keys not read yet now.
    void readAllKeys();

    void open();
    // Re-reads the rows; the position goes back to the row it was on (by key) when it is
    // still there, else to the first row.
    void requery();
    void setQuery(const QString& sql, const QVariantList& params);
    bool isOpen() const { return m_open; }

    // Rows read so far: all of them unless keys are still being read.
    int recordCount() const { return m_paged ? m_keys.size() : int(m_rows.size()); }
    int fieldCount() const { return int(m_names.size()); }
    QString fieldName(int column) const { return m_names.value(column); }
    QStringList fieldNames() const { return m_names; }
    int fieldIndex(const QString& name) const;
    QString table() const { return m_table; }
    QString keyColumn() const { return m_key; }

    bool bof() const { return m_back == 0 && (recordCount() == 0 || m_pos < 0); }
    bool eof() const { return m_back == 0 && (recordCount() == 0 || m_pos >= recordCount()); }
    // 1..recordCount, or 0 before the first and after the last row. Waits for the count of
    // the rows when the current row is known only from the end.
    int absolutePosition() const;
    // The current row's position is known without waiting (see absolutePosition()).
    bool positionKnown() const { return m_back == 0; }
    // recordCount() is the number of rows, not only of those read so far.
    bool countKnown() const { return !m_paged || m_keys.sizeKnown(); }
    // The current row's place from the end (1: the last) when its position is not known.
    int positionFromEnd() const { return m_back; }
    // After open(): the row that stood fromEnd rows from the end, found again by its key
    // among the last rows when it is still there, else the row at that place; read from the
    // end without counting the rows. False (nothing moved) when the rows cannot be read from
    // the end.
    bool moveFromEnd(int fromEnd, const QVariant& key);
    bool setAbsolutePosition(int position);
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();

    // The current row's value (the edit buffer while editing or adding).
    QVariant value(int column) const;
    QVariant value(const QString& name) const;
    QVariant valueAt(int row, int column) const; // row from 0, snapshot values
    QVariant keyAt(int row) const;

    // Bookmarks are the row's key.
    QVariant bookmark() const;
    bool moveToBookmark(const QVariant& bookmark);
    // 1-based, 0 when absent; reads the remaining keys when it is not among those read.
    int positionOfKey(const QVariant& key);

    // Moves to the next row at or after (or before, backwards) the 1-based start whose
    // column matches; not found leaves the position at EOF (or BOF).
    bool find(const QString& column, const std::function<bool(const QVariant&)>& match, int start,
              bool forward = true);

    EditMode editMode() const { return m_mode; }
    void addNew();
    void edit();
    // Enters edit mode on the current row when not yet editing or adding.
    void setValue(const QString& name, const QVariant& value);
    bool isChanged(const QString& name) const;
    void update();
    void cancelUpdate();
    // Deletes the current row by key; the position stays on the row that took its place
    // (or the new last row).
    void deleteCurrent();
    // Deletes every row of the snapshot by key in one transaction; progress gets 0..100.
    void deleteAll(const std::function<void(int)>& progress = {});

Q_SIGNALS:
    void reset();
    void rowChanged(int row);
    void rowInserted(int row);
    void rowRemoved(int row);
    // Keys read in the background joined the end.
    void rowsAppended(int first, int last);
    // The rows were counted: recordCount() and the position are those of every row now.
    void counted();
    void positionChanged(int position);
    void editModeChanged();

private:
    void requireWritable() const;
    void requireCurrent() const;
    int writableIndex(const QString& name) const;
    void setPos(int pos);
    void setMode(EditMode m);
    // The row's values (snapshot or page read); nullptr out of range.
    const QVector<QVariant>* rowAt(int row) const;
    const QVector<QVariant>* currentRow() const;
    // Pages of the rows read from the end have negative numbers: -1 holds the last rows.
    const QVector<QVariant>* rowFromEnd(int fromEnd) const;
    void readPage(int page) const;
    void readRows(int page, const QVector<qint64>& keys) const;
    // The position without waiting for a count (0 while it is not known).
    int shownPosition() const;
    void setBack(int fromEnd);
    // The place from the end becomes a position once the rows are counted.
    void settle();

    Connection& m_connection;
    QString m_sql;
    QVariantList m_params;
    QString m_table;
    QString m_key;
    int m_keyColumn = -1;
    bool m_open = false;
    QStringList m_names;
    QStringList m_origins; // table column of each result column, "" when not writable
    QVector<QVector<QVariant>> m_rows;
    // Rows on demand.
    bool m_onDemand = false;
    bool m_paged = false; // rows on demand, as open() found it could
    KeyList m_keys;
    QString m_pageSql;
    int m_pageRows;
    int m_nextPageRows;
    mutable RowPages m_pages{8};
    int m_pos = -1;
    // > 0: the current row stands that many rows from the end, its position not known yet.
    int m_back = 0;
    EditMode m_mode = EditMode::None;
    QVector<QVariant> m_buffer;
    QVector<QVariant> m_original; // the row as it was when the edit began
    QSet<int> m_changed;
};
