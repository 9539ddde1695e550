#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

// The database side of the station commands: the name and password check, session start,
// time left, session end and charging, and the member's password and bonus queries. Each
// routine reports its own failures (never blocking) and returns its failure answer.

// What the session start needs of the server's connection table.
class StationUsers
{
public:
    virtual ~StationUsers() = default;
    // True when another connected station (another address) carries this user name.
    virtual bool ChkExistUser(const QString& user, const QString& exceptIP) const = 0;
    virtual void SetUserName(const QString& user, int connection) = 0;
};

// NAMEPASS: true with msg rewritten to the reply when the user may log in.
bool CheckNamePass(const QString& ip, QString& msg);
// The NAMEPASS reply: the three fields as sent and the time left.
QString NamePassReply(const QString& userType, const QString& userID, const QString& password,
                      const QString& timeLeft);
// The supervisor's check in two halves, so that the slow password hash can be verified away
// from the thread that serves the stations: what the settings hold for the name (read on
// the calling thread), and the verification (safe on any thread).
struct SupervisorLogin
{
    bool nameMatches = false;
    bool hashed = false; // stored holds a password hash; otherwise the plain default
    QString stored;
    QString builtIn; // the built-in first password, refused whatever is stored
};
SupervisorLogin ReadSupervisorLogin(const QString& name);
bool SupervisorPasswordMatches(const SupervisorLogin& login, const QString& password);
// The time the member's remaining credit buys, "00:00:00" when the member does not qualify.
QString GetMemberTime(const QString& ip, int memNo, const QString& password);
// Adds a charge to the member's used credit (capped at the credit bought) and awards bonus
// points; the time the credit left buys afterwards.
QString ChargeMember(const QString& ip, int memNo, double amount);

// Ends the station's running sessions with booked minutes; the number selected.
int CloseOpenSessions(const QString& ip);
// The keys of the sessions CloseOpenSessions would end at the station now, in its order.
QStringList OpenSessionKeys(const QString& ip);
// The key of the user's running session that a LOGIN with this message would end (and be
// refused) at the station now; empty when none.
QString RunningLoginKey(const QString& ip, const QString& msg);
// LOGIN: true with msg = the booking number and sessionKey = the session's key.
bool LoginStation(const QString& ip, int connection, QString& msg, QString& sessionKey,
                  StationUsers* users);

// Who ends a session: a station may end only a session of its own station, or the
// booking its own connection started (ownBookNo, whatever its station); the counter
// (forced completion, recovery) may end any.
enum class LogoutBy
{
    Counter,
    Station
};
// Ends and charges the session named by the key; true when it was ended (or names the
// supervisor).
bool LogoutStation(const QString& ip, const QString& sessionKey, LogoutBy by = LogoutBy::Counter,
                   int ownBookNo = 0);

// A session end as it was made: enough to make it again, at the same time, when the
// transaction it was written in does not reach the disk.
struct SessionEndMade
{
    QString ip;
    QString sessionKey;
    QDateTime at;
    // A station's own logout is made with the station's rights: one it was not allowed to make
    // ends nothing.
    LogoutBy by = LogoutBy::Counter;
    int ownBookNo = 0;

    bool operator==(const SessionEndMade&) const = default;
};
// Hears each session end as it is written, before the transaction it is part of commits
// (nothing when none listens). One listener at a time: the last set; removing it takes
// effect only for the owner that set it.
void SetSessionEndListener(const void* owner, std::function<void(const SessionEndMade&)> listener);
void RemoveSessionEndListener(const void* owner);
// What became of an end.
enum class SessionEndResult
{
    Ended,   // written (in the transaction open on the shared connection, if any)
    Nothing, // no such session runs (ended meanwhile, or never started)
    Failed   // the database refused: to be made again at its own time
};
// LogoutStation, telling a refusal of the database apart from nothing to end.
SessionEndResult EndSession(const QString& ip, const QString& sessionKey, LogoutBy by,
                            int ownBookNo);
// Makes an end again whose write was undone, with the time it had and the rights it had.
SessionEndResult EndSessionAgain(const SessionEndMade& end);

// USAGE: 1 with msg = the time left, -1 time used up or no running booking, 0 nothing of
// the key's kind. A station times only a session of its own station or ownBookNo, the
// booking its connection started; timedBookNo (when given) receives the running booking
// that was timed, 0 when none.
int CheckUsage(const QString& ip, QString& msg, int ownBookNo = 0, int* timedBookNo = nullptr);
// The running booking CheckUsage would time for this key at the station now (as timedBookNo);
// 0 when none. It only reads.
int TimedBookNo(const QString& ip, const QString& sessionKey, int ownBookNo);

// The key of the session running on the station at this address (the latest started), as
// the counter builds it for a station's session; empty when none runs there. A station without
// a number runs the sessions started from its address.
QString RunningSessionKey(const QString& ip);

// GETPASS, SETPASS and GETBONUS.
QString GetMemberPass(const QString& msg);
bool SetMemberPass(const QString& msg);
int GetBonusPoint(const QString& msg);
