/*
 * Shows staff that the station server is not listening. It opens a message with the port and the
 * error, and adds one status-bar panel that removes itself once the server starts listening.
 */
#include "server/ui/ServerListenNotice.h"

#include "platform/HelpAgent.h"
#include "server/StationServer.h"
#include "windows/MainServices.h"

#include <QLabel>
#include <QStatusBar>

namespace {
const char* kPanelName = "sbServerState";
}

void ShowServerListenState(StationServer& server)
{
    if (server.isListening())
        return;
    const int port = server.requestedPort();
    AgentSay(QStringLiteral("The station server cannot listen on port %1 (%2). No station can "
                            "connect until it does; it keeps trying.")
                 .arg(port)
                 .arg(server.listenError()),
             QStringLiteral("Server Error"), QStringLiteral("Alert"), false, true, false, true);

    QStatusBar* bar = MainWindow().statusBar;
    // The panel is found by its object name, so repeated calls show the message again but never
    // add a second panel.
    if (!bar || bar->findChild<QLabel*>(QLatin1String(kPanelName)))
        return;
    auto* panel =
        new QLabel(QStringLiteral("Station server not listening on port %1").arg(port), bar);
    panel->setObjectName(QLatin1String(kPanelName));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setContentsMargins(4, 0, 4, 0);
    panel->setStyleSheet(QStringLiteral("color: #b00000;"));
    bar->insertPermanentWidget(0, panel);
    // The connection has the panel as its context, so it ends when the panel is deleted. Signals
    // with `false` leave the panel in place.
    QObject::connect(&server, &StationServer::listeningChanged, panel, [panel](bool listening) {
        if (listening)
            panel->deleteLater();
    });
}
