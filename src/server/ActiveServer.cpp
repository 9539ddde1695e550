#include "server/ActiveServer.h"

namespace {
StationServer* g_server = nullptr;
}

StationServer* ActiveStationServer()
{
    return g_server;
}

void SetActiveStationServer(StationServer* server)
{
    g_server = server;
}
