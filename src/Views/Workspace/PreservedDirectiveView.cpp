/*
 * Builds a collapsible block: a painted title button above a read-only text label. The button's
 * checked state is the one record of whether the block is open; its toggled signal and outside
 * callers both end in setExpanded, which brings the label into line. A custom accessible interface
 * presents the checkable button as an expandable one, and setExpanded announces the change to
 * assistive technology. New text comes in through setRaw and leaves the open state alone.
 */
#include "Views/Workspace/PreservedDirectiveView.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Workspace/internal/ManuscriptInk.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace zoduze {
namespace {

constexpr int directivePadding = StudioInsets::field;
constexpr qreal directiveCornerRadius = StudioRadius::control;
// The block's ink: a step below the section labels, well above the page's faintest text.
constexpr qreal directiveInk = 0.76;
constexpr int directiveChevronBox = 12;
constexpr int directiveChevronSpacing = StudioSpacing::symbolText;
// Free space around the title for its focus ring; the block's margins are reduced by the same
// amount, so the chevron box still starts at the full padding.
constexpr int directiveRingRoom = 4;

// Declared ahead because the button's constructor installs it, while its body needs
// DisclosureAccessible, which is defined after the button.
QAccessibleInterface* disclosureAccessible(const QString&, QObject* object);

// The disclosure's title with a chevron that points right while closed and down while open.
class DisclosureButton final : public QAbstractButton {
public:
    explicit DisclosureButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setCheckable(true);
        // The class has no Q_OBJECT of its own, so qobject_cast cannot tell it from other buttons;
        // the accessible factory recognises it by this property.
        setProperty("disclosure", true);
        // A function-local static is initialised once, so the first button built installs the
        // factory for all later ones.
        static const bool accessible = [] {
            QAccessible::installFactory(disclosureAccessible);
            return true;
        }();
        Q_UNUSED(accessible);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(StudioTypography::body());
        StudioFocusRing::attach(this, StudioRadius::bare);
    }

    // Must match the positions in paintEvent: the ring room of 4 lies on each side of the 12-pixel
    // chevron box, the gap and the text. A font 17 pixels high gives a height of 17 + 8 = 25.
    QSize sizeHint() const override
    {
        return {2 * directiveRingRoom + directiveChevronBox + directiveChevronSpacing
                    + fontMetrics().horizontalAdvance(text()),
                std::max(directiveChevronBox, fontMetrics().height()) + 2 * directiveRingRoom};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = manuscriptInk(directiveInk);
        // The chevron's middle is at x = 4 + 12 / 2 = 10. Open, it spans 8 by 4 pixels around that
        // point; closed, 4 by 8, so both shapes fit the same box and the title does not shift.
        const QPointF centre(directiveRingRoom + directiveChevronBox / 2.0, height() / 2.0);
        QPainterPath chevron;
        if (isChecked()) {
            chevron.moveTo(centre + QPointF(-4, -2));
            chevron.lineTo(centre + QPointF(0, 2));
            chevron.lineTo(centre + QPointF(4, -2));
        } else {
            chevron.moveTo(centre + QPointF(-2, -4));
            chevron.lineTo(centre + QPointF(2, 0));
            chevron.lineTo(centre + QPointF(-2, 4));
        }
        painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(chevron);
        painter.setPen(colour);
        painter.setFont(font());
        const int textLeft = directiveRingRoom + directiveChevronBox + directiveChevronSpacing;
        painter.drawText(QRect(textLeft, 0, width() - textLeft, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

// The disclosure reads as a button that shows or hides the text, with its expanded state, not as a check box.
class DisclosureAccessible final : public QAccessibleWidget {
public:
    explicit DisclosureAccessible(QAbstractButton* button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
        // The view is connected to this signal, so Qt can report it as the object that the button
        // controls.
        addControllingSignal(QStringLiteral("toggled(bool)"));
    }

    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

    // An accessible name set on the widget wins; the visible title stands in when there is none.
    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty()) text = button()->text();
        return text;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = button()->isChecked();
        state.collapsed = !button()->isChecked();
        state.checkable = false;
        state.checked = false;
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // Uses click() so that assistive technology takes the same path as the mouse: the check state
    // flips, toggled fires and setExpanded runs.
    void doAction(const QString& action) override
    {
        if (action == pressAction() && button()->isEnabled()) button()->click();
    }
};

// Qt offers the factory objects of other classes too. Returning null for those without the mark
// leaves them to the other factories.
QAccessibleInterface* disclosureAccessible(const QString&, QObject* object)
{
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (!button || !button->property("disclosure").toBool()) return nullptr;
    return new DisclosureAccessible(button);
}

}  // namespace

PreservedDirectiveView::PreservedDirectiveView(const RawChordProBlock& raw, QWidget* parent)
    : QWidget(parent)
    , m_raw(raw)
{
    setObjectName(QStringLiteral("manuscript-directives"));
    auto* layout = new QVBoxLayout(this);
    // The focus ring of the disclosure takes a little of the padding.
    layout->setContentsMargins(directivePadding - directiveRingRoom, directivePadding - directiveRingRoom,
                               directivePadding, directivePadding);
    layout->setSpacing(StudioSpacing::none);

    m_disclosure = new DisclosureButton(this);
    m_disclosure->setObjectName(QStringLiteral("manuscript-directives-disclosure"));
    m_disclosure->setText(QStringLiteral("Preserved ChordPro directives"));
    m_disclosure->setAccessibleName(QStringLiteral("Preserved ChordPro directives"));
    // The alignment keeps the button at its hinted width, so the empty space to the right of the
    // title does not toggle the block.
    layout->addWidget(m_disclosure, 0, Qt::AlignLeft);

    m_content = new QLabel(this);
    m_content->setObjectName(QStringLiteral("manuscript-directives-text"));
    m_content->setAccessibleName(QStringLiteral("Preserved ChordPro directives text"));
    m_content->setTextFormat(Qt::PlainText);
    m_content->setWordWrap(true);
    m_content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_content->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_content->setFont(StudioTypography::figure());
    // The left margin adds back the ring room taken off the layout's margin: (padding - 4) +
    // (padding + 4) equals the two paddings on the right, so the text is inset evenly.
    m_content->setContentsMargins(directivePadding + directiveRingRoom, directivePadding, directivePadding,
                                  directivePadding);
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QPalette palette = m_content->palette();
    // Each colour group is set, so the ink stays the same in an inactive window or a disabled
    // view.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, manuscriptInk(directiveInk));
        palette.setColor(group, QPalette::Text, manuscriptInk(directiveInk));
    }
    m_content->setPalette(palette);
    StudioFocusRing::attach(m_content, StudioRadius::bare);
    // Hidden to match the button, which starts unchecked. This comes before the connection and
    // needs no signal.
    m_content->hide();
    layout->addWidget(m_content);

    connect(m_disclosure, &QAbstractButton::toggled, this, &PreservedDirectiveView::setExpanded);
    setRaw(raw);
}

// The stored block is replaced in any case; the label is touched only when its text differs.
void PreservedDirectiveView::setRaw(const RawChordProBlock& raw)
{
    m_raw = raw;
    if (m_content->text() != raw.content) m_content->setText(raw.content);
}

bool PreservedDirectiveView::isExpanded() const
{
    return m_disclosure->isChecked();
}

// Serves both callers and the button's signal. On a closed view, setExpanded(true) checks the
// button, whose toggled signal calls this method again; there setChecked finds nothing to change
// and emits nothing, so the recursion ends. After a click the button is already checked and only
// the label has to follow.
void PreservedDirectiveView::setExpanded(bool expanded)
{
    m_disclosure->setChecked(expanded);
    m_content->setVisible(expanded);
    if (QAccessible::isActive()) {
        // In a state change event the flags name what changed, not the new values. Expanded and
        // collapsed flip together, so both are set; the current values come from
        // DisclosureAccessible::state.
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(m_disclosure, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void PreservedDirectiveView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), directiveCornerRadius, directiveCornerRadius);
    painter.fillPath(plate, manuscriptInk(0.035));
}

// QWidget's own handler ignores a press, and Qt would then hand it to the parent widget; accepting
// it ends it here.
void PreservedDirectiveView::mousePressEvent(QMouseEvent* event)
{
    // The block is no section: a click on it selects nothing.
    event->accept();
}

}  // namespace zoduze
