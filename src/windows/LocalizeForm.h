#pragma once

class QWidget;

// Puts the string table's texts where a window carries their numbers: the window's and
// each control's "tag" property, a menu item's or menu's design caption, a toolbar
// button's tooltip, a tab page's "tag" (caption) and tab tooltip, an item view's
// "headerTags" list (column headers). Every control takes the window's font. A number
// the table does not hold leaves the design text.
void LocalizeForm(QWidget* window);
