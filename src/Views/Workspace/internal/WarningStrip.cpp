/*
 * Fills a widget in layers with a QPainter, so it belongs in that widget's paint event.
 */
#include "Views/Workspace/internal/WarningStrip.h"

#include "DesignSystem/StudioPalette.h"

#include <QPainter>
#include <QWidget>

namespace zoduze::internal {

void paintWarningStrip(QWidget& strip)
{
    QPainter painter(&strip);
    const QRect area = strip.rect();
    painter.fillRect(area, StudioPalette::scoreBlack());
    // The tint is translucent and counts on the opaque black laid down just before.
    painter.fillRect(area, StudioPalette::withAlpha(StudioPalette::signalRed(), 0.18));
    painter.fillRect(QRect(0, area.height() - 1, area.width(), 1),
                     StudioPalette::withAlpha(StudioPalette::signalRed(), 0.40));
}

}  // namespace zoduze::internal
