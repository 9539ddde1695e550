#pragma once

#include "platform/Progress.h"

#include <QList>
#include <QRect>
#include <QString>
#include <functional>

class QMdiArea;
class QToolBar;
class QWidget;
class QStatusBar;

// What the windows of every area use of the main window. The main window registers its
// parts at load; without a main window (tests) each call does nothing, and the getters
// give nullptr.
struct MainWindowParts
{
    QWidget* window = nullptr;
    QMdiArea* mdiArea = nullptr;
    QToolBar* toolbar = nullptr; // the 16 buttons: actions in order, separators 9, 11, 14
    QWidget* topPane = nullptr;  // Picture5: the credit top-up strip
    QWidget* leftPane = nullptr; // Picture4: the search pane
    QStatusBar* statusBar = nullptr;
    // The window floating against the main window's right edge now (the station list), its
    // frame; empty when none is.
    std::function<QRect()> besideRight;
};
void RegisterMainWindow(const MainWindowParts& parts);
const MainWindowParts& MainWindow();

// Where a top-level window's client area may stand, wanted at `client`, so that its whole
// frame, title bar included, is inside its screen's available geometry: moved in, and made
// smaller only where the frame is larger than the room. The frame is the one the desktop
// draws now (none before the window is first shown).
// The screen is the one that holds most of the frame, wherever the window stands now.
QRect FrameOnScreen(const QWidget* window, const QRect& client);
// The available room of the screen that holds most of this frame (the nearest screen when
// none does); empty without screens.
QRect ScreenRoom(const QRect& frame);

// Shows a table, preview, report or chart window as a child of the main window (a
// floating top-level window when there is none, as in tests). One shown already comes to
// the front.
void ShowChildWindow(QWidget* child);
// After a pane docked into the main window took room from its area: the main window grows,
// within the screen, so that the windows open in the area stay whole, as for a new child.
void FitChildWindows();
// Closes such a window: its frame in the main window, or the window itself when it floats.
void CloseChildWindow(QWidget* child);
// The windows shown through ShowChildWindow that are open now, the first shown first.
QList<QWidget*> ChildWindows();

// Docks the search pane into the left pane (frmFindRec, the pane's width, full height).
// The search area registers the pane's widget; the main window docks it.
void SetFindPane(QWidget* pane);
void ShowFindRec();
// Takes the left pane out of sight. The focus goes back to the active child window, not to
// the window that comes next in the main window's focus order, which would come forward.
void HideFindRec();

// The main toolbar's buttons first..last (1-based; separators are never touched) switched
// on or off; out-of-range bounds become 1 and the count.
void EnableToolbarButtons(QToolBar* toolbar, int first, int last, bool enabled);
// Shows or hides entry index (1..5, clamped) of the Print button's drop-down, after
// hiding all five when resetAll is set.
void SetPrintMenu(QToolBar* toolbar, int index, bool value, bool resetAll);
// Convenience: the same on the main window's toolbar.
void EnableMainToolbarButtons(int first, int last, bool enabled);
void SetMainPrintMenu(int index, bool value, bool resetAll);

QWidget* FindPaneWidget();
