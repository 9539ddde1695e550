#pragma once

#include <QString>
#include <optional>

class Connection;

// The change of one's own password, apart from the dialogs: the supervisor's two passwords
// are the settings row's SuperPass and SuperIdlePass, an operator's the LoginPass and
// IdlePass of the operator's own row. Both are kept as hashes.
class PasswordChange
{
public:
    enum class Kind
    {
        Login = 1,
        Idle = 2
    };
    struct Result
    {
        int error = 0; // 0 saved; 521 wrong old password; 522 new password refused
        QString text;  // the message to show
        bool saved() const { return error == 0; }
    };

    // Reads the account of opCode once (0 the supervisor, above 0 an operator); an account
    // that cannot be read leaves both stored passwords empty, so every change is refused.
    PasswordChange(Connection& db, int opCode);

    // Checks the old password, then the new one twice, then stores the new one's hash. The
    // check and the hash are made on a worker while the caller's thread waits in a loop of its
    // own (WorkerWait); nothing, and nothing stored, when the program's end stopped that wait.
    // Throws DbError when the save fails.
    std::optional<Result> change(Kind kind, const QString& oldPassword, const QString& newPassword,
                                 const QString& confirmPassword);

    bool loginPasswordSet() const { return !m_loginHash.isEmpty(); }
    bool idlePasswordSet() const { return !m_idleHash.isEmpty(); }

private:
    Connection& m_db;
    int m_opCode;
    QString m_loginHash;
    QString m_idleHash;
};
