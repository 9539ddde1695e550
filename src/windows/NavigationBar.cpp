/*
 * Builds the four-button navigation strip with its status label, places those parts in twips, and
 * turns navigation key presses into record moves. build is called once per strip, and layout
 * places the parts and can be called again with a new status width or top. A window that watches
 * every key first passes each press through IsWindowKeyPress, so it handles each press only once.
 * It then hands the press to RunNavigationKey with its own NavigationMoves, whose true result
 * tells the caller the key was used.
 */
#include "windows/NavigationBar.h"

#include "windows/Twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

QPushButton* MakeBarButton(QWidget* bar, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, bar);
    b->setObjectName(QLatin1String(name));
    // Without this, a button would become the default button of a dialog when it gained focus, and
    // Enter would press it.
    b->setAutoDefault(false);
    return b;
}

bool IsWindowKeyPress(const QWidget* window, const QObject* watched, const QEvent* event)
{
    // Key releases, other event types and non-widget objects never count.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    QWidget* focus = QApplication::focusWidget();
    // When the focus is inside the window, only the press delivered to the focus widget counts,
    // and not the same press passed on to its ancestors. With the focus elsewhere, only the press
    // delivered to the window itself counts.
    const bool focusInside = focus && (focus == window || window->isAncestorOf(focus));
    return focusInside ? watched == focus : watched == window;
}

NavigationBar NavigationBar::build(QWidget* strip)
{
    NavigationBar bar;
    bar.first = MakeBarButton(strip, "cmdFirst", QString());
    bar.previous = MakeBarButton(strip, "cmdPrevious", QString());
    bar.next = MakeBarButton(strip, "cmdNext", QString());
    bar.last = MakeBarButton(strip, "cmdLast", QString());
    QStyle* style = strip->style();
    bar.first->setIcon(style->standardIcon(QStyle::SP_MediaSkipBackward));
    bar.previous->setIcon(style->standardIcon(QStyle::SP_MediaSeekBackward));
    bar.next->setIcon(style->standardIcon(QStyle::SP_MediaSeekForward));
    bar.last->setIcon(style->standardIcon(QStyle::SP_MediaSkipForward));
    bar.first->setToolTip(QStringLiteral("First"));
    bar.previous->setToolTip(QStringLiteral("Previous"));
    bar.next->setToolTip(QStringLiteral("Next"));
    bar.last->setToolTip(QStringLiteral("Last"));
    // The buttons never take the keyboard focus, so a click leaves the focus where it was.
    for (QPushButton* b : {bar.first, bar.previous, bar.next, bar.last})
        b->setFocusPolicy(Qt::NoFocus);

    bar.status = new QLabel(strip);
    bar.status->setObjectName(QStringLiteral("lblStatus"));
    // The white Window colour set below is only painted because the label fills its background.
    bar.status->setAutoFillBackground(true);
    QPalette pal = bar.status->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    bar.status->setPalette(pal);
    bar.status->setFrameShape(QFrame::Box);
    bar.status->setIndent(4);
    return bar;
}

void NavigationBar::layout(int statusTwips, int statusTop) const
{
    // Each part is placed in twips. With statusTwips 3000, the status runs from 690 to 3690, Next
    // starts at 3700 and Last at 4040, which overlaps Next by 5 twips.
    first->setGeometry(TwipsRect(0, 0, 345, 300));
    previous->setGeometry(TwipsRect(345, 0, 345, 300));
    status->setGeometry(TwipsRect(690, statusTop, statusTwips, 285));
    const int nextLeft = statusTwips + 700;
    next->setGeometry(TwipsRect(nextLeft, 0, 345, 300));
    last->setGeometry(TwipsRect(nextLeft + 340, 0, 345, 300));
}

bool RunNavigationKey(const QKeyEvent* key, const NavigationMoves& moves)
{
    // Only Ctrl on its own counts. Ctrl+Shift+Up therefore acts as a plain Up and moves one row.
    const bool ctrlAlone =
        (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier |
                             Qt::MetaModifier)) == Qt::ControlModifier;
    // Each of the four moves must be set, because calling an empty std::function throws.
    switch (key->key()) {
    case Qt::Key_PageDown:
        moves.last();
        return true;
    case Qt::Key_PageUp:
        moves.first();
        return true;
    case Qt::Key_Up:
        ctrlAlone ? moves.first() : moves.previous();
        return true;
    case Qt::Key_Down:
        ctrlAlone ? moves.last() : moves.next();
        return true;
    default:
        return false;
    }
}
