/*
 * Keeps one idle-lock window per run and drives the lock from Timer1. Load registers the window as
 * the instance, restores its placement from the registry and restarts the IdleCounter with the
 * IdlePeriod option. Each tick passes CheckActivity to IdleCounter::tick: a Lock result runs
 * lock(), and a Quit result calls the endProgram hook. The timer runs only while m_interval is
 * above 0 and m_enabled is true; EnableTimer and Enable set the interval, and ReInitialTimeUp sets
 * the flag. Unload, reached from a close or from the destructor, stops the timer, resets the
 * counter and stores the placement.
 */
#include "operators/ui/frmIdleTimer.h"

#include "data/Options.h"
#include "platform/HelpAgent.h"
#include "platform/InputActivity.h"
#include "platform/Registry.h"
#include "platform/WindowRegistry.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <limits>

namespace {
// Hooks shared by every instance and replaced whole by SetHooks; each hook is tested before it is
// called, so an empty one is skipped.
frmIdleTimer::Hooks g_hooks;
// A QPointer, so a destroyed window reads as null here even if Unload never cleared it.
QPointer<frmIdleTimer> g_instance;
// Registry places are kept in twips; 7600 twips divided by 15 gives 506 pixels.
constexpr int kTwipsPerPixel = 15;

// Each step of the lock goes on past the failure of another.
template <typename F> void step(F&& f)
{
    // Only std::exception is caught and logged; any other throw still leaves the step and its
    // caller.
    try {
        f();
    } catch (const std::exception& e) {
        qWarning("idle lock: %s", e.what());
    }
}
} // namespace

void frmIdleTimer::SetHooks(Hooks hooks)
{
    g_hooks = std::move(hooks);
}

frmIdleTimer* frmIdleTimer::instance()
{
    return g_instance.data();
}

void frmIdleTimer::Enable(bool enable)
{
    if (g_instance)
        g_instance->EnableTimer(enable);
}

frmIdleTimer::frmIdleTimer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmIdleTimer"));
    setWindowTitle(QStringLiteral("Idle Timer"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Rows start 367 twips apart: 225, 592 and 959 twips become 15, 39 and 63 pixels, at 10 pixels
    // from the left.
    int top = 225;
    for (QLabel** l : {&Label1, &Label2, &Label3}) {
        *l = new QLabel(this);
        (*l)->move(150 / kTwipsPerPixel, top / kTwipsPerPixel);
        top += 367;
    }
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3->setObjectName(QStringLiteral("Label3"));
    // Timer1 is connected but not started here; only applyTimer starts it.
    Timer1.setInterval(0);
    connect(&Timer1, &QTimer::timeout, this, &frmIdleTimer::Timer1_Timer);
}

frmIdleTimer::~frmIdleTimer()
{
    Unload();
}

void frmIdleTimer::Load()
{
    WindowRegistry::add(this);
    // From here instance() and Enable() reach this window.
    g_instance = this;
    // Input is watched from now on.
    InputActivity::instance();
    step([this] {
        // Defaults of 7600,4680 and 1680x1725 twips give 506,312 and 112x115 pixels; if the
        // registry read throws, the window keeps Qt's geometry and Load goes on.
        move(GetRegNumber(kRegScreen, QStringLiteral("Left2"), 7600) / kTwipsPerPixel,
             GetRegNumber(kRegScreen, QStringLiteral("Top2"), 4680) / kTwipsPerPixel);
        resize(GetRegNumber(kRegScreen, QStringLiteral("Width2"), 1680) / kTwipsPerPixel,
               GetRegNumber(kRegScreen, QStringLiteral("Height2"), 1725) / kTwipsPerPixel);
    });
    m_counter.overlap = false;
    m_counter.quit = false;
    m_counter.startDetecting = false;
    // Interval 0 leaves the timer stopped after Load; ticks begin only once EnableTimer(true) or
    // lock sets an interval.
    setInterval(0);
    m_counter.restart(GetOptionInt(QStringLiteral("IdlePeriod")));
    showLabels(true);
    m_loaded = true;
}

void frmIdleTimer::ReInitialTimeUp()
{
    step([this] { m_counter.setLimitMinutes(GetOptionInt(QStringLiteral("IdlePeriod"))); });
    // m_enabled gates the timer apart from the interval: while the limit is 0, a later
    // EnableTimer(true) stores 1000 ms but does not start Timer1. If setLimitMinutes throws, the
    // flag follows the old limit.
    m_enabled = m_counter.timeUp() > 0;
    applyTimer();
}

void frmIdleTimer::EnableTimer(bool enable)
{
    // An IdlePeriod of 0 keeps the interval at 0 even when enabling.
    setInterval(enable && GetOptionInt(QStringLiteral("IdlePeriod")) > 0 ? 1000 : 0);
}

void frmIdleTimer::setInterval(int ms)
{
    m_interval = ms;
    applyTimer();
}

void frmIdleTimer::applyTimer()
{
    // The timer runs while it has an interval and is enabled.
    if (m_interval > 0 && m_enabled) {
        Timer1.setInterval(m_interval);
        if (!Timer1.isActive())
            Timer1.start();
    } else {
        // The timer is stopped first, and the interval is still stored so that the next start uses
        // it.
        Timer1.stop();
        Timer1.setInterval(m_interval);
    }
}

std::optional<QString> frmIdleTimer::CheckActivity()
{
    const InputActivity& input = InputActivity::instance();
    const qint64 idle = input.msSinceLastInput();
    // The first check counts any input seen since the start.
    const qint64 sinceCheck =
        m_lastCheck.isValid() ? m_lastCheck.restart() : std::numeric_limits<qint64>::max();
    if (!m_lastCheck.isValid())
        m_lastCheck.start();
    // A negative idle time is never treated as input.
    if (idle >= 0 && idle < sinceCheck)
        return input.lastInputSource();
    return std::nullopt;
}

void frmIdleTimer::Timer1_Timer()
{
    // After a thrown tick the result stays Counted, so the labels still update and neither a lock
    // nor a quit happens.
    IdleCounter::Tick tick = IdleCounter::Tick::Counted;
    try {
        // 1000 ms is used when the timer has no interval, for example when the slot is called
        // directly while stopped.
        tick =
            m_counter.tick(m_interval > 0 ? m_interval : 1000, [this] { return CheckActivity(); });
    } catch (const std::exception& e) {
        AgentSay(QString::fromUtf8(e.what()), QStringLiteral("Error Result"),
                 QStringLiteral("Alert"), false, true, true, false);
    }
    // Quit leaves at once, without touching the labels.
    if (tick == IdleCounter::Tick::Quit) {
        if (g_hooks.endProgram)
            g_hooks.endProgram();
        return;
    }
    Label2->setText(QStringLiteral("Current: %1").arg(m_counter.idleTime()));
    // With no input seen, Label3 keeps its earlier text.
    if (m_counter.sawInput())
        Label3->setText(QStringLiteral("Interrupt: ") + m_counter.interrupt());
    FitWidth();
    if (tick == IdleCounter::Tick::Lock)
        lock();
}

void frmIdleTimer::lock()
{
    // This also keeps ticks from arriving while the re-login window is up.
    setInterval(0); // no ticks while locked
    // The session row is closed while the idle operator is still the current one.
    step([] {
        // Mode 1 is passed as it stands.
        if (g_hooks.logOperator)
            g_hooks.logOperator(1);
    });
    step([] {
        if (g_hooks.showIdleLogin)
            g_hooks.showIdleLogin();
    });
    step([] {
        // With no name hook the greeting has an empty name.
        const QString name = g_hooks.currentUserName ? g_hooks.currentUserName() : QString();
        AgentSay(QStringLiteral("Welcome back, ") + name + QStringLiteral("!"),
                 QStringLiteral("Login Authentication"), QStringLiteral("Congratulate"), false,
                 true, false, false);
    });
    step([this] { m_counter.restart(GetOptionInt(QStringLiteral("IdlePeriod"))); });
    // Input during the re-login does not count as the next tick's.
    m_lastCheck.invalidate();
    m_lastCheck.start();
    // 1000 ms is set directly rather than through EnableTimer, so IdlePeriod is not read here;
    // m_enabled still decides whether Timer1 runs.
    setInterval(1000);
    showLabels(true);
}

void frmIdleTimer::showLabels(bool interruptNone)
{
    Label1->setText(QStringLiteral("Time Up: %1").arg(m_counter.timeUp()));
    Label2->setText(QStringLiteral("Current: %1").arg(m_counter.idleTime()));
    if (interruptNone)
        Label3->setText(QStringLiteral("Interrupt: None"));
    FitWidth();
}

void frmIdleTimer::FitWidth()
{
    int widest = 0;
    for (QLabel* l : {Label1, Label2, Label3}) {
        l->adjustSize();
        widest = std::max(widest, l->width());
    }
    // 450 twips make a 30-pixel margin: a widest label of 120 pixels gives a width of 150.
    resize(widest + 450 / kTwipsPerPixel, height());
}

void frmIdleTimer::Unload()
{
    // m_loaded makes Unload run once, although both closeEvent and the destructor call it.
    if (!m_loaded)
        return;
    m_loaded = false;
    setInterval(0);
    m_counter.restart(0);
    m_counter.overlap = false;
    m_counter.quit = false;
    m_counter.startDetecting = false;
    // Only a normal window's geometry is stored. Pixels are multiplied back to twips, so x 506 is
    // stored as 7590, not 7600.
    if (!isMinimized() && !isMaximized()) {
        const QRect g = geometry();
        SetRegValue(kRegScreen, QStringLiteral("Left2"), g.x() * kTwipsPerPixel, REG_DWORD);
        SetRegValue(kRegScreen, QStringLiteral("Top2"), g.y() * kTwipsPerPixel, REG_DWORD);
        SetRegValue(kRegScreen, QStringLiteral("Width2"), g.width() * kTwipsPerPixel, REG_DWORD);
        SetRegValue(kRegScreen, QStringLiteral("Height2"), g.height() * kTwipsPerPixel, REG_DWORD);
    }
    WindowRegistry::remove(this);
    // The instance is cleared only when it is this window.
    if (g_instance == this)
        g_instance = nullptr;
}

void frmIdleTimer::closeEvent(QCloseEvent* event)
{
    Unload();
    // The close is always accepted; the instance is already cleared, so Enable no longer reaches
    // this window.
    event->accept();
}
