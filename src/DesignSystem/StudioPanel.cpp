#include "DesignSystem/StudioPanel.h"

#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/internal/InnerStroke.h"

#include <QPainter>
#include <QVBoxLayout>

namespace zoduze {

namespace {
constexpr qreal cornerRadius = 12;
}  // namespace

StudioPanel::StudioPanel(int padding, QWidget* parent)
    : QWidget(parent)
    , m_padding(padding)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(0);
}

void StudioPanel::setPadding(int padding)
{
    m_padding = padding;
    m_layout->setContentsMargins(padding, padding, padding, padding);
}

void StudioPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = StudioShapes::continuousRoundedRect(rect(), cornerRadius);
    painter.fillPath(shape, StudioPalette::tapeBrown());
    internal::strokeInside(painter, rect(), cornerRadius, StudioPalette::hairline());
}

void StudioPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Children paint themselves, outside this widget's painter: only a mask keeps them inside the corners.
    const QPainterPath shape = StudioShapes::continuousRoundedRect(rect(), cornerRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

}  // namespace zoduze
