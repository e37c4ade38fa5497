/*
 * Paints the small pieces the page is built from and prepares its sheets. The label keeps its
 * whole text and shortens it only while painting, so a resize shows more or less of it without a
 * new call. The box paints just its background, and child widgets are drawn over it.
 */
#include "Views/Versions/internal/VersionsParts.h"

#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Common/FieldStyleSheet.h"
#include "Views/Common/StudioLabels.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zoduze::VersionsParts {

void prepareSheet(QDialog* sheet, const QSize& size)
{
    sheet->setFixedSize(size);
    sheet->setStyleSheet(darkFieldStyleSheet());
}

ElidedLabel::ElidedLabel(const QFont& font, const QColor& colour, QWidget* parent)
    : QWidget(parent)
    , m_colour(colour)
{
    setFont(font);
    // With an ignored width a layout neither reserves room for the full text nor refuses to shrink
    // below it, so a long name cannot widen its row.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == m_text) return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize ElidedLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_colour);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
}

RoundedBox::RoundedBox(QColor fill, QColor stroke, qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_fill(std::move(fill))
    , m_stroke(std::move(stroke))
    , m_radius(radius)
{
}

void RoundedBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1-wide pen is centred on its path, so half a unit of inset keeps the stroke inside: at
    // width 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = StudioShapes::continuousRoundedRect(bounds, m_radius);
    painter.fillPath(shape, m_fill);
    if (m_stroke.alpha() > 0) painter.strokePath(shape, QPen(m_stroke, 1));
}

}  // namespace zoduze::VersionsParts
