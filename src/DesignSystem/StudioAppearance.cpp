#include "DesignSystem/StudioAppearance.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace zoduze::StudioAppearance {

namespace {

QColor withOpacity(QColor colour, float opacity)
{
    colour.setAlphaF(opacity);
    return colour;
}

std::optional<QPalette>& savedSystemPalette()
{
    static std::optional<QPalette> palette;
    return palette;
}

// Fusion, with check boxes and radio buttons that read on the dark panels: Fusion edges them a shade off
// the window colour, which vanishes there. On a dark palette an unticked box is edged by the control
// outline, a ticked one is filled with bright patina bronze and carries a score-black check mark, and the
// box with the focus has the focus ring's colour for its edge. Light palettes keep Fusion's own look.
// A narrow window's toolbar keeps its last buttons behind an overflow button: as wide as the toolbar's symbol
// buttons, so its symbol and the focus ring round it show whole (Fusion makes it 12 wide).
constexpr int toolbarOverflowWidth = 26;

class StudioStyle final : public QProxyStyle {
public:
    StudioStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if ((element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton) && isDark(option->palette)) {
            drawIndicator(element == PE_IndicatorRadioButton, *option, *painter);
            return;
        }
        // The box itself shows the focus; a second frame around its label would only repeat it.
        if (element == PE_FrameFocusRect && isDark(option->palette) && widget
            && (widget->inherits("QCheckBox") || widget->inherits("QRadioButton")))
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_CheckBoxLabelSpacing || metric == PM_RadioButtonLabelSpacing) return 8;
        if (metric == PM_ToolBarExtensionExtent) return toolbarOverflowWidth;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    static void drawIndicator(bool round, const QStyleOption& option, QPainter& painter)
    {
        const bool enabled = option.state & State_Enabled;
        const bool on = option.state & (State_On | State_NoChange);
        const bool focused = (option.state & State_HasFocus) && enabled;
        const QColor fill = enabled ? StudioPalette::patinaBronzeBright()
                                    : StudioPalette::withAlpha(StudioPalette::patinaBronzeBright(), 0.4);
        const QColor edge = focused ? StudioFocusRing::outer()
            : on                    ? fill
            : enabled               ? StudioPalette::controlOutline()
                                    : StudioPalette::hairline();
        const qreal edgeWidth = focused ? 2 : 1;
        const qreal side = qMin(option.rect.width(), option.rect.height());
        const QRectF box = QRectF(option.rect.x() + (option.rect.width() - side) / 2,
                                  option.rect.y() + (option.rect.height() - side) / 2, side, side)
                               .adjusted(edgeWidth / 2, edgeWidth / 2, -edgeWidth / 2, -edgeWidth / 2);

        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(edge, edgeWidth));
        painter.setBrush(on && !round ? QBrush(fill) : QBrush(Qt::NoBrush));
        if (round) painter.drawEllipse(box);
        else painter.drawRoundedRect(box, 3, 3);
        if (on && round) {
            // The chosen button: a bronze dot inside its ring.
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            const qreal inset = side * 0.28;
            painter.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
        } else if (option.state & State_NoChange) {
            painter.setPen(QPen(StudioPalette::scoreBlack(), 2, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(box.left() + side * 0.25, box.center().y()),
                             QPointF(box.right() - side * 0.25, box.center().y()));
        } else if (on) {
            const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
            const QSizeF mark = box.size() * 0.8;
            const QPixmap check = StudioSymbols::pixmap(QStringLiteral("checkmark"), mark.toSize(),
                                                        StudioPalette::scoreBlack(), ratio);
            painter.drawPixmap(QRectF(box.center() - QPointF(mark.width(), mark.height()) / 2, mark), check,
                               QRectF(check.rect()));
        }
        painter.restore();
    }
};

}  // namespace

QPalette darkPalette()
{
    const QColor& ivory = StudioPalette::manuscriptIvory();
    QPalette palette(StudioPalette::consoleGraphite(), StudioPalette::scoreBlack());
    palette.setColor(QPalette::Window, StudioPalette::scoreBlack());
    palette.setColor(QPalette::WindowText, ivory);
    palette.setColor(QPalette::Base, StudioPalette::tapeBrown());
    palette.setColor(QPalette::AlternateBase, StudioPalette::consoleGraphite());
    palette.setColor(QPalette::Text, ivory);
    palette.setColor(QPalette::Button, StudioPalette::consoleGraphite());
    palette.setColor(QPalette::ButtonText, ivory);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, StudioPalette::manuscriptMuted());
    palette.setColor(QPalette::ToolTipBase, StudioPalette::consoleGraphite());
    palette.setColor(QPalette::ToolTipText, ivory);
    palette.setColor(QPalette::Highlight, StudioPalette::patinaBronze());
    palette.setColor(QPalette::HighlightedText, StudioPalette::scoreBlack());
    palette.setColor(QPalette::Link, StudioPalette::patinaBronzeBright());
    palette.setColor(QPalette::LinkVisited, StudioPalette::patinaBronze());
    // Fusion draws its bevels and frames from these; white at low opacity keeps them in the palette's tones.
    palette.setColor(QPalette::Light, withOpacity(Qt::white, 0.22F));
    palette.setColor(QPalette::Midlight, withOpacity(Qt::white, 0.12F));
    palette.setColor(QPalette::Mid, StudioPalette::tapeBrown());
    palette.setColor(QPalette::Dark, StudioPalette::scoreBlack());
    palette.setColor(QPalette::Shadow, Qt::black);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, withOpacity(ivory, 0.35F));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, StudioPalette::consoleGraphite());
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, StudioPalette::manuscriptMuted());
    return palette;
}

void applyDark()
{
    if (!savedSystemPalette()) savedSystemPalette() = QApplication::palette();
    QApplication::setStyle(new StudioStyle);
    QApplication::setPalette(darkPalette());
}

QPalette systemPalette()
{
    return savedSystemPalette().value_or(QApplication::palette());
}

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF();
}

}  // namespace zoduze::StudioAppearance
