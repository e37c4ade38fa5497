/*
 * Shows a row of checkable buttons that acts as one control, with a single keyboard stop, one
 * focus ring and at most one selected segment. A segment's position in m_segments is also its
 * position in m_symbols and its id in the button group. Clicks and keys only announce a choice
 * through segmentChosen; the selection moves when setCurrentIndex is called, which also recolours
 * the symbols. A factory installed with the first control presents the row to assistive technology
 * as a list of tabs.
 */
#include "Views/Common/StudioSegmentedControl.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

namespace zoduze {

namespace {

// HexArgb puts the alpha first, as style sheets read it: an alpha of 0.35 gives "#59" and then the
// colour's six digits.
QString faded(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour.name(QColor::HexArgb);
}

QString segmentStyleSheet()
{
    const QString hairline = StudioPalette::controlOutline().name(QColor::HexArgb);
    // The first arg call fills %1 to %7 in one pass, and the second fills the lowest number left,
    // %8. A new colour therefore has to go into the first call and the radius has to keep the
    // highest number.
    return QStringLiteral("QToolButton { border: 1px solid %1; border-radius: %8px; padding: 3px 8px;"
                          " background: transparent; color: %2; }"
                          "QToolButton:checked { background: %3; color: %4; border-color: %3; }"
                          "QToolButton:hover:!checked { background: rgba(255, 255, 255, 20); }"
                          "QToolButton:disabled { color: %5; border-color: %6; }"
                          // A disabled choice must not read as the live one: the bronze fades to a tint.
                          "QToolButton:checked:disabled { background: %7; border-color: %7; color: %5; }")
        .arg(hairline, StudioPalette::manuscriptIvory().name(), StudioPalette::patinaBronzeBright().name(),
             // Disabled text as the palette's: ivory faded, far below the live text.
             StudioPalette::scoreBlack().name(), faded(StudioPalette::manuscriptIvory(), 0.35),
             StudioPalette::hairline().name(QColor::HexArgb), faded(StudioPalette::patinaBronze(), 0.3))
        .arg(StudioRadius::chip);
}

// The ring goes round the row, in the margin kept free for it.
constexpr int ringMargin = int(StudioFocusRing::width) + 1;
// The measure that rounds the segments in the style sheet, so the ring's corners match theirs.
constexpr qreal segmentRadius = StudioRadius::chip;

// A segment reads as a page tab: selectable, selected while checked, pressed to be chosen.
class SegmentAccessible final : public QAccessibleWidget {
public:
    explicit SegmentAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::PageTab)
    {
    }

    QAccessible::State state() const override
    {
        // Starting from the base state keeps what it reports about focus and being disabled.
        // Checkable and checked are cleared so that a segment is described as a selected tab and
        // not as a check box too.
        QAccessible::State state = QAccessibleWidget::state();
        const auto* button = static_cast<const QToolButton*>(widget());
        state.selectable = true;
        state.selected = button->isChecked();
        state.checkable = false;
        state.checked = false;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        const auto* button = static_cast<const QToolButton*>(widget());
        if (kind == QAccessible::Name)
            return button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // click() takes the same way as the mouse, through idClicked to segmentChosen, and does
        // nothing on a disabled segment.
        if (name == pressAction()) static_cast<QToolButton*>(widget())->click();
    }
};

// Only a tool button directly inside a segmented control counts; every other tool button keeps the
// interface Qt gives it.
bool isSegment(QObject* object)
{
    auto* button = qobject_cast<QToolButton*>(object);
    return button && qobject_cast<StudioSegmentedControl*>(button->parentWidget());
}

// Qt offers objects of every kind here, and nullptr passes one on to the other factories. The
// interfaces made here belong to Qt, which deletes them. The cast to QWidget relies on isSegment
// having checked the type.
QAccessibleInterface* accessibleSegments(const QString&, QObject* object)
{
    if (auto* control = qobject_cast<StudioSegmentedControl*>(object))
        return new QAccessibleWidget(control, QAccessible::PageTabList);
    if (isSegment(object)) return new SegmentAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

StudioSegmentedControl::StudioSegmentedControl(QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    // Once for the whole program, and before this control has any segments: Qt keeps the first
    // interface it makes for an object, so a factory installed later would not be asked.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleSegments);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::StrongFocus);
    m_group->setExclusive(true);
    auto* layout = new QHBoxLayout(this);
    // A widget cannot paint outside its own rectangle, so the ring's room is taken from the
    // inside; paintEvent steps in by the same margin.
    layout->setContentsMargins(ringMargin, ringMargin, ringMargin, ringMargin);
    layout->setSpacing(StudioSpacing::stack);
    setStyleSheet(segmentStyleSheet());
    connect(m_group, &QButtonGroup::idClicked, this, [this](int index) {
        // The exclusive group has already moved its check to the clicked segment; the owner answers with the
        // selection it keeps, and until then the shown one stands.
        const int chosen = index;
        // With segment 0 shown and 2 clicked, this checks 0 again and then 2 is announced. Unlike
        // the keys, a click on the segment already selected is announced as well.
        setCurrentIndex(m_current);
        emit segmentChosen(chosen);
    });
}

// Name the row before adding to it: in a row named "view" the key "list" gives "view-list", while
// an unnamed row leaves its buttons unnamed. Adding selects nothing; that takes a call to
// setCurrentIndex once the segment is there.
QToolButton* StudioSegmentedControl::addSegment(const QString& key, const QString& title, const QString& symbol,
                                                const QString& toolTip)
{
    auto* button = new QToolButton(this);
    if (!objectName().isEmpty()) button->setObjectName(objectName() + u'-' + key);
    button->setCheckable(true);
    button->setAutoRaise(false);
    button->setToolButtonStyle(m_showsTitles ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    button->setText(title);
    button->setToolTip(toolTip);
    button->setAccessibleName(title);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The row is the one keyboard stop; a click on a segment leaves the focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    // The id is the list's size before the append, so the first segment gets 0 and ids match
    // positions. Both lists must have grown before refreshIcons walks them together.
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
    // An index outside the row means no selection. No segmentChosen follows from here, since
    // checking a button in code does not raise idClicked, so it can be called in answer to that
    // signal.
    m_current = index >= 0 && index < count() ? index : -1;
    if (m_current >= 0) {
        m_segments.at(m_current)->setChecked(true);
    } else if (QAbstractButton* checked = m_group->checkedButton()) {
        // An exclusive group refuses to uncheck its checked button, so the rule is lifted for that
        // one step.
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
    refreshIcons();
}

// Only the button style changes; the title stays set as the accessible name, so a segment showing
// just its symbol can still be read out.
void StudioSegmentedControl::setShowsTitles(bool shows)
{
    if (shows == m_showsTitles) return;
    m_showsTitles = shows;
    for (QToolButton* segment : std::as_const(m_segments))
        segment->setToolButtonStyle(shows ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
}

void StudioSegmentedControl::keyPressEvent(QKeyEvent* event)
{
    // In a left-to-right row with nothing selected, Right chooses segment 0, while Left gives -1
    // and is dropped below.
    const int from = m_current >= 0 ? m_current : 0;
    int chosen = -1;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: chosen = from - 1; break;
    case Qt::Key_Right:
    case Qt::Key_Down: chosen = m_current >= 0 ? from + 1 : 0; break;
    case Qt::Key_Home: chosen = 0; break;
    case Qt::Key_End: chosen = count() - 1; break;
    default: QWidget::keyPressEvent(event); return;
    }
    // Accepted before the range is checked, so an arrow pressed at the end of the row is used up
    // here and does not go on to the parent.
    event->accept();
    // Mirrored, the next segment lies to the left: from segment 1, Left gives 2 and Right gives 0.
    // Up, Down, Home and End keep their meaning.
    if (layoutDirection() == Qt::RightToLeft && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right))
        chosen = event->key() == Qt::Key_Left ? from + 1 : from - 1;
    // The row does not wrap: of three segments, Right on the last gives 3 and nothing is
    // announced.
    if (chosen < 0 || chosen >= count() || chosen == m_current) return;
    emit segmentChosen(chosen);
}

void StudioSegmentedControl::paintEvent(QPaintEvent*)
{
    if (!hasFocus()) return;
    QPainter painter(this);
    // The rectangle the segments fill; they are child widgets and paint themselves after this.
    const QRectF row = QRectF(rect()).adjusted(ringMargin, ringMargin, -ringMargin, -ringMargin);
    StudioFocusRing::paint(painter, row, segmentRadius);
}

void StudioSegmentedControl::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // paintEvent draws the ring only while the row has focus, so gaining and losing it both ask
    // for a repaint.
    update();
}

void StudioSegmentedControl::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void StudioSegmentedControl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Disabled, a selected segment sits on a faded tint: its symbol follows the faded text.
    if (event->type() == QEvent::EnabledChange) refreshIcons();
}

// The colour is part of the icon, out of the style sheet's reach, so this has to run after each
// change of selection, enabled state or segments.
void StudioSegmentedControl::refreshIcons()
{
    for (int index = 0; index < count(); ++index) {
        // The selected segment sits on bronze: its symbol takes the text colour of that fill.
        const QColor color = index == m_current && isEnabled() ? StudioPalette::scoreBlack()
                                                               : StudioPalette::manuscriptIvory();
        m_segments.at(index)->setIcon(StudioSymbols::icon(m_symbols.at(index), color));
    }
}

}  // namespace zoduze
