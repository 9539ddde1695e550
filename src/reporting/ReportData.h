#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class Connection;
class Statement;

// The rows of a grouped report: one group row per distinct value of the grouping column
// (the value and the sums of its rows) over the detail rows of that group, in the
// report's order. Rows are numbered across the groups, from 0.
//
// A period report keeps only numbers: the groups with their counts and sums, and the keys
// of a few rows already read. Its detail rows are read again from the database as pages
// are drawn, a block at a time by key range, and only the last few blocks are kept, so it
// holds the same memory whatever the period. Other reports (a few rows per station) are
// a snapshot packed into one block of bytes, unpacked a row at a time.
class ReportData
{
public:
    struct Sum
    {
        QString name;   // the group column it fills, e.g. "TotalPay"
        QString column; // what it adds up: a detail column, or for a period an expression
    };
    struct Group
    {
        QVector<QVariant> values; // the grouping value, then each sum
        int firstRow = 0;
        int rowCount = 0;
    };
    // The rows of one table whose date column lies in a range, grouped by a column; within
    // a group by the date, then by the table's integer key.
    struct PeriodSource
    {
        QString table;
        QString columns; // the detail columns, a select list naming the date and the key
        QString groupColumn;
        QString dateColumn;
        QString keyColumn;
        QVector<Sum> sums; // over the table's columns; Null for a group without values
    };

    ReportData();
    ~ReportData();
    ReportData(const ReportData&) = delete;
    ReportData& operator=(const ReportData&) = delete;

    // Counts the rows dated fromDate..toDate (both included) group by group; a group's sums
    // and its rows are read when first asked for, through the connection, which must
    // outlive this (see keepConnection). Everything read comes from one moment: the
    // connection holds one read transaction from the counting until this is destroyed or
    // loaded again, so the connection should be the report's own (a connection already
    // inside a transaction is used as it is). progress gets 0..100 as the groups are
    // counted.
    void loadPeriod(Connection& connection, const PeriodSource& source, qint64 fromDate,
                    qint64 toDate, const std::function<void(int)>& progress = {});
    // Keeps the connection the rows are read through for as long as this lives.
    void keepConnection(std::unique_ptr<Connection> connection);
    // Groups from a query of their own (one row per group, its columns in order), each over
    // the detail rows whose key column equals the group's; both queries are ordered by
    // the key. A group without detail rows is kept; detail rows of no group are left out.
    // The sums follow the group's columns and are 0 where nothing was added.
    void loadGrouped(Connection& connection, const QString& groupSql, const QString& detailSql,
                     const QVariantList& params, const QString& keyColumn,
                     const QVector<Sum>& sums);

    const QStringList& detailFields() const { return m_detailFields; }
    const QStringList& groupFields() const { return m_groupFields; }
    // The groups, with their counts; the sums of a period's are read by groupValue.
    const QVector<Group>& groups() const { return m_groups; }
    int rowCount() const { return m_rowCount; }
    int detailColumn(const QString& name) const;
    int groupColumn(const QString& name) const;
    QVariant detail(int row, int column) const;
    // Every column of a detail row.
    QVector<QVariant> detailRow(int row) const;
    // How many detail rows are in memory now.
    int heldRows() const;
    // The bytes of write-ahead log in the file while this holds its moment (0 when it holds
    // none): the engine cannot start the log over behind a held snapshot, so it grows with
    // every commit made meanwhile.
    qint64 heldLogBytes() const;
    // Ends the read transaction that loadPeriod began, if it did; later reads see the
    // database as it is then. For a holder about to drop this for a fresh moment.
    void releaseMoment() const;
    QVariant groupValue(int group, int column) const;

private:
    struct Key
    {
        QVariant date;
        qint64 no = 0;
    };
    struct Block
    {
        int firstRow = 0;
        QVector<QVector<QVariant>> rows;
    };
    void clear();
    // The detail row from the last blocks read, reading its block first when needed.
    const QVector<QVariant>* periodRow(int row) const;
    // Rows offset.. of a group, from the nearest row whose key is known, before or after.
    Block readBlock(int group, int offset, int count) const;
    QString periodSql(bool forward) const;
    void sumGroup(int group) const;
    // Packs the statement's current row as the next detail row.
    void appendRow(const Statement& st);
    // The detail columns the sums add up; their names join the group's columns.
    QVector<int> sumColumns(const QVector<Sum>& sums);

    QStringList m_detailFields;
    QStringList m_groupFields;
    mutable QVector<Group> m_groups; // a period's sums are filled in when first asked for
    QByteArray m_packed;
    QVector<qsizetype> m_offsets; // where each row starts in m_packed
    int m_rowCount = 0;

    // A period report's source and what its first pass found.
    Connection* m_connection = nullptr;
    mutable bool m_holdsMoment = false; // loadPeriod began the read transaction on m_connection
    std::unique_ptr<Connection> m_ownConnection;
    PeriodSource m_source;
    QVariant m_from, m_to;
    qint64 m_maxKey = 0;
    int m_dateColumn = -1, m_keyColumn = -1;
    QVector<std::pair<qint64, qint64>> m_dates; // per group: its first and last date
    mutable QVector<bool> m_summed;
    mutable QVector<QMap<int, Key>> m_keys; // per group: the keys of rows read, by offset
    mutable QVector<Block> m_blocks;        // the last blocks read, the newest last
};
