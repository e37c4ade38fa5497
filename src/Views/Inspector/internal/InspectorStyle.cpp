#include "Views/Inspector/internal/InspectorStyle.h"

#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioSymbols.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

namespace zoduze::InspectorStyle {

QFont systemFont(int pixelSize, int weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

const QColor& secondary()
{
    return StudioPalette::manuscriptMuted();
}

QColor tertiary()
{
    return StudioPalette::withAlpha(StudioPalette::manuscriptMuted(), 0.8);
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

QLabel* wrappingLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    setTextColour(label, colour);
    return label;
}

void paintPanel(QPainter& painter, const QRectF& bounds, qreal radius, const QColor& fill)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(StudioShapes::continuousRoundedRect(bounds, radius), fill);
    painter.setPen(QPen(StudioPalette::hairline(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(StudioShapes::continuousRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
    painter.restore();
}

SymbolView::SymbolView(const QString& symbol, int size, const QColor& colour, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_colour(colour)
{
    setFixedSize(size, size);
}

void SymbolView::setSymbol(const QString& symbol)
{
    if (symbol == m_symbol) return;
    m_symbol = symbol;
    update();
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    StudioSymbols::icon(m_symbol, m_colour).paint(&painter, rect());
}

}  // namespace zoduze::InspectorStyle
