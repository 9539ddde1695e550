#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class ServerLog;
class StationServer;

// The station server's window: created, loaded and hidden at start-up, alive for the
// whole run. The logic lives in StationServer; this window hosts it and forwards. Shown,
// it is the "Server Message Debugger": the two logs, the count of active connections and
// the supervisor's hand-typed frame for a station.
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

    // The debug send of the frame typed in txtMessage (the supervisor's only); the box is
    // emptied in every case.
    void cmdSend_Click();
    // Redraws the logs and the count; a log is copied only when it changed since it was
    // last shown, and nothing is drawn while the window is hidden.
    void RefreshDisplay();

    QPlainTextEdit* txtServerLog = nullptr;
    QPlainTextEdit* txtTotalIncoming = nullptr;
    QPlainTextEdit* txtMessage = nullptr;
    QLabel* lblActiveConnections = nullptr;
    QPushButton* cmdSend = nullptr;
    QPushButton* cmdHide = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void showLog(QPlainTextEdit* box, const ServerLog& log, quint64& seen);

    quint64 m_sessionSeen = ~quint64(0);
    quint64 m_infoSeen = ~quint64(0);
    StationServer* m_server = nullptr;
    bool m_loaded = false;
};
