#pragma once

// Who is logged in at the counter: -2 nobody, 0 the supervisor (the account of the
// settings row), above 0 an operator's OCode. Set by the login and the idle re-login;
// read by the menu rights, the permission tests and every writer of OLog.
extern int CurrentOpCode;

constexpr int kNobodyLoggedIn = -2;
constexpr int kSupervisorCode = 0;

inline bool IsSupervisor()
{
    return CurrentOpCode == kSupervisorCode;
}

// The operator-log row the current session opened: its login day and time, and its row
// identity. Emptying the log keeps this row while it is open.
struct OperatorSession
{
    int loginDate = 0;
    int loginTime = 0;
    int opCode = -2;
    long long rowId = 0; // 0 = no row opened yet
};
const OperatorSession& CurrentOperatorSession();
void SetCurrentOperatorSession(const OperatorSession& session);
