#pragma once

#include <functional>

class QEvent;
class QKeyEvent;
class QLabel;
class QObject;
class QPushButton;
class QString;
class QWidget;

// A button of a window's button bar or navigation strip: named, and never the default.
QPushButton* MakeBarButton(QWidget* bar, const char* name, const QString& text);

// For a window that watches every key of the program (for its navigation keys): true for a
// key press as it reaches the window's focus widget, or the window itself when nothing inside
// has the focus, so that the window sees each key once.
bool IsWindowKeyPress(const QWidget* window, const QObject* watched, const QEvent* event);

// The record moves of the navigation keys: PageUp and Ctrl+Up the first row, PageDown and
// Ctrl+Down the last, Up and Down the previous and the next. True when the key was one of
// them (its move has run).
struct NavigationMoves
{
    std::function<void()> first, previous, next, last;
};
bool RunNavigationKey(const QKeyEvent* key, const NavigationMoves& moves);

// The navigation strip of the table and result windows: First and Previous, the status
// line, Next and Last.
struct NavigationBar
{
    QPushButton* first = nullptr;
    QPushButton* previous = nullptr;
    QPushButton* next = nullptr;
    QPushButton* last = nullptr;
    QLabel* status = nullptr;

    // Makes the strip's buttons (icons and tips, never focused) and its boxed white status
    // line inside the strip.
    static NavigationBar build(QWidget* strip);
    // Places the parts for a status line statusTwips wide and statusTop twips from the top.
    void layout(int statusTwips, int statusTop) const;
};
