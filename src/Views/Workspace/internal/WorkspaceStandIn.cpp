/*
 * Builds a panel around one centred label, named after the panel so that either can be found by
 * object name; Qt's parent ownership frees the label and layout with the panel.
 */
#include "Views/Workspace/internal/WorkspaceStandIn.h"

#include "DesignSystem/StudioEyebrow.h"
#include "DesignSystem/StudioPalette.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zoduze::internal {

QWidget* makeWorkspaceStandIn(const QString& objectName, const QString& title, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(objectName);
    auto* label = new QLabel(title, panel);
    label->setObjectName(objectName + QStringLiteral("-title"));
    // Keeps a title with markup characters from being shown as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    studioEyebrow(label);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(label, 1);
    return panel;
}

}  // namespace zoduze::internal
