#pragma once

class StationServer;

// The station server of this run, for the areas that send to stations or ask who is
// connected. Set while the server's host window lives; nullptr before start-up, after
// shut-down and in tests that run without one.
StationServer* ActiveStationServer();
void SetActiveStationServer(StationServer* server);
