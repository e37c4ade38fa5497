/*
 * Draws the rounded card and builds the error row that follows a profile draft.
 */
#include "Views/Accounts/internal/ProfileText.h"

#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Accounts/LocalProfileDraft.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zoduze::internal {

void paintCard(QPainter& painter, const QRect& rect, qreal radius, const QColor& fill, const QColor& stroke)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The pen is centred on the path, so half a pixel is taken off each side: for a width of 100
    // the path runs from 0.5 to 99.5 and the stroke stays within 0 to 100.
    shape.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(shape);
}

QWidget* profileErrorLabel(LocalProfileDraft& draft, QWidget* parent)
{
    QWidget* row = makeSymbolWithText(QStringLiteral("exclamationmark.triangle"), QString(),
                                      StudioTypography::caption(), StudioPalette::signalRed(), parent,
                                      QStringLiteral("profile-error"));
    // Found by its object name, which the row's maker has to keep.
    auto* text = row->findChild<QLabel*>(QStringLiteral("text"));
    bind(&draft, &LocalProfileDraft::changed, row, [row, text, &draft] {
        text->setText(draft.errorMessage().value_or(QString()));
        // Read back from the label, so this has to follow `setText`.
        row->setAccessibleName(text->text());
        row->setVisible(draft.errorMessage().has_value());
    });
    return row;
}

}  // namespace zoduze::internal
