#pragma once

#include <QString>

class Connection;

// An operator account as the login and the idle re-login find it: by login name in any
// letter case, else by the operator code typed as a number. The name is a bound value, so
// a quote in it is just a character.
struct FoundOperator
{
    int opCode = -2;       // -2: none found
    QString loginPassHash; // "" when not set
    QString idlePassHash;  // "" when not set
    bool found() const { return opCode > 0; }
};
// Throws DbError when the table cannot be read; an empty name finds nobody.
FoundOperator FindOperator(Connection& db, const QString& typedName);
