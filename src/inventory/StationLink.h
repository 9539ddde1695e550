#pragma once

#include <QString>

// What the computer window asks of the station server: whether a station is connected,
// and queuing a command for it. The program forwards to the station server window; tests
// put a fake station server in place.
class StationLink
{
public:
    virtual ~StationLink() = default;
    virtual bool ChkExistIP(const QString& ip) const = 0;
    virtual void AskRemote(const QString& ip, const QString& action, const QString& msg) = 0;

    static StationLink& instance();
    // nullptr puts the station server window back.
    static void setInstance(StationLink* link);
};
