#include "Views/Library/internal/LibraryCanvas.h"

#include "DesignSystem/StudioPalette.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace zoduze::internal {

namespace {

// The wash's far end, as a fraction of the canvas's width and height.
constexpr QPointF washEnd{0.58, 0.45};

// Where the wash has any colour: past the line through its far end, square to its direction, it has faded out,
// and drawing it there would leave the black as it is. Each band of rows starts at the left edge, so every
// pixel's shade is worked out as it would be across the whole canvas.
QRegion washReach(QSize size)
{
    constexpr int band = 8;
    constexpr int slack = 2;
    const qreal reach = washEnd.x() * washEnd.x() + washEnd.y() * washEnd.y();
    QRegion region;
    for (int top = 0; top < size.height(); top += band) {
        const qreal down = washEnd.y() * top / size.height();
        const qreal across = (reach - down) / washEnd.x();
        const int right = std::min(size.width(), int(std::ceil(across * size.width())) + slack);
        if (right > 0) region += QRect(0, top, right, std::min(band, size.height() - top));
    }
    return region;
}

}  // namespace

LibraryCanvas::LibraryCanvas(QWidget* parent)
    : QStackedWidget(parent)
{
    // Every pixel is drawn from the backdrop: the window and the library need not fill what it covers first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LibraryCanvas::paintEvent(QPaintEvent* event)
{
    // The list scrolls over it many times a second: the wash is drawn once for each size.
    const qreal ratio = devicePixelRatioF();
    if (m_backdrop.size() != size() * ratio || m_backdrop.devicePixelRatio() != ratio) {
        m_backdrop = QPixmap(size() * ratio);
        m_backdrop.setDevicePixelRatio(ratio);
        QPainter painter(&m_backdrop);
        const QRect area(QPoint(0, 0), size());
        painter.fillRect(area, StudioPalette::scoreBlack());
        QLinearGradient wash(QPointF(0, 0), washEnd);
        wash.setCoordinateMode(QGradient::ObjectBoundingMode);
        QColor bronze = StudioPalette::patinaBronze();
        bronze.setAlphaF(0.055f);
        wash.setColorAt(0, bronze);
        bronze.setAlphaF(0);
        wash.setColorAt(1, bronze);
        painter.setClipRegion(washReach(size()));
        painter.fillRect(area, wash);
    }
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.drawPixmap(dirty, m_backdrop,
                       QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio).toRect());
}

}  // namespace zoduze::internal
