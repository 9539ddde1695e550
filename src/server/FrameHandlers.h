#pragma once

#include "server/HeldWork.h"
#include "server/Sessions.h"
#include "server/StationConnection.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The handlers of the frames stations send. Every action works on the connection's own
// address, never the one in the frame; a station's password, bonus and session are its
// own only after the checks of its own connection.
class FrameHandlers
{
public:
    // What the handlers need of the server.
    class Server : public StationUsers
    {
    public:
        virtual StationConnection& connection(int index) = 0;
        virtual void reply(int index, const QString& action, const QString& msg,
                           StationConnection::Needs needs = StationConnection::Needs::Nothing) = 0;
        // DATETIME's answer, which says the time it leaves (a frame held for the file's lock
        // is answered later than it came).
        virtual void replyTime(int index) = 0;
        // A LOGIN or LOGOUT starts on the connection: what it changes of the connection is
        // taken back when its write does not reach the file.
        virtual void sessionChanging(int index) = 0;
        // The connection runs the session from now on (its drop ends it); or no connection
        // does any more.
        virtual void claim(int index, const QString& key) = 0;
        virtual void release(const QString& ip, const QString& key) = 0;
        // The keys of the sessions the connection runs.
        virtual QStringList runs(int index) const = 0;
        virtual void adoptRunningSession(int index, const QString& runningKey) = 0;
        // The station's status as it truly is: "Disconnect" without a connection, else
        // whether a session runs there.
        virtual QString presentStatus(const QString& ip) const = 0;
        virtual void checkSupervisor(int index, const QString& name, const QString& password) = 0;
        virtual void AddSessionLog(const QString& text) = 0;
    };

    explicit FrameHandlers(Server& server) : m_server(server) {}

    void dispatch(int index, const QString& action, const QString& msg);
    // The frame's work writes into the file (as far as can be told before it runs).
    bool frameWrites(int index, const QString& action, const QString& msg);
    // What the frame's work reads, and what it may change, besides its station: the members,
    // customer cards and bookings it names (the sessions it may end are added by the server).
    HeldWork::Touches reads(int index, const QString& action, const QString& msg);
    HeldWork::Touches changes(int index, const QString& action, const QString& msg);
    // The answer a station gets when its frame's work failed and was undone; nothing for a
    // LOGOUT (as for a failed one) and for actions that are not answered.
    static std::optional<std::pair<QString, QString>> refusal(const QString& action);
    // A LOGIN of this user may pass the check of the connection's NAMEPASS, whose user is
    // `checked`: the supervisor and members only after theirs passed.
    static bool loginAllowed(const QString& userType, const QString& userID,
                             const QString& checked);
    // The sessions a LOGIN ends at its station when it runs at `at` on a connection that runs
    // `runs` and whose NAMEPASS passed `checked`, in the order it ends them: those of another
    // user it runs (the counter's ends), every session with booked minutes running at the
    // station, and last the user's own session running there, which it ends as it refuses.
    // Nothing when the check does not pass it. The same answer decides what the login ends
    // when it runs and what it keeps on the disk while it is held. `endsItself` (when given)
    // tells whether the last is that own session, which the session start ends in its place.
    static QList<SessionEndMade> loginEnds(const QString& ip, const QStringList& runs,
                                           const QString& checked, const QString& msg,
                                           const QDateTime& at, const StationUsers* users,
                                           bool* endsItself = nullptr);
    // A NAMEPASS that tries the supervisor's password, whose slow check runs apart.
    static bool supervisorTry(const QString& msg);
    // The key a connection runs once its USAGE timed booking `timed`: the one it has for that
    // booking, else the key the USAGE named.
    static QString usageKey(const QString& sessionKey, const QString& msg, int timed);

private:
    void namePass(int index, const QString& msg);
    bool memberMayAsk(int index, const QString& memNoText);
    bool memberSessionRuns(int index, const QString& memNoText);

    Server& m_server;
};
