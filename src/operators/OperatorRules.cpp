/*
 * Checks the login name and identity-card number of an operator account. The supervisor's name is
 * compared without letter case, both when the name box is left and at Update, and duplicate names
 * are looked up in the Operator table.
 */
#include "operators/OperatorRules.h"

#include "data/Codecs.h"
#include "data/Connection.h"

namespace OperatorRules {

namespace {
bool isSupervisorName(const QString& name, const QString& superName)
{
    // An empty name never counts as the supervisor's, even when the supervisor's name is empty.
    return !name.isEmpty() && name.compare(superName, Qt::CaseInsensitive) == 0;
}
} // namespace

QString LeftLoginName(const QString& typed, const QString& superName)
{
    return isSupervisorName(typed, superName) ? QString() : typed;
}

Refusal CheckLoginName(Connection& db, const QString& name, const QVariant& ownCode,
                       const QString& superName)
{
    if (name.isEmpty())
        return {};
    if (isSupervisorName(name, superName))
        return {604, QStringLiteral("The login name \"%1\" belongs to the supervisor.").arg(name)};
    // With a null ownCode (while adding), "IS NOT NULL" matches every row, so any operator with
    // that name counts; with a code, the operator's own row is left out.
    const QVariant other = db.scalar(
        QStringLiteral("SELECT OCode FROM Operator WHERE LoginName = ? COLLATE NOCASE AND "
                       "OCode IS NOT ? LIMIT 1"),
        {name, ownCode.isValid() ? ownCode : QVariant()});
    if (other.isValid())
        return {605, QStringLiteral("The login name \"%1\" is already used by operator %2.")
                         .arg(name, other.toString())};
    return {};
}

Refusal CheckICNo(const QString& part1, const QString& part2, const QString& part3)
{
    // For example, "850101", "14", "5678" pass; a part of the wrong length or containing a
    // non-digit gives 603.
    if (part1.size() != 6 || part2.size() != 2 || part3.size() != 4 ||
        !IsDigits(part1 + part2 + part3))
        return {603, QStringLiteral("Invalid identification card format.")};
    return {};
}

} // namespace OperatorRules
