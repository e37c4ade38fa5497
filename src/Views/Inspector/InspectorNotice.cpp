#include "Views/Inspector/InspectorNotice.h"

#include "DesignSystem/StudioPalette.h"
#include "Views/Inspector/internal/InspectorStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace zoduze {

InspectorNotice::InspectorNotice(const QString& symbol, const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_symbol(new InspectorStyle::SymbolView(symbol, 13, StudioPalette::patinaBronze(), this))
    , m_text(InspectorStyle::wrappingLabel(text, InspectorStyle::systemFont(InspectorStyle::captionSize),
                                           InspectorStyle::secondary(), this))
{
    m_symbol->setObjectName(QStringLiteral("inspector-notice-symbol"));
    m_text->setObjectName(QStringLiteral("inspector-notice-text"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(7);
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    layout->addWidget(m_text, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

QString InspectorNotice::symbol() const
{
    return m_symbol->symbol();
}

QString InspectorNotice::text() const
{
    return m_text->text();
}

void InspectorNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    InspectorStyle::paintPanel(painter, rect(), 7, StudioPalette::withAlpha(Qt::white, 0.025));
}

}  // namespace zoduze
