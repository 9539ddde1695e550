/*
 * Replaces design texts that carry string numbers with the texts LoadResString gives for them,
 * walking the window's actions, its menus and then every child widget. The window title, actions,
 * menus, labels, tabs, toolbar tooltips and item-view headers need the whole text to be a number;
 * other buttons, group boxes and tooltips need only a leading one. The same pass gives each
 * non-menu child the window's font. Where no text comes back, the design text stays.
 */
#include "windows/LocalizeForm.h"

#include "platform/ResourceStrings.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace {
// The whole text as a number (windows, labels, menus, tabs, toolbar buttons, headers).
std::optional<QString> wholeNumberText(const QString& s)
{
    bool ok = false;
    // Trimmed first, so " 305 " gives 305, while "305 Save" fails toInt and gives nothing.
    const int n = s.trimmed().toInt(&ok);
    return ok ? LoadResString(n) : std::nullopt;
}

// Only a leading number counts (other controls); 0 or none leaves the text.
std::optional<QString> leadingNumberText(const QString& s)
{
    int i = 0;
    while (i < s.size() && s[i].isDigit())
        ++i;
    // "305 Save" stops at i = 3 and gives 305; "Save" leaves an empty prefix, whose toInt is 0, so
    // no lookup; a '-' is no digit, so negative numbers never count.
    const int n = s.left(i).toInt();
    return n > 0 ? LoadResString(n) : std::nullopt;
}

QString tagOf(const QObject* o)
{
    // A widget without the property yields an empty string, which no number parse accepts.
    return o->property("tag").toString();
}

void localizeAction(QAction* a)
{
    if (a->isSeparator())
        return;
    // A submenu's title is reached through the action that opens it, whether or not the menu is
    // also a child of the window.
    if (a->menu()) {
        if (auto t = wholeNumberText(a->menu()->title()))
            a->menu()->setTitle(*t);
    }
    if (auto t = wholeNumberText(a->text()))
        a->setText(*t);
}
} // namespace

void LocalizeForm(QWidget* w)
{
    if (!w)
        return;
    if (auto t = wholeNumberText(tagOf(w)))
        w->setWindowTitle(*t);
    // Read once, before any child's font is set.
    const QFont font = w->font();

    for (QAction* a : w->findChildren<QAction*>())
        localizeAction(a);
    for (QMenu* m : w->findChildren<QMenu*>())
        if (auto t = wholeNumberText(m->title()))
            m->setTitle(*t);

    for (QWidget* c : w->findChildren<QWidget*>()) {
        // Menus were localised above and keep their own font.
        if (qobject_cast<QMenu*>(c))
            continue;
        c->setFont(font);
        if (auto* label = qobject_cast<QLabel*>(c)) {
            if (auto t = wholeNumberText(tagOf(label)))
                label->setText(*t);
        } else if (auto* tabs = qobject_cast<QTabWidget*>(c)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (auto t = wholeNumberText(tagOf(tabs->widget(i))))
                    tabs->setTabText(i, *t);
                if (auto t = wholeNumberText(tabs->tabToolTip(i)))
                    tabs->setTabToolTip(i, *t);
            }
        } else if (auto* bar = qobject_cast<QToolBar*>(c)) {
            for (QAction* a : bar->actions())
                if (auto t = wholeNumberText(a->toolTip()))
                    a->setToolTip(*t);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(c)) {
            // The list's position is the column it titles; without a model the tags are left
            // alone.
            const QStringList tags = view->property("headerTags").toStringList();
            if (view->model())
                for (int col = 0; col < tags.size(); ++col)
                    if (auto t = wholeNumberText(tags[col]))
                        view->model()->setHeaderData(col, Qt::Horizontal, *t);
        } else if (qobject_cast<QToolButton*>(c) && c->parent() &&
                   qobject_cast<QToolBar*>(c->parent())) {
            continue; // toolbar buttons were done through their actions
        } else {
            // Only buttons and group boxes take the tag's text; any other control still gets its
            // tooltip translated below.
            if (auto t = leadingNumberText(tagOf(c))) {
                if (auto* b = qobject_cast<QAbstractButton*>(c))
                    b->setText(*t);
                else if (auto* g = qobject_cast<QGroupBox*>(c))
                    g->setTitle(*t);
            }
            if (auto t = leadingNumberText(c->toolTip()))
                c->setToolTip(*t);
        }
    }
}
