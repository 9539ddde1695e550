#pragma once

#include "server/Sessions.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>

// The supervisor's password tries of all stations. An address that failed waits before its
// next try. However many addresses try, the slow checks of all of them together stay within
// a fixed share of the machine: one at a time, a few in a burst, earned back each second; a
// try waits for its turn, and the turns go first to addresses without recent failures, so
// that addresses that keep failing cannot use them all and keep the supervisor out. A check
// runs on a worker thread; its answer comes back on the thread that owns this.
class SupervisorTurns : public QObject
{
    Q_OBJECT
public:
    // A try: the connection (slot and serial) of the address that sent it, and the answer a
    // match gets.
    struct Try
    {
        int index = 0;
        quint64 serial = 0;
        QString ip;
        QString name;
        QString password;
        QString reply;
    };
    using Answer = std::function<void(const Try&, bool matched)>;
    // The try's connection went: it leaves the line.
    using Gone = std::function<bool(const Try&)>;
    using Verifier = std::function<bool(const SupervisorLogin&, const QString&)>;

    SupervisorTurns(Answer answer, Gone gone, QObject* parent = nullptr);
    ~SupervisorTurns() override;

    // False while the address must wait: after a failure, or while another of its tries
    // waits or runs.
    bool mayTry(const QString& ip) const;
    // Answers at once when there is nothing slow to verify; else the try waits for its turn
    // (true).
    bool check(const Try& request, const SupervisorLogin& login);
    // Each tick: a turn may have been earned, or a try waited too long.
    void takeTurns();
    void setVerifier(Verifier verifier) { m_verifier = std::move(verifier); }

    static constexpr int kChecksBurst = 3;
    static constexpr int kChecksPerSecond = 1;
    static constexpr int kTurnWaitSecs = 10;
    static constexpr int kStrikeMemorySecs = 600;
    // A failed check makes its address wait 1, 2, 4, ... seconds, at most this.
    static constexpr int kWaitMaxSecs = 60;

private:
    // Failed checks of one address.
    struct Tries
    {
        int failures = 0;
        QDateTime until;
        // A try of the address waits for its turn or is being checked.
        bool inFlight = false;
        // Wrong passwords and tries refused for want of a turn, and the last of them.
        int strikes = 0;
        QDateTime lastStrike;
    };
    // A try waiting for its turn.
    struct Waiting
    {
        Try request;
        SupervisorLogin login;
        quint64 order = 0;
        QDateTime queuedAt;
    };

    void startNext();
    void start(const Waiting& waiting);
    bool takeCheck();
    void finish(const Try& request, bool matched);
    int recentStrikes(const QString& ip, const QDateTime& now) const;

    Answer m_answer;
    Gone m_gone;
    Verifier m_verifier;
    QHash<QString, Tries> m_tries;
    QList<Waiting> m_turns;
    quint64 m_order = 0;
    bool m_checkRunning = false;
    double m_tokens = kChecksBurst;
    QDateTime m_tokensAt;
    // Last, so that it is the first to go: its workers finish before the rest does.
    QThreadPool m_checks;
};
