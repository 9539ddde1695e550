#pragma once

#include <QString>
#include <QWidget>

class StationServer;

// The station server's window: created, loaded and hidden at start-up, alive for the
// whole run. The logic lives in StationServer; this window hosts it and forwards.
class frmServer : public QWidget
{
    Q_OBJECT
public:
    explicit frmServer(QWidget* parent = nullptr);
    ~frmServer() override;

    // Start-up step 5: restores the placement and starts listening on the port read at
    // start-up step 2.
    void Load();
    // Closes every station connection (shut-down, quit after a refused login).
    void UnloadServer();
    // Queues a command for one station address or "ALL".
    void AskRemote(const QString& ip, const QString& action, const QString& msg);
    // True when a connected station has this address.
    bool ChkExistIP(const QString& ip) const;

    // The server itself, for the station views (tree, session list, debug window).
    StationServer& server() const { return *m_server; }

private:
    StationServer* m_server = nullptr;
    bool m_loaded = false;
};
