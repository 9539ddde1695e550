#include "platform/AgentPlacement.h"

#include <algorithm>
#include <limits>

namespace {
bool covers(const QRect& at, const QList<QRect>& keepClear)
{
    return std::any_of(keepClear.begin(), keepClear.end(),
                       [&at](const QRect& r) { return r.intersects(at); });
}

// The places just beside each obstacle, keeping the other coordinate of from.
QList<QPoint> besides(const QPoint& from, const QSize& figure, const QList<QRect>& keepClear)
{
    QList<QPoint> out;
    for (const QRect& r : keepClear) {
        out << QPoint(from.x(), r.top() - figure.height()) << QPoint(from.x(), r.bottom() + 1)
            << QPoint(r.left() - figure.width(), from.y()) << QPoint(r.right() + 1, from.y());
    }
    return out;
}
} // namespace

std::optional<QPoint> AgentSpot(const QPoint& home, const QSize& figure,
                                const QList<QRect>& keepClear, const QRect& screen)
{
    if (!covers(QRect(home, figure), keepClear))
        return home;
    const bool fits = screen.width() >= figure.width() && screen.height() >= figure.height();
    auto onScreen = [&](const QPoint& p) {
        if (!fits)
            return p;
        return QPoint(std::clamp(p.x(), screen.left(), screen.right() + 1 - figure.width()),
                      std::clamp(p.y(), screen.top(), screen.bottom() + 1 - figure.height()));
    };
    std::optional<QPoint> best;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    auto consider = [&](const QPoint& p) {
        if (covers(QRect(p, figure), keepClear))
            return;
        const qint64 dx = p.x() - home.x(), dy = p.y() - home.y();
        if (const qint64 d = dx * dx + dy * dy; d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    };
    // One step aside, then (past obstacles that meet) a second one.
    const QList<QPoint> first = besides(home, figure, keepClear);
    for (const QPoint& p : first)
        consider(onScreen(p));
    if (best)
        return best;
    for (const QPoint& p : first)
        for (const QPoint& q : besides(onScreen(p), figure, keepClear))
            consider(onScreen(q));
    return best;
}
