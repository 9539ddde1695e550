#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

// The counting of the idle lock, apart from its window. Each tick of the lock's timer adds
// the timer's interval to the idle time, or sets it back to 0 when input was seen since
// the last tick; once the idle time reaches the limit the lock falls. Times are 64-bit
// milliseconds, so no idle period overflows them.
class IdleCounter
{
public:
    enum class Tick
    {
        Quit,    // the program is to end now
        Counted, // the lock stays open
        Lock     // the limit was reached: lock the counter
    };

    // The limit of an idle period in minutes; 0 (no lock) for 0 or less.
    static qint64 LimitFromMinutes(qint64 minutes);

    void setLimitMinutes(qint64 minutes) { m_timeUp = LimitFromMinutes(minutes); }
    qint64 timeUp() const { return m_timeUp; }
    qint64 idleTime() const { return m_idleTime; }
    // The kind of the last input seen, "" when none was seen since the last restart.
    QString interrupt() const { return m_interrupt; }
    // The last tick found input (and set the idle time back to 0).
    bool sawInput() const { return m_sawInput; }

    // One tick. checkActivity answers the kind of input seen since the previous check, or
    // nothing; it is asked only while detection is on and no other check is running.
    Tick tick(qint64 intervalMs, const std::function<std::optional<QString>()>& checkActivity);

    // After an unlock: counting starts again from 0 with the limit read anew.
    void restart(qint64 limitMinutes);

    bool quit = false;           // the next tick ends the program
    bool startDetecting = false; // input is watched and idle time counted
    bool overlap = false;        // a check is running; a tick meanwhile only counts

private:
    qint64 m_timeUp = 0;
    qint64 m_idleTime = 0;
    QString m_interrupt;
    bool m_sawInput = false;
};
