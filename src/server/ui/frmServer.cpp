/*
 * Hosts a StationServer in a window that builds its controls, registers the server as the active
 * one and redraws the two logs and the connection count on each server tick while visible. Load
 * restores the saved placement, registers the window and starts listening; UnloadServer stops the
 * server and stores the placement, and the destructor runs it when Load ran, so m_loaded ties the
 * two together. Positions are kept in twips in the registry and converted at a fixed 15 twips per
 * pixel. The message box sends a hand-typed frame through the server, for the supervisor only.
 */
#include "server/ui/frmServer.h"

#include "operators/CurrentOperator.h"
#include "platform/HelpAgent.h"
#include "platform/Registry.h"
#include "platform/WindowRegistry.h"
#include "server/ActiveServer.h"
#include "server/ServerLog.h"
#include "server/ServerSettings.h"
#include "server/StationServer.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// Fixed conversion used for every stored size and position: the designed 4680 by 5655 twips
// becomes 312 by 377 pixels.
constexpr int kTwipsPerPixel = 15;
}

frmServer::frmServer(QWidget* parent) : QWidget(parent), m_server(new StationServer(this))
{
    setObjectName(QStringLiteral("frmServer"));
    setWindowTitle(QStringLiteral("Server Message Debugger"));
    // A fixed window its user can only hide, never close.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(4680 / kTwipsPerPixel, 5655 / kTwipsPerPixel);
    buildControls();
    SetActiveStationServer(m_server);
    // Each tick asks for a redraw; RefreshDisplay returns at once while the window is hidden.
    connect(m_server, &StationServer::ticked, this, &frmServer::RefreshDisplay);
}

void frmServer::buildControls()
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 17, 20, 12);
    grid->setVerticalSpacing(4);
    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto box = [this](const char* name, bool readOnly) {
        auto* b = new QPlainTextEdit(this);
        b->setObjectName(QLatin1String(name));
        b->setReadOnly(readOnly);
        b->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        b->setLineWrapMode(QPlainTextEdit::NoWrap);
        return b;
    };
    grid->addWidget(label("Label1", QStringLiteral("Information:")), 0, 0);
    lblActiveConnections = label("lblActiveConnections", QStringLiteral("0"));
    lblActiveConnections->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(lblActiveConnections, 0, 1);
    grid->addWidget(label("Label4", QStringLiteral("Active Connection(s)")), 0, 2);
    txtServerLog = box("txtServerLog", true);
    grid->addWidget(txtServerLog, 1, 0, 1, 3);
    grid->addWidget(label("Label2", QStringLiteral("Session:")), 2, 0);
    txtTotalIncoming = box("txtTotalIncoming", true);
    grid->addWidget(txtTotalIncoming, 3, 0, 1, 3);
    grid->addWidget(label("Label3", QStringLiteral("Message:")), 4, 0);
    txtMessage = box("txtMessage", false);
    // Only the message box wraps; the two logs scroll sideways instead.
    txtMessage->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The window filters the message box's keys so that Enter sends instead of starting a new
    // line.
    txtMessage->installEventFilter(this);
    grid->addWidget(txtMessage, 5, 0, 1, 3);
    // The three boxes share spare height in the ratio 735 : 1965 : 705, so the session log gets
    // the largest share.
    grid->setRowStretch(1, 735);
    grid->setRowStretch(3, 1965);
    grid->setRowStretch(5, 705);
    grid->setColumnStretch(0, 1);

    auto* buttons = new QHBoxLayout;
    cmdSend = new QPushButton(QStringLiteral("&Send"), this);
    cmdSend->setObjectName(QStringLiteral("cmdSend"));
    cmdSend->setDefault(true);
    cmdHide = new QPushButton(QStringLiteral("&Hide"), this);
    cmdHide->setObjectName(QStringLiteral("cmdHide"));
    buttons->addStretch(1);
    buttons->addWidget(cmdSend, 2);
    buttons->addStretch(1);
    buttons->addWidget(cmdHide, 2);
    buttons->addStretch(1);
    grid->addLayout(buttons, 6, 0, 1, 3);
    connect(cmdSend, &QPushButton::clicked, this, &frmServer::cmdSend_Click);
    connect(cmdHide, &QPushButton::clicked, this, &QWidget::hide);
}

void frmServer::showLog(QPlainTextEdit* box, const ServerLog& log, quint64& seen)
{
    // Copying a whole log into its box is skipped while the log's change count matches the one
    // last shown; the counters start at the largest quint64, so the first refresh copies.
    if (log.changeCount() == seen)
        return;
    seen = log.changeCount();
    box->setPlainText(log.text());
}

void frmServer::RefreshDisplay()
{
    // While hidden the seen counters stay as they are, so the refresh in showEvent later copies
    // whatever changed meanwhile.
    if (!isVisible())
        return;
    showLog(txtTotalIncoming, m_server->sessionLines(), m_sessionSeen);
    showLog(txtServerLog, m_server->infoLines(), m_infoSeen);
    lblActiveConnections->setText(QString::number(m_server->activeCount()));
}

void frmServer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the supervisor may hand a frame to a station.
    const bool supervisor = IsSupervisor();
    txtMessage->setEnabled(supervisor);
    cmdSend->setEnabled(supervisor);
    RefreshDisplay();
}

bool frmServer::eventFilter(QObject* watched, QEvent* event)
{
    // Enter sends (the default button), also from the message box.
    if (watched == txtMessage && event->type() == QEvent::KeyPress) {
        // The key is checked without its modifiers, so Shift+Enter sends too; returning true keeps
        // the newline out of the box.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // animateClick presses Send visibly and emits clicked, which runs cmdSend_Click.
            cmdSend->animateClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmServer::cmdSend_Click()
{
    const QString text = txtMessage->toPlainText();
    txtMessage->clear();
    if (!IsSupervisor()) {
        // A non-supervisor's blank text is dropped silently; a supervisor's text, even empty, goes
        // to the server as typed.
        if (!text.trimmed().isEmpty())
            AgentSay(QStringLiteral("Only the supervisor may send a frame to the stations."),
                     QStringLiteral("Send Error"), QStringLiteral("Alert"), false, true, false,
                     true);
        return;
    }
    m_server->DebugSend(text);
}

frmServer::~frmServer()
{
    // The active server is cleared only if no other window has registered its own since.
    if (ActiveStationServer() == m_server)
        SetActiveStationServer(nullptr);
    // m_loaded means Load ran and UnloadServer has not run since, so the placement is saved at
    // most once.
    if (m_loaded)
        UnloadServer();
}

void frmServer::Load()
{
    // Defaults are twips: with nothing stored the window opens at 0, 217 pixels, sized 320 by 404.
    const int left = GetRegNumber(kRegScreen, QStringLiteral("Left3"), 0);
    const int top = GetRegNumber(kRegScreen, QStringLiteral("Top3"), 3255);
    const int width = GetRegNumber(kRegScreen, QStringLiteral("Width3"), 4800);
    const int height = GetRegNumber(kRegScreen, QStringLiteral("Height3"), 6060);
    // Integer division drops remainders: a stored width of 4810 twips becomes 320 pixels and is
    // saved back as 4800.
    setGeometry(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
                height / kTwipsPerPixel);
    WindowRegistry::add(this);
    m_loaded = true;
    m_server->start(ServerPort());
}

void frmServer::UnloadServer()
{
    // The server is stopped on every call, even when Load never ran; only saving the placement and
    // unregistering depend on m_loaded.
    m_server->stop();
    // A minimized or maximized window's geometry is not its normal placement, so the stored values
    // are left as they were.
    if (m_loaded && !isMinimized() && !isMaximized()) {
        const QRect g = geometry();
        SetRegValue(kRegScreen, QStringLiteral("Left3"), g.left() * kTwipsPerPixel, REG_DWORD);
        SetRegValue(kRegScreen, QStringLiteral("Top3"), g.top() * kTwipsPerPixel, REG_DWORD);
        SetRegValue(kRegScreen, QStringLiteral("Width3"), g.width() * kTwipsPerPixel, REG_DWORD);
        SetRegValue(kRegScreen, QStringLiteral("Height3"), g.height() * kTwipsPerPixel, REG_DWORD);
    }
    if (m_loaded)
        WindowRegistry::remove(this);
    // Cleared last, so a second call stops the server again but neither saves nor unregisters
    // twice.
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
