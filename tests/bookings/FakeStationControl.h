#pragma once

#include "bookings/StationControl.h"

#include <QHash>
#include <QSet>
#include <QStringList>

// A station server that records what the booking window asks of it.
class FakeStationControl : public StationControl
{
public:
    QHash<int, QString> addresses; // ComNo -> IPAddr of the Computer rows
    QSet<QString> connected;
    bool logoutResult = true;
    QStringList calls;

    std::optional<QString> stationAddress(int comNo) override
    {
        calls << QStringLiteral("address %1").arg(comNo);
        if (!addresses.contains(comNo))
            return std::nullopt;
        return addresses.value(comNo);
    }
    bool isConnected(const QString& address) override { return connected.contains(address); }
    void askRemote(const QString& address, const QString& action, const QString& msg) override
    {
        calls << QStringLiteral("ask %1 %2 [%3]").arg(address, action, msg);
    }
    bool logoutStation(const QString& address, const QString& key) override
    {
        calls << QStringLiteral("logout %1 %2").arg(address, key);
        return logoutResult;
    }
    bool setComStatus(const QString& address, const QString& status) override
    {
        calls << QStringLiteral("status %1 %2").arg(address, status);
        return true;
    }
    // The calls that reach a station or change a row: everything but the look-ups.
    QStringList commands() const
    {
        QStringList c;
        for (const QString& s : calls)
            if (!s.startsWith(QStringLiteral("address")))
                c << s;
        return c;
    }
};
