#pragma once

#include <QDateTime>

// The time as the program sees it; tests put a fake in place.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    // The moment of the work running on this thread: the one a ClockPin holds while work
    // that waited runs, else the clock's own time.
    static Clock& instance();
    // The clock's own time, never pinned: for what measures how long something really
    // waited.
    static Clock& live();
    static void setInstance(Clock* clock);
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class FakeClock : public Clock
{
public:
    explicit FakeClock(QDateTime t = QDateTime(QDate(2026, 1, 1), QTime(12, 0))) : m_now(t) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& t) { m_now = t; }
    void advanceSecs(qint64 s) { m_now = m_now.addSecs(s); }

private:
    QDateTime m_now;
};

// While it lives, Clock::instance() on this thread tells the moment given: work that waited
// (for the file's lock, say) runs with the moment it arrived, not the moment it runs.
class ClockPin
{
public:
    explicit ClockPin(const QDateTime& at);
    ~ClockPin();
    ClockPin(const ClockPin&) = delete;
    ClockPin& operator=(const ClockPin&) = delete;

private:
    FakeClock m_moment;
    Clock* m_outer;
};
