/*
 * Decides who a login is. The constructor reads the supervisor's name and password hashes once;
 * each attempt then looks up an operator first and falls back to the supervisor. Hashes are
 * verified on a worker through WorkerWait, and a stopped wait makes check return nothing. Database
 * errors never leave the class: their text goes into m_errorText, which check clears at the start
 * of each call.
 */
#include "app/LoginLogic.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Options.h"
#include "data/PasswordHash.h"
#include "data/Statement.h"
#include "operators/OperatorLookup.h"
#include "platform/WorkerWait.h"

LoginLogic::LoginLogic(Connection& db) : m_db(db)
{
    try {
        // The statement is cached on the connection, so it is reset after use and left ready for
        // the next caller. If there is no row, the three fields stay empty.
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
    // The account counts as readable only with a non-blank name and a login hash. The idle hash is
    // not required here.
    m_supervisorReadable = !m_superName.trimmed().isEmpty() && !m_superHash.isEmpty();
}

LoginLogic::Found LoginLogic::findOperator(const QString& userName)
{
    const FoundOperator f = FindOperator(m_db, userName);
    return {f.opCode, f.loginPassHash};
}

std::optional<LoginLogic::Result> LoginLogic::check(const QString& userName,
                                                    const QString& password)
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
            // After a failed look-up, found is emptied so its empty hash leads on to the
            // supervisor check, with lookupFailed reported in the result.
            found = {};
        }
    }
    if (!found.passwordHash.isEmpty()) {
        const std::optional<bool> matched = WorkerWait::run<bool>(
            [password, hash = found.passwordHash] { return VerifyPassword(password, hash); });
        if (!matched)
            return std::nullopt;
        if (*matched)
            return Result{Outcome::Operator, found.opCode, false};
        // A wrong operator password is refused without trying the supervisor. lookupFailed stays
        // false because the look-up succeeded.
        return Result{Outcome::Refused, -2, false};
    }
    // No operator, or one without a password (who can never log in): the supervisor?
    if (!m_supervisorReadable)
        return Result{Outcome::AccountUnreadable, -2, lookupFailed};
    if (userName != m_superName)
        return Result{Outcome::Refused, -2, lookupFailed};
    struct Checked
    {
        bool matched = false;
        bool idleBuiltIn = false;
    };
    const QString builtIn = BuiltInSuperPass();
    // Both checks in one piece of work: whether the idle password is still the built-in
    // one matters only once the supervisor is in.
    const std::optional<Checked> checked = WorkerWait::run<Checked>(
        [password, builtIn, hash = m_superHash, idleHash = m_superIdleHash] {
            Checked c;
            c.matched = VerifyPassword(password, hash);
            // The idle hash is checked only after the login password matched, so a wrong password
            // costs one verification instead of two.
            c.idleBuiltIn = c.matched && VerifyPassword(builtIn, idleHash);
            return c;
        });
    if (!checked)
        return std::nullopt;
    if (!checked->matched)
        return Result{Outcome::Refused, -2, lookupFailed};
    // The supervisor logs in with code 0.
    Result in{Outcome::Supervisor, 0, lookupFailed};
    // Comparing the typed text with the built-in password needs no hash, because the typed
    // password is at hand.
    in.loginPassBuiltIn = password == builtIn;
    in.idlePassBuiltIn = checked->idleBuiltIn;
    return in;
}
