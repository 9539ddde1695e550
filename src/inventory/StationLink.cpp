#include "StationLink.h"

#include "app/AppGlobals.h"
#include "server/ui/frmServer.h"

namespace {
// The station server window of the run; without it no station is connected.
class ServerFormLink : public StationLink
{
public:
    bool ChkExistIP(const QString& ip) const override
    {
        return ServerForm ? ServerForm->ChkExistIP(ip) : false;
    }
    void AskRemote(const QString& ip, const QString& action, const QString& msg) override
    {
        if (ServerForm)
            ServerForm->AskRemote(ip, action, msg);
    }
};

ServerFormLink g_serverForm;
StationLink* g_link = nullptr;
} // namespace

StationLink& StationLink::instance()
{
    return g_link ? *g_link : g_serverForm;
}

void StationLink::setInstance(StationLink* link)
{
    g_link = link;
}
