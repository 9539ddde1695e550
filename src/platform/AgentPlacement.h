#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

// Where the help character stands: at home while that covers none of the places it must
// keep clear of (the active window's buttons, a modal dialog); else at the nearest place
// beside them that covers none and lies on the screen; nothing when there is no such place.
std::optional<QPoint> AgentSpot(const QPoint& home, const QSize& figure,
                                const QList<QRect>& keepClear, const QRect& screen);
