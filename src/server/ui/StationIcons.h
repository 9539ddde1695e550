#pragma once

#include <QIcon>

// The station tree's images, drawn by the program: a screen in the colour of the status.
// Indexes as in the tree: 1 Disconnect, 2 Occupied, 3 Problem, 4 Free, 5 any other text.
QIcon StationStatusIcon(int index);
