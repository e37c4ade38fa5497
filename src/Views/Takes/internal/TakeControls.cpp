#include "Views/Takes/internal/TakeControls.h"

#include "DesignSystem/StudioFocusRing.h"

#include <QColor>
#include <QPushButton>

namespace zoduze::internal {

namespace {

// The ring hugs the title, which has no edge of its own.
constexpr int bareButtonFocusRadius = 4;

}  // namespace

QPushButton* makeBareTextButton(const QString& title, const QColor& colour, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 4px 6px; color: %1; }").arg(colour.name()));
    StudioFocusRing::attach(button, bareButtonFocusRadius);
    return button;
}

}  // namespace zoduze::internal
