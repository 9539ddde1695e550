#pragma once

#include <QObject>
#include <QPointer>

class QMdiArea;
class QMdiSubWindow;

// The keys of the child windows of the main window's area, the same for every window:
// - an underlined letter (Alt and the letter) presses the control of the child window or
//   docked pane that has the keyboard, ahead of the menu bar's item or another window's
//   control with the same letter; when the window has several controls with that letter,
//   the focus moves to the next of them; a letter that window does not underline is the
//   menu bar's, even where a docked pane underlines it;
// - Ctrl+F4 closes the active child window, as Ctrl+W does.
class ChildWindowKeys : public QObject
{
    Q_OBJECT
public:
    // Serves the area's windows. Its owner ends it before the area's own end begins: the
    // filter sees every event of the application, the area's last ones too.
    explicit ChildWindowKeys(QMdiArea* area);
    ~ChildWindowKeys() override;

    // A child window shown has the keyboard, also when it was asked for from a window of
    // its own (the floating station list): it becomes the active child and the main window
    // the active window. One just `opened` gives the keyboard to its first control that
    // Tab reaches, as a desktop does, not to a label whose text the mouse may select.
    static void giveKeyboard(QMdiSubWindow* sub, bool opened);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window of the main window that holds the keyboard now, if any: a child window's
    // frame, or a pane docked beside the area (the search pane, the batch-run strip).
    QWidget* windowWithFocus() const;
    // The child window Ctrl+F4 closes now: the area's current one while the keyboard is in
    // the main window.
    QMdiSubWindow* childToClose() const;
    static bool isCloseKey(const QEvent* event);

    QPointer<QMdiArea> m_area;
};
