/*
 * Draws an outline's inner half as a thin line within the bounds, then restores the painter.
 */
#include "DesignSystem/internal/InnerStroke.h"

#include "DesignSystem/StudioShapes.h"

#include <QPainter>
#include <QPen>

namespace zoduze::internal {

void strokeInside(QPainter& painter, const QRectF& bounds, qreal radius, const QColor& colour)
{
    constexpr qreal visibleWidth = 0.5;
    // The quarter-pixel inset puts the pen's outer side on the edge; the radius shrinks equally to
    // keep the corners concentric.
    const QRectF centreLine = bounds.adjusted(visibleWidth / 2, visibleWidth / 2, -visibleWidth / 2, -visibleWidth / 2);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, visibleWidth));
    painter.drawPath(StudioShapes::continuousRoundedRect(centreLine, radius - visibleWidth / 2));
    painter.restore();
}

}  // namespace zoduze::internal
