#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace zoduze::internal {

// A 1-px stroke centred on the edge of the continuous rounded rectangle `bounds`, clipped to that shape: only
// its inner half shows. Drawn as a half-width stroke half a pixel in, which is the same picture without an
// aliased clip path.
void strokeInside(QPainter& painter, const QRectF& bounds, qreal radius, const QColor& colour);

}  // namespace zoduze::internal
