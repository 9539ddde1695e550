#include "windows/MainServices.h"

#include "windows/ChildWindowKeys.h"
#include "windows/FixedSubWindow.h"
#include "windows/ScreenFit.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {
MainWindowParts g_parts;
QPointer<QWidget> g_findPane;
QList<QPointer<QWidget>> g_children; // shown through ShowChildWindow, in that order

QList<QAction*> buttons(QToolBar* toolbar)
{
    return toolbar ? toolbar->actions() : QList<QAction*>();
}
} // namespace

void RegisterMainWindow(const MainWindowParts& parts)
{
    g_parts = parts;
    // A window that closes gives the front back to the one used before it, as on a desktop,
    // not to the first one opened.
    if (parts.mdiArea)
        parts.mdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
}
const MainWindowParts& MainWindow()
{
    return g_parts;
}

namespace {
QMargins frameEdges(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect now = window->geometry();
    return {now.left() - frame.left(), now.top() - frame.top(), frame.right() - now.right(),
            frame.bottom() - now.bottom()};
}
} // namespace

QRect ScreenRoom(const QRect& frame)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<QRect> areas;
    for (const QScreen* s : screens)
        areas << s->geometry();
    const int i = ScreenHolding(areas, frame);
    return i < 0 ? QRect() : screens[i]->availableGeometry();
}

QRect FrameOnScreen(const QWidget* window, const QRect& client)
{
    if (!window)
        return client;
    // The screen that holds the rectangle, not the one the window was made on: a placement
    // kept on a second screen comes back there.
    const QMargins edges = frameEdges(window);
    const QRect room = ScreenRoom(client.marginsAdded(edges));
    return room.isEmpty() ? client : ClientInRoom(client, edges, room);
}

namespace {
// The viewport the area leaves at this size (its room without scroll bars) once a new window
// comes to the front beside the others: the scroll bars it then shows for windows that stick
// out are taken off, as the area decides them. A maximised window takes the viewport's size,
// or its own least size where that is larger; the area counts no other window while the one
// in front is maximised. `also`: where the new window itself stands, when it sticks out.
QSize viewportFor(QMdiArea* mdi, const QMdiSubWindow* sub, const QSize& room,
                  const QRect& also = {})
{
    if (sub && sub->isMaximized())
        return room;
    QRect others;
    for (QMdiSubWindow* w : mdi->subWindowList()) {
        if (w == sub || !w->isVisible())
            continue;
        others |= w->isMaximized() ? QRect(QPoint(0, 0), room.expandedTo(w->minimumSizeHint()))
                                   : w->geometry();
    }
    others |= also;
    if (others.isNull())
        return room;
    auto outside = [&others](const QSize& size, Qt::Orientation o) {
        return o == Qt::Horizontal ? others.left() < 0 || others.right() >= size.width()
                                   : others.top() < 0 || others.bottom() >= size.height();
    };
    const bool canH = mdi->horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
    const bool canV = mdi->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
    const int barH = mdi->horizontalScrollBar()->sizeHint().height();
    const int barW = mdi->verticalScrollBar()->sizeHint().width();
    bool h = canH && outside(room, Qt::Horizontal);
    bool v = canV && outside(room, Qt::Vertical);
    if (h && !v)
        v = canV && outside(room - QSize(0, barH), Qt::Vertical);
    if (v && !h)
        h = canH && outside(room - QSize(barW, 0), Qt::Horizontal);
    return room - QSize(v ? barW : 0, h ? barH : 0);
}

// The viewport once the new window stands at the area's top-left corner, at the size it gets
// in an area of this room: one that cannot be made as small as the room sticks out, and the
// bars it calls for are taken off.
QSize viewportAfter(QMdiArea* mdi, const QMdiSubWindow* sub, const QSize& room, const QSize& least)
{
    QSize after = viewportFor(mdi, sub, room);
    if (least.width() > after.width() || least.height() > after.height())
        after = viewportFor(mdi, sub, room, QRect(QPoint(0, 0), least));
    return after;
}

// The main window's client area at `size` (grown from `now`), on the screen. The station list
// floating against the right edge stays on the screen beside it: the window moves left for
// it, and grows less, but never becomes narrower than it was.
QRect placeGrown(QWidget* top, const QRect& now, const QSize& size)
{
    QRect client = FrameOnScreen(top, QRect(now.topLeft(), size));
    const QRect beside = g_parts.besideRight ? g_parts.besideRight() : QRect();
    const QMargins edges = frameEdges(top);
    const QRect avail = ScreenRoom(client.marginsAdded(edges));
    if (!beside.isEmpty() && !avail.isEmpty()) {
        int over = client.right() + edges.right() + beside.width() - avail.right();
        const int shift = std::clamp(over, 0, client.left() - edges.left() - avail.left());
        client.translate(-shift, 0);
        over -= shift;
        if (over > 0)
            client.setWidth(std::max(now.width(), client.width() - over));
    }
    return client;
}

// The main window's client area grown, within the screen, until the area's viewport holds
// `need` from its top-left corner. `viewportAt` tells the viewport for a room of the area:
// each bar the area then shows takes room across, so a window cut by the screen at one side
// makes the main window grow at the other while the screen has room. The area grows by what
// the main window grew; its layout follows only later.
QRect grownClient(QWidget* top, const QSize& room, const QSize& need,
                  const std::function<QSize(const QSize&)>& viewportAt)
{
    const QRect now = top->geometry();
    QRect client = now;
    // First as large as the need, then larger by the bars the area still shows at that size:
    // each bar can call for the other once.
    QSize want = need;
    for (int round = 0; round < 3; ++round) {
        const QRect next = placeGrown(top, now, now.size() + (want - room).expandedTo(QSize(0, 0)));
        if (round > 0 && next == client)
            break;
        client = next;
        const QSize grown = room + (client.size() - now.size());
        const QSize more = (need - viewportAt(grown)).expandedTo(QSize(0, 0));
        if (more.width() == 0 && more.height() == 0)
            break;
        want = grown + more;
    }
    return client;
}

bool placedByDesktop(const QWidget* top)
{
    return top->isMaximized() || top->isFullScreen() || top->isMinimized();
}

// The main window grows, within the screen, so that a new child of that full size fits whole
// beside the area's scroll bars; a window still larger than the area opens at its top-left
// corner, made smaller down to its least size: one that cannot be made as small as the area
// sticks out, whole, and the area scrolls it. The area's viewport after.
QSize growToFit(QMdiSubWindow* sub, const QSize& full)
{
    QWidget* top = g_parts.window;
    QMdiArea* mdi = g_parts.mdiArea;
    if (!mdi)
        return {};
    const QSize room = mdi->maximumViewportSize();
    const QSize viewport = viewportFor(mdi, sub, room);
    if (!top || placedByDesktop(top))
        return viewport;
    if (full.width() <= viewport.width() && full.height() <= viewport.height())
        return viewport;
    // The bars stay as long as the windows that call for them still stick out; growing only
    // ever takes bars away.
    const QSize least = sub->minimumSizeHint().expandedTo(sub->minimumSize());
    auto viewportAt = [&](const QSize& r) { return viewportAfter(mdi, sub, r, least); };
    const QRect client = grownClient(top, room, full, viewportAt);
    const QSize after = viewportAt(room + (client.size() - top->geometry().size()));
    if (client != top->geometry())
        top->setGeometry(client);
    sub->move(0, 0);
    sub->resize(full.boundedTo(after).expandedTo(least));
    return after;
}

// A window whose size is its own: it cannot be resized, so it cannot fill the area either.
bool hasFixedSize(const QWidget* child)
{
    if (!child)
        return false;
    if (child->layout() && child->layout()->sizeConstraint() == QLayout::SetFixedSize)
        return true;
    return child->minimumSize() == child->maximumSize();
}
} // namespace

QList<QWidget*> ChildWindows()
{
    QList<QWidget*> out;
    g_children.removeAll(QPointer<QWidget>());
    for (const QPointer<QWidget>& child : g_children) {
        auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget());
        // A window closed and kept for later use is no longer open.
        if (sub ? !sub->isHidden() : !child->isHidden())
            out << child.data();
    }
    return out;
}

void ShowChildWindow(QWidget* child)
{
    if (!child)
        return;
    g_children.removeAll(QPointer<QWidget>(child));
    g_children.append(child);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget())) {
        // Shown already: it comes to the front.
        if (sub->isMinimized())
            sub->showNormal();
        if (sub->mdiArea())
            ChildWindowKeys::giveKeyboard(sub, false);
        return;
    }
    if (QMdiArea* area = g_parts.mdiArea) {
        // The size the window asked for, before the area places it.
        const QSize wanted =
            child->testAttribute(Qt::WA_Resized) ? child->size() : child->sizeHint();
        const bool fixed = hasFixedSize(child);
        QMdiSubWindow* sub = fixed ? new FixedSubWindow : new QMdiSubWindow;
        sub->setWidget(child);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowIcon(child->windowIcon());
        // The area maximises a window that comes to the front after a maximised one, and
        // restores the maximised one. A window of fixed size is never maximised, so when it
        // comes to the front the maximised window stays so behind it; a sizeable window keeps
        // the area's rule. Connected before the area's own handling of the activation.
        QObject::connect(sub, &QMdiSubWindow::aboutToActivate, area, [area, fixed] {
            area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, fixed);
        });
        area->addSubWindow(sub);
        if (fixed)
            sub->setFixedSize(sub->sizeHint());
        sub->show();
        child->show();
        const QSize room = growToFit(sub, wanted + (sub->size() - child->size()));
        if (fixed) {
            // Centred in the area, its title bar never above or left of it.
            sub->move(std::max(0, (room.width() - sub->width()) / 2),
                      std::max(0, (room.height() - sub->height()) / 2));
        } else if (!sub->isMaximized()) {
            // The area places a new window beside those open, where the windows it scrolls
            // (and its own scroll bars) may leave it partly out of sight: one that fits comes
            // in whole, its close box in view.
            sub->move(std::min(sub->x(), room.width() - sub->width()),
                      std::min(sub->y(), room.height() - sub->height()));
        }
        if (sub->x() < 0 || sub->y() < 0)
            sub->move(std::max(0, sub->x()), std::max(0, sub->y()));
        ChildWindowKeys::giveKeyboard(sub, true);
        return;
    }
    child->show();
}

void FitChildWindows()
{
    QWidget* top = g_parts.window;
    QMdiArea* mdi = g_parts.mdiArea;
    if (!top || !mdi || placedByDesktop(top))
        return;
    // The pane just shown takes its room from the area now, not at the next layout pass.
    if (QWidget* holder = mdi->parentWidget(); holder && holder->layout()) {
        holder->layout()->invalidate();
        holder->layout()->activate();
    }
    QRect taken;
    for (const QMdiSubWindow* w : mdi->subWindowList()) {
        if (!w->isVisible() || w->isMinimized())
            continue;
        taken |= w->isMaximized() ? QRect(QPoint(0, 0), w->minimumSizeHint()) : w->geometry();
    }
    if (taken.isNull())
        return;
    const QSize need(taken.right() + 1 - std::min(0, taken.left()),
                     taken.bottom() + 1 - std::min(0, taken.top()));
    const QRect client =
        grownClient(top, mdi->maximumViewportSize(), need,
                    [mdi](const QSize& room) { return viewportFor(mdi, nullptr, room); });
    if (client != top->geometry())
        top->setGeometry(client);
}

void CloseChildWindow(QWidget* child)
{
    if (!child)
        return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget()))
        sub->close();
    else
        child->close();
}

void SetFindPane(QWidget* pane)
{
    g_findPane = pane;
}
QWidget* FindPaneWidget()
{
    return g_findPane;
}

void ShowFindRec()
{
    QWidget* pane = g_parts.leftPane;
    if (!pane || !g_findPane)
        return;
    if (g_parts.window && g_parts.window->isMinimized())
        return;
    pane->setFixedWidth(g_findPane->width() > 0 ? g_findPane->width() : pane->width());
    g_findPane->setParent(pane);
    g_findPane->move(0, 0);
    g_findPane->resize(pane->width(), pane->height());
    pane->show();
    g_findPane->show();
    FitChildWindows();
    if (g_parts.window)
        g_parts.window->activateWindow(); // the focus goes back to the main window
}

void HideFindRec()
{
    QWidget* pane = g_parts.leftPane;
    if (!pane)
        return;
    QMdiSubWindow* sub = g_parts.mdiArea ? g_parts.mdiArea->currentSubWindow() : nullptr;
    if (sub && sub->widget() && pane->isAncestorOf(QApplication::focusWidget())) {
        QWidget* back = sub->widget()->focusWidget();
        (back ? back : sub->widget())->setFocus(Qt::OtherFocusReason);
    }
    pane->hide();
}

void EnableToolbarButtons(QToolBar* toolbar, int first, int last, bool enabled)
{
    const QList<QAction*> b = buttons(toolbar);
    const int n = int(b.size());
    if (first <= 0 || first > n)
        first = 1;
    if (last <= 0 || last > n)
        last = n;
    for (int i = first; i <= last; ++i) {
        QAction* a = b[i - 1];
        if (a->isSeparator())
            continue;
        a->setEnabled(enabled);
    }
}

void SetPrintMenu(QToolBar* toolbar, int index, bool value, bool resetAll)
{
    const QList<QAction*> b = buttons(toolbar);
    if (b.size() < 7 || !b[6]->menu())
        return;
    const QList<QAction*> entries = b[6]->menu()->actions();
    index = std::clamp(index, 1, 5);
    if (resetAll)
        for (int i = 0; i < std::min<qsizetype>(5, entries.size()); ++i)
            entries[i]->setVisible(false);
    if (index <= entries.size())
        entries[index - 1]->setVisible(value);
}

void EnableMainToolbarButtons(int first, int last, bool enabled)
{
    EnableToolbarButtons(g_parts.toolbar, first, last, enabled);
}

void SetMainPrintMenu(int index, bool value, bool resetAll)
{
    SetPrintMenu(g_parts.toolbar, index, value, resetAll);
}
