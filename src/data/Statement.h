#pragma once

#include <QString>
#include <QVariant>

struct sqlite3_stmt;
class Connection;

// A prepared statement. Values from outside always reach SQL through bind().
class Statement
{
public:
    Statement(Connection& connection, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1.
    Statement& bind(int index, const QVariant& value);
    Statement& bindAll(const QVariantList& values);
    // One step: true while a row is there.
    bool step();
    void reset();
    int columnCount() const;
    QString columnName(int column) const;
    // The table column a result column comes from, "" for an expression.
    QString originName(int column) const;
    QString originTable(int column) const;
    // NULL gives an invalid (null) QVariant; INTEGER an int (or qlonglong when it does not
    // fit 32 bits); REAL a double; TEXT a QString.
    QVariant value(int column) const;
    QString sql() const { return m_sql; }

private:
    Connection& m_connection;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
};
