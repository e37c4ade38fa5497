/*
 * Sets a symbol beside a text in a row over a painted panel, both fixed at construction, and gives
 * back the symbol's name and the shown text on request.
 */
#include "Views/Inspector/InspectorNotice.h"

#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Inspector/internal/InspectorStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace zoduze {

namespace {

}  // namespace

InspectorNotice::InspectorNotice(const QString& symbol, const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_symbolName(symbol)
    , m_symbol(makeSymbol(symbol, StudioSymbolSize::regular, StudioPalette::patinaBronze(), this))
    , m_text(makeText(text, StudioTypography::caption(), InspectorStyle::secondary(), this,
                      QStringLiteral("inspector-notice-text")))
{
    m_symbol->setObjectName(QStringLiteral("inspector-notice-symbol"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(StudioInsets::row, StudioInsets::row, StudioInsets::row, StudioInsets::row);
    layout->setSpacing(StudioSpacing::symbolText);
    // Aligned to the top, the symbol stays beside the first line when the text runs over several;
    // the stretch of 1 below gives the text the remaining width.
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    layout->addWidget(m_text, 1);
    // The size hint is the least height here, so a layout may stretch the notice but does not
    // press it below that.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

QString InspectorNotice::symbol() const
{
    return m_symbolName;
}

QString InspectorNotice::text() const
{
    return m_text->text();
}

void InspectorNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    InspectorStyle::paintPanel(painter, rect(), StudioRadius::control, StudioPalette::withAlpha(Qt::white, 0.025));
}

}  // namespace zoduze
