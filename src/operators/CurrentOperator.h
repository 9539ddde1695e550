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
