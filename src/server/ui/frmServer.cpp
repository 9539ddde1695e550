#include "server/ui/frmServer.h"

#include "platform/Registry.h"
#include "platform/WindowRegistry.h"
#include "server/ActiveServer.h"
#include "server/ServerSettings.h"
#include "server/StationServer.h"

namespace {
constexpr int kTwipsPerPixel = 15;
}

frmServer::frmServer(QWidget* parent) : QWidget(parent), m_server(new StationServer(this))
{
    setObjectName(QStringLiteral("frmServer"));
    setWindowTitle(QStringLiteral("Server Message Debugger"));
    resize(4680 / kTwipsPerPixel, 5655 / kTwipsPerPixel);
    SetActiveStationServer(m_server);
}

frmServer::~frmServer()
{
    if (ActiveStationServer() == m_server)
        SetActiveStationServer(nullptr);
    if (m_loaded)
        UnloadServer();
}

void frmServer::Load()
{
    const int left = GetRegNumber(kRegScreen, QStringLiteral("Left3"), 0);
    const int top = GetRegNumber(kRegScreen, QStringLiteral("Top3"), 3255);
    const int width = GetRegNumber(kRegScreen, QStringLiteral("Width3"), 4800);
    const int height = GetRegNumber(kRegScreen, QStringLiteral("Height3"), 6060);
    setGeometry(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
                height / kTwipsPerPixel);
    WindowRegistry::add(this);
    m_loaded = true;
    m_server->start(ServerPort());
}

void frmServer::UnloadServer()
{
    m_server->stop();
    if (m_loaded && !isMinimized() && !isMaximized()) {
        const QRect g = geometry();
        SetRegValue(kRegScreen, QStringLiteral("Left3"), g.left() * kTwipsPerPixel, REG_DWORD);
        SetRegValue(kRegScreen, QStringLiteral("Top3"), g.top() * kTwipsPerPixel, REG_DWORD);
        SetRegValue(kRegScreen, QStringLiteral("Width3"), g.width() * kTwipsPerPixel, REG_DWORD);
        SetRegValue(kRegScreen, QStringLiteral("Height3"), g.height() * kTwipsPerPixel, REG_DWORD);
    }
    if (m_loaded)
        WindowRegistry::remove(this);
    m_loaded = false;
}

void frmServer::AskRemote(const QString& ip, const QString& action, const QString& msg)
{
    m_server->AskRemote(ip, action, msg);
}

bool frmServer::ChkExistIP(const QString& ip) const
{
    return m_server->ChkExistIP(ip);
}
