#include "Views/Common/StudioSegmentedControl.h"

#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace zoduze {

namespace {

QString faded(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour.name(QColor::HexArgb);
}

QString segmentStyleSheet()
{
    const QString hairline = StudioPalette::hairlineStrong().name(QColor::HexArgb);
    return QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 6px; padding: 3px 8px;"
                          " background: transparent; color: %2; }"
                          "QToolButton:checked { background: %3; color: %4; border-color: %3; }"
                          "QToolButton:hover:!checked { background: rgba(255, 255, 255, 20); }"
                          "QToolButton:disabled { color: %5; border-color: %6; }"
                          // A disabled choice must not read as the live one: the bronze fades to a tint.
                          "QToolButton:checked:disabled { background: %7; border-color: %7; color: %5; }")
        .arg(hairline, StudioPalette::manuscriptIvory().name(), StudioPalette::patinaBronzeBright().name(),
             StudioPalette::scoreBlack().name(), StudioPalette::manuscriptMuted().name(),
             StudioPalette::hairline().name(QColor::HexArgb), faded(StudioPalette::patinaBronze(), 0.3));
}

}  // namespace

StudioSegmentedControl::StudioSegmentedControl(QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    setStyleSheet(segmentStyleSheet());
    connect(m_group, &QButtonGroup::idClicked, this, [this](int index) {
        // The exclusive group has already moved its check to the clicked segment; the owner answers with the
        // selection it keeps, and until then the shown one stands.
        const int chosen = index;
        setCurrentIndex(m_current);
        emit segmentChosen(chosen);
    });
}

QToolButton* StudioSegmentedControl::addSegment(const QString& key, const QString& title, const QString& symbol,
                                                const QString& toolTip)
{
    auto* button = new QToolButton(this);
    if (!objectName().isEmpty()) button->setObjectName(objectName() + u'-' + key);
    button->setCheckable(true);
    button->setAutoRaise(false);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setText(title);
    button->setToolTip(toolTip);
    button->setAccessibleName(title);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    button->setFocusPolicy(Qt::TabFocus);
    m_group->addButton(button, int(m_segments.size()));
    layout()->addWidget(button);
    m_segments.append(button);
    m_symbols.append(symbol);
    refreshIcons();
    return button;
}

int StudioSegmentedControl::currentIndex() const
{
    return m_current;
}

void StudioSegmentedControl::setCurrentIndex(int index)
{
    m_current = index >= 0 && index < count() ? index : -1;
    if (m_current >= 0) {
        m_segments.at(m_current)->setChecked(true);
    } else if (QAbstractButton* checked = m_group->checkedButton()) {
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
    refreshIcons();
}

void StudioSegmentedControl::refreshIcons()
{
    for (int index = 0; index < count(); ++index) {
        // The selected segment sits on bronze: its symbol takes the text colour of that fill.
        const QColor color = index == m_current ? StudioPalette::scoreBlack() : StudioPalette::manuscriptIvory();
        m_segments.at(index)->setIcon(StudioSymbols::icon(m_symbols.at(index), color));
    }
}

}  // namespace zoduze
