#include "Views/Inspector/InspectorEmptyState.h"

#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Inspector/internal/InspectorStyle.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zoduze {

InspectorEmptyState::InspectorEmptyState(const QString& symbol, const QString& title, const QString& detail,
                                         QWidget* parent)
    : QWidget(parent)
    , m_symbol(
          new InspectorStyle::SymbolView(symbol, InspectorStyle::title3Size + 3, StudioPalette::patinaBronze(), this))
    , m_title(InspectorStyle::wrappingLabel(title, StudioTypography::manuscript(17, QFont::Medium),
                                            StudioPalette::manuscriptIvory(), this))
    , m_detail(InspectorStyle::wrappingLabel(detail, InspectorStyle::systemFont(InspectorStyle::captionSize),
                                             InspectorStyle::secondary(), this))
{
    m_symbol->setObjectName(QStringLiteral("inspector-empty-state-symbol"));
    m_title->setObjectName(QStringLiteral("inspector-empty-state-title"));
    m_detail->setObjectName(QStringLiteral("inspector-empty-state-detail"));
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_detail->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(9);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    layout->addWidget(m_title);
    layout->addWidget(m_detail);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

QString InspectorEmptyState::symbol() const
{
    return m_symbol->symbol();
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
    QPainter painter(this);
    InspectorStyle::paintPanel(painter, rect(), 10, StudioPalette::tapeBrown());
}

}  // namespace zoduze
