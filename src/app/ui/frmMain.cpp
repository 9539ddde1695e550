/*
 * Builds and runs the application's main MDI window: a menu bar, a toolbar with two drop-downs,
 * five panes around the MDI area, a status bar with a clock, and three timers. The constructor
 * builds the widgets and connects menu items to commands through onItem and runItem; runItem
 * checks supervisor rights again each time an item fires. Load places and registers the window,
 * asks for a login, then applies access rights and greets the user. Toolbar buttons reach the
 * active child window through the RecordCommands and print-source interfaces, and Print's enabled
 * state is derived from PrintPreviewTargets. Closing asks first, closes child windows last-opened
 * first, then shutDown waits up to 30 seconds for the other windows to go.
 */
#include "app/ui/frmMain.h"

#include "app/HelpPages.h"
#include "app/OperatorLog.h"
#include "app/ui/AppGlobals.h"
#include "app/ui/ShellRoutines.h"
#include "app/ui/frmAbout.h"
#include "app/ui/frmOpDB.h"
#include "bookings/ui/frmBook.h"
#include "bookings/ui/frmCalculator.h"
#include "bookings/ui/frmMember.h"
#include "bookings/ui/frmPrintBRcpt.h"
#include "bookings/ui/frmPrintMCard.h"
#include "data/Codecs.h"
#include "data/maintenance/DatabaseMaintenance.h"
#include "inventory/ui/frmComHw.h"
#include "inventory/ui/frmComSw.h"
#include "inventory/ui/frmComputer.h"
#include "inventory/ui/frmHardware.h"
#include "inventory/ui/frmSoftware.h"
#include "inventory/ui/frmVendor.h"
#include "operators/CurrentOperator.h"
#include "operators/ui/frmIdleTimer.h"
#include "operators/ui/frmOpDef.h"
#include "operators/ui/frmOpWiz.h"
#include "operators/ui/frmOperator.h"
#include "operators/ui/frmPrintOCard.h"
#include "operators/ui/frmSetPass.h"
#include "operators/ui/frmULog.h"
#include "platform/Clock.h"
#include "platform/HelpAgent.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/WindowRegistry.h"
#include "platform/ui/CloseBoxFrame.h"
#include "platform/ui/HelpViewer.h"
#include "platform/ui/PrinterSettings.h"
#include "reporting/ui/ReportMenu.h"
#include "reporting/ui/frmFindRec.h"
#include "reporting/ui/frmFindRes.h"
#include "reporting/ui/modReport.h"
#include "server/ui/ServerListenNotice.h"
#include "server/ui/frmComList.h"
#include "server/ui/frmRecList.h"
#include "server/ui/frmRunBatch.h"
#include "server/ui/frmServer.h"
#include "server/ui/frmSetServer.h"
#include "windows/ChildWindowKeys.h"
#include "windows/DatabaseWindows.h"
#include "windows/LocalizeForm.h"
#include "windows/MainServices.h"
#include "windows/OperatorRights.h"
#include "windows/PrintSources.h"
#include "windows/RecordCommands.h"
#include "windows/RecordForm.h"
#include "windows/ScreenFit.h"
#include "windows/ToolbarIcons.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

namespace {
// Sizes and placements are given in twips and stored in the registry in twips. At 15 twips per
// pixel, the 8100-twip minimum width becomes 540 pixels.
constexpr int kTwipsPerPixel = 15;
int toPixels(int twips)
{
    // Rounds to the nearest pixel. For example, 6500 twips is 433.33 pixels and comes out as 433.
    return qRound(double(twips) / kTwipsPerPixel);
}

// Toolbar buttons in order; an empty key is a separator.
struct ButtonDef
{
    // The key is both the action's object name and its data. toolButton and onToolButton find a
    // button by this data, so a changed key unhooks the button.
    const char* key;
    const char* tooltip;
    // Name handed to ToolbarIcon to pick the button's picture.
    const char* picture;
    // Makes the button toggle. Wizard and Network are the checkable ones, and onToolButton reads
    // their checked state to decide what to do.
    bool check;
};
// The list order is the toolbar order. The three entries with an empty key become separators at
// those places.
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

// The build order matters. ChildWindowKeys needs m_mdi from buildPanes. wireCommands finds items
// and buttons by name, so the menus and toolbar must exist first. followCommandStates reads the
// enabled states that wireCommands has just set.
frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(ApplicationTitle());
    // With 15 twips per pixel the window can shrink no smaller than 540 by 433 pixels.
    setMinimumSize(toPixels(8100), toPixels(6500));
    buildMenus();
    buildToolbar();
    buildPanes();
    // The underlined letters and the close key of the child windows.
    m_childKeys = std::make_unique<ChildWindowKeys>(m_mdi);
    buildStatusBar();
    wireCommands();
    followCommandStates();
    // The table windows' Find loads and targets the search pane.
    frmFindRec::Install();

    // The follow timer runs from creation at 100 ms; the end of the load slows it down.
    FormMoveTimer.setInterval(100);
    // Each timeout acts only when the window has moved, because onFormMoveTimer compares the
    // position with m_lastLeft and m_lastTop first.
    connect(&FormMoveTimer, &QTimer::timeout, this, &frmMain::onFormMoveTimer);
    FormMoveTimer.start();
    // Not started here. showProgress starts it when a task reports completion, and onProgressTimer
    // hides the bar on the next 500 ms tick.
    ProgressTimer.setInterval(500);
    connect(&ProgressTimer, &QTimer::timeout, this, &frmMain::onProgressTimer);
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &frmMain::onUpdateClock);
    m_clock.start();
    // Fills the date and time panels at once; otherwise they would stay blank for the first
    // second.
    onUpdateClock();
}

frmMain::~frmMain()
{
    // The keys' filter sees every event of the application: it goes while the area is
    // whole, before the area's end sends its own.
    m_childKeys.reset();
    // ResizeProgressBar pushes a busy cursor. If a task was still running, it is popped here so
    // the application's override-cursor stack is left balanced.
    if (m_busyCursor)
        QApplication::restoreOverrideCursor();
    // Clears the progress callback so that no later report reaches showProgress on a destroyed
    // window.
    SetProgressHandler({});
    // Unregisters only when the registered main window is still this one, leaving any other
    // registration alone.
    if (MainWindow().window == this)
        RegisterMainWindow({});
    WindowRegistry::remove(this);
    // The station list floats as a window of its own while the main window is not maximised.
    if (m_comList && !m_comList->parent())
        delete m_comList;
}

// Makes a submenu of parent, or a top-level menu when parent is null. The object name goes on both
// the QMenu and its menuAction, so findChild<QMenu*> and findChild<QAction*> (through menuItem)
// both find it by the same name. ControlAccess relies on this to hide whole menus.
QMenu* frmMain::addMenu(QMenu* parent, const QString& name, int caption)
{
    QMenu* m = parent ? parent->addMenu(QString::number(caption))
                      : menuBar()->addMenu(QString::number(caption));
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    return m;
}

QAction* frmMain::addItem(QMenu* menu, const QString& name, int caption, const QKeySequence& key)
{
    // The caption is the number turned into text, e.g. 1001 becomes the text "1001".
    QAction* a = menu->addAction(QString::number(caption));
    a->setObjectName(name);
    // An empty sequence leaves the item without a shortcut.
    if (!key.isEmpty())
        a->setShortcut(key);
    // Present but disabled until a command is connected to it.
    a->setEnabled(false);
    return a;
}

// The object names given here are the keys used by menuItem, onItem, ControlAccess and the
// supervisor list. onItem ignores a name it cannot find, so renaming an item here quietly leaves
// it without a command.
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
    // Starts as a checked checkbox. setComListOn keeps it in step with the Network button, and the
    // end of Load unchecks both.
    QAction* comList = addItem(extra, QStringLiteral("mnuComStatList"), 1076);
    comList->setCheckable(true);
    comList->setChecked(true);
    addItem(extra, QStringLiteral("mnuStatList"), 1072);

    QMenu* form = addMenu(nullptr, QStringLiteral("mnuForm"), 1057);
    addItem(form, QStringLiteral("mnuFormMem"), 1058);
    addItem(form, QStringLiteral("mnuFormOp"), 1059);

    // One row per period gives the submenu names and the item-name prefixes for the report menu
    // and the graph menu.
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
    // These three captions are reused in every period submenu. Item i is named prefix_i, so the
    // third week report item is "mnuRptWeek_2".
    const int kinds[] = {1001, 1003, 1004};
    QMenu* report = addMenu(nullptr, QStringLiteral("mnuReport"), 1051);
    for (const Period& p : periods) {
        QMenu* m = addMenu(report, QString::fromLatin1(p.rep), p.caption);
        // Indices run 0 to 2. wireCommands connects report items with kind = index + 1 and graph
        // items with the index itself.
        for (int i = 0; i < 3; ++i)
            addItem(m, QStringLiteral("%1_%2").arg(QLatin1String(p.rpt)).arg(i), kinds[i]);
    }
    QMenu* graph = addMenu(nullptr, QStringLiteral("mnuGraph"), 1056);
    for (const Period& p : periods) {
        QMenu* m = addMenu(graph, QString::fromLatin1(p.graph), p.caption);
        for (int i = 0; i < 3; ++i)
            addItem(m, QStringLiteral("%1_%2").arg(QLatin1String(p.gph)).arg(i), kinds[i]);
    }

    QMenu* net = addMenu(nullptr, QStringLiteral("mnuNetwork"), 1082);
    // The four restart and shutdown items below are tied in wireCommands to remote commands sent
    // to all stations.
    addItem(net, QStringLiteral("mnuRunClientBatch"), 1083,
            QKeySequence(QStringLiteral("Ctrl+Shift+F12")));
    QMenu* restart = addMenu(net, QStringLiteral("mnuRestartClient"), 1085);
    addItem(restart, QStringLiteral("mnuRestartClientFree"), 1086,
            QKeySequence(QStringLiteral("Ctrl+Shift+F5")));
    addItem(restart, QStringLiteral("mnuRestartClientAll"), 1071,
            QKeySequence(QStringLiteral("Ctrl+Shift+F6")));
    QMenu* shutdown = addMenu(net, QStringLiteral("mnuShutdownClient"), 1084);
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
    // Starts checked. Load then sets it from the registry value TipOfDay, and switchDayTip writes
    // it back when clicked.
    QAction* tip = addItem(help, QStringLiteral("mnuDayTip"), 1045);
    tip->setCheckable(true);
    tip->setChecked(true);
    help->addSeparator()->setObjectName(QStringLiteral("mnuHelpBar1"));
    addItem(help, QStringLiteral("mnuHelpAbout"), 1024);
}

void frmMain::buildToolbar()
{
    // The toolbar is fixed in place. Its toggle action is hidden and the window has no context
    // menu, so the user cannot hide the toolbar.
    m_toolbar = addToolBar(QStringLiteral("tbToolBar"));
    m_toolbar->setObjectName(QStringLiteral("tbToolBar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setIconSize(QSize(24, 24));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolbar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);

    for (const ButtonDef& b : kButtons) {
        const QString key = QString::fromLatin1(b.key);
        if (key.isEmpty()) {
            m_toolbar->addSeparator();
            continue;
        }
        // The key becomes the action's text, but with icon-only style only the picture and the
        // tooltip are shown.
        QAction* a = m_toolbar->addAction(ToolbarIcon(QString::fromLatin1(b.picture)), key);
        a->setObjectName(key);
        // toolButton matches on this data. Separators are skipped there because they have no key.
        a->setData(key);
        a->setToolTip(QString::fromLatin1(b.tooltip));
        a->setCheckable(b.check);
    }

    // Attaches a menu to a button that already exists. Each entry carries its key in data and is
    // handled by onDropDownEntry. MenuButtonPopup keeps the button itself clickable and adds an
    // arrow for the menu.
    auto dropDown = [this](const QString& key, const QList<QPair<QString, QString>>& entries) {
        QAction* button = toolButton(key);
        auto* menu = new QMenu(this);
        menu->setObjectName(key + QStringLiteral("Menu"));
        for (const auto& [text, entryKey] : entries) {
            QAction* e = menu->addAction(text);
            e->setObjectName(entryKey);
            e->setData(entryKey);
        }
        button->setMenu(menu);
        // widgetForAction finds the tool button only once the action is on the toolbar, which the
        // loop above has already done.
        if (auto* tb = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(button)))
            tb->setPopupMode(QToolButton::MenuButtonPopup);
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

// Lays out a 3 by 3 grid. Row 0 is pane 5 across all columns. Row 1 holds pane 4 on the left, the
// MDI area in the centre and pane 3 on the right. Row 2 is pane 2 across. Pane 1 is not placed in
// the grid; it only parents the progress bar at first.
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
        // Every pane starts hidden, and a hidden pane takes no room in the grid until something
        // shows it.
        p->hide();
        return p;
    };
    m_pictures[5] = makePane(5);
    // Fixed extents in pixels: pane 5 is 38 high (570 twips), pane 4 is 132 wide (1980), pane 3 is
    // 137 wide (2055), and pane 2 is 43 high (650 twips, 43.33 rounded).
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

    grid->addWidget(m_pictures[5], 0, 0, 1, 3);
    grid->addWidget(m_pictures[4], 1, 0);
    grid->addWidget(m_mdi, 1, 1);
    grid->addWidget(m_pictures[3], 1, 2);
    grid->addWidget(m_pictures[2], 2, 0, 1, 3);
    // Only the MDI column and row stretch, so the side and edge panes keep their fixed sizes when
    // the window is resized.
    grid->setColumnStretch(1, 1);
    for (int i : {2, 3, 4})
        m_pictures[i]->installEventFilter(this);
    grid->setRowStretch(1, 1);
    setCentralWidget(central);

    // Created in pane 1 and kept hidden. The first time it is shown, ResizeProgressBar moves it
    // into the status bar.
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
    // Slot 0 is unused, so panels are indexed 1 to 6. m_panels[1] is the status text, [5] the date
    // and [6] the time.
    const char* names[] = {"", "Status", "CapsLock", "NumLock", "Insert", "Date", "Time"};
    const char* texts[] = {"", "Status", "CAPS", "NUM", "INS", "", ""};
    for (int i = 1; i <= 6; ++i) {
        auto* l = new QLabel(QString::fromLatin1(texts[i]), m_status);
        l->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        l->setProperty("key", QString::fromLatin1(names[i]));
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
        l->setContentsMargins(4, 0, 4, 0);
        // The date and time panels are centred; the others are left-aligned.
        l->setAlignment(i >= 5 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        m_panels[i] = l;
        // Panel 1 stretches to fill the free room. The others are permanent widgets kept at the
        // right end.
        if (i == 1)
            m_status->addWidget(l, 1);
        else
            m_status->addPermanentWidget(l);
    }
    // The CAPS, NUM and INS panels start disabled, so they show greyed out.
    for (int i = 2; i <= 4; ++i)
        m_panels[i]->setEnabled(false);
}

QWidget* frmMain::pane(int number) const
{
    // Numbers 1 to 5 match the pane names Picture1 to Picture5. Any other number gives null.
    return number >= 1 && number <= 5 ? m_pictures[number] : nullptr;
}

QAction* frmMain::menuItem(const QString& name) const
{
    // Searches all descendants, so it finds menu items, the menuActions of named menus, and
    // toolbar actions whose object name is their key. The first match wins, so these names have to
    // stay unique.
    return findChild<QAction*>(name);
}

QAction* frmMain::toolButton(const QString& key) const
{
    // Returns null for an unknown key.
    for (QAction* a : m_toolbar->actions())
        if (!a->isSeparator() && a->data().toString() == key)
            return a;
    return nullptr;
}

bool frmMain::isSupervisorOnlyItem(const QString& name) const
{
    return m_supervisorItems.contains(name);
}

// Unknown names are ignored and their command is dropped. An item stays disabled until it gets a
// command here. The name is captured so that runItem applies the supervisor check each time the
// item fires, not only when it was wired.
void frmMain::onItem(const QString& name, std::function<void()> command)
{
    QAction* item = menuItem(name);
    if (!item)
        return;
    item->setEnabled(true);
    connect(item, &QAction::triggered, this,
            [this, name, command = std::move(command)] { runItem(name, command); });
}

void frmMain::followCommandStates()
{
    // A menu follows its items: it is enabled while any of them is, so a submenu whose
    // windows are not there yet cannot be opened onto nothing.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>()) {
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                connect(a, &QAction::enabledChanged, this, [this, menu] { syncMenuStates(menu); });
        syncMenuStates(menu);
    }
    // The Convertor button does what its menu item does, so it is on when that item is.
    QAction* calculator = menuItem(QStringLiteral("mnuCalculator"));
    QAction* convertor = toolButton(QStringLiteral("Calculator"));
    // The Convertor button copies the item's current state and then follows it, so neither can be
    // enabled alone.
    convertor->setEnabled(calculator->isEnabled());
    connect(calculator, &QAction::enabledChanged, convertor, &QAction::setEnabled);
    // Print is on when the active window asks for it and one of its entries has a preview.
    QAction* print = toolButton(QStringLiteral("Print"));
    // m_printWanted keeps what other code asked of the Print button. The button's real state is
    // that wish combined with at least one visible entry that has a preview target.
    m_printWanted = print->isEnabled();
    connect(print, &QAction::enabledChanged, this, [this](bool on) {
        // syncPrintCommands' own setEnabled also fires enabledChanged. Without this guard,
        // switching Print off for lack of targets would be taken as a request and overwrite
        // m_printWanted with false.
        if (m_syncingPrint)
            return;
        m_printWanted = on;
        syncPrintCommands();
    });
    for (QAction* entry : print->menu()->actions())
        connect(entry, &QAction::visibleChanged, this, &frmMain::syncPrintCommands);
    // Targets can be installed after construction, so the entries are checked again each time the
    // drop-down opens.
    connect(print->menu(), &QMenu::aboutToShow, this, &frmMain::syncPrintCommands);
    syncPrintCommands();
}

void frmMain::syncMenuStates(QMenu* menu)
{
    // Example: a File submenu whose three items are all disabled gets its own menuAction disabled,
    // and so cannot be opened.
    bool any = false;
    for (QAction* a : menu->actions())
        any = any || (!a->isSeparator() && a->isEnabled());
    // Menus built empty to be filled when shown (the window list) keep their state.
    if (!menu->actions().isEmpty())
        menu->menuAction()->setEnabled(any);
}

bool frmMain::hasPrintTarget(const QString& entryKey) const
{
    const PrintTargets& t = PrintPreviewTargets();
    if (entryKey == QLatin1String("MemCard") || entryKey == QLatin1String("PreCard"))
        return bool(t.memberCard);
    if (entryKey == QLatin1String("OpCard"))
        return bool(t.operatorCard);
    if (entryKey == QLatin1String("BookRcpt"))
        return bool(t.bookingReceipt);
    if (entryKey == QLatin1String("ComDet"))
        return bool(t.computerDetails);
    return false;
}

void frmMain::syncPrintCommands()
{
    QAction* print = toolButton(QStringLiteral("Print"));
    if (!print || !print->menu() || m_syncingPrint)
        return;
    bool any = false;
    for (QAction* entry : print->menu()->actions()) {
        // Each entry is enabled by its own target. Only visible entries count toward enabling the
        // Print button itself.
        const bool has = hasPrintTarget(entry->data().toString());
        entry->setEnabled(has);
        any = any || (has && entry->isVisible());
    }
    // Raises the guard only around its own change to the button, so the enabledChanged handler
    // above ignores it.
    m_syncingPrint = true;
    print->setEnabled(m_printWanted && any);
    m_syncingPrint = false;
}

// Returns false only when an operator triggers a supervisor item. An exception from the command is
// logged and swallowed so it never reaches Qt's event loop, and true is still returned.
bool frmMain::runItem(const QString& name, const std::function<void()>& command)
{
    // The menu rights hide these items from operators; the command checks again, so a
    // shortcut or a stale menu never opens them.
    if (isSupervisorOnlyItem(name) && !IsSupervisor())
        return false;
    try {
        command();
    } catch (const std::exception& e) {
        qWarning("menu command failed: %s", e.what());
    }
    return true;
}

void frmMain::wireCommands()
{
    // Everything under these menus, and these items, belong to the supervisor.
    for (const char* menu : {"mnuGraph", "mnuOption", "mnuReport"})
        if (auto* m = findChild<QMenu*>(QLatin1String(menu)))
            for (QAction* a : m->findChildren<QAction*>())
                if (!a->objectName().isEmpty())
                    m_supervisorItems.insert(a->objectName());
    for (const char* item : {"mnuStatConnect", "mnuStatUserLog", "mnuFileVen", "mnuFileOptr"})
        m_supervisorItems.insert(QLatin1String(item));

    onItem(QStringLiteral("mnuFileLogout"), [this] { LogOff(); });
    onItem(QStringLiteral("mnuFileQuit"), [this] { close(); });
    // Brings the server window forward. It does nothing when there is no server window.
    onItem(QStringLiteral("mnuStatConnect"), [] {
        if (ServerForm) {
            ServerForm->show();
            ServerForm->raise();
        }
    });
    onItem(QStringLiteral("mnuFormMem"),
           [this] { openBlankForm(QStringLiteral("Form/MemForm.html")); });
    onItem(QStringLiteral("mnuFormOp"),
           [this] { openBlankForm(QStringLiteral("Form/OpForm.html")); });
    // Each item sends its command word to all stations through ServerForm->AskRemote with the
    // target "ALL". Nothing is sent while there is no server window.
    const QPair<const char*, const char*> stationCommands[] = {
        {"mnuRestartClientFree", "RESTFREE"},
        {"mnuRestartClientAll", "RESTART"},
        {"mnuShutdownClientFree", "SHUTFREE"},
        {"mnuShutdownClientAll", "SHUTDOWN"}};
    for (const auto& [item, action] : stationCommands) {
        const QString a = QString::fromLatin1(action);
        // The command word is captured by value, so each lambda keeps its own word after the loop
        // moves on.
        onItem(QString::fromLatin1(item), [a] {
            if (ServerForm)
                ServerForm->AskRemote(QStringLiteral("ALL"), a, QString());
        });
    }
    onItem(QStringLiteral("mnuOpPrint"), [this] { setPrinter(); });
    onItem(QStringLiteral("mnuOpDB"), [this] {
        frmOpDB dialog(this);
        dialog.exec();
    });
    onItem(QStringLiteral("mnuOpHelpAgt"), [this] {
        frmOpWiz dialog(GetCharacterDir(), this, this);
        dialog.exec();
    });
    onItem(QStringLiteral("mnuOpPass"), [this] {
        if (PasswordCommand)
            PasswordCommand(0);
    });
    // onItem has just enabled the item. It is switched off again until setPasswordCommand installs
    // a command, which it does further down this function.
    menuItem(QStringLiteral("mnuOpPass"))->setEnabled(false);
    onItem(QStringLiteral("mnuWindowCascade"), [this] { m_mdi->cascadeSubWindows(); });
    onItem(QStringLiteral("mnuWindowTileHorizontal"), [this] { tileSubWindows(Qt::Horizontal); });
    onItem(QStringLiteral("mnuWindowTileVertical"), [this] { tileSubWindows(Qt::Vertical); });
    onItem(QStringLiteral("mnuHelpContents"), [this] { helpContents(); });
    onItem(QStringLiteral("mnuDayTip"), [this] { switchDayTip(); });
    onItem(QStringLiteral("mnuHelpAbout"), [this] {
        frmAbout about(this);
        about.exec();
    });

    // Connected directly rather than through onItem, so the checked state reaches setComListOn.
    // The item's enabled state is left to setStationList.
    if (QAction* comList = menuItem(QStringLiteral("mnuComStatList")))
        connect(comList, &QAction::triggered, this,
                [this](bool checked) { setComListOn(checked); });
    onItem(QStringLiteral("mnuRunClientBatch"), [this] { ShowRunBatchForm(); });
    // Until their strip and list exist these two stay switched off.
    menuItem(QStringLiteral("mnuRunClientBatch"))->setEnabled(false);
    toolButton(QStringLiteral("Network"))->setEnabled(false);
    toolButton(QStringLiteral("Security"))->setEnabled(false);

    // The list of open windows is rebuilt each time the Window menu opens.
    if (auto* windowMenu = findChild<QMenu*>(QStringLiteral("mnuWindow")))
        connect(windowMenu, &QMenu::aboutToShow, this, &frmMain::refreshWindowMenu);

    // The windows of the other areas are connected here, each with one line, e.g.
    //   onItem(QStringLiteral("mnuFileBook"), [] { ShowChildWindow(new frmBook); });
    // Item arrays are named with their index: "mnuRptDay_0" .. "mnuGphYear_2". The other
    // hooks: setStationList, setRunBatchForm, setPasswordCommand, TipOfDayCommand,
    // PrintPreviewTargets() (PrintSources.h), SetIdleLoginRunner (ShellRoutines.h).
    onItem(QStringLiteral("mnuFileBook"), [] { ShowChildWindow(new frmBook); });
    onItem(QStringLiteral("mnuFileMem"), [] { ShowChildWindow(new frmMember); });
    onItem(QStringLiteral("mnuFileOptr"), [] { ShowChildWindow(new frmOperator); });
    onItem(QStringLiteral("mnuStatUserLog"), [] { frmULog::ShowInstance(); });
    onItem(QStringLiteral("mnuOpDef"), [this] {
        frmOpDef dialog(this);
        dialog.Load();
        dialog.exec();
    });
    // Everyone changes their own passwords.
    setPasswordCommand([this](int type) { ShowPasswordDialogs(type, this); });
    onItem(QStringLiteral("mnuFileComCom"), [] { ShowChildWindow(new frmComputer); });
    onItem(QStringLiteral("mnuFileComHardIns"), [] { ShowChildWindow(new frmComHw); });
    onItem(QStringLiteral("mnuFileComSoftIns"), [] { ShowChildWindow(new frmComSw); });
    onItem(QStringLiteral("mnuFileHW"), [] { ShowChildWindow(new frmHardware); });
    onItem(QStringLiteral("mnuFileSW"), [] { ShowChildWindow(new frmSoftware); });
    onItem(QStringLiteral("mnuFileVen"), [] { ShowChildWindow(new frmVendor); });
    onItem(QStringLiteral("mnuStatList"), [] { frmRecList::ShowList(); });
    onItem(QStringLiteral("mnuOpServer"), [this] {
        frmSetServer dialog(this);
        dialog.exec();
    });
    // Installing the station list also enables the Network button and the station list item.
    setStationList(new frmComList);
    // The run batch strip is made on first use by ShowRunBatchForm. Installing a factory enables
    // Run Client Batch again.
    setRunBatchFactory([] { return new frmRunBatch; });
    onItem(QStringLiteral("mnuCalculator"), [] { frmCalculator::Show(); });
    PrintPreviewTargets().memberCard = [](const MemberCardRequest& r) {
        ShowChildWindow(new frmPrintMCard(r));
    };
    PrintPreviewTargets().operatorCard = [](const OperatorCardRequest& r) {
        ShowChildWindow(new frmPrintOCard(r));
    };
    PrintPreviewTargets().bookingReceipt = [](const BookingReceiptRequest& r) {
        ShowChildWindow(new frmPrintBRcpt(r));
    };
    const char* const reportMenus[] = {"mnuRptDay", "mnuRptWeek", "mnuRptMonth", "mnuRptYear"};
    // Report items pass a kind of 1 to 3 for indices 0 to 2. For example, "mnuRptMonth_1" runs
    // RunPeriodReportMenu(this, 2, 3).
    for (int period = 1; period <= 4; ++period)
        for (int kind = 1; kind <= 3; ++kind)
            onItem(
                QStringLiteral("%1_%2").arg(QLatin1String(reportMenus[period - 1])).arg(kind - 1),
                [this, kind, period] { RunPeriodReportMenu(this, kind, period); });
    const char* const graphMenus[] = {"mnuGphDay", "mnuGphWeek", "mnuGphMonth", "mnuGphYear"};
    // Graph items pass the index itself. For example, "mnuGphYear_0" runs RunGraphMenu(this, 0,
    // 4).
    for (int period = 1; period <= 4; ++period)
        for (int item = 0; item <= 2; ++item)
            onItem(QStringLiteral("%1_%2").arg(QLatin1String(graphMenus[period - 1])).arg(item),
                   [this, item, period] { RunGraphMenu(this, item, period); });
    // Print entries pick up this target the next time syncPrintCommands runs, at the latest when
    // the Print drop-down opens.
    PrintPreviewTargets().computerDetails = [](int comNo) { PrintComputerDetails(comNo); };
}

// Each step catches and logs its own exception, so one failed step does not stop the load.
// m_loaded is set before the login. If the login is refused, or nobody ends up logged in, or a
// quit was asked for, the program quits and the later steps never run.
void frmMain::Load()
{
    WindowRegistry::add(this);
    auto step = [](const std::function<void()>& statement) {
        try {
            statement();
        } catch (const std::exception& e) {
            qWarning("main window load: %s", e.what());
        }
    };
    step([this] { LocalizeForm(this); });
    step([this] { restorePlacement(); });
    step([this] { EnableToolbarButtons(m_toolbar, 1, 8, false); });
    step([this] {
        MainWindowParts parts;
        parts.window = this;
        parts.mdiArea = m_mdi;
        parts.toolbar = m_toolbar;
        parts.topPane = m_pictures[5];
        parts.leftPane = m_pictures[4];
        parts.statusBar = m_status;
        // Gives the floating station list's frame, or an empty rectangle when the list is docked,
        // hidden or missing.
        parts.besideRight = [this] {
            return m_comList && m_comList->isVisible() && m_comList->isWindow()
                       ? m_comList->frameGeometry()
                       : QRect();
        };
        RegisterMainWindow(parts);
        // From here on, progress reports from anywhere go to showProgress and this window's status
        // bar.
        SetProgressHandler(
            [this](const QString& caption, int percent) { showProgress(caption, percent); });
    });
    // The character comes up beside the window when the user wants it and the program has
    // one to offer.
    step([this] {
        // Tries to load the character only while it is off, the user's setting is 1, and a
        // character is available.
        if (Agent().agentOff && Agent().useAgent == 1 && Agent().agent)
            loadAgentOrSwitchOff();
    });
    // The Wizard button shows whether the character is actually on after the attempt above.
    step([this] { toolButton(QStringLiteral("Wizard"))->setChecked(!Agent().agentOff); });
    step([] { CheckAutoBackup(); });
    m_loaded = true;

    if (!LoginOrQuit())
        return;
    // Checked even after a successful return, because the login may leave nobody logged in or set
    // QuitFlag.
    if (CurrentOpCode == kNobodyLoggedIn || QuitFlag) {
        QuitProgram();
        return;
    }
    step([this] { ControlAccess(); });
    step([] {
        if (ServerForm)
            ShowServerListenState(ServerForm->server());
    });
    step([this] { GreetUser(); });
    step([this] {
        // The registry default of 1 means tips are shown unless TipOfDay has been stored as
        // something else.
        if (GetRegNumber(kRegOption, QStringLiteral("TipOfDay"), 1) == 1 && TipOfDayCommand)
            TipOfDayCommand();
    });
    step([this] {
        menuItem(QStringLiteral("mnuDayTip"))
            ->setChecked(GetRegNumber(kRegOption, QStringLiteral("TipOfDay"), 1) == 1);
    });
    step([] {
        EnableIdleTimer(true);
        if (IdleTimerForm)
            IdleTimerForm->bStartIdleTimer = true;
    });
    step([this] {
        // Once loaded, the follow timer slows from 100 ms to 500 ms.
        FormMoveTimer.setInterval(500);
        FormMoveTimer.start();
    });
    step([this] {
        // The station list ends up unchecked, with item and button in agreement. setChecked does
        // not emit triggered, so setComListOn is not called and the list is not shown.
        menuItem(QStringLiteral("mnuComStatList"))->setChecked(false);
        toolButton(QStringLiteral("Network"))->setChecked(false);
    });
}

// The defaults are in twips: 1000 each for left and top (67 pixels) and 6500 for width and height
// (433 pixels). The width is then raised to the 540-pixel minimum, giving a 540 by 433 client area
// at 67,67.
void frmMain::restorePlacement()
{
    const int left = GetRegNumber(kRegScreen, QStringLiteral("Left1"), 1000);
    const int top = GetRegNumber(kRegScreen, QStringLiteral("Top1"), 1000);
    const int width = GetRegNumber(kRegScreen, QStringLiteral("Width1"), 6500);
    const int height = GetRegNumber(kRegScreen, QStringLiteral("Height1"), 6500);
    const QSize size(std::max(toPixels(width), minimumWidth()),
                     std::max(toPixels(height), minimumHeight()));
    // Kept on a larger screen, or written by hand: the window comes up whole on this one. The
    // frame the desktop draws is known once the window is first on the screen, and is looked
    // at again then.
    const QPoint frameToClient = geometry().topLeft() - frameGeometry().topLeft();
    const QRect client =
        FrameOnScreen(this, QRect(QPoint(toPixels(left), toPixels(top)) + frameToClient, size));
    move(client.topLeft() - frameToClient);
    resize(client.size());
    // With this set, eventFilter runs keepFrameOnScreen at the first expose, when the real frame
    // is known.
    m_placing = true;
}

void frmMain::keepFrameOnScreen()
{
    // Only a normal window is pulled back onto the screen; minimised, maximised and full-screen
    // windows are left alone.
    if (isMinimized() || isMaximized() || isFullScreen())
        return;
    const QRect client = FrameOnScreen(this, geometry());
    if (client != geometry())
        setGeometry(client);
}

bool frmMain::event(QEvent* event)
{
    // The native window handle exists only from the first show. The filter on it lets eventFilter
    // see the Expose event that ends the placement.
    if (event->type() == QEvent::Show && windowHandle())
        windowHandle()->installEventFilter(this);
    return QMainWindow::event(event);
}

void frmMain::savePlacement()
{
    // Saves the frame position and the client size, each in twips. A client 540 pixels wide is
    // stored as 8100, which restorePlacement reads back as a client size.
    const QRect g = geometry();
    SetRegValue(kRegScreen, QStringLiteral("Left1"), x() * kTwipsPerPixel, REG_DWORD);
    SetRegValue(kRegScreen, QStringLiteral("Top1"), y() * kTwipsPerPixel, REG_DWORD);
    SetRegValue(kRegScreen, QStringLiteral("Width1"), g.width() * kTwipsPerPixel, REG_DWORD);
    SetRegValue(kRegScreen, QStringLiteral("Height1"), g.height() * kTwipsPerPixel, REG_DWORD);
}

QList<QWidget*> frmMain::childWindowWidgets() const
{
    QList<QWidget*> windows;
    // The widgets inside the child windows, oldest first; the MDI frames themselves are not
    // included.
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder))
        windows << sub->widget();
    return windows;
}

int frmMain::ConfirmQuit()
{
    // Typed work that the quit would drop is named in the one question.
    const QStringList unsaved = UnsavedEditCaptions(childWindowWidgets());
    // With no unsaved edits the plain question is asked. Otherwise UnsavedEditsQuestion names the
    // unsaved windows in the same prompt.
    const QString prompt =
        unsaved.isEmpty()
            ? QStringLiteral("Quit the program now?")
            : UnsavedEditsQuestion(unsaved, QStringLiteral("Quit the program now? Their changes "
                                                           "will be lost."));
    const QString title = QStringLiteral("Confirm on Exit");
    // Returns only Yes or No. Any other answer from the prompter or the character counts as No, so
    // the quit goes ahead only on an explicit Yes.
    if (Agent().agentOff)
        return Prompter::instance().question(prompt, title) == Prompter::Yes ? Prompter::Yes
                                                                             : Prompter::No;
    return AgentAsk(prompt, title, 4, QStringLiteral("Pleased"), false, true) == Prompter::Yes
               ? Prompter::Yes
               : Prompter::No;
}

void frmMain::ControlAccess()
{
    // These settings change visibility only; runItem still refuses supervisor items to operators.
    // The Graph, Option and Report menus are found by name through their menuActions.
    const bool supervisor = IsSupervisor();
    auto show = [this](const char* name, bool visible) {
        if (QAction* a = menuItem(QLatin1String(name)))
            a->setVisible(visible);
    };
    // The server connection item is hidden for everyone after each login, supervisor included.
    show("mnuStatConnect", false);
    show("mnuStatUserLog", supervisor);
    show("mnuStatList", true);
    show("mnuFileVen", supervisor);
    show("mnuFileOptr", supervisor);
    show("mnuGraph", supervisor);
    show("mnuOption", supervisor);
    show("mnuReport", supervisor);
    show("mnuRunClientBatch", true);
    // The idle and server windows are hidden again at each change of user.
    if (IdleTimerForm)
        IdleTimerForm->hide();
    if (ServerForm)
        ServerForm->hide();
    if (!supervisor)
        closeForbiddenWindows();
    // The windows left open follow whoever is logged in now.
    ApplyOperatorRights(childWindowWidgets());
}

// Applies one test to windows in two places: MDI children and registered top-level windows. A
// window that refuses to close is deleted anyway, so an operator never keeps a supervisor's
// window.
void frmMain::closeForbiddenWindows()
{
    // The supervisor's windows left open by a log-off are closed before an operator works.
    static const QSet<QString> supervisorWindows = {
        QStringLiteral("frmVendor"),     QStringLiteral("frmOperator"),
        QStringLiteral("frmULog"),       QStringLiteral("frmDProfitGph"),
        QStringLiteral("frmWProfitGph"), QStringLiteral("frmMProfitGph"),
        QStringLiteral("frmYProfitGph"), QStringLiteral("frmDHSGph"),
        QStringLiteral("frmWHSGph"),     QStringLiteral("frmMHSGph"),
        QStringLiteral("frmYHSGph"),     QStringLiteral("frmOpDB"),
        QStringLiteral("frmOpDef"),      QStringLiteral("frmOpWiz"),
        QStringLiteral("frmSetServer"),  QStringLiteral("frmRptOpt"),
        QStringLiteral("frmGphOpt")};
    // The tables of those windows: a search pane or a results window aimed at them goes too.
    static const QSet<QString> supervisorTables = {
        QStringLiteral("Operator"), QStringLiteral("OpLog"), QStringLiteral("Vendor")};
    auto forbidden = [](const QWidget* w) {
        // A results window is judged by the table it shows, not by its own name, so results over
        // Operator, OpLog or Vendor are closed.
        if (auto* results = qobject_cast<const frmFindRes*>(w))
            return supervisorTables.contains(results->tTableName);
        return w && (supervisorWindows.contains(w->objectName()) ||
                     w->property("supervisorOnly").toBool());
    };
    // The search pane is closed through its own close handler when it targets a supervisor table.
    if (frmFindRec* pane = frmFindRec::instance(); pane && supervisorTables.contains(pane->tTable))
        pane->cmdClose_Click();
    QStringList dropped;
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (!forbidden(sub->widget()))
            continue;
        // Only a RecordForm that is not Browsing counts as holding unsaved work. Its caption is
        // collected so the user can be told what was dropped.
        if (auto* form = qobject_cast<RecordForm*>(sub->widget());
            form && form->state() != RecordForm::State::Browsing)
            dropped << form->definition().caption;
        // With WA_DeleteOnClose the closed window is freed. One that refuses to close is deleted
        // later anyway.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        if (!sub->close())
            sub->deleteLater();
    }
    // Reached with an edit still open only when nobody could be asked first (an operator
    // opening the idle lock): the user is told what went.
    if (!dropped.isEmpty())
        AgentSay(QStringLiteral("The changes not saved in %1 were dropped: only the supervisor "
                                "may work in that window.")
                     .arg(dropped.join(QStringLiteral(", "))),
                 QStringLiteral("Unsaved Changes"), QStringLiteral("Alert"), false, true, false,
                 true);
    // Top-level windows in the registry go through the same test. The main window and non-window
    // widgets are skipped.
    for (QObject* o : WindowRegistry::windows()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w != this && w->isWindow() && forbidden(w) && !w->close())
            w->deleteLater();
    }
}

void frmMain::GreetUser()
{
    // The greeting text and animation come from the clock's time of day and the current user's
    // name.
    const Greeting g =
        GreetingFor(ToTimeOfDay(Clock::instance().now().time()), GetCurrentUserName());
    AgentSay(g.text, QStringLiteral("Greeting"), g.animation, false, true, true, false);
}

void frmMain::ShowFindRec()
{
    // Nothing is shown while minimised. Afterwards the main window takes the focus back.
    if (isMinimized())
        return;
    ::ShowFindRec();
    activateWindow();
}

void frmMain::ShowRunBatchForm()
{
    QWidget* pane = m_pictures[2];
    // Closing the bar unloads it; the next Run Batch loads and fills it afresh.
    if (!m_runBatch && m_runBatchFactory && !isMinimized())
        m_runBatch = m_runBatchFactory();
    if (isMinimized() || !m_runBatch)
        return;
    pane->show();
    // The pane takes the strip's own height when that is positive, and otherwise keeps its current
    // height.
    pane->setFixedHeight(m_runBatch->height() > 0 ? m_runBatch->height() : pane->height());
    // Reparented only when needed, so a strip already in pane 2 is not moved again.
    if (m_runBatch->parentWidget() != pane)
        m_runBatch->setParent(pane);
    m_runBatch->show();
    m_runBatch->setGeometry(0, 0, pane->width(), pane->height());
    activateWindow();
}

void frmMain::setStationList(QWidget* list)
{
    // Null removes the list and disables both the Network button and the station list item.
    m_comList = list;
    // The list widens for a label that does not fit; docked, its pane follows.
    if (list)
        list->installEventFilter(this);
    toolButton(QStringLiteral("Network"))->setEnabled(list != nullptr);
    menuItem(QStringLiteral("mnuComStatList"))->setEnabled(list != nullptr);
}

void frmMain::setPasswordCommand(std::function<void(int)> command)
{
    PasswordCommand = std::move(command);
    const bool on = bool(PasswordCommand);
    menuItem(QStringLiteral("mnuOpPass"))->setEnabled(on);
    toolButton(QStringLiteral("Security"))->setEnabled(on);
}

void frmMain::setRunBatchForm(QWidget* strip)
{
    // Installs the strip directly, bypassing the factory. A null strip disables Run Client Batch.
    m_runBatch = strip;
    menuItem(QStringLiteral("mnuRunClientBatch"))->setEnabled(strip != nullptr);
}

void frmMain::setRunBatchFactory(std::function<QWidget*()> factory)
{
    m_runBatchFactory = std::move(factory);
    // Run Client Batch is enabled exactly when a factory is installed.
    menuItem(QStringLiteral("mnuRunClientBatch"))->setEnabled(bool(m_runBatchFactory));
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // The first time the window is on the screen its frame is known: the placement kept from
    // the last run is checked against it.
    if (event->type() == QEvent::Expose && watched == windowHandle() && m_placing &&
        windowHandle()->isExposed()) {
        m_placing = false;
        keepFrameOnScreen();
    }
    // Each resize takes at most one branch. Pane 4 resizes the search pane to fill it. Pane 2
    // resizes the run batch strip. A docked station list wider than pane 3 widens the pane, e.g. a
    // list 160 pixels wide in a 137-pixel pane makes the pane 160. A resize of pane 3 itself
    // re-shows the list, or hides it while minimised.
    if (event->type() == QEvent::Resize) {
        if (watched == m_pictures[4] && m_pictures[4]->isVisible()) {
            if (QWidget* find = FindPaneWidget())
                find->setGeometry(0, 0, m_pictures[4]->width(), m_pictures[4]->height());
        } else if (watched == m_pictures[2] && m_pictures[2]->isVisible() && m_runBatch) {
            m_runBatch->setGeometry(0, 0, m_pictures[2]->width(), m_pictures[2]->height());
        } else if (watched == m_comList && m_comList->parentWidget() == m_pictures[3] &&
                   m_comList->width() > m_pictures[3]->width()) {
            m_pictures[3]->setFixedWidth(m_comList->width());
        } else if (watched == m_pictures[3] && m_comList && isComListOn()) {
            if (isMinimized())
                m_comList->hide();
            else
                ShowComList();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool frmMain::isComListOn() const
{
    // The menu item's check is the single record of whether the station list is wanted.
    const QAction* item = menuItem(QStringLiteral("mnuComStatList"));
    return item && item->isChecked();
}

void frmMain::ShowComList()
{
    // Nothing is done while minimised or when there is no list.
    if (isMinimized() || !m_comList)
        return;
    QWidget* pane = m_pictures[3];
    // Maximised, the list is docked into pane 3 as a plain child widget. Otherwise pane 3 is
    // hidden and the list floats as a frameless tool window beside the frame.
    if (isMaximized()) {
        // Zeroing the last position makes the next FormMoveTimer tick treat the window as moved,
        // unless it sits at 0,0.
        m_lastTop = 0;
        m_lastLeft = 0;
        if (m_comList->width() > 0)
            pane->setFixedWidth(m_comList->width());
        if (m_comList->parentWidget() != pane) {
            m_comList->setParent(pane);
            // setParent hides the widget and setWindowFlags resets how it is shown, which is why
            // show() follows in both branches.
            m_comList->setWindowFlags(Qt::Widget);
        }
        pane->show();
        m_comList->show();
        m_comList->setGeometry(0, 0, pane->width(), pane->height());
    } else {
        pane->hide();
        if (m_comList->parentWidget()) {
            m_comList->setParent(nullptr);
            m_comList->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        }
        m_comList->show();
        placeComList();
    }
    activateWindow();
}

void frmMain::placeComList()
{
    const QRect frame = frameGeometry();
    // When there is no room on the screen, the list is left where it is.
    const QRect room = ScreenRoom(frame);
    if (room.isEmpty())
        return;
    // BesideFrame picks the rectangle for the list's frame width next to the main frame. The list
    // keeps its width and takes the rectangle's height.
    const QRect at = BesideFrame(frame, m_comList->frameGeometry().width(), room);
    m_comList->move(at.topLeft()); // the list's frame; it has none of its own
    m_comList->resize(m_comList->width(), at.height());
}

void frmMain::HideComList()
{
    // The pane is hidden too, so a docked list leaves no empty column behind.
    m_pictures[3]->hide();
    if (m_comList)
        m_comList->hide(); // stays loaded: the status colours keep updating
}

void frmMain::setComListOn(bool on)
{
    // Keeps the menu check and the Network button in step. setChecked does not emit triggered, so
    // this does not call itself again.
    menuItem(QStringLiteral("mnuComStatList"))->setChecked(on);
    toolButton(QStringLiteral("Network"))->setChecked(on);
    if (on)
        ShowComList();
    else
        HideComList();
}

void frmMain::onToolButton(QAction* button)
{
    const QString key = button->data().toString();
    // These seven keys go to the active child window's record commands.
    static const QStringList recordKeys = {QStringLiteral("New"),    QStringLiteral("Find"),
                                           QStringLiteral("Edit"),   QStringLiteral("Update"),
                                           QStringLiteral("Delete"), QStringLiteral("Refresh"),
                                           QStringLiteral("Close")};
    if (recordKeys.contains(key))
        dispatchRecord(key);
    else if (key == QLatin1String("Print"))
        PrintActiveRecord();
    else if (key == QLatin1String("Security")) {
        if (PasswordCommand)
            PasswordCommand(0);
    } else if (key == QLatin1String("Wizard"))
        switchWizard(button->isChecked());
    else if (key == QLatin1String("Help"))
        helpForActiveWindow();
    else if (key == QLatin1String("Calculator")) {
        // Goes through the menu item's trigger, so the button does exactly what the item does and
        // stops when the item is disabled.
        if (QAction* calc = menuItem(QStringLiteral("mnuCalculator")); calc && calc->isEnabled())
            calc->trigger();
    } else if (key == QLatin1String("Network"))
        setComListOn(button->isChecked());
}

void frmMain::onDropDownEntry(QAction* entry)
{
    const QString key = entry->data().toString();
    // MemCard asks for card type 1 and PreCard for type 0. The other three entries pass no type,
    // because PrintActiveRecord chooses what to print from the window's caption.
    if (key == QLatin1String("MemCard"))
        PrintActiveRecord(1);
    else if (key == QLatin1String("PreCard"))
        PrintActiveRecord(0);
    else if (key == QLatin1String("OpCard") || key == QLatin1String("BookRcpt") ||
             key == QLatin1String("ComDet"))
        PrintActiveRecord();
    else if (key == QLatin1String("LogPass")) {
        // The Security entries pass 1 for the login password and 2 for the idle password; the
        // button itself passes 0.
        if (PasswordCommand)
            PasswordCommand(1);
    } else if (key == QLatin1String("IdlePass")) {
        if (PasswordCommand)
            PasswordCommand(2);
    }
}

void frmMain::dispatchRecord(const QString& key)
{
    // Qt returns the active child window, or the last active one while the area has no focus.
    QMdiSubWindow* sub = m_mdi->currentSubWindow();
    if (!sub)
        return;
    auto* target = qobject_cast<RecordCommands*>(sub->widget());
    if (!target)
        return; // a window without the record commands ignores the toolbar
    // A failing record command is logged, not passed on, like a menu command in runItem.
    try {
        if (key == QLatin1String("New"))
            target->AddRec();
        else if (key == QLatin1String("Find"))
            target->FindRec();
        else if (key == QLatin1String("Edit"))
            target->EditRec();
        else if (key == QLatin1String("Update"))
            target->UpdateRec();
        else if (key == QLatin1String("Delete"))
            target->DeleteRec();
        else if (key == QLatin1String("Refresh"))
            target->RefreshRec();
        else if (key == QLatin1String("Close"))
            target->CloseRec();
    } catch (const std::exception& e) {
        qWarning("record command failed: %s", e.what());
    }
}

void frmMain::PrintActiveRecord(int cardType)
{
    QMdiSubWindow* sub = m_mdi->currentSubWindow();
    QWidget* active = sub ? sub->widget() : nullptr;
    if (!active)
        return;
    // Chooses what to print by exact caption match, so a window with any other title prints
    // nothing.
    const QString caption = active->windowTitle();
    PrintTargets& targets = PrintPreviewTargets();
    // A card or receipt of no record would print an empty form as if it were one.
    auto nothingToPrint = [](const QVariant& key) {
        if (!key.isNull())
            return false;
        AgentSay(QStringLiteral("There is no record to print."), QStringLiteral("Print Result"),
                 QStringLiteral("Decline"), false, true, false, true);
        return true;
    };
    if (caption == QLatin1String("Membership Details")) {
        auto* src = qobject_cast<MemberCardSource*>(active);
        if (!src || !targets.memberCard)
            return;
        const QVariant id = src->GetMID();
        if (nothingToPrint(id))
            return;
        MemberCardRequest r;
        r.MemName = src->GetMName();
        bool numeric = false;
        const qlonglong n = id.toLongLong(&numeric);
        // True only for a value that converts to a non-negative integer: "42" gives true, while
        // "-3" or "A12" give false.
        r.MemIDColor = numeric && n >= 0;
        r.MemID = id;
        r.MemCon = src->GetMCon();
        r.MemUsg = src->GetMUsg();
        r.TotalMem = src->GetMRec();
        // Any card type other than 1 is sent as 0.
        r.nCardType = cardType == 1 ? 1 : 0;
        targets.memberCard(r);
    } else if (caption == QLatin1String("Operator Details")) {
        auto* src = qobject_cast<OperatorCardSource*>(active);
        if (!src || !targets.operatorCard)
            return;
        const QVariant id = src->GetOID();
        if (nothingToPrint(id))
            return;
        OperatorCardRequest r;
        r.OptrName = src->GetOName();
        bool numeric = false;
        const qlonglong n = id.toLongLong(&numeric);
        r.OptrIDColor = numeric && n >= 0;
        r.OptrID = id;
        r.OptrLogName = src->GetOLogName();
        r.OptrCon = src->GetOCon();
        targets.operatorCard(r);
    } else if (caption == QLatin1String("Booking Details")) {
        auto* src = qobject_cast<BookingReceiptSource*>(active);
        if (!src || !targets.bookingReceipt)
            return;
        BookingReceiptRequest r;
        r.BookNum = src->GetBookNo();
        if (nothingToPrint(r.BookNum))
            return;
        r.UserID = src->GetUserID();
        r.BookDate = src->GetBDate();
        r.BookDur = src->GetBDur();
        r.TimeStart = src->GetBStart();
        r.TimeEnd = src->GetBEnd();
        r.Payment = src->GetBPay();
        r.OPayment = src->GetBOPay();
        targets.bookingReceipt(r);
    } else if (caption == QLatin1String("Computer Details")) {
        auto* src = qobject_cast<ComputerDetailsSource*>(active);
        // Computer details have no empty-record check; the computer number goes straight to the
        // target.
        if (src && targets.computerDetails)
            targets.computerDetails(src->GetComNo());
    }
}

void frmMain::switchWizard(bool pressed)
{
    // Pressed, the setting is saved as 1 and the character is loaded. If the load fails, the
    // setting is undone and nothing is said. Released, the setting is saved as 0, and the
    // character says goodbye only if it was showing.
    if (pressed) {
        Agent().useAgent = 1;
        SetRegValue(kRegOption, QStringLiteral("AgentFlag"), 1, REG_DWORD);
        if (!loadAgentOrSwitchOff())
            return;
        AgentSay(QStringLiteral("Hi! I'm back."), QStringLiteral("Help Agent"),
                 QStringLiteral("GetAttention"), true, false, false, false);
    } else {
        Agent().useAgent = 0;
        SetRegValue(kRegOption, QStringLiteral("AgentFlag"), 0, REG_DWORD);
        if (!Agent().agentOff)
            AgentGoodbye();
        Agent().agentOff = true;
    }
}

bool frmMain::loadAgentOrSwitchOff()
{
    LoadAgent(frameGeometry());
    // LoadAgent reports success by leaving agentOff false.
    if (!Agent().agentOff)
        return true;
    // A character that could not be loaded ("Cannot load ...!" was shown) leaves the setting
    // off and the button up, so the message does not come back at every start and the next
    // press of the button simply tries again.
    Agent().useAgent = 0;
    SetRegValue(kRegOption, QStringLiteral("AgentFlag"), 0, REG_DWORD);
    if (QAction* wizard = toolButton(QStringLiteral("Wizard"))) {
        // The blocker stops the button's change signals while the button is set back up, so no
        // handler reacts as though the user had pressed it.
        const QSignalBlocker quiet(wizard);
        wizard->setChecked(false);
    }
    return false;
}

void frmMain::helpContents()
{
    showHelpPage(kHelpContentsPage);
}

void frmMain::helpForActiveWindow()
{
    // The active child window, or a window of its own (the converter, a dialog) that has
    // the focus.
    QWidget* active = nullptr;
    // Another top-level window that has the focus, such as the converter or a dialog, is preferred
    // over the active child window.
    if (QWidget* app = QApplication::activeWindow(); app && app != this)
        active = app;
    else if (QMdiSubWindow* sub = m_mdi->currentSubWindow())
        active = sub->widget();
    // The page is looked up from the window's object name and class name. With no window at all,
    // the contents page is shown.
    showHelpPage(active ? HelpPageFor(active->objectName(),
                                      QString::fromLatin1(active->metaObject()->className()))
                        : kHelpContentsPage);
}

void frmMain::showHelpPage(const QString& page)
{
    const QString file = HelpPagePath(page);
    // The contents page is passed to the viewer as well. A missing page is reported to the user
    // through the character.
    if (!HelpViewer::ShowPage(file, HelpPagePath(kHelpContentsPage)))
        AgentSay(QStringLiteral("The help page %1 was not found.").arg(file),
                 QStringLiteral("Help Error"), QStringLiteral("Alert"), false, true, false, true);
}

void frmMain::openBlankForm(const QString& relativePath)
{
    const int result = OpenDocument(GetAppPath() + relativePath);
    // A result of 32 or less is treated as an error code, and ShellErrorText turns it into the
    // message shown.
    if (result <= 32)
        AgentSay(ShellErrorText(result), QStringLiteral("Open Error"), QStringLiteral("Alert"),
                 false, false, false, true);
}

void frmMain::setPrinter()
{
    QPrinter printer;
    // The dialog opens on the saved printer settings. Accepting saves the choice; cancelling runs
    // ClearPrinterChoice.
    LoadPrinterSettings(printer);
    QPrintDialog dialog(&printer, this);
    SetCloseBoxFrame(&dialog);
    PreparePrinterChoice(dialog);
    if (dialog.exec() == QDialog::Accepted)
        SavePrinterSettings(printer);
    else
        ClearPrinterChoice();
}

void frmMain::switchDayTip()
{
    QAction* tip = menuItem(QStringLiteral("mnuDayTip"));
    // triggered fires after a checkable action has toggled, so isChecked is already the new state
    // that is saved.
    TipOfDayFlag = tip->isChecked() ? 1 : 0;
    SetRegValue(kRegOption, QStringLiteral("TipOfDay"), TipOfDayFlag, REG_DWORD);
}

void frmMain::LogOff()
{
    // The session ends here: the next login may close the supervisor's windows, and a
    // refused login ends the program. Nothing typed goes without the user's word.
    QList<QWidget*> windows;
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder))
        windows << sub->widget();
    // The user is asked before unsaved edits are dropped. Declining cancels the log-off and leaves
    // the session as it was.
    if (!ConfirmDropUnsavedEdits(windows, QStringLiteral("Log off and drop the changes?"),
                                 QStringLiteral("Log Off")))
        return;
    // The operator is logged off before the new login. If that login is refused, the rest is
    // skipped.
    LogOperator(1);
    if (!LoginOrQuit())
        return;
    // The new user's rights are applied to the menus and to the windows still open, then the new
    // user is greeted.
    ControlAccess();
    GreetUser();
}

void frmMain::refreshWindowMenu()
{
    auto* menu = findChild<QMenu*>(QStringLiteral("mnuWindow"));
    // Removes the previous window list, separator included, before adding the current one, so
    // entries never pile up.
    for (QAction* a : m_windowListActions) {
        menu->removeAction(a);
        a->deleteLater();
    }
    m_windowListActions.clear();
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    if (subs.isEmpty())
        return;
    m_windowListActions << menu->addSeparator();
    int n = 0;
    for (QMdiSubWindow* sub : subs) {
        // A caption's own "&" is a letter here, not a mnemonic.
        QString caption = sub->windowTitle();
        // Doubling a "&" shows it as a plain character: "Save & Exit" becomes "Save && Exit",
        // shown with a single ampersand.
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // Entries are numbered from 1 in creation order, and the number is the mnemonic, e.g. "&2
        // Booking Details".
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(caption));
        a->setCheckable(true);
        a->setChecked(sub == m_mdi->currentSubWindow());
        // The QPointer goes null if the child window closes while the menu is open, and the entry
        // then does nothing.
        connect(a, &QAction::triggered, this, [this, s = QPointer<QMdiSubWindow>(sub)] {
            if (s)
                m_mdi->setActiveSubWindow(s);
        });
        m_windowListActions << a;
    }
}

void frmMain::tileSubWindows(Qt::Orientation orientation)
{
    QList<QMdiSubWindow*> subs;
    // Only visible, non-minimised child windows are tiled.
    for (QMdiSubWindow* s : m_mdi->subWindowList())
        if (s->isVisible() && !s->isMinimized())
            subs << s;
    if (subs.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    const int n = int(subs.size());
    for (int i = 0; i < n; ++i) {
        subs[i]->showNormal();
        if (orientation == Qt::Horizontal) {
            // One above the other, each as wide as the area.
            const int h = area.height() / n;
            subs[i]->setGeometry(0, i * h, area.width(), h);
        } else {
            const int w = area.width() / n;
            subs[i]->setGeometry(i * w, 0, w, area.height());
        }
    }
}

bool frmMain::closeChildWindows()
{
    // The last opened first; one that refuses (unsaved work it wants to keep) stops the quit
    // before anything has been stopped.
    QList<QMdiSubWindow*> subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        QPointer<QMdiSubWindow> sub = *it;
        // With WA_DeleteOnClose each closed child window is freed.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        if (!sub->close())
            return false;
    }
    const QList<QObject*> windows = WindowRegistry::windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        // The server, balloon and idle windows are not closed here; shutDown deals with them.
        if (!w || w == this || w == ServerForm || w == BalloonForm || w == IdleTimerForm)
            continue;
        // Only visible windows are asked to close, and the first refusal stops the loop with
        // false.
        if (w->isVisible() && !w->close())
            return false;
    }
    return true;
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // shutDown sets m_quitting, so a later close of this window is accepted without asking again.
    if (m_quitting) {
        event->accept();
        return;
    }
    // A No keeps the window open and drops nothing.
    if (ConfirmQuit() != Prompter::Yes) {
        event->ignore();
        return;
    }
    // The user said Yes knowing what goes.
    DropUnsavedEdits(childWindowWidgets());
    // A child window that still refuses to close cancels the quit; nothing has been shut down at
    // that point.
    if (!closeChildWindows()) {
        event->ignore();
        return;
    }
    shutDown();
    event->accept();
    // The event is accepted before EndProgram runs.
    EndProgram();
}

void frmMain::EndWithoutAsking()
{
    // Does nothing once a shut-down has begun.
    if (m_quitting)
        return;
    // Nobody is there to answer: typed work not saved goes, and the log says which.
    const QStringList dropped = DropUnsavedEdits(childWindowWidgets());
    if (!dropped.isEmpty())
        qWarning("shut-down: the changes not saved in %s were dropped",
                 qPrintable(dropped.join(QStringLiteral(", "))));
    // Refusals are ignored here; the shut-down continues whatever closeChildWindows returns.
    closeChildWindows();
    shutDown();
}

void frmMain::shutDown()
{
    // Set first, so that a close of this window caused by any later step is accepted at once.
    m_quitting = true;
    auto step = [](const std::function<void()>& statement) {
        try {
            statement();
        } catch (const std::exception& e) {
            qWarning("shut-down: %s", e.what());
        }
    };
    // Each step catches and logs its own exception, so the steps after a failing one still run, in
    // this order.
    step([this] {
        FormMoveTimer.stop();
        ProgressTimer.stop();
    });
    step([] { CloseOperatorLogAtEnd(); });
    step([] {
        if (ServerForm)
            ServerForm->UnloadServer();
    });
    // Every other loaded window, the last loaded first.
    step([this] {
        const QList<QObject*> windows = WindowRegistry::windows();
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            auto* w = qobject_cast<QWidget*>(*it);
            // Skips this window, any window with the same title, and the idle window, which is
            // stopped separately further down.
            if (!w || w == this || w->windowTitle() == windowTitle() || w == IdleTimerForm)
                continue;
            w->close();
            // Each window is also queued for deletion, so it goes even if it refuses to close.
            w->deleteLater();
        }
    });
    step([] {
        if (!Agent().agentOff)
            AgentGoodbye();
    });
    step([this] {
        // Placement is saved only in the normal state, so a maximised or minimised geometry is
        // never stored.
        if (!isMinimized() && !isMaximized())
            savePlacement();
    });
    // Set before the idle window is stopped.
    QuitFlag = true;
    step([] {
        if (IsFormLoaded(QStringLiteral("frmIdleTimer")) && IdleTimerForm) {
            IdleTimerForm->bQuitTimer = true;
            IdleTimerForm->Timer1.stop();
            // The idle timer is stopped and its interval set to 0, with bQuitTimer set, before the
            // window itself is closed and deleted.
            IdleTimerForm->Timer1.setInterval(0);
            IdleTimerForm->close();
            IdleTimerForm->deleteLater();
        }
    });
    // Until the other windows are gone, at most 30 seconds.
    QElapsedTimer waited;
    waited.start();
    // Counts the registered widgets other than this window. The loop below ends when none are left
    // or after 30 seconds.
    auto othersLoaded = [this] {
        int n = 0;
        for (QObject* o : WindowRegistry::windows())
            if (o != this && o->isWidgetType())
                ++n;
        return n;
    };
    while (othersLoaded() > 0 && waited.elapsed() < 30000) {
        // Events are processed in slices of at most 50 ms, so the 30-second limit is checked
        // often.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // The windows closed above go now, also when this runs inside the main loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (isMinimized())
        return;
    // After every non-minimised resize the character follows the frame and the last position is
    // recorded, so the move timer does not place things a second time.
    AgentFollow(frameGeometry());
    m_lastLeft = x();
    m_lastTop = y();
    // A resize can change the maximised state, and ShowComList docks or floats the list to match.
    if (isComListOn())
        ShowComList();
}

void frmMain::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
}

void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // Minimising hides a shown station list; restoring or maximising shows it again if it is on.
    if (isMinimized()) {
        if (isComListOn() && m_comList)
            m_comList->hide();
    } else if (isComListOn()) {
        ShowComList();
    }
}

void frmMain::onFormMoveTimer()
{
    // A moved window pulls the floating station list and the character after it, once.
    if (x() == m_lastLeft && y() == m_lastTop)
        return;
    // Checked after the position test: a minimised window's position is left unrecorded, so the
    // restore is still seen as a move.
    if (isMinimized())
        return;
    // Only a shown, floating list is moved; a docked list moves with its pane.
    if (m_comList && m_comList->isVisible() && !isMaximized() && m_comList->isWindow())
        placeComList();
    AgentFollow(frameGeometry());
    m_lastLeft = x();
    m_lastTop = y();
}

void frmMain::ResizeProgressBar()
{
    // The first showing moves the bar from pane 1 into the status bar, just after the status
    // panel. It is 160 pixels wide and 4 pixels shorter than panel 1, at least 10: a 20-pixel
    // panel gives a 16-pixel bar.
    if (!m_progress->isVisible()) {
        if (m_progress->parentWidget() != m_status) {
            m_status->insertWidget(1, m_progress);
            m_progress->setFixedWidth(160);
            m_progress->setFixedHeight(std::max(10, m_panels[1]->height() - 4));
        }
        m_progress->show();
    }
    // The flag keeps the busy cursor pushed at most once, so onProgressTimer's restore balances
    // it.
    if (!m_busyCursor) {
        m_busyCursor = true;
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
}

void frmMain::showProgress(const QString& caption, int percent)
{
    try {
        // There are three cases. At or above the maximum of 100, the bar is filled and
        // ProgressTimer starts. At or below 0, a new task begins: the caption replaces "Status"
        // and the bar shows empty. Anything between just sets the value. For example, 0 "Backing
        // up", then 50, then 100 hides the bar on the next 500 ms tick.
        if (percent >= m_progress->maximum()) {
            if (!m_progress->isVisible())
                ResizeProgressBar();
            m_progress->setValue(m_progress->maximum());
            ProgressTimer.start();
        } else if (percent <= m_progress->minimum()) {
            m_panels[1]->setText(caption);
            ResizeProgressBar();
            m_progress->setValue(m_progress->minimum());
        } else {
            if (!m_progress->isVisible())
                ResizeProgressBar();
            m_progress->setValue(percent);
        }
    } catch (...) {
        // Any exception while showing progress leaves the bar at 0.
        m_progress->setValue(0);
    }
}

void frmMain::onProgressTimer()
{
    // A new task that started before the tick has brought the value below the maximum. The bar
    // then stays, and the timer keeps ticking until it finds the bar full.
    if (m_progress->value() < m_progress->maximum())
        return;
    m_progress->setValue(0);
    m_progress->hide();
    ProgressTimer.stop();
    // Once the bar is hidden, the status panel goes back to its resting text and the busy cursor
    // is removed.
    m_panels[1]->setText(QStringLiteral("Status"));
    if (m_busyCursor) {
        m_busyCursor = false;
        QApplication::restoreOverrideCursor();
    }
}

void frmMain::onUpdateClock()
{
    const QDateTime now = Clock::instance().now();
    // Day-month-year with a four-digit year, and hours and minutes on the 24-hour clock, e.g.
    // 09:05 or 17:40.
    m_panels[5]->setText(now.date().toString(QStringLiteral("dd-MM-yyyy")));
    m_panels[6]->setText(now.time().toString(QStringLiteral("hh:mm")));
}
