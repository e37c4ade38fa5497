/*
 * Makes the icon when the symbol is given or changed and keeps it, so painting only draws what is
 * held.
 */
#include "Views/Common/SymbolView.h"

#include "DesignSystem/StudioSymbols.h"

#include <QPainter>

namespace zoduze {

SymbolView::SymbolView(const QString& symbol, int size, const QColor& colour, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_colour(colour)
    , m_icon(StudioSymbols::icon(symbol, colour))
{
    setFixedSize(size, size);
}

void SymbolView::setSymbol(const QString& symbol)
{
    // The same symbol again costs neither a new icon nor a repaint.
    if (symbol == m_symbol) return;
    m_symbol = symbol;
    m_icon = StudioSymbols::icon(m_symbol, m_colour);
    update();
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Enabled state is read at each paint, so `m_icon` serves both looks.
    m_icon.paint(&painter, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

}  // namespace zoduze
