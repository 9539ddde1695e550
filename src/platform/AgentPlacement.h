#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

// Where the help character stands: whole on the screen, at home (moved onto the screen where
// it sticks out) while that covers nothing it must keep clear of; else at the nearest place
// on the screen that covers none of it. `keepClear` always (a modal dialog, an open list);
// `clearWhereRoom` (the active window's boxes and buttons) wherever the screen has a place
// that covers neither. Nothing when every place covers something of `keepClear`.
std::optional<QPoint> AgentSpot(const QPoint& home, const QSize& figure,
                                const QList<QRect>& keepClear, const QRect& screen,
                                const QList<QRect>& clearWhereRoom = {});
