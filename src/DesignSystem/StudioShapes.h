#pragma once

#include <QPainterPath>
#include <QRectF>

namespace zoduze {

namespace StudioShapes {

// A rounded rectangle with continuous corners: each corner leaves the straight edge gradually, through a
// curve whose bend grows into a circular arc of `radius` and eases out again, so no edge meets its corner
// with a jump in curvature. The corner starts 1.6 × `radius` from the rectangle's corner; where the sides are
// too short for that, the easing shortens first and then the radius. Panels, buttons and overlays use it.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

}  // namespace StudioShapes

}  // namespace zoduze
