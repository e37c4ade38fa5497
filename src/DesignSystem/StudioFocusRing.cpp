#include "DesignSystem/StudioFocusRing.h"

#include "DesignSystem/StudioPalette.h"

#include <QPainter>
#include <QPainterPath>

namespace zoduze::StudioFocusRing {

const QColor& outer()
{
    return StudioPalette::manuscriptIvory();
}

const QColor& inner()
{
    return StudioPalette::scoreBlack();
}

void paint(QPainter& painter, const QRectF& control, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    QPen ring(outer(), width);
    painter.setPen(ring);
    const qreal outset = width / 2 + 1;
    painter.drawRoundedRect(control.adjusted(-outset, -outset, outset, outset), radius + outset, radius + outset);
    painter.setPen(QPen(inner(), 1));
    painter.drawRoundedRect(control.adjusted(-0.5, -0.5, 0.5, 0.5), radius + 0.5, radius + 0.5);
    painter.restore();
}

}  // namespace zoduze::StudioFocusRing
