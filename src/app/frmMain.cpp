/*
 * Builds the main window: menus whose captions are numbers, a toolbar from a table of buttons with
 * two drop-downs, four side panes around the MDI area, and a six-panel status bar. The constructor
 * only builds widgets and starts timers. Load must be called afterwards to add the window to
 * WindowRegistry, run LocalizeForm, restore the placement, register the parts with
 * RegisterMainWindow and install the progress handler. Other code reaches the parts by action name
 * (menuItem), toolbar key (toolButton) or pane number (pane). The destructor removes the progress
 * handler and both registrations.
 */
#include "frmMain.h"

#include "app/AppGlobals.h"
#include "app/LocalizeForm.h"
#include "app/MainServices.h"
#include "app/ToolbarIcons.h"
#include "data/CurrentOperator.h"
#include "platform/HelpAgent.h"
#include "platform/Registry.h"
#include "platform/WindowRegistry.h"
#include "records/RecordCommands.h"
#include "server/ui/frmServer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {
// Stored sizes are in twips at 15 per pixel, rounded: 8100 is 540 px, 1980 is 132 px and 650 is 43
// px.
constexpr int kTwipsPerPixel = 15;
int toPixels(int twips)
{
    return qRound(double(twips) / kTwipsPerPixel);
}

// Toolbar buttons in order; an empty key is a separator.
struct ButtonDef
{
    // The key is both the action's object name and its data, and toolButton finds buttons by that
    // data.
    const char* key;
    const char* tooltip;
    // The picture is passed to ToolbarIcon, which draws only its first letter.
    const char* picture;
    // Makes the button checkable (Wizard and Network).
    bool check;
};
// The first eight entries are the record buttons, New through Close. Empty entries become
// separators and are not actions toolButton can find.
const ButtonDef kButtons[] = {
    {"New", "New Record", "New", false},
    {"Find", "Find Record", "Find", false},
    {"Edit", "Edit Record", "Edit", false},
    {"Update", "Update Record", "Update", false},
    {"Delete", "Delete Record", "Delete", false},
    {"Refresh", "Refresh", "Refresh", false},
    {"Print", "Print", "Print", false},
    {"Close", "Close", "Close", false},
    {"", "", "", false},
    {"Security", "Security", "Password", false},
    {"", "", "", false},
    {"Wizard", "Help Wizard", "Wizard", true},
    {"Help", "Help Content", "Help", false},
    {"", "", "", false},
    {"Calculator", "Convertor", "Calculator", false},
    {"Network", "Computer List", "Network", true},
};
} // namespace

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Brellica"));
    // The minimum size is 540 × 433 px.
    setMinimumSize(toPixels(8100), toPixels(6500));
    buildMenus();
    buildToolbar();
    buildPanes();
    buildStatusBar();
    wireCommands();

    // The follow timer runs from creation at 100 ms; the end of the load slows it down.
    FormMoveTimer.setInterval(100);
    connect(&FormMoveTimer, &QTimer::timeout, this, &frmMain::onFormMoveTimer);
    FormMoveTimer.start();
    // The progress timer gets its interval here but is not started.
    ProgressTimer.setInterval(500);
    connect(&ProgressTimer, &QTimer::timeout, this, &frmMain::onProgressTimer);
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &frmMain::onUpdateClock);
    m_clock.start();
    // Fills the date and time panels at once, instead of after the first one-second tick.
    onUpdateClock();
}

frmMain::~frmMain()
{
    // Clears the handler, which captures this, so no progress reaches a destroyed window.
    SetProgressHandler({});
    // Unregisters only when this window is the one registered, so a later main window stays
    // registered.
    if (MainWindow().window == this)
        RegisterMainWindow({});
    WindowRegistry::remove(this);
}

QMenu* frmMain::addMenu(QMenu* parent, const QString& name, int caption)
{
    // The caption is the number as text. The menu's action gets the same object name, so menuItem
    // can find submenus too.
    QMenu* m = parent ? parent->addMenu(QString::number(caption))
                      : menuBar()->addMenu(QString::number(caption));
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    return m;
}

QAction* frmMain::addItem(QMenu* menu, const QString& name, int caption, const QKeySequence& key)
{
    QAction* a = menu->addAction(QString::number(caption));
    a->setObjectName(name);
    // An empty key sequence leaves the action without a shortcut.
    if (!key.isEmpty())
        a->setShortcut(key);
    // Present but disabled until a command is connected to it.
    a->setEnabled(false);
    return a;
}

void frmMain::buildMenus()
{
    menuBar()->setObjectName(QStringLiteral("menuBar"));
    QMenu* file = addMenu(nullptr, QStringLiteral("mnufile"), 1000);
    addItem(file, QStringLiteral("mnuFileBook"), 1001);
    QMenu* com = addMenu(file, QStringLiteral("mnuFileCom"), 1002);
    addItem(com, QStringLiteral("mnuFileComCom"), 1066);
    addItem(com, QStringLiteral("mnuFileComHardIns"), 1064);
    addItem(com, QStringLiteral("mnuFileComSoftIns"), 1065);
    addItem(file, QStringLiteral("mnuFileHW"), 1003);
    addItem(file, QStringLiteral("mnuFileSW"), 1004);
    addItem(file, QStringLiteral("mnuFileMem"), 1005);
    addItem(file, QStringLiteral("mnuFileOptr"), 1006);
    addItem(file, QStringLiteral("mnuFileVen"), 1007);
    file->addSeparator()->setObjectName(QStringLiteral("mnuFileBar0"));
    addItem(file, QStringLiteral("mnuFileLogout"), 1008);
    addItem(file, QStringLiteral("mnuFileQuit"), 1009);

    QMenu* extra = addMenu(nullptr, QStringLiteral("mnuStatus"), 1074);
    addItem(extra, QStringLiteral("mnuCalculator"), 1073);
    addItem(extra, QStringLiteral("mnuStatConnect"), 1049);
    addItem(extra, QStringLiteral("mnuStatUserLog"), 1050);
    QAction* comList = addItem(extra, QStringLiteral("mnuComStatList"), 1076);
    comList->setCheckable(true);
    comList->setChecked(true);
    addItem(extra, QStringLiteral("mnuStatList"), 1072);

    QMenu* form = addMenu(nullptr, QStringLiteral("mnuForm"), 1057);
    addItem(form, QStringLiteral("mnuFormMem"), 1058);
    addItem(form, QStringLiteral("mnuFormOp"), 1059);

    struct Period
    {
        const char* rep;
        const char* rpt;
        const char* graph;
        const char* gph;
        int caption;
    };
    const Period periods[] = {{"mnuRepDay", "mnuRptDay", "mnuGraphDay", "mnuGphDay", 1052},
                              {"mnuRepWeek", "mnuRptWeek", "mnuGraphWeek", "mnuGphWeek", 1053},
                              {"mnuRepMonth", "mnuRptMonth", "mnuGraphMonth", "mnuGphMonth", 1054},
                              {"mnuRepYear", "mnuRptYear", "mnuGraphYear", "mnuGphYear", 1055}};
    // These are the caption numbers of the three items under each period, shared by reports and
    // charts.
    const int kinds[] = {1001, 1003, 1004};
    QMenu* report = addMenu(nullptr, QStringLiteral("mnuReport"), 1051);
    for (const Period& p : periods) {
        QMenu* m = addMenu(report, QString::fromLatin1(p.rep), p.caption);
        for (int i = 0; i < 3; ++i)
            addItem(m, QStringLiteral("%1(%2)").arg(QLatin1String(p.rpt)).arg(i), kinds[i]);
    }
    QMenu* graph = addMenu(nullptr, QStringLiteral("mnuGraph"), 1056);
    for (const Period& p : periods) {
        QMenu* m = addMenu(graph, QString::fromLatin1(p.graph), p.caption);
        for (int i = 0; i < 3; ++i)
            addItem(m, QStringLiteral("%1(%2)").arg(QLatin1String(p.gph)).arg(i), kinds[i]);
    }

    QMenu* net = addMenu(nullptr, QStringLiteral("mnuNetwork"), 1082);
    addItem(net, QStringLiteral("mnuRunClientBatch"), 1083,
            QKeySequence(QStringLiteral("Ctrl+Shift+F12")));
    QMenu* restart = addMenu(net, QStringLiteral("mnuRestartClient"), 1085);
    addItem(restart, QStringLiteral("mnuRestartClientFree"), 1086,
            QKeySequence(QStringLiteral("Ctrl+Shift+F5")));
    addItem(restart, QStringLiteral("mnuRestartClientAll"), 1071,
            QKeySequence(QStringLiteral("Ctrl+Shift+F6")));
    QMenu* shutdown = addMenu(net, QStringLiteral("mnuShutdownClient"), 1084);
    // Captions 1086 and 1071 are used again here, after the restart submenu. Only the object names
    // and shortcuts differ.
    addItem(shutdown, QStringLiteral("mnuShutdownClientFree"), 1086,
            QKeySequence(QStringLiteral("Ctrl+Shift+F7")));
    addItem(shutdown, QStringLiteral("mnuShutdownClientAll"), 1071,
            QKeySequence(QStringLiteral("Ctrl+Shift+F8")));

    QMenu* option = addMenu(nullptr, QStringLiteral("mnuOption"), 1010);
    addItem(option, QStringLiteral("mnuOpDB"), 1011);
    addItem(option, QStringLiteral("mnuOpDef"), 1012);
    addItem(option, QStringLiteral("mnuOpHelpAgt"), 1013);
    addItem(option, QStringLiteral("mnuOpPass"), 1014);
    addItem(option, QStringLiteral("mnuOpPrint"), 1015);
    addItem(option, QStringLiteral("mnuOpServer"), 1016);

    QMenu* window = addMenu(nullptr, QStringLiteral("mnuWindow"), 1017);
    addItem(window, QStringLiteral("mnuWindowCascade"), 1018);
    addItem(window, QStringLiteral("mnuWindowTileHorizontal"), 1019);
    addItem(window, QStringLiteral("mnuWindowTileVertical"), 1020);

    QMenu* help = addMenu(nullptr, QStringLiteral("mnuHelp"), 1021);
    addItem(help, QStringLiteral("mnuHelpContents"), 1022,
            QKeySequence(QStringLiteral("Shift+F1")));
    QAction* tip = addItem(help, QStringLiteral("mnuDayTip"), 1045);
    // Checked from the start, like the station list item above.
    tip->setCheckable(true);
    tip->setChecked(true);
    help->addSeparator()->setObjectName(QStringLiteral("mnuHelpBar1"));
    addItem(help, QStringLiteral("mnuHelpAbout"), 1024);
}

void frmMain::buildToolbar()
{
    m_toolbar = addToolBar(QStringLiteral("tbToolBar"));
    m_toolbar->setObjectName(QStringLiteral("tbToolBar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setIconSize(QSize(24, 24));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Hiding the toggle action, and turning off the context menu below, leaves the user no way to
    // hide the toolbar.
    m_toolbar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);

    for (const ButtonDef& b : kButtons) {
        const QString key = QString::fromLatin1(b.key);
        if (key.isEmpty()) {
            m_toolbar->addSeparator();
            continue;
        }
        // The button text is the key, but only the icon shows, because of ToolButtonIconOnly.
        QAction* a = m_toolbar->addAction(ToolbarIcon(QString::fromLatin1(b.picture)), key);
        a->setObjectName(key);
        a->setData(key);
        a->setToolTip(QString::fromLatin1(b.tooltip));
        a->setCheckable(b.check);
    }

    auto dropDown = [this](const QString& key, const QList<QPair<QString, QString>>& entries) {
        // This runs after the loop above, so the button already exists.
        QAction* button = toolButton(key);
        auto* menu = new QMenu(this);
        menu->setObjectName(key + QStringLiteral("Menu"));
        for (const auto& [text, entryKey] : entries) {
            QAction* e = menu->addAction(text);
            e->setObjectName(entryKey);
            e->setData(entryKey);
        }
        button->setMenu(menu);
        // In MenuButtonPopup mode, clicking the button fires its own action and its arrow opens
        // the menu.
        if (auto* tb = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(button)))
            tb->setPopupMode(QToolButton::MenuButtonPopup);
        // Menu entries go to onDropDownEntry, keyed by their data.
        connect(menu, &QMenu::triggered, this, &frmMain::onDropDownEntry);
    };
    dropDown(QStringLiteral("Print"),
             {{QStringLiteral("&Membership Card"), QStringLiteral("MemCard")},
              {QStringLiteral("&Operator Card"), QStringLiteral("OpCard")},
              {QStringLiteral("&Booking Receipt"), QStringLiteral("BookRcpt")},
              {QStringLiteral("&Computer Details"), QStringLiteral("ComDet")},
              {QStringLiteral("&Prepaid Card"), QStringLiteral("PreCard")}});
    dropDown(QStringLiteral("Security"),
             {{QStringLiteral("&Login Password"), QStringLiteral("LogPass")},
              {QStringLiteral("&Idle Password"), QStringLiteral("IdlePass")}});
    connect(m_toolbar, &QToolBar::actionTriggered, this, [this](QAction* a) {
        // Drop-down entries arrive here too; only the buttons themselves dispatch.
        if (m_toolbar->actions().contains(a))
            onToolButton(a);
    });
}

void frmMain::buildPanes()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralArea"));
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    auto makePane = [central](int number) {
        auto* p = new QWidget(central);
        p->setObjectName(QStringLiteral("Picture%1").arg(number));
        p->hide();
        return p;
    };
    // Panes are indexed 1 to 5, and slot 0 is never filled. pane() returns null outside 1..5.
    m_pictures[5] = makePane(5);
    m_pictures[5]->setFixedHeight(toPixels(570));
    m_pictures[4] = makePane(4);
    m_pictures[4]->setFixedWidth(toPixels(1980));
    m_pictures[3] = makePane(3);
    m_pictures[3]->setFixedWidth(toPixels(2055));
    m_pictures[2] = makePane(2);
    m_pictures[2]->setFixedHeight(toPixels(650));
    m_pictures[1] = makePane(1);

    m_mdi = new QMdiArea(central);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    m_mdi->setBackground(palette().brush(QPalette::Dark));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // Pane 5 spans the top row and pane 2 the bottom row, while panes 4 and 3 flank the MDI area.
    // Pane 1 is not in the grid.
    grid->addWidget(m_pictures[5], 0, 0, 1, 3);
    grid->addWidget(m_pictures[4], 1, 0);
    grid->addWidget(m_mdi, 1, 1);
    grid->addWidget(m_pictures[3], 1, 2);
    grid->addWidget(m_pictures[2], 2, 0, 1, 3);
    // The middle column and row take all extra space, so the side panes keep their fixed sizes.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    setCentralWidget(central);

    // The bar lives in pane 1 and starts hidden.
    m_progress = new QProgressBar(m_pictures[1]);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->hide();
}

void frmMain::buildStatusBar()
{
    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("sbStatusBar"));
    setStatusBar(m_status);
    // Index 0 is a placeholder, so panel numbers 1 to 6 are also the array indexes.
    const char* names[] = {"", "Status", "CapsLock", "NumLock", "Insert", "Date", "Time"};
    const char* texts[] = {"", "Status", "CAPS", "NUM", "INS", "", ""};
    for (int i = 1; i <= 6; ++i) {
        auto* l = new QLabel(QString::fromLatin1(texts[i]), m_status);
        l->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        l->setProperty("key", QString::fromLatin1(names[i]));
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
        l->setContentsMargins(4, 0, 4, 0);
        // Panels 5 and 6 (date and time) are centred.
        l->setAlignment(i >= 5 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        m_panels[i] = l;
        // Panel 1 stretches on the left, and the rest are permanent panels on the right.
        if (i == 1)
            m_status->addWidget(l, 1);
        else
            m_status->addPermanentWidget(l);
    }
    // The CAPS, NUM and INS panels start disabled.
    for (int i = 2; i <= 4; ++i)
        m_panels[i]->setEnabled(false);
}

QWidget* frmMain::pane(int number) const
{
    return number >= 1 && number <= 5 ? m_pictures[number] : nullptr;
}

QAction* frmMain::menuItem(const QString& name) const
{
    // findChild searches all descendants and, if names repeat, returns only one of the matches.
    return findChild<QAction*>(name);
}

QAction* frmMain::toolButton(const QString& key) const
{
    // Returns the first non-separator action whose data is the key, or null if none has it.
    for (QAction* a : m_toolbar->actions())
        if (!a->isSeparator() && a->data().toString() == key)
            return a;
    return nullptr;
}

void frmMain::wireCommands() {}

void frmMain::Load()
{
    WindowRegistry::add(this);
    LocalizeForm(this);
    restorePlacement();
    EnableToolbarButtons(m_toolbar, 1, 8, false);
    MainWindowParts parts;
    parts.window = this;
    parts.mdiArea = m_mdi;
    parts.toolbar = m_toolbar;
    parts.topPane = m_pictures[5];
    parts.leftPane = m_pictures[4];
    parts.statusBar = m_status;
    RegisterMainWindow(parts);
    SetProgressHandler(
        [this](const QString& caption, int percent) { showProgress(caption, percent); });
    m_loaded = true;
}

void frmMain::restorePlacement()
{
    // The defaults are 1000 twips (67 px) for the position and 6500 twips (433 px) for the size.
    const int left = GetRegNumber(kRegScreen, QStringLiteral("Left1"), 1000);
    const int top = GetRegNumber(kRegScreen, QStringLiteral("Top1"), 1000);
    const int width = GetRegNumber(kRegScreen, QStringLiteral("Width1"), 6500);
    const int height = GetRegNumber(kRegScreen, QStringLiteral("Height1"), 6500);
    move(toPixels(left), toPixels(top));
    // The size never goes below the minimum: a stored width of 6500 twips is 433 px, which becomes
    // 540.
    resize(std::max(toPixels(width), minimumWidth()), std::max(toPixels(height), minimumHeight()));
}

void frmMain::savePlacement() {}
int frmMain::ConfirmQuit()
{
    return 7;
}
void frmMain::ControlAccess() {}
void frmMain::GreetUser() {}
void frmMain::ShowFindRec()
{
    ::ShowFindRec();
}
void frmMain::ShowRunBatchForm() {}
void frmMain::ResizeProgressBar() {}
void frmMain::showProgress(const QString&, int) {}
void frmMain::PrintActiveRecord(int) {}
void frmMain::setStationList(QWidget* list)
{
    m_comList = list;
}
void frmMain::setRunBatchForm(QWidget* strip)
{
    m_runBatch = strip;
}
void frmMain::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
}
void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
}
void frmMain::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
}
void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
}
void frmMain::onToolButton(QAction*) {}
void frmMain::onDropDownEntry(QAction*) {}
void frmMain::onFormMoveTimer() {}
void frmMain::onProgressTimer() {}
void frmMain::onUpdateClock()
{
    // Uses the system time directly, not Clock.
    const QDateTime now = QDateTime::currentDateTime();
    if (m_panels[5])
        m_panels[5]->setText(now.date().toString(QStringLiteral("dd-MM-yyyy")));
    if (m_panels[6])
        m_panels[6]->setText(now.time().toString(QStringLiteral("hh:mm")));
}
void frmMain::LogOff() {}
void frmMain::ShowComList() {}
void frmMain::HideComList() {}
void frmMain::setComListOn(bool) {}
void frmMain::switchWizard(bool) {}
void frmMain::helpContents() {}
void frmMain::setPrinter() {}
void frmMain::switchDayTip() {}
void frmMain::openBlankForm(const QString&) {}
bool frmMain::closeChildWindows()
{
    return true;
}
void frmMain::dispatchRecord(const QString&) {}
bool frmMain::supervisorOnly() const
{
    return false;
}
