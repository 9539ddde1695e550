#pragma once

#include "data/KeyList.h"
#include "data/RowPages.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Connection;

// The bookings of one station in a grid, by booking number. Arriving at a station reads
// only its first booking numbers, the rest follow while the program is idle; the rows are read a
// page at a time as the grid shows them, and only a few pages are kept, so a station with years of
// bookings is shown at once.
class StationBookingsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kPageRows = 128;
    static constexpr int kKeptPages = 16;

    explicit StationBookingsModel(QObject* parent = nullptr);

    // Shows the bookings of the station; an invalid number (or no connection) shows none.
    void setStation(Connection* connection, const QVariant& comNo);
    void clear();
    QVariant station() const { return m_comNo; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const QVector<QVariant>& rowAt(int row) const;
    void fetchPage(int page) const;

    Connection* m_connection = nullptr;
    QVariant m_comNo;
    KeyList m_keys;
    mutable RowPages m_pages{kKeptPages};
};
