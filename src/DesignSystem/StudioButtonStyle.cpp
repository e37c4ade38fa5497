/*
 * Draws push buttons by hand on top of a Fusion proxy style. The two public styles differ only in
 * the Look they pass to the base class, which measures and paints from it. Each button gets a
 * style object of its own, so a tint set on one button leaves the others alone. Whatever is not a
 * push button's size or drawing goes on to Fusion.
 */
#include "DesignSystem/StudioButtonStyle.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/internal/InnerStroke.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionButton>

namespace zoduze {

namespace {

constexpr qreal buttonCornerRadius = 8;
constexpr int textSize = 13;
// Between an icon and the label, as QPushButton counts it in its size hint.
constexpr int iconSpacing = 4;

QColor whiteAt(float opacity)
{
    return QColor::fromRgbF(1, 1, 1, opacity);
}

}  // namespace

StudioButtonStyle::StudioButtonStyle(Look look)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    , m_look(look)
{
}

void StudioButtonStyle::apply(QPushButton* button, StudioButtonStyle* style)
{
    // A button without a style of its own reports a shared one, so the parent check limits
    // deletion to a style this button owns. Deletion is deferred because the button still uses the
    // old style until setStyle below.
    if (auto* previous = qobject_cast<StudioButtonStyle*>(button->style()); previous && previous->parent() == button)
        previous->deleteLater();
    // QWidget::setStyle takes no ownership; the parent link is what frees the style along with its
    // button.
    style->setParent(button);
    button->setStyle(style);
    // Starting from the application font, not the button's, makes a repeated apply give the same
    // result.
    QFont font = QApplication::font();
    font.setPixelSize(textSize);
    font.setWeight(QFont::Weight(style->m_look.fontWeight));
    button->setFont(font);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize StudioButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                          const QWidget* widget) const
{
    if (type != CT_PushButton) return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    // The padding counts once per side: a 60 px wide label in the primary look gives 60 + 2 * 16 =
    // 92. The height grows past the minimum only for taller contents.
    return {contentsSize.width() + 2 * m_look.horizontalPadding, std::max(contentsSize.height(), m_look.minimumHeight)};
}

void StudioButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const bool pressed = button->state & State_Sunken;
    const QRectF bounds = button->rect;
    // The look ignores the enabled state: the active colours are used whatever the button's state.
    const QColor text = m_look.primary ? StudioPalette::scoreBlack()
                                       : button->palette.color(QPalette::Active, QPalette::WindowText);
    QColor fill;
    if (m_look.primary && m_tint) fill = pressed ? m_tint->darker(115) : *m_tint;
    else if (m_look.primary) fill = pressed ? StudioPalette::patinaBronze() : StudioPalette::patinaBronzeBright();
    else fill = whiteAt(pressed ? 0.08F : 0.025F);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(StudioShapes::continuousRoundedRect(bounds, buttonCornerRadius), fill);
    // The outline a person must find the button by stands 3:1 against the window.
    if (!m_look.primary) internal::strokeInside(*painter, bounds, buttonCornerRadius, StudioPalette::controlOutline());
    // Keyboard focus gets the studio's ring, inside the edge since a button draws only on itself.
    if ((button->state & State_HasFocus) && (button->state & State_KeyboardFocusChange)) {
        // The ring reaches 3 px outside the rectangle it is given, so an inset of 2 + 1.5 = 3.5
        // leaves its outer edge 0.5 px within the button. The radius shrinks by the same amount, 8
        // to 4.5, to keep the corners concentric.
        const qreal inset = StudioFocusRing::width + 1.5;
        StudioFocusRing::paint(*painter, bounds.adjusted(inset, inset, -inset, -inset), buttonCornerRadius - inset);
    }

    const QRect content = button->rect.adjusted(m_look.horizontalPadding, 0, -m_look.horizontalPadding, 0);
    const int textWidth = button->fontMetrics.size(Qt::TextShowMnemonic, button->text).width();
    const bool hasIcon = !button->icon.isNull() && !button->iconSize.isEmpty();
    // The gap is counted only when there is a label, so a button with just an icon centres the
    // icon itself.
    const int iconWidth = hasIcon ? button->iconSize.width() + (button->text.isEmpty() ? 0 : iconSpacing) : 0;
    // Icon and label are centred as one group: with 100 px of content, a 16 px icon, the 4 px gap
    // and 50 px of text, the group starts 15 px in. When they don't fit, the group starts at the
    // left padding instead of spilling over it.
    int x = content.left() + std::max(0, (content.width() - iconWidth - textWidth) / 2);
    if (hasIcon) {
        const QPixmap pixmap = button->icon.pixmap(button->iconSize, painter->device()->devicePixelRatio());
        const int y = content.top() + (content.height() - button->iconSize.height()) / 2;
        painter->drawPixmap(QRect(QPoint(x, y), button->iconSize), pixmap);
        x += iconWidth;
    }
    painter->setPen(text);
    painter->setFont(widget ? widget->font() : painter->font());
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 to get the room left
    // for the text.
    const QRect textRect(x, content.top(), std::min(textWidth, content.right() + 1 - x), content.height());
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
    painter->drawText(textRect, flags, button->text);
    painter->restore();
}

StudioPrimaryButtonStyle::StudioPrimaryButtonStyle()
    : StudioButtonStyle({.fontWeight = QFont::DemiBold, .horizontalPadding = 16, .minimumHeight = 38, .primary = true})
{
}

void StudioPrimaryButtonStyle::apply(QPushButton* button)
{
    StudioButtonStyle::apply(button, new StudioPrimaryButtonStyle);
}

void StudioPrimaryButtonStyle::setTint(QPushButton* button, const QColor& tint)
{
    // The tint lives in the style object, so apply must come first; on a button with another style
    // this does nothing, and a later apply starts again without a tint.
    auto* style = qobject_cast<StudioPrimaryButtonStyle*>(button->style());
    if (!style || style->m_tint == tint) return;
    style->m_tint = tint;
    button->update();
}

StudioSecondaryButtonStyle::StudioSecondaryButtonStyle()
    : StudioButtonStyle({.fontWeight = QFont::Medium, .horizontalPadding = 13, .minimumHeight = 36, .primary = false})
{
}

void StudioSecondaryButtonStyle::apply(QPushButton* button)
{
    StudioButtonStyle::apply(button, new StudioSecondaryButtonStyle);
}

}  // namespace zoduze
