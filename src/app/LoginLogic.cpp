#include "app/LoginLogic.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Options.h"
#include "data/PasswordHash.h"
#include "data/Statement.h"
#include "operators/OperatorLookup.h"

LoginLogic::LoginLogic(Connection& db) : m_db(db)
{
    try {
        Statement& s =
            m_db.cached(QStringLiteral("SELECT SuperName, SuperPass, SuperIdlePass FROM Options"));
        if (s.step()) {
            m_superName = s.value(0).toString();
            m_superHash = s.value(1).toString();
            m_superIdleHash = s.value(2).toString();
        }
        s.reset();
    } catch (const DbError& e) {
        m_errorText = e.text();
    }
    m_supervisorReadable = !m_superName.trimmed().isEmpty() && !m_superHash.isEmpty();
}

LoginLogic::Found LoginLogic::findOperator(const QString& userName)
{
    const FoundOperator f = FindOperator(m_db, userName);
    return {f.opCode, f.loginPassHash};
}

LoginLogic::Result LoginLogic::check(const QString& userName, const QString& password)
{
    m_errorText.clear();
    Found found;
    bool lookupFailed = false;
    // The supervisor's own name (blanks aside) skips the operator look-up.
    if (userName.trimmed() != m_superName.trimmed()) {
        try {
            found = findOperator(userName);
        } catch (const DbError& e) {
            m_errorText = e.text();
            lookupFailed = true;
            found = {};
        }
    }
    if (!found.passwordHash.isEmpty()) {
        if (VerifyPassword(password, found.passwordHash))
            return {Outcome::Operator, found.opCode, false};
        return {Outcome::Refused, -2, false};
    }
    // No operator, or one without a password (who can never log in): the supervisor?
    if (!m_supervisorReadable)
        return {Outcome::AccountUnreadable, -2, lookupFailed};
    if (userName == m_superName && VerifyPassword(password, m_superHash)) {
        Result in{Outcome::Supervisor, 0, lookupFailed};
        const QString builtIn = BuiltInSuperPass();
        in.loginPassBuiltIn = password == builtIn;
        in.idlePassBuiltIn = VerifyPassword(builtIn, m_superIdleHash);
        return in;
    }
    return {Outcome::Refused, -2, lookupFailed};
}
