#pragma once

class StationServer;

// Tells the staff when the station server could not listen: a message naming the port and
// the reason, and a panel in the main window's status bar that stays until the server
// listens. The main window calls it once its load is done, outside any socket event.
void ShowServerListenState(StationServer& server);
