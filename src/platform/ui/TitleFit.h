#pragma once

class QWidget;

// Window managers cut a title that does not fit between the window's icon and its buttons,
// and our dialogs keep the small sizes of their layouts. These keep every titled window at
// least as wide as its title bar needs.

// The width in pixels a title bar needs for the window's title, its icon and its buttons,
// measured generously: the manager's own font is not known to us.
int TitleBarWidth(const QWidget* window);
// Widens the window when it is narrower than its title needs; the controls of a window
// without a layout stay centred, and the window keeps its centre.
void FitTitle(QWidget* window);
// Fits every titled window of the application as it is shown; once per application.
void InstallTitleFit();
