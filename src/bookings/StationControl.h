#pragma once

#include <QString>
#include <optional>

// What the booking window asks of the station server. The program's implementation
// forwards to the server; tests use a fake that records the calls.
class StationControl
{
public:
    virtual ~StationControl() = default;
    // The address of the station with this number; nothing when no Computer row has it.
    virtual std::optional<QString> stationAddress(int comNo) = 0;
    // True when a station is connected from this address.
    virtual bool isConnected(const QString& address) = 0;
    // Queues a command for the station at this address.
    virtual void askRemote(const QString& address, const QString& action, const QString& msg) = 0;
    // Ends and charges the session named by the key; false when nothing was ended.
    virtual bool logoutStation(const QString& address, const QString& sessionKey) = 0;
    virtual bool setComStatus(const QString& address, const QString& status) = 0;
};
