/*
 * Implements StationControl for the booking window. The address comes from a query on the window's
 * own connection, while connection checks, commands, log-outs and status changes go to the active
 * station server or to the server's session routines.
 */
#include "bookings/BookingStations.h"

#include "data/Connection.h"
#include "data/Statement.h"
#include "server/ActiveServer.h"
#include "server/Sessions.h"
#include "server/StationServer.h"
#include "server/StationStatus.h"

std::optional<QString> BookingStations::stationAddress(int comNo)
{
    Statement& st = m_connection.cached(
        QStringLiteral("SELECT IPAddr FROM Computer WHERE ComNo=? ORDER BY IPAddr"));
    st.bind(1, comNo);
    std::optional<QString> address;
    // A row with an empty address still gives a value, and only a missing row gives nothing. ORDER
    // BY keeps the pick fixed when several rows share the ComNo.
    if (st.step())
        address = st.value(0).toString();
    st.reset();
    return address;
}

bool BookingStations::isConnected(const QString& address)
{
    // With no active server, every station counts as not connected.
    return ActiveStationServer() && ActiveStationServer()->ChkExistIP(address);
}

void BookingStations::askRemote(const QString& address, const QString& action, const QString& msg)
{
    // With no active server, the command is dropped without any report.
    if (StationServer* server = ActiveStationServer())
        server->AskRemote(address, action, msg);
}

bool BookingStations::logoutStation(const QString& address, const QString& sessionKey)
{
    return LogoutStation(address, sessionKey, LogoutBy::Counter);
}

bool BookingStations::setComStatus(const QString& address, const QString& status)
{
    return SetComStatus(address, status);
}
