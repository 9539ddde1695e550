#pragma once

#include <QIcon>
#include <QString>

// The pictures of the main toolbar, drawn by the program itself, by their keys ("New",
// "Find", "Edit", "Update", "Delete", "Refresh", "Print", "Close", "Password", "Wizard",
// "Help", "Calculator", "Network"). An unknown key gives an empty icon.
QIcon ToolbarIcon(const QString& key);

// The program's own icon (windows and child windows).
QIcon ApplicationIcon();
