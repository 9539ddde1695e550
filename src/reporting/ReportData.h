#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class Connection;
class Statement;

// The rows of a grouped report: one group row per distinct value of the grouping column
// (the value and the sums of its rows) over the detail rows of that group, in the
// query's order. The detail rows are a snapshot packed into one block of bytes (a tenth
// of what variants would take), unpacked a row at a time as pages are drawn.
class ReportData
{
public:
    struct Sum
    {
        QString name;   // the group column it fills, e.g. "TotalPay"
        QString column; // the detail column it adds up
    };
    struct Group
    {
        QVector<QVariant> values; // the grouping value, then each sum
        int firstRow = 0;
        int rowCount = 0;
    };

    // Reads the detail query (already ordered by the grouping column first) and forms the
    // groups. Sums skip Null values and are Null for a group without values, as SQL's SUM.
    // progress gets 0..100 while rows arrive, when the total is known beforehand.
    void load(Connection& connection, const QString& countSql, const QString& detailSql,
              const QVariantList& params, const QString& groupColumn, const QVector<Sum>& sums,
              const std::function<void(int)>& progress = {});
    // Groups from a query of their own (one row per group, its columns in order), each over
    // the detail rows whose key column equals the group's; both queries are ordered by
    // the key. A group without detail rows is kept; detail rows of no group are left out.
    // The sums follow the group's columns and are 0 where nothing was added.
    void loadGrouped(Connection& connection, const QString& groupSql, const QString& detailSql,
                     const QVariantList& params, const QString& keyColumn,
                     const QVector<Sum>& sums);

    const QStringList& detailFields() const { return m_detailFields; }
    const QStringList& groupFields() const { return m_groupFields; }
    const QVector<Group>& groups() const { return m_groups; }
    int rowCount() const { return m_rowCount; }
    int detailColumn(const QString& name) const;
    int groupColumn(const QString& name) const;
    QVariant detail(int row, int column) const;
    // Every column of a detail row.
    QVector<QVariant> detailRow(int row) const;
    // Bytes held by the detail rows.
    qsizetype detailBytes() const
    {
        return m_packed.size() + m_offsets.size() * qsizetype(sizeof(qsizetype));
    }
    QVariant groupValue(int group, int column) const;

private:
    void clear();
    // Packs the statement's current row as the next detail row.
    void appendRow(const Statement& st);
    // The detail columns the sums add up; their names join the group's columns.
    QVector<int> sumColumns(const QVector<Sum>& sums);

    QStringList m_detailFields;
    QStringList m_groupFields;
    QVector<Group> m_groups;
    QByteArray m_packed;
    QVector<qsizetype> m_offsets; // where each row starts in m_packed
    int m_rowCount = 0;
};
