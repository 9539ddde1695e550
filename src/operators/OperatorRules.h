#pragma once

#include <QString>
#include <QVariant>

class Connection;

// The rules of an operator account, apart from the operator window.
namespace OperatorRules {

// A refusal at Update: the error's number and what the user is told; number 0 = accepted.
struct Refusal
{
    int number = 0;
    QString text;
    bool accepted() const { return number == 0; }
};

// Leaving the login-name box: the supervisor's name, in any letter case, is emptied.
QString LeftLoginName(const QString& typed, const QString& superName);

// At Update: the supervisor's name (any letter case) is refused, and so is a name that
// another operator already has (any letter case). ownCode is the row's OCode (invalid
// while adding). An empty name is allowed: that operator logs in by the code.
Refusal CheckLoginName(Connection& db, const QString& name, const QVariant& ownCode,
                       const QString& superName);

// The identity card's three boxes: 6, 2 and 4 digits.
Refusal CheckICNo(const QString& part1, const QString& part2, const QString& part3);

} // namespace OperatorRules
