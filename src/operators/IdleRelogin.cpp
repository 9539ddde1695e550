/*
 * Checks the name and password typed to reopen an idle-locked counter. attempt reads the
 * supervisor's name and idle hash afresh, and looks up an operator for any other name. It then
 * checks the password through WorkerWait::run against the one hash that may open the current
 * session.
 */
#include "operators/IdleRelogin.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/PasswordHash.h"
#include "data/Statement.h"
#include "operators/OperatorLookup.h"
#include "platform/WorkerWait.h"

IdleRelogin::IdleRelogin(Connection* db) : m_db(db)
{
    readSettings();
}

void IdleRelogin::setConnection(Connection* db)
{
    m_db = db;
}

void IdleRelogin::readSettings()
{
    m_superName.clear();
    m_superIdleHash.clear();
    m_settingsReadable = false;
    m_errorText.clear();
    if (!m_db) {
        m_errorText = QStringLiteral("The database cannot be opened.");
        return;
    }
    try {
        Statement& s = m_db->cached(
            QStringLiteral("SELECT coalesce(SuperName, ''), coalesce(SuperIdlePass, '') "
                           "FROM Options LIMIT 1"));
        if (s.step()) {
            m_superName = s.value(0).toString();
            m_superIdleHash = s.value(1).toString();
            m_settingsReadable = true;
        } else {
            m_errorText = QStringLiteral("The settings row is missing from the database.");
        }
        s.reset();
    } catch (const DbError& e) {
        m_errorText = e.text();
    }
}

std::optional<IdleRelogin::Result> IdleRelogin::attempt(const QString& userName,
                                                        const QString& password, int currentOpCode)
{
    Result r;
    ++m_tries;
    // Every third try sets warn and starts the count again.
    if (m_tries >= 3) {
        m_tries = 0;
        r.warn = true;
    }
    // The settings are read on each try, so a changed supervisor name or hash counts at once.
    readSettings();
    if (!m_settingsReadable) {
        r.outcome = Outcome::SettingsUnreadable;
        return r;
    }

    FoundOperator found;
    // The supervisor's own name (blanks aside) skips the operator look-up.
    if (userName.trimmed() != m_superName.trimmed()) {
        try {
            found = FindOperator(*m_db, userName);
        } catch (const DbError& e) {
            m_errorText = e.text();
            r.lookupFailed = true;
            // A failed look-up leaves found empty, so the name can then pass only as the
            // supervisor's.
            found = {};
        }
    }

    // An operator found by the name opens only that operator's own session; otherwise only
    // the supervisor's exact name goes on to a check.
    const bool supervisor = found.idlePassHash.isEmpty();
    QString hash;
    if (!supervisor && found.opCode == currentOpCode)
        hash = found.idlePassHash;
    else if (supervisor && !m_superName.isEmpty() && userName == m_superName)
        hash = m_superIdleHash;
    r.selectPassword = !supervisor;
    // No hash means nothing matched, and r is returned without a password check.
    if (hash.isEmpty())
        return r;
    const std::optional<bool> matched =
        WorkerWait::run<bool>([password, hash] { return VerifyPassword(password, hash); });
    // When the wait gives no answer, attempt gives no result either.
    if (!matched)
        return std::nullopt;
    if (*matched) {
        r.outcome = supervisor ? Outcome::Supervisor : Outcome::Operator;
        // 0 is kSupervisorCode; an operator keeps the code of the session being reopened.
        r.opCode = supervisor ? 0 : currentOpCode;
    }
    return r;
}
