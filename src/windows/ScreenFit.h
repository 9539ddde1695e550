#pragma once

#include <QList>
#include <QMargins>
#include <QRect>

// Where windows stand on the desktop's screens, by their rectangles alone.

// Of the screens, the index of the one that holds the largest part of `rect`; when none
// holds any of it, the one nearest to it; -1 without screens.
int ScreenHolding(const QList<QRect>& screens, const QRect& rect);

// Where a client area wanted at `client` may stand so that it and the frame around it
// (`edges`) are inside `room`: moved in, and made smaller only where the frame is larger
// than the room.
QRect ClientInRoom(const QRect& client, const QMargins& edges, const QRect& room);

// Where a window `width` wide floats beside `frame`, as tall as it, inside `room`: against
// its right edge where the room has space there, else against its left edge, else over the
// frame's right edge at the room's right side.
QRect BesideFrame(const QRect& frame, int width, const QRect& room);
