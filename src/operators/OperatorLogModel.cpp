/*
 * Shows the operator log's recordset as a five-column grid in which only the edit row takes
 * typing. setRecordset ties the recordset's change signals to a full reset, while rows appended in
 * the background are announced as an insert. data reads either a stored row or, for the edit row
 * while the recordset edits, the recordset's current values, and formats dates and times. setData
 * parses the text with OperatorLogRows::ParseEntry and writes it with m_typing set, so the write's
 * own change signals do not reset the grid; refusals go out through entryRefused.
 */
#include "operators/OperatorLogModel.h"

#include "data/Codecs.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "operators/OperatorLogRows.h"

const QStringList& OperatorLogModel::Columns()
{
    // The order fixes data()'s switch: columns 1 and 3 are dates, 2 and 4 are times.
    static const QStringList columns = {QStringLiteral("OCode"), QStringLiteral("LoginDate"),
                                        QStringLiteral("LoginTime"), QStringLiteral("LogoutDate"),
                                        QStringLiteral("LogoutTime")};
    return columns;
}

OperatorLogModel::OperatorLogModel(QObject* parent) : QAbstractTableModel(parent) {}

void OperatorLogModel::setRecordset(Recordset* rs)
{
    beginResetModel();
    // Drops every connection from the old recordset, so its signals no longer reset this model.
    if (m_rs)
        disconnect(m_rs, nullptr, this, nullptr);
    m_rs = rs;
    // The edit row indexed the old recordset's rows, so it is cleared.
    m_editRow = -1;
    if (m_rs) {
        // A small table: any change of its rows shows anew.
        for (auto signal : {&Recordset::reset, &Recordset::editModeChanged})
            connect(m_rs, signal, this, &OperatorLogModel::resetAll);
        connect(m_rs, &Recordset::rowChanged, this, &OperatorLogModel::resetAll);
        connect(m_rs, &Recordset::rowInserted, this, &OperatorLogModel::resetAll);
        connect(m_rs, &Recordset::rowRemoved, this, &OperatorLogModel::resetAll);
        // Keys read in the background join the end; nobody is typing while they do.
        connect(m_rs, &Recordset::rowsAppended, this, [this](int first, int last) {
            beginInsertRows({}, first, last);
            endInsertRows();
        });
    }
    endResetModel();
}

void OperatorLogModel::resetAll()
{
    // A value being typed changes one cell, not the grid.
    if (m_typing)
        return;
    beginResetModel();
    endResetModel();
}

void OperatorLogModel::setEditRow(int row)
{
    // Changing the edit row changes which rows are editable and which values show, so the whole
    // grid resets.
    beginResetModel();
    m_editRow = row;
    endResetModel();
}

bool OperatorLogModel::adding() const
{
    return m_rs && m_rs->editMode() == Recordset::EditMode::Add;
}

int OperatorLogModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_rs)
        return 0;
    // While adding, one extra row follows the last record: with 10 records there are 11 rows, and
    // row 10 is the new one.
    return m_rs->recordCount() + (adding() ? 1 : 0);
}

int OperatorLogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(Columns().size());
}

QVariant OperatorLogModel::rowValue(int row, int column) const
{
    const QString& name = Columns()[column];
    // The row being typed shows what was typed so far.
    if (row == m_editRow && m_rs->editMode() != Recordset::EditMode::None)
        return m_rs->value(name);
    // A row past the records, such as the new row when it is not the edit row, shows empty.
    if (row >= m_rs->recordCount())
        return {};
    return m_rs->valueAt(row, m_rs->fieldIndex(name));
}

QVariant OperatorLogModel::data(const QModelIndex& index, int role) const
{
    if (!m_rs || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QVariant v = rowValue(index.row(), index.column());
    if (v.isNull() || !v.isValid())
        return QString();
    switch (index.column()) {
    case 1:
    case 3:
        // An open session has no logout date yet.
        return v.toInt() == 0 && index.column() == 3 ? QString() : FormatDayNumber(v.toInt());
    case 2:
    case 4:
        return FormatTimeOfDay(v.toInt());
    default:
        return v;
    }
}

QVariant OperatorLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    static const QStringList captions = {
        QStringLiteral("User ID"), QStringLiteral("Login Date"), QStringLiteral("Login Time"),
        QStringLiteral("Logout Date"), QStringLiteral("Logout Time")};
    return captions.value(section);
}

Qt::ItemFlags OperatorLogModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the edit row is editable; every other row only shows.
    if (index.isValid() && index.row() == m_editRow)
        f |= Qt::ItemIsEditable;
    return f;
}

bool OperatorLogModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_rs || role != Qt::EditRole || !index.isValid() || index.row() != m_editRow)
        return false;
    QString why;
    const QString& column = Columns()[index.column()];
    const std::optional<QVariant> v = OperatorLogRows::ParseEntry(column, value.toString(), &why);
    if (!v) {
        Q_EMIT entryRefused(why);
        return false;
    }
    // m_typing covers only the write, so resetAll skips the signals setValue may emit; it is
    // cleared on both the success and the error path.
    m_typing = true;
    try {
        m_rs->setValue(column, *v);
    } catch (const DbError& e) {
        m_typing = false;
        // A value the recordset refuses is reported like a parse refusal, and the cell keeps its
        // value.
        Q_EMIT entryRefused(e.text());
        return false;
    }
    m_typing = false;
    Q_EMIT dataChanged(index, index);
    return true;
}
