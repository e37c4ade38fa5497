/*
 * Draws and measures a compact push button whose look depends on its enabled and down states. The
 * size hint adds up the symbol, gap and text widths that painting later centres, so the two must
 * change together. Fill and border are worked out afresh at each paint, and clicks and key presses
 * are left to QAbstractButton, which asks the rounded outline whether a point counts.
 */
#include "Views/Workspace/ManuscriptTransposeButton.h"

#include "DesignSystem/StudioAccessibility.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"

#include <QPainter>
#include <QPainterPath>

namespace zoduze {
namespace {

constexpr int transposeHorizontalPadding = 9;
constexpr int transposeSymbolSpacing = 4;

QColor black(qreal alpha)
{
    return StudioPalette::withAlpha(StudioPalette::scoreBlack(), alpha);
}

// Painting and hit testing share this outline, so a change of corner radius moves both at once.
QPainterPath plate(const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, ManuscriptTransposeButton::cornerRadius, ManuscriptTransposeButton::cornerRadius);
    return path;
}

}  // namespace

ManuscriptTransposeButton::ManuscriptTransposeButton(const QString& text, const QString& symbol,
                                                     const QString& description, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setText(text);
    setToolTip(description);
    setAccessibleName(description);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(StudioTypography::tag());
    // Fixed both ways, so a layout holds the button to sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    StudioFocusRing::attach(this, cornerRadius);
}

QSize ManuscriptTransposeButton::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Padding and gap take 9 * 2 + 4 = 22 pixels before the symbol and the text; a sum below 42 is
    // raised to minimumWidth.
    return {std::max(minimumWidth,
                     transposeHorizontalPadding * 2 + StudioSymbolSize::small + transposeSymbolSpacing + textWidth),
            height};
}

QColor ManuscriptTransposeButton::background() const
{
    // Disabled comes first: a disabled button never looks pressed.
    if (!isEnabled()) return black(0.025);
    if (isDown()) return StudioPalette::withAlpha(StudioPalette::patinaBronze(), 0.28);
    return QColor::fromRgbF(1, 1, 1, 0.5F);
}

QColor ManuscriptTransposeButton::borderColor() const
{
    if (!isEnabled()) return black(0.12);
    if (isDown()) return StudioPalette::patinaBronze();
    return StudioPalette::withAlpha(StudioPalette::patinaBronze(),
                                    StudioAccessibility::increaseContrast() ? 0.72 : 0.42);
}

// A press in the cut-off corner of the bounding rectangle lies outside the path and does not
// count.
bool ManuscriptTransposeButton::hitButton(const QPoint& position) const
{
    return plate(QRectF(rect())).contains(position);
}

void ManuscriptTransposeButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen is centred on its path: inset by half a pixel, the left edge covers 0 to 1
    // instead of straddling the widget's border.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setClipPath(plate(QRectF(rect())));
    painter.fillPath(plate(bounds), background());
    painter.setPen(QPen(borderColor(), 1));
    painter.drawPath(plate(bounds));

    // Disabled ink stays dark enough to read on the ivory page.
    const QColor ink = isEnabled() ? StudioPalette::scoreBlack() : black(0.6);
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int contentWidth = StudioSymbolSize::small + transposeSymbolSpacing + textWidth;
    const int left = (width() - contentWidth) / 2;
    const QPixmap symbol = StudioSymbols::pixmap(m_symbol, QSize(StudioSymbolSize::small, StudioSymbolSize::small), ink,
                                                 devicePixelRatioF());
    // Here height is the class constant 28, which hides QWidget::height(), while width() is the
    // real width: extra width is shared out on both sides, but the vertical placing relies on the
    // height from sizeHint.
    painter.drawPixmap(QPoint(left, (height - StudioSymbolSize::small) / 2), symbol);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRect(left + StudioSymbolSize::small + transposeSymbolSpacing, 0, textWidth + 1, height),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace zoduze
