/*
 * Builds three button widgets on Qt's own press, toggle and keyboard handling, and changes their
 * look, size and hit area. The card and the check box lay child labels over the button and make
 * them transparent to the mouse, so a click on the words reaches the button itself. The switch
 * paints its text, track and knob from its checked and enabled state. The card and the check box
 * keep their texts in the labels and read them back from there, so the check box answers with
 * empty texts until setTake() has run.
 */
#include "Views/Handoff/internal/HandoffControls.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioTypography.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace zoduze::internal {

namespace {

constexpr int panelRadius = StudioRadius::panel;
}  // namespace

// ---- HandoffCard ----

HandoffCard::HandoffCard(const Content& content, QWidget* parent)
    : QAbstractButton(parent)
    , m_panel(new StudioPanel(StudioInsets::popover, this))
    , m_title(makeText(content.title, StudioTypography::title3(), StudioPalette::manuscriptIvory(), m_panel))
    , m_description(
          makeText(content.description, StudioTypography::caption(), StudioPalette::manuscriptMuted(), m_panel))
    , m_pressed(new QGraphicsOpacityEffect(m_panel))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // No button text: an "&" in a title would become a keyboard shortcut. The accessible name says it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The whole card is the button: the panel and its words take no input of their own.
    m_panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_panel->setMinimumHeight(content.minimumHeight);
    // The effect dims the panel to 70 percent while it is enabled. It starts disabled, so the card
    // is drawn at full strength until event() sees a press.
    m_pressed->setOpacity(0.7);
    m_pressed->setEnabled(false);
    // Set on the panel, the effect takes in the symbols and words inside it, while the focus ring,
    // painted by the card itself, keeps its full strength.
    m_panel->setGraphicsEffect(m_pressed);

    auto* symbols = new QHBoxLayout;
    symbols->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    symbols->addWidget(makeSymbol(content.symbol, content.symbolSize, StudioPalette::patinaBronze(), m_panel));
    symbols->addStretch(1);
    if (content.trailingSymbol)
        symbols->addWidget(
            makeSymbol(*content.trailingSymbol, StudioSymbolSize::regular, StudioPalette::manuscriptMuted(), m_panel));

    QVBoxLayout* column = m_panel->contentLayout();
    column->setSpacing(content.spacing);
    column->addLayout(symbols);
    column->addWidget(m_title);
    column->addWidget(m_description);
    // Takes up the height left over when minimumHeight is more than the rows need, so the words
    // stay at the top.
    column->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    // Keeps the panel 3 pixels inside the card on each side. The focus ring needs that strip, as a
    // widget cannot paint beyond its own rectangle.
    layout->setContentsMargins(ringRoom, ringRoom, ringRoom, ringRoom);
    layout->addWidget(m_panel);
}

QString HandoffCard::title() const
{
    return m_title->text();
}

QString HandoffCard::description() const
{
    return m_description->text();
}

void HandoffCard::paintEvent(QPaintEvent*)
{
    if (!hasFocus()) return;
    QPainter painter(this);
    StudioFocusRing::paint(painter, QRectF(m_panel->geometry()), panelRadius);
}

bool HandoffCard::event(QEvent* event)
{
    // The base class runs first because it sets the down state that isDown() reports. Mouse moves
    // count since dragging off the card ends the down state and dragging back restores it, and a
    // loss of focus or being disabled can end a press with no release event.
    const bool handled = QAbstractButton::event(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::FocusOut:
    case QEvent::EnabledChange: m_pressed->setEnabled(isEnabled() && isDown()); break;
    default: break;
    }
    return handled;
}

// ---- HandoffSwitch ----

namespace {

constexpr int trackWidth = 34;
constexpr int trackHeight = 20;
constexpr int switchInset = 4;
constexpr int switchSpacing = StudioSpacing::row;
// Above and below a take's box.
constexpr int takeBoxPadding = 2;

}  // namespace

HandoffSwitch::HandoffSwitch(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(StudioTypography::body());
    StudioFocusRing::attach(this, StudioRadius::control);
}

QSize HandoffSwitch::sizeHint() const
{
    // Adds up the parts that paintEvent() takes off again. In a font 16 high the height is max(20,
    // 16) + 2 * 4 = 28. The size policy is fixed, so a layout gives the switch this size.
    const int textWidth = fontMetrics().horizontalAdvance(text());
    return {switchInset * 2 + textWidth + switchSpacing + trackWidth,
            std::max(trackHeight, fontMetrics().height()) + switchInset * 2};
}

void HandoffSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect inner = rect().adjusted(switchInset, switchInset, -switchInset, -switchInset);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.setPen(palette().color(group, QPalette::WindowText));
    painter.setFont(font());
    const QRect textRect(inner.left(), inner.top(), inner.width() - trackWidth - switchSpacing, inner.height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());

    // QRect::right() is the last pixel inside the rectangle, hence the + 1. At a height of 28,
    // inner runs from 4 to 23, its centre rounds down to 13, and the track starts at 13 + 1 - 10 =
    // 4.
    const QRectF track(inner.right() + 1 - trackWidth, inner.center().y() + 1 - trackHeight / 2.0, trackWidth,
                       trackHeight);
    const qreal radius = trackHeight / 2.0;
    QColor fill = isChecked() ? StudioPalette::patinaBronzeBright() : StudioPalette::withAlpha(Qt::white, 0.06);
    if (!isEnabled()) fill = StudioPalette::withAlpha(fill, 0.4);
    painter.setBrush(fill);
    painter.setPen(isChecked() ? Qt::NoPen : QPen(StudioPalette::controlOutline(), 1));
    // The half-pixel inset puts the 1-pixel outline on pixel centres, where it stays sharp and
    // inside the track.
    painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // The knob is 16 wide with a gap of 2 round it. From the track's left edge it sits at 2 when
    // off and at 34 - 2 - 16 = 16 when on.
    const qreal knob = trackHeight - 4;
    const qreal knobX = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? StudioPalette::scoreBlack() : StudioPalette::manuscriptIvory());
    painter.drawEllipse(QRectF(knobX, track.top() + 2, knob, knob));
}

// ---- TakeCheckBox ----

TakeCheckBox::TakeCheckBox(QWidget* parent)
    : QCheckBox(parent)
    , m_label(makeText(QString(), font(), StudioPalette::manuscriptIvory(), this))
    , m_badge(makeText(QString(), StudioTypography::smallTag(), StudioPalette::manuscriptMuted(), this))
    , m_size(makeText(QString(), StudioTypography::caption(), StudioPalette::manuscriptMuted(), this))
{
    setCursor(Qt::PointingHandCursor);
    for (QLabel* label : {m_label, m_badge, m_size}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setObjectName(QStringLiteral("take-label"));
    m_badge->setObjectName(QStringLiteral("take-intent"));
    m_size->setObjectName(QStringLiteral("take-size"));
    m_badge->setWordWrap(false);
    m_size->setWordWrap(false);

    // The row of labels starts after the style's indicator and its gap, so the words never cover
    // the tick. An indicator of 16 with a gap of 6 would give an indent of 22.
    QStyleOptionButton option;
    option.initFrom(this);
    const int indent = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this)
        + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    column->setSpacing(StudioSpacing::stack);
    column->addWidget(m_label);
    column->addWidget(m_badge);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(indent, takeBoxPadding, StudioInsets::none, takeBoxPadding);
    row->setSpacing(StudioSpacing::field);
    row->addLayout(column, 1);
    row->addWidget(m_size, 0, Qt::AlignVCenter);
}

void TakeCheckBox::setTake(const QString& label, const std::optional<QString>& badge, bool keeper, const QString& size)
{
    m_label->setText(label);
    m_badge->setText(badge.value_or(QString()));
    // A hidden label takes no room in the column, so a take without a badge shows its label alone.
    m_badge->setVisible(badge.has_value());
    setTextColour(m_badge, keeper ? StudioPalette::signalMoss() : StudioPalette::manuscriptMuted());
    m_size->setText(size);
    // Named for what ticking it does, not only for the take: the panel's other boxes are ticked to include too.
    setAccessibleName(QStringLiteral("Include take ") + label);
    setAccessibleDescription(badge ? *badge + QStringLiteral(", ") + size : size);
    // sizeHint() depends on these texts, so the layout holding the box is told to ask for it
    // again.
    updateGeometry();
}

QString TakeCheckBox::label() const
{
    return m_label->text();
}

QString TakeCheckBox::badge() const
{
    // isVisibleTo() asks whether the badge itself was hidden, not whether it is on screen, so the
    // answer is also right before the box is shown.
    return m_badge->isVisibleTo(this) ? m_badge->text() : QString();
}

QString TakeCheckBox::size() const
{
    return m_size->text();
}

QSize TakeCheckBox::sizeHint() const
{
    // The base hint covers the indicator and the button's own text, which this class leaves empty.
    // The layout's hint brings in the labels, and the larger value wins in each direction.
    return QCheckBox::sizeHint().expandedTo(layout()->sizeHint());
}

QSize TakeCheckBox::minimumSizeHint() const
{
    return QCheckBox::minimumSizeHint().expandedTo(layout()->minimumSize());
}

bool TakeCheckBox::hitButton(const QPoint& position) const
{
    // The base test accepts only the indicator and the button's own text, so without this a click
    // on the labels would do nothing.
    return rect().contains(position);
}

}  // namespace zoduze::internal
