/*
 * Finds where the help character's rectangle can stand without overlapping given rectangles.
 * AgentSpot clamps home onto the screen when the figure fits. It then asks nearestClear with the
 * optional obstacles added and, if that finds nothing, with the required ones alone. nearestClear
 * tries the start first, then a grid of candidate corners built from obstacle and screen edges,
 * and keeps the candidate at the least squared distance.
 */
#include "platform/AgentPlacement.h"

#include <algorithm>
#include <limits>

namespace {
bool covers(const QRect& at, const QList<QRect>& keepClear)
{
    return std::any_of(keepClear.begin(), keepClear.end(),
                       [&at](const QRect& r) { return r.intersects(at); });
}

// The nearest place to `start` that covers none of `keepClear`. The places looked at are
// those where an edge of the figure meets an edge of an obstacle or of the screen, in each
// direction, which is where the nearest free place always lies.
std::optional<QPoint> nearestClear(const QPoint& start, const QSize& figure,
                                   const QList<QRect>& keepClear, const QRect& screen, bool fits)
{
    // A start that overlaps nothing is returned unchanged, so a free home never moves.
    if (!covers(QRect(start, figure), keepClear))
        return start;
    auto onScreenX = [&](int x) {
        return fits ? std::clamp(x, screen.left(), screen.right() + 1 - figure.width()) : x;
    };
    auto onScreenY = [&](int y) {
        return fits ? std::clamp(y, screen.top(), screen.bottom() + 1 - figure.height()) : y;
    };
    // The candidate coordinates are the start's own, both screen edges, and for each obstacle the
    // positions flush against its sides. When fits is false they are left unclamped and may lie
    // off screen.
    QList<int> xs{start.x(), onScreenX(screen.left()), onScreenX(screen.right())};
    QList<int> ys{start.y(), onScreenY(screen.top()), onScreenY(screen.bottom())};
    for (const QRect& r : keepClear) {
        xs << onScreenX(r.left() - figure.width()) << onScreenX(r.right() + 1);
        ys << onScreenY(r.top() - figure.height()) << onScreenY(r.bottom() + 1);
    }
    for (QList<int>* list : {&xs, &ys}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    std::optional<QPoint> best;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    // Squared distances are kept in qint64 so they do not overflow. A column whose dx² alone
    // reaches the best is skipped. On ties the first found is kept, which is the smallest x and
    // then the smallest y.
    for (int x : xs) {
        const qint64 dx = x - start.x();
        if (dx * dx >= bestDistance)
            continue;
        for (int y : ys) {
            const qint64 dy = y - start.y();
            const qint64 d = dx * dx + dy * dy;
            if (d >= bestDistance || covers(QRect(QPoint(x, y), figure), keepClear))
                continue;
            bestDistance = d;
            best = QPoint(x, y);
        }
    }
    return best;
}
} // namespace

std::optional<QPoint> AgentSpot(const QPoint& home, const QSize& figure,
                                const QList<QRect>& keepClear, const QRect& screen,
                                const QList<QRect>& clearWhereRoom)
{
    // When the figure is larger than the screen, nothing is clamped anywhere and home is used as
    // given.
    const bool fits = screen.width() >= figure.width() && screen.height() >= figure.height();
    QPoint start = home;
    if (fits)
        start = QPoint(std::clamp(home.x(), screen.left(), screen.right() + 1 - figure.width()),
                       std::clamp(home.y(), screen.top(), screen.bottom() + 1 - figure.height()));
    // The optional obstacles count only if some place clears both sets; otherwise they are
    // ignored.
    if (!clearWhereRoom.isEmpty())
        if (auto spot = nearestClear(start, figure, keepClear + clearWhereRoom, screen, fits))
            return spot;
    return nearestClear(start, figure, keepClear, screen, fits);
}
