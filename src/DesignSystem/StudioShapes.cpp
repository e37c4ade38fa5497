#include "DesignSystem/StudioShapes.h"

#include <array>
#include <cmath>
#include <numbers>

namespace zoduze::StudioShapes {

namespace {

// How far the easing reaches: the corner begins (1 + smoothing) × radius before the rectangle's corner.
constexpr qreal smoothing = 0.6;

qreal radians(qreal degrees)
{
    return degrees * std::numbers::pi / 180;
}

// One corner in its own frame: `t` is the distance back along the edge that arrives at the corner, `n` the
// distance along the edge that leaves it. The corner runs from (p, 0) to (0, p) as three cubic segments: an
// easing curve, a circular arc of the radius around (r, r), and the easing curve mirrored.
struct Corner {
    std::array<QPointF, 10> points;  // start, then three control-control-end triples
};

Corner cornerShape(qreal r, qreal s)
{
    const qreal p = (1 + s) * r;
    const qreal arcDegrees = 90 * (1 - s);
    const qreal easeDegrees = (90 - arcDegrees) / 2;  // the angle each easing curve turns through
    const qreal arcChord = std::sin(radians(arcDegrees / 2)) * r * std::numbers::sqrt2;
    const qreal c = r * std::tan(radians(easeDegrees / 2)) * std::cos(radians(easeDegrees));
    const qreal d = c * std::tan(radians(easeDegrees));
    const qreal b = (p - arcChord - c - d) / 3;
    const qreal a = 2 * b;

    auto onCircle = [r](qreal degrees) {
        return QPointF(r - r * std::sin(radians(degrees)), r - r * std::cos(radians(degrees)));
    };
    auto tangent = [](qreal degrees) { return QPointF(-std::cos(radians(degrees)), std::sin(radians(degrees))); };
    const qreal from = easeDegrees;
    const qreal to = 90 - easeDegrees;
    const qreal handle = 4.0 / 3.0 * std::tan(radians(to - from) / 4) * r;
    const QPointF arcStart = onCircle(from);
    const QPointF arcEnd = onCircle(to);

    Corner corner;
    corner.points = {QPointF(p, 0),
                     QPointF(p - a, 0),
                     QPointF(p - a - b, 0),
                     arcStart,
                     arcStart + handle * tangent(from),
                     arcEnd - handle * tangent(to),
                     arcEnd,
                     QPointF(0, p - a - b),
                     QPointF(0, p - a),
                     QPointF(0, p)};
    return corner;
}

}  // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    if (rect.isEmpty()) return path;
    if (radius <= 0) {
        path.addRect(rect);
        return path;
    }
    const qreal half = std::min(rect.width(), rect.height()) / 2;
    qreal r = std::min(radius, half);
    const qreal s = r >= half ? 0 : std::min(smoothing, half / r - 1);
    const Corner corner = cornerShape(r, s);

    // Clockwise from the top edge; each corner maps its frame by the edge it arrives on and the one it leaves on.
    struct Frame {
        QPointF at, arriving, leaving;
    };
    const Frame frames[] = {
        {rect.topRight(), {1, 0}, {0, 1}},
        {rect.bottomRight(), {0, 1}, {-1, 0}},
        {rect.bottomLeft(), {-1, 0}, {0, -1}},
        {rect.topLeft(), {0, -1}, {1, 0}},
    };
    for (const Frame& frame : frames) {
        auto map = [&frame](const QPointF& local) {
            return frame.at - local.x() * frame.arriving + local.y() * frame.leaving;
        };
        if (&frame == &frames[0]) path.moveTo(map(corner.points[0]));
        else path.lineTo(map(corner.points[0]));
        for (std::size_t i = 1; i < corner.points.size(); i += 3)
            path.cubicTo(map(corner.points[i]), map(corner.points[i + 1]), map(corner.points[i + 2]));
    }
    path.closeSubpath();
    return path;
}

}  // namespace zoduze::StudioShapes
