#pragma once

#include <QString>
#include <optional>

class Connection;

// The decision of the idle re-login, apart from its window. Only two people may open the
// lock: the operator whose session it is, with that operator's idle password, or the
// supervisor, with the supervisor's name and idle password. Passwords are checked against
// their hashes; an account whose name or idle password is not set opens nothing, and while
// the settings row cannot be read nothing opens the lock at all. The settings are read
// anew at each try, so a moment when they could not be read never keeps the lock shut.
class IdleRelogin
{
public:
    enum class Outcome
    {
        Operator,          // the session's own operator: the session goes on unchanged
        Supervisor,        // the supervisor takes the session over (code 0)
        Refused,           // wrong name or password
        SettingsUnreadable // the supervisor's account could not be read: stays locked
    };
    struct Result
    {
        Outcome outcome = Outcome::Refused;
        int opCode = -2;            // the code to go on with when accepted
        bool selectPassword = true; // after a refusal: select the password (else the name)
        bool warn = false;          // every third press brings the warning
        bool lookupFailed = false;  // the operator look-up failed; its text in errorText()
        bool accepted() const
        {
            return outcome == Outcome::Operator || outcome == Outcome::Supervisor;
        }
    };

    // Reads the supervisor's account; without a connection the settings are unreadable.
    explicit IdleRelogin(Connection* db);
    // The connection for the next tries (the window opens one again when it had none).
    void setConnection(Connection* db);

    // The password is checked on a worker while the caller's thread waits in a loop of its
    // own (WorkerWait); nothing when the program's end stopped that wait.
    std::optional<Result> attempt(const QString& userName, const QString& password,
                                  int currentOpCode);

    bool settingsReadable() const { return m_settingsReadable; }
    // Why the settings could not be read, or why the last look-up failed.
    QString errorText() const { return m_errorText; }

private:
    void readSettings();

    Connection* m_db;
    QString m_superName;
    QString m_superIdleHash;
    bool m_settingsReadable = false;
    QString m_errorText;
    int m_tries = 0;
};
