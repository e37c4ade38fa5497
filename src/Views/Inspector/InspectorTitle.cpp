/*
 * Stacks a wrapped title label over a detail label without outer margins, and reads both texts
 * back from the labels themselves.
 */
#include "Views/Inspector/InspectorTitle.h"

#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Inspector/internal/InspectorStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zoduze {

InspectorTitle::InspectorTitle(const QString& title, const QString& detail, QWidget* parent)
    : QWidget(parent)
    , m_title(makeEyebrow(title, this, QStringLiteral("inspector-title-title")))
    , m_detail(makeText(detail, StudioTypography::callout(), InspectorStyle::secondary(), this,
                        QStringLiteral("inspector-title-detail")))
{
    // A QLabel that doesn't wrap asks for the full width of its text, so a long title would
    // otherwise force the inspector column wider.
    m_title->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::row);
    layout->addWidget(m_title);
    layout->addWidget(m_detail);
}

// No copy of the string is kept; the label is the only record of it.
QString InspectorTitle::title() const
{
    return m_title->text();
}

QString InspectorTitle::detail() const
{
    return m_detail->text();
}

}  // namespace zoduze
