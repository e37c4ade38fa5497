#include "Views/Inspector/InspectorTitle.h"

#include "DesignSystem/StudioEyebrow.h"
#include "Views/Inspector/internal/InspectorStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zoduze {

InspectorTitle::InspectorTitle(const QString& title, const QString& detail, QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_detail(InspectorStyle::wrappingLabel(detail, InspectorStyle::systemFont(InspectorStyle::calloutSize),
                                             InspectorStyle::secondary(), this))
{
    m_title->setObjectName(QStringLiteral("inspector-title-title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    studioEyebrow(m_title);
    m_detail->setObjectName(QStringLiteral("inspector-title-detail"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_title);
    layout->addWidget(m_detail);
}

QString InspectorTitle::title() const
{
    return m_title->text();
}

QString InspectorTitle::detail() const
{
    return m_detail->text();
}

}  // namespace zoduze
