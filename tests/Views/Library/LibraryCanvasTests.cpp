#include "Views/Library/internal/LibraryCanvas.h"

#include "DesignSystem/StudioPalette.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// The backdrop as it looks by definition: score black under the bronze wash laid across the whole of it.
QImage washedAcross(QSize size, qreal ratio)
{
    QPixmap backdrop(size * ratio);
    backdrop.setDevicePixelRatio(ratio);
    QPainter painter(&backdrop);
    const QRect area(QPoint(0, 0), size);
    painter.fillRect(area, StudioPalette::scoreBlack());
    QLinearGradient wash(QPointF(0, 0), QPointF(0.58, 0.45));
    wash.setCoordinateMode(QGradient::ObjectBoundingMode);
    QColor bronze = StudioPalette::patinaBronze();
    bronze.setAlphaF(0.055f);
    wash.setColorAt(0, bronze);
    bronze.setAlphaF(0);
    wash.setColorAt(1, bronze);
    painter.fillRect(area, wash);
    painter.end();
    return backdrop.toImage().convertToFormat(QImage::Format_RGB32);
}

// The canvas draws the wash only where it has colour: wide, tall, small and odd sizes show every pixel of it.
TEST(LibraryCanvasTest, DrawsTheSameBackdropAsTheWashAcrossTheWholeCanvas)
{
    for (const QSize size : {QSize(1440, 843), QSize(1171, 843), QSize(320, 900), QSize(1600, 180), QSize(7, 5)}) {
        zoduze::internal::LibraryCanvas canvas;
        canvas.resize(size);
        const QPixmap drawn = canvas.grab();
        const QImage expected = washedAcross(size, drawn.devicePixelRatio());
        EXPECT_EQ(drawn.toImage().convertToFormat(QImage::Format_RGB32), expected)
            << size.width() << " x " << size.height() << " at " << drawn.devicePixelRatio();
    }
}

}  // namespace
}  // namespace zoduze::testing
