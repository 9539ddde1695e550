/*
 * Shows one station's bookings as a table that reads rows lazily. KeyList holds the booking
 * numbers in order and signals as more arrive; RowPages keeps rows in pages of kPageRows keys, up
 * to kKeptPages pages. data() reaches a row through rowAt, which on a miss reads the whole page
 * with one keyed query; setStation resets keys and pages together and starts a new key list.
 */
#include "inventory/StationBookingsModel.h"

#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Statement.h"

namespace {
// kDateColumn, the customer column in data() and kCaptions all index this list, so their orders
// must stay in step.
const char* const kColumns = "BookNo,ComNo,MemNo,CustIC,BDate,BDur,OLog";
constexpr int kColumnCount = 7;
constexpr int kDateColumn = 4;
const char* const kCaptions[kColumnCount] = {"Booking ID",   "Computer ID",  "Membership ID",
                                             "Customer ID",  "Booking Date", "Booking Duration",
                                             "Last Operator"};
} // namespace

StationBookingsModel::StationBookingsModel(QObject* parent) : QAbstractTableModel(parent)
{
    // The page holding the first appended row may be cached with fewer rows than it now has. With
    // 200 keys and rows 200 to 255 appended, page 1 (rows 128 to 255) held 72 rows and is dropped
    // so the next read refetches it.
    connect(&m_keys, &KeyList::appended, this, [this](int first, int last) {
        // The page that held the old last rows grows.
        m_pages.remove(first / kPageRows);
        beginInsertRows({}, first, last);
        endInsertRows();
    });
}

void StationBookingsModel::clear()
{
    setStation(nullptr, QVariant());
}

void StationBookingsModel::setStation(Connection* connection, const QVariant& comNo)
{
    // The reset brackets every change to connection, keys and pages so a view never sees them out
    // of step.
    beginResetModel();
    m_connection = connection;
    m_comNo = comNo;
    m_keys.clear();
    m_pages.clear();
    // A null QVariant counts as no station as well as an invalid one.
    if (connection && comNo.isValid() && !comNo.isNull()) {
        try {
            m_keys.start(
                *connection,
                QStringLiteral("SELECT BookNo FROM Booking WHERE ComNo=?1 ORDER BY BookNo"),
                {comNo});
        } catch (const DbError&) {
            // The grid stays empty; the window's own commands report database failures.
            m_keys.clear();
        }
    }
    endResetModel();
}

int StationBookingsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_keys.size();
}

int StationBookingsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

void StationBookingsModel::fetchPage(int page) const
{
    const int first = page * kPageRows;
    const QVector<qint64> keys = m_keys.mid(first, kPageRows);
    // Rows start blank and sized to the page's keys, so a failed read still leaves a page that
    // rowAt can index.
    RowPages::Rows rows(keys.size(), QVector<QVariant>(kColumnCount));
    if (m_connection && !keys.isEmpty()) {
        try {
            Statement& st =
                m_connection->cached(QStringLiteral("SELECT %1 FROM Booking WHERE BookNo IN (%2)")
                                         .arg(QLatin1String(kColumns), KeySlots(kPageRows)));
            rows = ReadRowsByKey(st, 1, kPageRows, keys, 0, 0, kColumnCount);
        } catch (const DbError&) {
            // Rows that cannot be read show empty.
        }
    }
    // The page is stored even after a failed read, so blank rows are not read again on every
    // paint.
    m_pages.insert(page, std::move(rows));
}

const QVector<QVariant>& StationBookingsModel::rowAt(int row) const
{
    const int page = row / kPageRows;
    const RowPages::Rows* rows = m_pages.find(page);
    if (!rows) {
        fetchPage(page);
        rows = m_pages.find(page);
    }
    // row % kPageRows is the row's place in its page: row 300 is entry 44 of page 2.
    return (*rows)[row % kPageRows];
}

QVariant StationBookingsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_keys.size() || index.column() >= kColumnCount)
        return {};
    // Only the customer column is left-aligned; all others align right.
    if (role == Qt::TextAlignmentRole)
        return index.column() == 3 ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                   : int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const QVariant v = rowAt(index.row()).value(index.column());
    // A null column shows as an empty string rather than a null value.
    if (v.isNull())
        return QString();
    // The date column holds a day number, shown through FormatDayNumber.
    if (index.column() == kDateColumn)
        return FormatDayNumber(v.toInt());
    return v.toString();
}

QVariant StationBookingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Row headers count from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= kColumnCount)
        return {};
    return QString::fromLatin1(kCaptions[section]);
}
