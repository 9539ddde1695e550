#pragma once

#include <QString>
#include <QStringList>

class Connection;

// Keeps the text of every statement the connection runs, with its values in place, from
// its making until stop() or its end.
class StatementTrace
{
public:
    explicit StatementTrace(Connection& connection);
    ~StatementTrace();
    StatementTrace(const StatementTrace&) = delete;
    StatementTrace& operator=(const StatementTrace&) = delete;
    QStringList& statements() { return m_statements; }
    void stop();

private:
    Connection& m_connection;
    QStringList m_statements;
    bool m_on = true;
};

// How the engine runs the statement: the steps of its query plan, joined by "; ".
QString QueryPlan(Connection& connection, const QString& sql);
