/*
 * A frameless tool window that lists the stations from m_tree, shows a legend of the status icons,
 * and offers a context menu that sends FREE, RESTART and SHUTDOWN commands through the active
 * station server. The database is opened on the first show; with it, the tree is built, refreshed,
 * or repainted station by station. m_tree reports changes through onChanged to showNodes, and the
 * notifier's status signals reach ChangeStateColor. Each tree item stores its station number under
 * kComNoRole, and the menu, key handling and commands all find the station through that number.
 */
#include "server/ui/frmComList.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/Options.h"
#include "data/Statement.h"
#include "operators/CurrentOperator.h"
#include "platform/HelpAgent.h"
#include "server/ActiveServer.h"
#include "server/ServerSettings.h"
#include "server/StationNotifier.h"
#include "server/StationProperties.h"
#include "server/StationServer.h"
#include "server/StationStatus.h"
#include "server/ui/StationIcons.h"
#include "server/ui/frmComProp.h"
#include "windows/LocalizeForm.h"
#include "windows/Twips.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Station number stored on each tree item. An item without it reads as 0, and 0 means "no station"
// for the commands.
constexpr int kComNoRole = Qt::UserRole + 1;

// Given to m_tree as its test of whether a station is connected. It answers false when no server
// is active.
bool stationConnected(const QString& ip)
{
    StationServer* server = ActiveStationServer();
    return server && server->ChkExistIP(ip);
}

// Runs a step of the tree, passing over a failure as the window shows no messages.
template <typename F> void quietly(F&& step)
{
    // Only std::exception is caught and logged. Any other exception still propagates to the
    // caller.
    try {
        step();
    } catch (const std::exception& e) {
        qWarning("station tree: %s", e.what());
    }
}
} // namespace

frmComList::frmComList(QWidget* parent) : QWidget(parent), m_tree(stationConnected)
{
    setObjectName(QStringLiteral("frmComList"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(TwipsSize(1845, 5880));
    buildControls();
    buildMenu();
    // An empty list from m_tree means the whole tree is rebuilt. A non-empty list repaints only
    // those stations.
    m_tree.onChanged = [this](const QList<int>& changed) { showNodes(changed); };
    connect(&StationNotifier::instance(), &StationNotifier::statusChanged, this,
            [this](const QString& ip, const QString&) { ChangeStateColor(ip); });
}

frmComList::~frmComList() = default;

void frmComList::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Twips(90), Twips(90), Twips(90), 0);
    layout->setSpacing(Twips(90));

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(false);
    TreeView1->setIconSize(QSize(24, 24));
    TreeView1->setUniformRowHeights(true);
    // The viewport filter sees a mouse press before the view handles it and emits itemPressed.
    // This ensures m_rightClicked already holds the button when NodeClicked runs.
    TreeView1->viewport()->installEventFilter(this);
    connect(TreeView1, &QTreeWidget::itemPressed, this,
            [this](QTreeWidgetItem* item, int) { NodeClicked(item, m_rightClicked); });
    layout->addWidget(TreeView1, 1);

    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFixedHeight(Twips(1680));
    auto* legend = new QVBoxLayout(Picture1);
    legend->setContentsMargins(Twips(60), Twips(60), Twips(60), Twips(60));
    // The legend order differs from the icon index order. `n` numbers the labels in the order they
    // are shown.
    const struct
    {
        int icon;
        const char* text;
    } entries[] = {{kIconDisconnect, "Disconnect"},
                   {kIconOccupied, "Occupied"},
                   {kIconFree, "Free"},
                   {kIconProblem, "Problem"}};
    int n = 0;
    for (const auto& e : entries) {
        auto* row = new QHBoxLayout;
        auto* image = new QLabel(Picture1);
        image->setObjectName(QStringLiteral("imgLegend_%1").arg(n));
        image->setPixmap(StationStatusIcon(e.icon).pixmap(24, 24));
        auto* text = new QLabel(QString::fromLatin1(e.text), Picture1);
        text->setObjectName(QStringLiteral("lblLegend_%1").arg(n));
        row->addWidget(image);
        row->addWidget(text, 1);
        legend->addLayout(row);
        ++n;
    }
    layout->addWidget(Picture1);
}

void frmComList::buildMenu()
{
    // The menu and its entries get numeric captions and object names. LocalizeForm is called at
    // the end, once every entry exists.
    m_menu = new QMenu(QStringLiteral("1090"), this);
    m_menu->setObjectName(QStringLiteral("mnuMenu"));
    auto item = [this](QMenu* menu, const char* name, int caption) {
        QAction* a = menu->addAction(QString::number(caption));
        a->setObjectName(QLatin1String(name));
        return a;
    };
    auto submenu = [this](const char* name, int caption) {
        QMenu* m = m_menu->addMenu(QString::number(caption));
        m->setObjectName(QLatin1String(name));
        // The submenu's own action gets the name too, so menuItem's action search finds the entry.
        // Disabling it disables the whole submenu.
        m->menuAction()->setObjectName(QLatin1String(name));
        return m;
    };
    QMenu* free = submenu("mnuFree", 1086);
    connect(item(free, "mnuFreeSel", 1087), &QAction::triggered, this,
            [this] { commandToSelected(QStringLiteral("FREE")); });
    connect(item(free, "mnuFreeAll", 1071), &QAction::triggered, this,
            [this] { commandToAll(QStringLiteral("FREE")); });
    QMenu* restart = submenu("mnuRestart", 1085);
    connect(item(restart, "mnuRestartSel", 1087), &QAction::triggered, this,
            [this] { commandToSelected(QStringLiteral("RESTART")); });
    connect(item(restart, "mnuRestartFree", 1086), &QAction::triggered, this,
            [this] { commandToAll(QStringLiteral("RESTFREE")); });
    connect(item(restart, "mnuRestartAll", 1071), &QAction::triggered, this,
            [this] { commandToAll(QStringLiteral("RESTART")); });
    QMenu* shutdown = submenu("mnuShutdown", 1084);
    connect(item(shutdown, "mnuShutdownSel", 1087), &QAction::triggered, this,
            [this] { commandToSelected(QStringLiteral("SHUTDOWN")); });
    connect(item(shutdown, "mnuShutdownFree", 1086), &QAction::triggered, this,
            [this] { commandToAll(QStringLiteral("SHUTFREE")); });
    connect(item(shutdown, "mnuShutdownAll", 1071), &QAction::triggered, this,
            [this] { commandToAll(QStringLiteral("SHUTDOWN")); });
    QAction* prop = item(m_menu, "mnuProp", 1089);
    prop->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
    prop->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(prop, &QAction::triggered, this, &frmComList::ShowProperties);
    QAction* refresh = item(m_menu, "mnuRefresh", 1088);
    refresh->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
    refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QAction::triggered, this, &frmComList::RefreshTree);
    // The tree gets a filter as well, for Shift+F1 and Shift+F5; see eventFilter.
    TreeView1->installEventFilter(this);
    // Nothing is selected yet: only Refresh is usable.
    for (const char* name : {"mnuFree", "mnuRestart", "mnuShutdown", "mnuProp"})
        menuItem(QLatin1String(name))->setEnabled(false);
    LocalizeForm(this);
}

// The search is recursive, through submenus, and checks actions before submenus. Callers use the
// result without a null check, so only names created in buildMenu may be passed.
QAction* frmComList::menuItem(const QString& name) const
{
    for (QAction* a : m_menu->findChildren<QAction*>())
        if (a->objectName() == name)
            return a;
    for (QMenu* m : m_menu->findChildren<QMenu*>())
        if (m->objectName() == name)
            return m->menuAction();
    return nullptr;
}

void frmComList::Load()
{
    // An open database means Load already ran. If OpenDatabase throws, m_db stays empty, BuildTree
    // does nothing, and the next show tries again.
    if (m_db)
        return;
    quietly([this] {
        LocalizeForm(this);
        m_tree.setLocalIP(GetLocalIP());
        m_db = OpenDatabase();
    });
    BuildTree();
}

void frmComList::releaseDatabase()
{
    // m_released is set only when a database was actually dropped. This way reopenDatabase never
    // opens one that Load had not opened.
    if (!m_db)
        return;
    m_db.reset();
    m_released = true;
}

void frmComList::reopenDatabase()
{
    if (!m_released)
        return;
    m_released = false;
    quietly([this] { m_db = OpenDatabase(); });
    BuildTree();
}

void frmComList::showEvent(QShowEvent* event)
{
    // Called on every show. After the first success, Load returns at once.
    Load();
    QWidget::showEvent(event);
}

void frmComList::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
}

void frmComList::BuildTree()
{
    if (m_db)
        quietly([this] { m_tree.build(*m_db); });
}

void frmComList::RefreshTree()
{
    if (m_db)
        quietly([this] { m_tree.refresh(*m_db); });
}

void frmComList::ChangeStateColor(const QString& ip)
{
    if (m_db)
        quietly([this, &ip] { m_tree.changeStateColor(*m_db, ip); });
}

// A linear search over the top-level items. It returns null when no item carries that station
// number.
QTreeWidgetItem* frmComList::nodeOf(int comNo) const
{
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = TreeView1->topLevelItem(i);
        if (item->data(0, kComNoRole).toInt() == comNo)
            return item;
    }
    return nullptr;
}

void frmComList::paintNode(QTreeWidgetItem* item, const StationNode& node)
{
    item->setData(0, kComNoRole, node.comNo);
    item->setIcon(0, StationStatusIcon(node.icon));
    // A status outside the four is shown as the station reported it, as plain text.
    const bool other = node.icon == kIconOther;
    item->setText(0, other ? node.label + QStringLiteral(" (") + node.status + QLatin1Char(')')
                           : node.label);
    // The parts are HTML-escaped before being joined with <br>, so a label or status containing
    // markup characters shows literally in the rich-text tooltip.
    const QStringList lines = {node.label.toHtmlEscaped(), node.ip.toHtmlEscaped(),
                               node.status.toHtmlEscaped()};
    item->setToolTip(0, lines.join(QStringLiteral("<br>")));
    item->setData(0, Qt::AccessibleTextRole, node.label);
    fitLabel(item->icon(0), node.label);
}

void frmComList::fitLabel(const QIcon& icon, const QString& label)
{
    // The designed width was drawn for a smaller font than the system's: a label such as
    // PC0000000012 would be cut short, and the stations could not be told apart. The label
    // counts, not a status a station reported beside it.
    QStyleOptionViewItem option;
    option.initFrom(TreeView1);
    option.font = TreeView1->font();
    option.fontMetrics = TreeView1->fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.decorationSize = TreeView1->iconSize();
    option.icon = icon;
    option.text = label;
    // The item's width comes from the style's own size for an icon and the label. Then the frame
    // on both sides, the scroll bar and the layout margins are added. Example: an item of 100, a
    // frame of 1, a scroll bar of 17 and margins of 6 each give 131. The minimum width only ever
    // grows.
    const int node = TreeView1->style()
                         ->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), TreeView1)
                         .width();
    const QMargins margins = layout()->contentsMargins();
    const int wanted = node + 2 * TreeView1->frameWidth() +
                       TreeView1->verticalScrollBar()->sizeHint().width() + margins.left() +
                       margins.right();
    if (wanted > minimumWidth())
        setMinimumWidth(wanted);
}

void frmComList::showNodes(const QList<int>& changed)
{
    const QList<StationNode>& nodes = m_tree.nodes();
    // A full rebuild clears the items, so the selection is restored by station number rather than
    // by item.
    if (changed.isEmpty()) {
        const int selected = selectedComNo();
        TreeView1->clear();
        for (const StationNode& n : nodes) {
            auto* item = new QTreeWidgetItem(TreeView1);
            paintNode(item, n);
            if (n.comNo == selected)
                TreeView1->setCurrentItem(item);
        }
        return;
    }
    // Only stations that have both a node and an existing item are repainted. A listed station
    // without an item is not added here.
    for (int comNo : changed)
        if (const StationNode* n = m_tree.node(comNo))
            if (QTreeWidgetItem* item = nodeOf(comNo))
                paintNode(item, *n);
}

int frmComList::selectedComNo() const
{
    const QTreeWidgetItem* item = TreeView1 ? TreeView1->currentItem() : nullptr;
    return item ? item->data(0, kComNoRole).toInt() : 0;
}

bool frmComList::eventFilter(QObject* watched, QEvent* event)
{
    // Shift+F1 and Shift+F5 belong to the tree while it has the focus, also when it is docked
    // in the main window, whose Shift+F1 opens the help.
    if (watched == TreeView1 &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must be exactly Shift. Ctrl+Shift+F1, for example, passes through.
        const bool shift = key->modifiers() == Qt::ShiftModifier;
        if (shift && (key->key() == Qt::Key_F1 || key->key() == Qt::Key_F5)) {
            // Accepting the ShortcutOverride keeps the shortcut system from running another
            // Shift+F1 action, such as the main window's help. The menu action is triggered only
            // on the KeyPress that follows, and only when enabled; Properties stays disabled until
            // a station is chosen.
            event->accept();
            if (event->type() == QEvent::KeyPress) {
                QAction* item = menuItem(key->key() == Qt::Key_F1 ? QStringLiteral("mnuProp")
                                                                  : QStringLiteral("mnuRefresh"));
                if (item->isEnabled())
                    item->trigger();
            }
            return true;
        }
    }
    if (watched == TreeView1->viewport() && event->type() == QEvent::MouseButtonPress)
        m_rightClicked = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
    return QWidget::eventFilter(watched, event);
}

void frmComList::NodeClicked(QTreeWidgetItem* item, bool rightButton)
{
    if (!item)
        return;
    TreeView1->setCurrentItem(item);
    const StationNode* node = m_tree.node(item->data(0, kComNoRole).toInt());
    // The own station is the node whose label equals the non-empty ownStationLabel. It gets no
    // restart or shutdown entries, including the "All" ones, and no free entries.
    const bool own =
        node && !m_tree.ownStationLabel().isEmpty() && node->label == m_tree.ownStationLabel();
    menuItem(QStringLiteral("mnuProp"))->setEnabled(true);
    for (const char* name : {"mnuRestart", "mnuRestartAll", "mnuShutdown", "mnuShutdownAll"})
        menuItem(QLatin1String(name))->setEnabled(!own);
    const bool mayFree = !own && IsSupervisor();
    menuItem(QStringLiteral("mnuFree"))->setEnabled(mayFree);
    menuItem(QStringLiteral("mnuFreeAll"))->setEnabled(mayFree);
    if (rightButton)
        m_menu->popup(QCursor::pos());
}

void frmComList::commandToSelected(const QString& action)
{
    // Freeing a station is the supervisor's, whatever the menu showed.
    if (action == QLatin1String("FREE") && !IsSupervisor())
        return;
    const int comNo = selectedComNo();
    if (!m_db || comNo <= 0)
        return;
    quietly([&] {
        Statement& st = m_db->cached(QStringLiteral("SELECT IPAddr FROM Computer WHERE ComNo=?"));
        st.bind(1, comNo);
        QString ip;
        if (st.step())
            ip = st.value(0).toString().trimmed();
        // The cached statement is reset after use so that the next call can bind and step it
        // again.
        st.reset();
        if (ip.isEmpty())
            return;
        StationServer* server = ActiveStationServer();
        // The command goes only to a connected station. For FREE, the status row is also written,
        // and the node is repainted from the database.
        if (!server || !server->ChkExistIP(ip))
            return; // a station that is not connected is left as it is
        server->AskRemote(ip, action, QString());
        if (action == QLatin1String("FREE")) {
            // Written for this station's own row, not for whichever row has its address.
            m_db->execute(QStringLiteral("UPDATE Computer SET ComStatus=? WHERE ComNo=?"),
                          {kStatusFree, comNo});
            m_tree.changeStateColor(*m_db, ip);
        }
    });
}

void frmComList::commandToAll(const QString& action)
{
    if (action == QLatin1String("FREE") && !IsSupervisor())
        return;
    // The target "ALL" lets the server address every station. RESTFREE and SHUTFREE are the
    // free-stations variants named in the menu.
    if (StationServer* server = ActiveStationServer())
        server->AskRemote(QStringLiteral("ALL"), action, QString());
}

void frmComList::ShowProperties()
{
    const int comNo = selectedComNo();
    if (!m_db || comNo <= 0)
        return;
    const StationNode* node = m_tree.node(comNo);
    // A station missing from m_tree still shows its properties, with an empty node name.
    const QString nodeName = node ? node->label : QString();
    std::optional<StationPropertyValues> values;
    quietly([&] {
        values =
            ReadStationProperties(*m_db, comNo, nodeName, GetOptionText(QStringLiteral("CurSym")));
    });
    // If reading the properties throws, `values` stays empty and no dialog opens.
    if (values)
        ShowComProp(*values);
}
