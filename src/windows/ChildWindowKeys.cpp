#include "windows/ChildWindowKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QShortcutEvent>

namespace {
// A control of a child window that shows an underlined letter: a widget, or an item of the
// window's own menu bar.
struct Control
{
    QWidget* widget = nullptr;
    QAction* action = nullptr;
};

bool usable(const QWidget* w)
{
    return w->isVisible() && w->isEnabled();
}

// The text whose underlined letter belongs to a widget; empty where the widget has no key
// of its own (a label without a box to go to).
QString keyText(const QWidget* w)
{
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->buddy() ? l->text() : QString();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    return {};
}

// The items of a menu bar in use now that carry the key.
QList<Control> menuItemsWithKey(QMenuBar* bar, const QKeySequence& key)
{
    QList<Control> out;
    for (QAction* a : bar->actions())
        if (a->isVisible() && a->isEnabled() && QKeySequence::mnemonic(a->text()) == key)
            out.append({bar, a});
    return out;
}

// The controls of a window that are in use now and carry the key, in the window's order.
QList<Control> controlsWithKey(QWidget* window, const QKeySequence& key)
{
    QList<Control> out;
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (!usable(w))
            continue;
        if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            out.append(menuItemsWithKey(bar, key));
            continue;
        }
        const QString text = keyText(w);
        if (!text.isEmpty() && QKeySequence::mnemonic(text) == key)
            out.append({w, nullptr});
    }
    return out;
}

// Where the keyboard goes for a control: a label hands it to its box.
QWidget* focusTarget(const Control& c)
{
    if (auto* l = qobject_cast<QLabel*>(c.widget))
        return l->buddy();
    return c.widget;
}

// What the letter does to a control: a menu opens, a command runs, a button is pressed as a
// click would press it; with `alone` false (the window has more controls with the letter)
// a button only takes the focus, so that the next press goes on to the next control.
void press(const Control& c, bool alone)
{
    if (c.action) {
        auto* bar = static_cast<QMenuBar*>(c.widget);
        if (c.action->menu())
            bar->setActiveAction(c.action);
        else
            c.action->trigger();
        return;
    }
    QWidget* target = focusTarget(c);
    if (!target)
        return;
    auto* button = qobject_cast<QAbstractButton*>(target);
    if (button && alone) {
        button->animateClick();
        return;
    }
    if (target->focusPolicy() != Qt::NoFocus)
        target->setFocus(Qt::ShortcutFocusReason);
    target->window()->setAttribute(Qt::WA_KeyboardFocusChange);
}
} // namespace

ChildWindowKeys::ChildWindowKeys(QMdiArea* area) : m_area(area)
{
    // The letters are shared by every window of the program (the menu bar's, a docked
    // pane's, the child's), and the close key may be the child frame's own on one desktop
    // and nobody's on another: only the application sees every claim on a key.
    qApp->installEventFilter(this);
}

ChildWindowKeys::~ChildWindowKeys()
{
    qApp->removeEventFilter(this);
}

void ChildWindowKeys::giveKeyboard(QMdiSubWindow* sub, bool opened)
{
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area)
        return;
    area->setActiveSubWindow(sub);
    QWidget* child = sub->widget();
    if (opened && child) {
        const QWidget* focus = child->focusWidget();
        if (!focus || !(focus->focusPolicy() & Qt::TabFocus)) {
            // The focus chain runs through the whole main window; the child's part of it
            // comes first from the child itself.
            QWidget* w = child->nextInFocusChain();
            for (int guard = 0; w && w != child && guard < 10000; ++guard) {
                if (child->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) &&
                    w->isVisibleTo(child) && w->isEnabled()) {
                    w->setFocus(Qt::TabFocusReason);
                    break;
                }
                w = w->nextInFocusChain();
            }
        }
    }
    if (QWidget* main = area->window(); main->isVisible() && !main->isActiveWindow())
        main->activateWindow();
}

QWidget* ChildWindowKeys::windowWithFocus() const
{
    // The panes are the area's neighbours in the main window's client area.
    const QWidget* client = m_area->parentWidget();
    const bool panes = client && client != m_area->window();
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub->mdiArea() == m_area ? sub : nullptr;
        if (w == m_area || w->isWindow())
            return nullptr;
        if (panes && w->parentWidget() == client)
            return w;
    }
    return nullptr;
}

bool ChildWindowKeys::isCloseKey(const QEvent* event)
{
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_F4 && key->modifiers() == Qt::ControlModifier;
}

QMdiSubWindow* ChildWindowKeys::childToClose() const
{
    // An open menu has the keys to itself.
    const QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != m_area->window() || QApplication::activePopupWidget())
        return nullptr;
    return m_area->currentSubWindow();
}

bool ChildWindowKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_area)
        return false;
    // Ctrl+F4 is taken before any shortcut can claim it (the frame's own Ctrl+F4 where the
    // desktop binds it would make it ambiguous) and closes the child on its key press.
    if (event->type() == QEvent::ShortcutOverride && isCloseKey(event) && childToClose()) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && isCloseKey(event)) {
        QMdiSubWindow* sub = childToClose();
        if (!sub)
            return false;
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
            sub->close();
        return true;
    }
    if (event->type() != QEvent::Shortcut)
        return false;
    auto* shortcut = static_cast<QShortcutEvent*>(event);
    const QKeySequence key = shortcut->key();
    if (key.count() != 1 || key[0].keyboardModifiers() != Qt::AltModifier)
        return false;
    QWidget* window = windowWithFocus();
    if (!window)
        return false;
    // A letter that only one control of the window claims is pressed by the desktop as is.
    auto* receiver = qobject_cast<QWidget*>(watched);
    if (!shortcut->isAmbiguous() && receiver && window->isAncestorOf(receiver))
        return false;
    const QList<Control> controls = controlsWithKey(window, key);
    if (controls.isEmpty()) {
        // The letter is the menu bar's. Where a control of another window shows it too (a
        // docked pane's), the desktop would give it every other press, which there only
        // moves the focus: the menu opens at every press.
        auto* main = qobject_cast<QMainWindow*>(m_area->window());
        auto* bar = main ? qobject_cast<QMenuBar*>(main->menuWidget()) : nullptr;
        const QList<Control> items =
            shortcut->isAmbiguous() && bar ? menuItemsWithKey(bar, key) : QList<Control>();
        if (items.isEmpty())
            return false;
        press(items.first(), true);
        return true;
    }
    if (controls.size() == 1) {
        press(controls.first(), true);
        return true;
    }
    // Several controls of the window share the letter: each press goes on to the next.
    const QWidget* focus = QApplication::focusWidget();
    qsizetype current = -1;
    for (qsizetype i = 0; i < controls.size(); ++i)
        if (!controls[i].action && focusTarget(controls[i]) == focus)
            current = i;
    press(controls[(current + 1) % controls.size()], false);
    return true;
}
