/*
 * Draws a flat push button by hand: an optional wash, a symbol, and the button's text when that is
 * switched on. Painting and size hint both branch on m_showsText and build on the same symbol
 * size, inset and spacing, so a change to the layout in one has to be made in the other. ink()
 * gives one colour for symbol and text, while the wash is chosen at paint time from the pressed
 * and hover states.
 */
#include "Views/Workspace/ManuscriptSectionButton.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Workspace/internal/ManuscriptInk.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zoduze {
namespace {

constexpr int sectionButtonTextSpacing = StudioSpacing::symbolText;
constexpr qreal sectionButtonCornerRadius = StudioRadius::chip;

}  // namespace

ManuscriptSectionButton::ManuscriptSectionButton(const QString& symbol, qreal inkAlpha, QWidget* parent)
    : QPushButton(parent)
    , m_symbol(symbol)
    , m_inkAlpha(inkAlpha)
{
    setFlat(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(StudioTypography::body());
    StudioFocusRing::attach(this, sectionButtonCornerRadius);
}

void ManuscriptSectionButton::setShowsText(bool shows)
{
    if (m_showsText == shows) return;
    m_showsText = shows;
    // The size hint depends on this flag and the size policy is fixed, so the layout must ask
    // again; a repaint alone would leave the text in a symbol-sized square.
    updateGeometry();
    update();
}

QColor ManuscriptSectionButton::ink() const
{
    if (isEnabled()) return manuscriptInk(m_inkAlpha);
    // A disabled text keeps the page's faintest text ink, which still reads; a lone symbol fades further.
    return manuscriptInk(m_showsText ? std::min(m_inkAlpha, 0.6) : m_inkAlpha / 2);
}

QSize ManuscriptSectionButton::sizeHint() const
{
    const int side = symbolSize + 2 * inset;
    if (!m_showsText) return {side, side};
    const QFontMetrics metrics = fontMetrics();
    // Left to right: inset, symbol, inset (together `side`), then the gap, the text and a closing
    // inset. The painted text starts one inset earlier than this sum suggests, which leaves spare
    // room at its right.
    return {side + sectionButtonTextSpacing + metrics.horizontalAdvance(text()) + inset,
            std::max(side, metrics.height() + 2 * inset)};
}

void ManuscriptSectionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isEnabled() && (isDown() || underMouse())) {
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), sectionButtonCornerRadius, sectionButtonCornerRadius);
        painter.fillPath(plate, manuscriptInk(isDown() ? 0.1 : 0.05));
    }
    const QColor colour = ink();
    const int top = (height() - symbolSize) / 2;
    const int left = m_showsText ? inset : (width() - symbolSize) / 2;
    painter.drawPixmap(QPoint(left, top),
                       StudioSymbols::pixmap(m_symbol, QSize(symbolSize, symbolSize), colour, devicePixelRatioF()));
    if (!m_showsText) return;
    painter.setPen(colour);
    painter.setFont(font());
    const int textLeft = left + symbolSize + sectionButtonTextSpacing;
    painter.drawText(QRect(textLeft, 0, width() - textLeft, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void ManuscriptSectionButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    // paintEvent() reads underMouse() afresh, so the wash appears or goes only when a repaint
    // follows the pointer's crossing.
    update();
}

void ManuscriptSectionButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    update();
}

}  // namespace zoduze
