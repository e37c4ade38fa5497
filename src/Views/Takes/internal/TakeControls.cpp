/*
 * Makes a flat push button styled as coloured text that takes keyboard focus by Tab or click and
 * shows it with a focus ring; a parent, if given, owns the button.
 */
#include "Views/Takes/internal/TakeControls.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioStyleSheets.h"

#include <QColor>
#include <QPushButton>

namespace zoduze::internal {

QPushButton* makeBareTextButton(const QString& title, const QColor& colour, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setStyleSheet(StudioStyleSheets::textButton(colour, 4, 6, false));
    StudioFocusRing::attach(button, StudioRadius::bare);
    return button;
}

}  // namespace zoduze::internal
