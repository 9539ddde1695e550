/*
 * Reads the current account's two password hashes once, then change() checks the old password and
 * hashes the new one on a worker, writes the hash to the column chosen by kind and account, and
 * updates the cached hash. Code 0 uses the first Options row, a positive code the Operator row,
 * and a negative code reads nothing, leaving both hashes empty.
 */
#include "operators/PasswordChange.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/PasswordHash.h"
#include "data/Statement.h"
#include "platform/WorkerWait.h"

PasswordChange::PasswordChange(Connection& db, int opCode) : m_db(db), m_opCode(opCode)
{
    try {
        QString sql;
        // The supervisor's passwords live in the first settings row, so no parameter is bound.
        if (m_opCode == 0)
            sql = QStringLiteral("SELECT coalesce(SuperPass, ''), coalesce(SuperIdlePass, '') "
                                 "FROM Options LIMIT 1");
        else if (m_opCode > 0)
            sql = QStringLiteral("SELECT coalesce(LoginPass, ''), coalesce(IdlePass, '') "
                                 "FROM Operator WHERE OCode = ?");
        else
            return; // nobody logged in: no account
        Statement s(m_db, sql);
        if (m_opCode > 0)
            s.bind(1, m_opCode);
        if (s.step()) {
            m_loginHash = s.value(0).toString();
            m_idleHash = s.value(1).toString();
        }
    } catch (const DbError&) {
        m_loginHash.clear();
        m_idleHash.clear();
    }
}

std::optional<PasswordChange::Result> PasswordChange::change(Kind kind, const QString& oldPassword,
                                                             const QString& newPassword,
                                                             const QString& confirmPassword)
{
    // Either change needs an account with a login password. An idle password that was
    // never set is matched by an empty old password.
    const QString oldHash = kind == Kind::Login ? m_loginHash : m_idleHash;
    // An idle password never set needs an empty old password instead of a hash check.
    const bool oldUnset = kind == Kind::Idle && m_idleHash.isEmpty();
    // A new password that is blank after trimming, or that differs from its confirmation, is
    // refused; "   " is refused.
    const bool newOk = !newPassword.trimmed().isEmpty() && confirmPassword == newPassword;
    struct Checked
    {
        bool oldOk = false;
        QString hash;
    };
    // Defaults to oldOk false: with no login hash the worker is skipped and the result is 521.
    std::optional<Checked> checked = Checked{};
    if (!m_loginHash.isEmpty())
        // The old password's check and the new one's hash in one piece of work.
        checked = WorkerWait::run<Checked>([oldPassword, newPassword, oldHash, oldUnset, newOk] {
            Checked c;
            c.oldOk = oldUnset ? oldPassword.isEmpty() : VerifyPassword(oldPassword, oldHash);
            if (c.oldOk && newOk)
                c.hash = HashPassword(newPassword);
            return c;
        });
    // The wait was stopped: nothing is checked or written.
    if (!checked)
        return std::nullopt;
    // The old password is checked first, so a wrong old password gives 521 even when the new one
    // is also bad.
    if (!checked->oldOk)
        return Result{521, QStringLiteral("Invalid old password, please try again!")};
    if (!newOk)
        return Result{522, QStringLiteral("Invalid new password!\r\nPlease confirm the password is "
                                          "typed correctly.")};

    const QString hash = checked->hash;
    // Both checks passed, yet hashing produced nothing.
    if (hash.isEmpty())
        throw DbError(QStringLiteral("The password could not be hashed."));
    // The column comes from this fixed choice, never from text.
    QString sql;
    QVariantList params{hash};
    if (m_opCode == 0) {
        sql = kind == Kind::Login ? QStringLiteral("UPDATE Options SET SuperPass = ? WHERE rowid "
                                                   "= (SELECT rowid FROM Options LIMIT 1)")
                                  : QStringLiteral("UPDATE Options SET SuperIdlePass = ? WHERE "
                                                   "rowid = (SELECT rowid FROM Options LIMIT 1)");
    } else {
        sql = kind == Kind::Login
                  ? QStringLiteral("UPDATE Operator SET LoginPass = ? WHERE OCode = ?")
                  : QStringLiteral("UPDATE Operator SET IdlePass = ? WHERE OCode = ?");
        params << m_opCode;
    }
    // No row updated means the account's row no longer exists.
    if (m_db.execute(sql, params) == 0)
        throw DbError(QStringLiteral("The account was deleted since the dialog was opened."));
    (kind == Kind::Login ? m_loginHash : m_idleHash) = hash;
    return Result{0, QStringLiteral("New password saved!")};
}
