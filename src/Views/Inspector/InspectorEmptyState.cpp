/*
 * Lays out a symbol, a title and an explanation in a column and paints a rounded panel behind
 * them. The contents are fixed at construction; the accessors read the title and explanation back
 * from their labels, while the symbol's name is stored separately.
 */
#include "Views/Inspector/InspectorEmptyState.h"

#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Inspector/internal/InspectorStyle.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zoduze {

namespace {

// The empty state's title.
constexpr int emptyStateTitleSize = 17;

}  // namespace

InspectorEmptyState::InspectorEmptyState(const QString& symbol, const QString& title, const QString& detail,
                                         QWidget* parent)
    : QWidget(parent)
    , m_symbolName(symbol)
    , m_symbol(makeSymbol(symbol, StudioSymbolSize::large, StudioPalette::patinaBronze(), this))
    , m_title(makeText(title, StudioTypography::manuscript(emptyStateTitleSize, QFont::Medium),
                       StudioPalette::manuscriptIvory(), this, QStringLiteral("inspector-empty-state-title")))
    , m_detail(makeText(detail, StudioTypography::caption(), InspectorStyle::secondary(), this,
                        QStringLiteral("inspector-empty-state-detail")))
{
    m_symbol->setObjectName(QStringLiteral("inspector-empty-state-symbol"));
    // Given no alignment in the layout, the labels take the card's full width, so the text has to
    // be centred inside them; the symbol is centred by the layout instead.
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_detail->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(StudioInsets::panel, StudioInsets::panel, StudioInsets::panel, StudioInsets::panel);
    layout->setSpacing(StudioSpacing::row);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    layout->addWidget(m_title);
    layout->addWidget(m_detail);
    // Vertically the size hint is the least height: the card may grow but is not squeezed below
    // what its contents ask for.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

QString InspectorEmptyState::symbol() const
{
    return m_symbolName;
}

QString InspectorEmptyState::title() const
{
    return m_title->text();
}

QString InspectorEmptyState::detail() const
{
    return m_detail->text();
}

void InspectorEmptyState::paintEvent(QPaintEvent*)
{
    // Child widgets paint after their parent, so the panel lies behind the symbol and the texts.
    QPainter painter(this);
    InspectorStyle::paintPanel(painter, rect(), StudioRadius::card, StudioPalette::tapeBrown());
}

}  // namespace zoduze
