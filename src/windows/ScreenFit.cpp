/*
 * Picks screens and positions for windows from plain rectangles. ScreenHolding chooses a screen by
 * overlap area, or failing that by distance. ClientInRoom and BesideFrame clamp a rectangle into a
 * given room.
 */
#include "windows/ScreenFit.h"

#include <algorithm>
#include <limits>

int ScreenHolding(const QList<QRect>& screens, const QRect& rect)
{
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < int(screens.size()); ++i) {
        const QRect common = screens[i].intersected(rect);
        // Areas are 64-bit, so width times height cannot overflow int. The test is a strict
        // greater-than, so the first screen wins a tie and a screen that only touches rect never
        // wins.
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    if (best >= 0)
        return best;
    // Wholly off every screen (one since unplugged): the nearest takes it.
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    const QPoint c = rect.center();
    for (int i = 0; i < int(screens.size()); ++i) {
        const QRect& s = screens[i];
        // This is the centre's distance to the screen on each axis, 0 when the centre lies within
        // that span. Squared sums are compared, so no square root is taken.
        const qint64 dx = c.x() < s.left() ? s.left() - c.x() : std::max(0, c.x() - s.right());
        const qint64 dy = c.y() < s.top() ? s.top() - c.y() : std::max(0, c.y() - s.bottom());
        if (const qint64 d = dx * dx + dy * dy; d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

QRect ClientInRoom(const QRect& client, const QMargins& edges, const QRect& room)
{
    const QRect inner = room.marginsRemoved(edges);
    QRect out(client.topLeft(), client.size().boundedTo(inner.size()));
    // QRect's right() is left + width - 1, hence the +1. For an inner area of 0..99 and a width of
    // 40, the left edge is clamped into 0..60.
    out.moveLeft(std::clamp(out.left(), inner.left(), inner.right() + 1 - out.width()));
    out.moveTop(std::clamp(out.top(), inner.top(), inner.bottom() + 1 - out.height()));
    return out;
}

QRect BesideFrame(const QRect& frame, int width, const QRect& room)
{
    width = std::min(width, room.width());
    const int height = std::min(frame.height(), room.height());
    const int top = std::clamp(frame.top(), room.top(), room.bottom() + 1 - height);
    int left = frame.right() + 1;
    // Example: frame 100..399, width 200, room 0..499. The right side would end at 600, so left
    // becomes -100. That is below 0, so the window goes to 300, over the frame's right edge.
    if (left + width > room.right() + 1) {
        left = frame.left() - width;
        if (left < room.left())
            left = room.right() + 1 - width;
    }
    return {left, top, width, height};
}
