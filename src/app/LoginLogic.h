#pragma once

#include <QString>
#include <optional>

class Connection;

// The decisions of the login window, without the window: who the typed name and password
// are. The supervisor's account is read once when the logic is made; operators are looked
// up by login name in any letter case, or by their code.
class LoginLogic
{
public:
    enum class Outcome
    {
        Supervisor,
        Operator,
        Refused,
        // The supervisor's account could not be read (no settings row, empty name or
        // password): nobody is let in as the supervisor.
        AccountUnreadable
    };
    struct Result
    {
        Outcome outcome = Outcome::Refused;
        int opCode = -2; // the code to log in with; -2 when refused
        // The operator look-up itself failed (its text is in errorText()); the supervisor
        // check still ran.
        bool lookupFailed = false;
        // The supervisor is in while a password is still the built-in first one, which
        // anybody can know: it is to be replaced before the counter is used.
        bool loginPassBuiltIn = false;
        bool idlePassBuiltIn = false;
        bool succeeded() const
        {
            return outcome == Outcome::Supervisor || outcome == Outcome::Operator;
        }
    };

    explicit LoginLogic(Connection& db);

    // The password is checked on a worker while the caller's thread waits in a loop of its
    // own (WorkerWait); nothing when the program's end stopped that wait.
    std::optional<Result> check(const QString& userName, const QString& password);

    bool supervisorReadable() const { return m_supervisorReadable; }
    QString errorText() const { return m_errorText; }

private:
    struct Found
    {
        int opCode = -2;
        QString passwordHash;
    };
    Found findOperator(const QString& userName);

    Connection& m_db;
    QString m_superName;
    QString m_superHash;
    QString m_superIdleHash;
    bool m_supervisorReadable = false;
    QString m_errorText;
};
