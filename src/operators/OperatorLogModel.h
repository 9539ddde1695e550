#pragma once

#include <QAbstractTableModel>
#include <QPointer>

class Recordset;

// The operator log in a grid that is also its editor: the row being added or edited is
// typed into, every other row only shows. Dates show as "dd-mm-yyyy" (an open session's
// logout date empty), times as "hh:mm"; typed values are checked before they reach the
// row, and a refused one is reported through entryRefused.
class OperatorLogModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The log's columns in grid order; the recordset may hold others (its rowid).
    static const QStringList& Columns();

    explicit OperatorLogModel(QObject* parent = nullptr);
    void setRecordset(Recordset* rs);
    // The grid row that takes typing: a row of the recordset, the new row after the last
    // (while adding), or -1 for none.
    void setEditRow(int row);
    int editRow() const { return m_editRow; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void entryRefused(const QString& why);

private:
    void resetAll();
    bool adding() const;
    QVariant rowValue(int row, int column) const;

    QPointer<Recordset> m_rs;
    int m_editRow = -1;
    bool m_typing = false;
};
