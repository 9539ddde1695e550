/*
 * Names the tables only the supervisor may change and gives the refusal text for anyone else.
 * Names match exactly, with letter case; for the supervisor, and for every other table, the answer
 * is an empty string.
 */
#include "operators/TableRights.h"

#include "operators/CurrentOperator.h"

bool IsSupervisorTable(const QString& table)
{
    return table == QLatin1String("Operator") || table == QLatin1String("Vendor") ||
           table == QLatin1String("OpLog");
}

QString RefuseTableChange(const QString& table)
{
    if (IsSupervisor() || !IsSupervisorTable(table))
        return {};
    if (table == QLatin1String("Operator"))
        return QStringLiteral("Only the supervisor can change operator accounts.");
    if (table == QLatin1String("Vendor"))
        return QStringLiteral("Only the supervisor can change vendor records.");
    // The one supervisor table left is OpLog.
    return QStringLiteral("Only the supervisor can change the operator log.");
}
