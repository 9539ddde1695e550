/*
 * Finds one operator account by the typed login name, and falls back to reading the name as an
 * operator code. Both queries are cached statements, and readFound steps once, then resets, so
 * each statement can be bound again on the next call.
 */
#include "operators/OperatorLookup.h"

#include "data/Connection.h"
#include "data/Statement.h"

namespace {
FoundOperator readFound(Statement& s)
{
    FoundOperator f;
    // With no row, opCode stays -2 and found() is false.
    if (s.step())
        f = {s.value(0).toInt(), s.value(1).toString(), s.value(2).toString()};
    s.reset();
    return f;
}
} // namespace

FoundOperator FindOperator(Connection& db, const QString& typedName)
{
    if (typedName.isEmpty())
        return {};
    Statement& byName = db.cached(QStringLiteral(
        "SELECT OCode, coalesce(LoginPass, ''), coalesce(IdlePass, '') FROM Operator "
        "WHERE LoginName = ? COLLATE NOCASE AND LoginName <> '' ORDER BY OCode LIMIT 1"));
    byName.bind(1, typedName);
    FoundOperator found = readFound(byName);
    if (found.found())
        return found;
    // An operator may also give the operator code.
    bool numeric = false;
    // The text is trimmed first, so " 12 " finds code 12.
    const qlonglong code = typedName.trimmed().toLongLong(&numeric);
    if (!numeric)
        return {};
    Statement& byCode = db.cached(QStringLiteral(
        "SELECT OCode, coalesce(LoginPass, ''), coalesce(IdlePass, '') FROM Operator "
        "WHERE OCode = ?"));
    byCode.bind(1, code);
    return readFound(byCode);
}
