#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSet>

#include "data/Recordset.h"

// A recordset in a grid. Columns can carry captions, be hidden, or be masked. Dates, times,
// money, yes/no and passwords of the database's own columns are shown as the program
// shows them (a password never in clear); a window may give a column another kind.
class RecordsetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class Kind
    {
        Plain,
        Date,
        Time,
        Money,
        YesNo,
        Masked
    };

    explicit RecordsetModel(Recordset* recordset = nullptr, QObject* parent = nullptr);
    void setRecordset(Recordset* recordset);
    Recordset* recordset() const { return m_rs; }

    void setCaption(const QString& column, const QString& caption);
    void setKind(const QString& column, Kind kind);
    void hideColumn(const QString& column);
    // Source column of a visible column.
    int sourceColumn(int visibleColumn) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void rebuildColumns();

    QPointer<Recordset> m_rs;
    QVector<int> m_visible;
    QHash<QString, QString> m_captions;
    QHash<QString, Kind> m_kinds;
    QSet<QString> m_hidden;
};
