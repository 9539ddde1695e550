#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class Connection;

// A client-side static snapshot of a query: the whole result is read and the statement
// finished before open() returns, so other connections' changes show only after
// requery(). Positions count from 1. When it is given its table and key column (the
// key, or "rowid" for a table without one, must be among the selected columns), rows
// can be added, edited and deleted; each write goes by key, writes only the changed
// columns, and is guarded by their old values, so a row changed or deleted meanwhile
// by someone else is an error and the typed values stay for another try.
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

    void open();
    // Re-reads the rows; the position goes back to the row it was on (by key) when it is
    // still there, else to the first row.
    void requery();
    void setQuery(const QString& sql, const QVariantList& params);
    bool isOpen() const { return m_open; }

    int recordCount() const { return int(m_rows.size()); }
    int fieldCount() const { return int(m_names.size()); }
    QString fieldName(int column) const { return m_names.value(column); }
    QStringList fieldNames() const { return m_names; }
    int fieldIndex(const QString& name) const;
    QString table() const { return m_table; }
    QString keyColumn() const { return m_key; }

    bool bof() const { return m_rows.isEmpty() || m_pos < 0; }
    bool eof() const { return m_rows.isEmpty() || m_pos >= m_rows.size(); }
    // 1..recordCount, or 0 before the first and after the last row.
    int absolutePosition() const { return (bof() || eof()) ? 0 : m_pos + 1; }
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
    int positionOfKey(const QVariant& key) const; // 1-based, 0 when absent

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
    void positionChanged(int position);
    void editModeChanged();

private:
    void requireWritable() const;
    void requireCurrent() const;
    int writableIndex(const QString& name) const;
    void setPos(int pos);
    void setMode(EditMode m);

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
    int m_pos = -1;
    EditMode m_mode = EditMode::None;
    QVector<QVariant> m_buffer;
    QSet<int> m_changed;
};
