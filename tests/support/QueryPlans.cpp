/*
 * StatementTrace registers traceStatement as the connection's statement-trace callback, with its
 * own list as context, so each statement the engine starts is appended with its bound values
 * written in. stop() removes the callback, and the destructor calls stop(). QueryPlan prefixes the
 * SQL with EXPLAIN QUERY PLAN and joins column 3 of each row.
 */
#include "QueryPlans.h"

#include "data/Connection.h"
#include "data/Statement.h"

#include <sqlcipher/sqlite3.h>

namespace {
int traceStatement(unsigned, void* ctx, void* stmt, void*)
{
    // A null result adds nothing; the returned text must be freed with sqlite3_free.
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt))) {
        static_cast<QStringList*>(ctx)->append(QString::fromUtf8(sql));
        sqlite3_free(sql);
    }
    return 0;
}
} // namespace

StatementTrace::StatementTrace(Connection& connection) : m_connection(connection)
{
    sqlite3_trace_v2(m_connection.handle(), SQLITE_TRACE_STMT, &traceStatement, &m_statements);
}

StatementTrace::~StatementTrace()
{
    stop();
}

void StatementTrace::stop()
{
    if (m_on)
        sqlite3_trace_v2(m_connection.handle(), 0, nullptr, nullptr);
    m_on = false;
}

QString QueryPlan(Connection& connection, const QString& sql)
{
    Statement st(connection, QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    QStringList steps;
    while (st.step())
        steps << st.value(3).toString();
    return steps.join(QStringLiteral("; "));
}
