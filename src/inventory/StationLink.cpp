/*
 * Supplies the StationLink callers reach: a replacement set through setInstance if any, else a
 * forwarder to the active station server that answers no station connected and drops commands
 * while no server runs.
 */
#include "inventory/StationLink.h"

#include "server/ActiveServer.h"
#include "server/StationServer.h"

namespace {
// The station server of the run; without it no station is connected.
class ServerLink : public StationLink
{
public:
    bool ChkExistIP(const QString& ip) const override
    {
        return ActiveStationServer() && ActiveStationServer()->ChkExistIP(ip);
    }
    void AskRemote(const QString& ip, const QString& action, const QString& msg) override
    {
        if (StationServer* server = ActiveStationServer())
            server->AskRemote(ip, action, msg);
    }
};

ServerLink g_server;
StationLink* g_link = nullptr;
} // namespace

StationLink& StationLink::instance()
{
    return g_link ? *g_link : g_server;
}

void StationLink::setInstance(StationLink* link)
{
    g_link = link;
}
