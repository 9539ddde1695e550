#include "server/FrameHandlers.h"

#include "data/Codecs.h"
#include "data/Connection.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Options.h"
#include "platform/Clock.h"
#include "server/RunningBooking.h"
#include "server/StationFrame.h"
#include "server/StationStatus.h"

namespace {
// Reads made while it lives see one state of the database, taken once.
class ReadSnapshot
{
public:
    ReadSnapshot()
    {
        try {
            // Within the tick's transaction the reads share its snapshot already.
            if (SharedConnection().inTransaction())
                return;
            SharedConnection().exec(QStringLiteral("BEGIN"));
            m_open = true;
        } catch (const DbError&) {
            // The reads then run each on its own, as they would anyway.
        }
    }
    ~ReadSnapshot()
    {
        if (!m_open)
            return;
        try {
            SharedConnection().exec(QStringLiteral("COMMIT"));
        } catch (const DbError&) {
            try {
                SharedConnection().exec(QStringLiteral("ROLLBACK"));
            } catch (const DbError&) {
            }
        }
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    bool m_open = false;
};
} // namespace

std::optional<std::pair<QString, QString>> FrameHandlers::refusal(const QString& action)
{
    if (action == QLatin1String("COMSTATE"))
        return std::pair{QStringLiteral("DONE"), kDoneComState};
    if (action == QLatin1String("NAMEPASS"))
        return std::pair{QStringLiteral("DONE"), kDoneNamePassFailed};
    if (action == QLatin1String("LOGIN"))
        return std::pair{QStringLiteral("DONE"), kDoneLoginFailed};
    if (action == QLatin1String("USAGE"))
        return std::pair{QStringLiteral("DONE"), kDoneNoSession};
    if (action == QLatin1String("SETPASS"))
        return std::pair{QStringLiteral("DONE"), kDoneSetPass};
    if (action == QLatin1String("GETPASS"))
        return std::pair{QStringLiteral("GETPASS"), QStringLiteral("?%")};
    if (action == QLatin1String("GETBONUS"))
        return std::pair{QStringLiteral("GETBONUS"), QStringLiteral("0")};
    return std::nullopt;
}

bool FrameHandlers::loginAllowed(const QString& userType, const QString& userID,
                                 const QString& checked)
{
    // The supervisor and members log in only after their password was checked on this
    // connection; the supervisor only under the settings row's name.
    bool allowed = true;
    if (userType == QLatin1String("Admin") || userType == QLatin1String("Mem"))
        allowed = !userID.isEmpty() && checked == userType + QLatin1Char('_') + userID;
    if (allowed && userType == QLatin1String("Admin"))
        allowed = userID == GetOptionText(QStringLiteral("SuperName"));
    return allowed;
}

bool FrameHandlers::supervisorTry(const QString& msg)
{
    QString f1, f2, f3, f4;
    SplitFields(msg, f1, f2, f3, f4);
    return f1 == QLatin1String("Admin") && !f2.isEmpty() && IsNumericText(f4) && RoundedDay(f4);
}

QString FrameHandlers::usageKey(const QString& sessionKey, const QString& msg, int timed)
{
    return sessionKey.section(QLatin1Char('%'), 0, 0).trimmed().toInt() == timed ? sessionKey : msg;
}

QList<SessionEndMade> FrameHandlers::loginEnds(const QString& ip, const QStringList& runs,
                                               const QString& checked, const QString& msg,
                                               const QDateTime& at, const StationUsers* users,
                                               bool* endsItself)
{
    if (endsItself)
        *endsItself = false;
    QString f1, f2, f3, f4;
    SplitFields(msg, f1, f2, f3, f4);
    if (!loginAllowed(f1, f2, checked))
        return {};
    QList<SessionEndMade> ends;
    QStringList bookings;
    const auto add = [&](const QString& key, LogoutBy by) {
        const QString bookNo = key.section(QLatin1Char('%'), 0, 0).trimmed();
        if (!bookings.contains(bookNo)) {
            bookings << bookNo;
            ends.append({ip, key, at, by});
        }
    };
    // A connection runs one session at a time: a login of another user ends the one it runs.
    // The login of that same user ends its own running booking itself.
    for (const QString& key : runs)
        if (key.section(QLatin1Char('%'), 1, 1) != f1 || key.section(QLatin1Char('%'), 2, 2) != f2)
            add(key, LogoutBy::Counter);
    // Then every session with booked minutes running at the station, as the station's.
    for (const QString& key : OpenSessionKeys(ip))
        add(key, LogoutBy::Station);
    // And the user's own session running at the station, which the login ends before it
    // refuses, unless it is refused first for a user logged in at another station.
    const QString userName = f1 + QLatin1Char('_') + f2;
    if (f1 != QLatin1String("Admin") && users && users->ChkExistUser(userName, ip))
        return ends;
    const qsizetype before = ends.size();
    if (const QString own = RunningLoginKey(ip, msg); !own.isEmpty())
        add(own, LogoutBy::Station);
    if (endsItself)
        *endsItself = ends.size() > before;
    return ends;
}

void FrameHandlers::dispatch(int i, const QString& action, const QString& msg)
{
    // Every action works on the connection's own address, never the one in the frame.
    const QString ip = m_server.connection(i).remoteIP;
    if (action == QLatin1String("COMSTATE")) {
        SetComStatus(ip, msg);
        m_server.reply(i, QStringLiteral("DONE"), kDoneComState);
    } else if (action == QLatin1String("NAMEPASS")) {
        namePass(i, msg);
    } else if (action == QLatin1String("LOGIN")) {
        m_server.sessionChanging(i);
        QString f1, f2, f3, f4;
        SplitFields(msg, f1, f2, f3, f4);
        // The supervisor and members log in only after their password was checked on
        // this connection; the supervisor only under the settings row's name.
        const QString user = f1 + QLatin1Char('_') + f2;
        const bool allowed = loginAllowed(f1, f2, m_server.connection(i).checkedUser);
        bool endsItself = false;
        const QList<SessionEndMade> ends =
            loginEnds(ip, m_server.runs(i), m_server.connection(i).checkedUser, msg,
                      Clock::instance().now(), &m_server, &endsItself);
        m_server.connection(i).checkedUser.clear();
        m_server.connection(i).member.reset();
        m_server.connection(i).sessionMember.reset();
        m_server.connection(i).ownBookNo = 0;
        bool ok = false;
        QString reply = msg;
        if (allowed) {
            const QString running = RunningSessionKey(ip);
            // The user's own running session, the last of them, is ended by the session start
            // as it refuses.
            for (qsizetype k = 0; k < ends.size() - (endsItself ? 1 : 0); ++k) {
                const SessionEndMade& end = ends[k];
                // Charged to this moment. One of the connection's that the file refused goes
                // on being its own, for its drop to end.
                if (EndSession(ip, end.sessionKey, end.by, 0) != SessionEndResult::Failed &&
                    end.by == LogoutBy::Counter)
                    m_server.release(ip, end.sessionKey);
            }
            QString key = m_server.connection(i).sessionKey;
            ok = LoginStation(ip, i, reply, key, &m_server);
            m_server.connection(i).sessionKey = key;
            // Refused after it ended the station's session, the station shows what is true
            // now, not the "Occupied" of that session.
            if (!ok && !running.isEmpty() && RunningSessionKey(ip) != running)
                SetComStatus(ip, m_server.presentStatus(ip));
        }
        if (ok) {
            SetComStatus(ip, kStatusOccupied);
            m_server.AddSessionLog(m_server.connection(i).userName +
                                   QStringLiteral(" just logged into the server using computer %1.")
                                       .arg(GetComNoByIP(ip)));
            if (f1 == QLatin1String("Mem")) {
                m_server.connection(i).member = ParseWholeNumber(f2);
                m_server.connection(i).sessionMember = m_server.connection(i).member;
            }
            if (f1 != QLatin1String("Admin"))
                m_server.connection(i).ownBookNo = reply.toInt();
            // A session this connection ran before goes on being its own: it ends with the
            // connection if no LOGOUT ends it first.
            m_server.claim(i, m_server.connection(i).sessionKey);
            m_server.reply(i, QStringLiteral("LOGIN"), reply,
                           StationConnection::Needs::LoginCommitted);
        } else {
            m_server.reply(i, QStringLiteral("DONE"), kDoneLoginFailed);
        }
    } else if (action == QLatin1String("LOGOUT")) {
        m_server.sessionChanging(i);
        m_server.connection(i).checkedUser.clear();
        if (LogoutStation(ip, msg, LogoutBy::Station, m_server.connection(i).ownBookNo)) {
            SetComStatus(ip, kStatusFree);
            m_server.AddSessionLog(
                m_server.connection(i).userName +
                QStringLiteral(" just logged out from the server using computer %1.")
                    .arg(GetComNoByIP(ip)));
            m_server.connection(i).userName = kNoUserName;
            // The member's password is no longer this station's to read or change.
            m_server.connection(i).sessionMember.reset();
            const int ended = msg.section(QLatin1Char('%'), 0, 0).trimmed().toInt();
            if (ended == m_server.connection(i).ownBookNo)
                m_server.connection(i).ownBookNo = 0;
            // The session is over: no connection of the station runs it any more.
            m_server.release(ip, msg);
            m_server.reply(i, QStringLiteral("DONE"), kDoneLogout,
                           StationConnection::Needs::LogoutCommitted);
        }
    } else if (action == QLatin1String("DATETIME")) {
        // A station whose session runs (it came back after a restart or a drop and asks the
        // time first) stays "Occupied", so that its drop still ends and charges the session.
        const QString running = RunningSessionKey(ip);
        SetComStatus(ip, running.isEmpty() ? kStatusFree : kStatusOccupied);
        m_server.adoptRunningSession(i, running);
        m_server.replyTime(i);
    } else if (action == QLatin1String("USAGE")) {
        SetComStatus(ip, kStatusOccupied);
        QString reply = msg;
        int timed = 0;
        int r = 0;
        {
            // Every running station asks each second: the check's reads share one
            // snapshot instead of taking the file's locks once per query.
            const ReadSnapshot snapshot;
            r = CheckUsage(ip, reply, m_server.connection(i).ownBookNo, &timed);
        }
        // A station resuming its own running session on a new connection (after either
        // side restarted) takes its key and runs it from now on, so that a drop of this
        // connection ends the session as usual, and only of this one.
        if (timed != 0) {
            m_server.connection(i).sessionKey =
                usageKey(m_server.connection(i).sessionKey, msg, timed);
            m_server.claim(i, m_server.connection(i).sessionKey);
        }
        if (r == 1)
            m_server.reply(i, QStringLiteral("USAGE"), reply);
        else if (r == -1)
            m_server.reply(i, QStringLiteral("LOCK"), QString());
        else
            m_server.reply(i, QStringLiteral("DONE"), kDoneNoSession);
    } else if (action == QLatin1String("SETPASS")) {
        QString f1, f2, f3, f4;
        SplitFields(msg, f1, f2, f3, f4);
        if (memberSessionRuns(i, f1))
            SetMemberPass(msg);
        m_server.reply(i, QStringLiteral("DONE"), kDoneSetPass);
    } else if (action == QLatin1String("GETPASS")) {
        QString f1, f2, f3, f4;
        SplitFields(msg, f1, f2, f3, f4);
        m_server.reply(i, QStringLiteral("GETPASS"),
                       memberSessionRuns(i, f1) ? GetMemberPass(msg) : QStringLiteral("?%"));
    } else if (action == QLatin1String("GETBONUS")) {
        m_server.reply(i, QStringLiteral("GETBONUS"),
                       QString::number(memberMayAsk(i, msg) ? GetBonusPoint(msg) : 0));
    }
}

bool FrameHandlers::frameWrites(int i, const QString& action, const QString& msg)
{
    const QString& ip = m_server.connection(i).remoteIP;
    // The frames every station sends each second write only when the status changes.
    if (action == QLatin1String("USAGE"))
        return ComStatusWouldChange(ip, kStatusOccupied);
    if (action == QLatin1String("DATETIME"))
        return ComStatusWouldChange(ip, RunningSessionKey(ip).isEmpty() ? kStatusFree
                                                                        : kStatusOccupied);
    if (action == QLatin1String("COMSTATE"))
        return ComStatusWouldChange(ip, msg);
    return action == QLatin1String("LOGIN") || action == QLatin1String("LOGOUT") ||
           action == QLatin1String("SETPASS");
}

HeldWork::Touches FrameHandlers::reads(int i, const QString& action, const QString& msg)
{
    HeldWork::Touches touches;
    touches.stations.insert(m_server.connection(i).remoteIP);
    QString f1, f2, f3, f4;
    SplitFields(msg, f1, f2, f3, f4);
    if (action == QLatin1String("NAMEPASS") || action == QLatin1String("LOGIN")) {
        touches.addUser(f1, f2);
    } else if (action == QLatin1String("GETBONUS")) {
        touches.addUser(QStringLiteral("Mem"), msg);
    } else if (action == QLatin1String("GETPASS") || action == QLatin1String("SETPASS")) {
        touches.addUser(QStringLiteral("Mem"), f1);
    } else if (action == QLatin1String("USAGE") || action == QLatin1String("LOGOUT")) {
        touches.addKey(msg);
    }
    return touches;
}

HeldWork::Touches FrameHandlers::changes(int i, const QString& action, const QString& msg)
{
    HeldWork::Touches touches;
    if (action == QLatin1String("LOGIN") || action == QLatin1String("LOGOUT") ||
        action == QLatin1String("SETPASS")) {
        touches = reads(i, action, msg);
    } else {
        touches.stations.insert(m_server.connection(i).remoteIP);
    }
    return touches;
}

void FrameHandlers::namePass(int i, const QString& msg)
{
    // Each NAMEPASS starts afresh: only its own success names a user or a member.
    m_server.connection(i).checkedUser.clear();
    m_server.connection(i).member.reset();
    QString f1, f2, f3, f4;
    SplitFields(msg, f1, f2, f3, f4);
    if (supervisorTry(msg)) {
        m_server.checkSupervisor(i, f2, f3);
        return;
    }
    QString reply = msg;
    if (CheckNamePass(m_server.connection(i).remoteIP, reply)) {
        m_server.connection(i).checkedUser = f1 + QLatin1Char('_') + f2;
        if (f1 == QLatin1String("Mem"))
            m_server.connection(i).member = ParseWholeNumber(f2);
        m_server.reply(i, QStringLiteral("NAMEPASS"), reply);
    } else {
        m_server.reply(i, QStringLiteral("DONE"), kDoneNamePassFailed);
    }
}

bool FrameHandlers::memberMayAsk(int i, const QString& memNoText)
{
    const auto memNo = ParseWholeNumber(memNoText);
    return memNo && m_server.connection(i).member && *m_server.connection(i).member == *memNo;
}

bool FrameHandlers::memberSessionRuns(int i, const QString& memNoText)
{
    const auto memNo = ParseWholeNumber(memNoText);
    const StationConnection& slot = m_server.connection(i);
    if (!memNo || !slot.sessionMember || *slot.sessionMember != *memNo || slot.ownBookNo == 0)
        return false;
    // Ended meanwhile at the counter, it is over for this connection too.
    try {
        return RunningBooking::find(slot.ownBookNo, QStringLiteral("Mem"), QString::number(*memNo))
            .has_value();
    } catch (const DbError&) {
        return false;
    }
}
