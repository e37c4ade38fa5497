/*
 * Sets up push buttons whose font, focus policy, style sheet and focus ring belong together, and
 * paints a bronze card with a painter the caller provides. The buttons come back unconnected and
 * belong to the parent passed in.
 */
#include "Views/Inspector/internal/InspectorControls.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioStyleSheets.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Inspector/internal/InspectorStyle.h"

#include <QPushButton>

namespace zoduze::InspectorControls {

namespace {

// A bordered button is at least this high.
constexpr int borderedButtonMinimumHeight = 24;

}  // namespace

QPushButton* borderedButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFont(StudioTypography::caption(QFont::Medium));
    // Focus comes by Tab and by click whatever the platform's default for buttons, so the ring
    // attached below can serve both.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setMinimumHeight(borderedButtonMinimumHeight);
    button->setStyleSheet(StudioStyleSheets::borderedButton(InspectorStyle::tertiary()));
    StudioFocusRing::attach(button, StudioRadius::chip);
    return button;
}

QPushButton* linkButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setFont(StudioTypography::caption());
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        StudioStyleSheets::textButton(StudioPalette::patinaBronzeBright(), 2, 4, false, InspectorStyle::tertiary()));
    StudioFocusRing::attach(button, StudioRadius::bare);
    return button;
}

void paintBronzeCard(QPainter& painter, const QRectF& bounds, qreal radius, qreal fillAlpha, qreal strokeAlpha)
{
    // The hint, pen and brush set here are put back by the restore at the end, so the caller's
    // painter goes on as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(StudioShapes::continuousRoundedRect(bounds, radius),
                     StudioPalette::withAlpha(StudioPalette::patinaBronze(), fillAlpha));
    if (strokeAlpha > 0) {
        painter.setPen(QPen(StudioPalette::withAlpha(StudioPalette::patinaBronze(), strokeAlpha), 1));
        painter.setBrush(Qt::NoBrush);
        // A 1 px pen straddles its path, so the path is drawn in by half a pixel to keep the
        // stroke inside the bounds. The radius shrinks by the same half, 8 to 7.5, and the corners
        // stay parallel to the fill.
        painter.drawPath(StudioShapes::continuousRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
    }
    painter.restore();
}

}  // namespace zoduze::InspectorControls
