#pragma once

#include "bookings/StationControl.h"

class Connection;

// The station server as the booking window uses it: the station's address from the
// window's own connection (so that a missing Computer row is told apart from an address),
// the connection table of the server window, and the server's session routines.
class BookingStations : public StationControl
{
public:
    explicit BookingStations(Connection& connection) : m_connection(connection) {}

    std::optional<QString> stationAddress(int comNo) override;
    bool isConnected(const QString& address) override;
    void askRemote(const QString& address, const QString& action, const QString& msg) override;
    bool logoutStation(const QString& address, const QString& sessionKey) override;
    bool setComStatus(const QString& address, const QString& status) override;

private:
    Connection& m_connection;
};
