/*
 * Shows a Recordset as a flat table for Qt views: the rows are the recordset's rows read so far,
 * and the columns are the fields not hidden, in result order. Recordset signals are turned into
 * the model's reset, insert, remove and change notifications, so a view follows edits and keys
 * read in the background. Display values are formatted by the kind set for a column, or else by
 * the kind stored for its name; the edit role returns raw values.
 */
#include "data/RecordsetModel.h"

#include "data/Codecs.h"

namespace {
// How the database's own columns are shown when a window gives no kind: dates and times
// are stored as numbers and must never reach a grid raw.
RecordsetModel::Kind storedKind(const QString& column)
{
    using K = RecordsetModel::Kind;
    // Lookup is by lowercase field name; any name not listed is Plain.
    static const QHash<QString, K> kinds = {
        {QStringLiteral("bdate"), K::Date},      {QStringLiteral("medate"), K::Date},
        {QStringLiteral("oregdate"), K::Date},   {QStringLiteral("asdate"), K::Date},
        {QStringLiteral("hpdate"), K::Date},     {QStringLiteral("hwedate"), K::Date},
        {QStringLiteral("sddate"), K::Date},     {QStringLiteral("spdate"), K::Date},
        {QStringLiteral("idate"), K::Date},      {QStringLiteral("logindate"), K::Date},
        {QStringLiteral("logoutdate"), K::Date}, {QStringLiteral("bstart"), K::Time},
        {QStringLiteral("bend"), K::Time},       {QStringLiteral("logintime"), K::Time},
        {QStringLiteral("logouttime"), K::Time}, {QStringLiteral("pay"), K::Money},
        {QStringLiteral("opay"), K::Money},      {QStringLiteral("curusage"), K::Money},
        {QStringLiteral("maxusage"), K::Money},  {QStringLiteral("hucost"), K::Money},
        {QStringLiteral("sucost"), K::Money},    {QStringLiteral("bdone"), K::YesNo},
        {QStringLiteral("mpass"), K::Masked},    {QStringLiteral("loginpass"), K::Masked},
        {QStringLiteral("idlepass"), K::Masked},
    };
    return kinds.value(column, K::Plain);
}
} // namespace

RecordsetModel::RecordsetModel(Recordset* recordset, QObject* parent) : QAbstractTableModel(parent)
{
    setRecordset(recordset);
}

void RecordsetModel::setRecordset(Recordset* rs)
{
    beginResetModel();
    // The previous recordset's signals are cut off so that it no longer drives this model.
    if (m_rs)
        disconnect(m_rs, nullptr, this, nullptr);
    m_rs = rs;
    if (m_rs) {
        // The columns may differ after a reset, so they are rebuilt inside the model reset.
        connect(m_rs, &Recordset::reset, this, [this] {
            beginResetModel();
            rebuildColumns();
            endResetModel();
        });
        connect(m_rs, &Recordset::rowChanged, this, [this](int row) {
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
        });
        connect(m_rs, &Recordset::rowInserted, this, [this](int row) {
            beginInsertRows({}, row, row);
            endInsertRows();
        });
        connect(m_rs, &Recordset::rowRemoved, this, [this](int row) {
            beginRemoveRows({}, row, row);
            endRemoveRows();
        });
        // Keys read in the background raise rowCount(), and the view is told of each new range.
        connect(m_rs, &Recordset::rowsAppended, this, [this](int first, int last) {
            beginInsertRows({}, first, last);
            endInsertRows();
        });
    }
    rebuildColumns();
    endResetModel();
}

void RecordsetModel::rebuildColumns()
{
    m_visible.clear();
    if (!m_rs)
        return;
    // m_visible maps each shown column to its field index; hidden names are compared in lowercase.
    for (int c = 0; c < m_rs->fieldCount(); ++c)
        if (!m_hidden.contains(m_rs->fieldName(c).toLower()))
            m_visible.append(c);
}

void RecordsetModel::setCaption(const QString& column, const QString& caption)
{
    m_captions.insert(column.toLower(), caption);
    // The max keeps a valid range of 0..0 when no column is shown.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

void RecordsetModel::setKind(const QString& column, Kind kind)
{
    m_kinds.insert(column.toLower(), kind);
}

void RecordsetModel::hideColumn(const QString& column)
{
    // Hiding shifts every later column, so the whole model is reset.
    beginResetModel();
    m_hidden.insert(column.toLower());
    rebuildColumns();
    endResetModel();
}

int RecordsetModel::sourceColumn(int visibleColumn) const
{
    // Gives -1 outside the shown columns; valueAt() and fieldName() answer -1 with empty values.
    return m_visible.value(visibleColumn, -1);
}

int RecordsetModel::rowCount(const QModelIndex& parent) const
{
    // Only the keys read so far are counted, so the count grows with rowsAppended.
    return (parent.isValid() || !m_rs) ? 0 : m_rs->recordCount();
}

int RecordsetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

QVariant RecordsetModel::data(const QModelIndex& index, int role) const
{
    if (!m_rs || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int c = sourceColumn(index.column());
    const QVariant v = m_rs->valueAt(index.row(), c);
    // Editors get the raw value, not the formatted text.
    if (role == Qt::EditRole)
        return v;
    const QString name = m_rs->fieldName(c).toLower();
    // A kind set by setKind() wins over the stored one.
    switch (m_kinds.value(name, storedKind(name))) {
    case Kind::Date:
        // An empty date stays blank, while a null time or money value formats as zero.
        return v.isNull() ? QString() : FormatDayNumber(v.toInt());
    case Kind::Time:
        return FormatTimeOfDay(v.toInt());
    case Kind::Money:
        return FormatMoney(v.toDouble());
    case Kind::YesNo:
        return v.toInt() ? QStringLiteral("Yes") : QStringLiteral("No");
    case Kind::Masked:
        // The value itself never reaches the view; any non-empty value shows as a fixed mask.
        return v.toString().isEmpty() ? QString() : QStringLiteral("********");
    case Kind::Plain:
        break;
    }
    return v;
}

QVariant RecordsetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Rows are numbered from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (!m_rs)
        return {};
    const QString name = m_rs->fieldName(sourceColumn(section));
    // Uses the caption set for the lowercase name, or else the field's own name.
    return m_captions.value(name.toLower(), name);
}
