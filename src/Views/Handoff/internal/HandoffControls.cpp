#include "Views/Handoff/internal/HandoffControls.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace zoduze::internal {

namespace {

constexpr int panelRadius = 12;

// A symbol drawn from the design system's drawings, fainter while disabled.
class SymbolView final : public QWidget {
public:
    SymbolView(const QString& symbol, int size, const QColor& colour, QWidget* parent)
        : QWidget(parent)
        , m_icon(StudioSymbols::icon(symbol, colour))
    {
        setObjectName(symbol);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_icon.paint(&painter, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }

private:
    QIcon m_icon;
};

QLabel* makeText(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColour(label, colour);
    return label;
}

}  // namespace

QFont captionFont()
{
    QFont font;
    font.setPixelSize(11);
    return font;
}

QFont calloutFont()
{
    QFont font;
    font.setPixelSize(12);
    return font;
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::Text, colour);
        palette.setColor(group, QPalette::ButtonText, colour);
    }
    widget->setPalette(palette);
}

QWidget* makeSymbol(const QString& symbol, int size, const QColor& colour, QWidget* parent)
{
    return new SymbolView(symbol, size, colour, parent);
}

void styleCheckBox(QCheckBox* box)
{
    // Fusion edges its boxes a shade off the window colour, which vanishes on the dark panels.
    box->setStyleSheet(
        QStringLiteral("QCheckBox { spacing: 8px; }"
                       "QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid %1;"
                       " border-radius: 3px; background: transparent; }"
                       "QCheckBox::indicator:checked { background: %2; border-color: %2;"
                       " image: url(:/symbols/checkmark.svg); }"
                       "QCheckBox::indicator:focus { border: 2px solid %3; }"
                       "QCheckBox::indicator:disabled { border-color: %4; }"
                       "QCheckBox::indicator:checked:disabled { background: %5; border-color: %5; }")
            .arg(StudioPalette::controlOutline().name(QColor::HexArgb), StudioPalette::patinaBronzeBright().name(),
                 StudioFocusRing::outer().name(), StudioPalette::hairline().name(QColor::HexArgb),
                 StudioPalette::withAlpha(StudioPalette::patinaBronzeBright(), 0.4).name(QColor::HexArgb)));
}

// ---- HandoffCard ----

HandoffCard::HandoffCard(const Content& content, QWidget* parent)
    : QAbstractButton(parent)
    , m_panel(new StudioPanel(18, this))
    , m_title(makeText(content.title, StudioTypography::manuscript(19, QFont::Medium), StudioPalette::manuscriptIvory(),
                       m_panel))
    , m_description(makeText(content.description, captionFont(), StudioPalette::manuscriptMuted(), m_panel))
    , m_pressed(new QGraphicsOpacityEffect(m_panel))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // No button text: an "&" in a title would become a keyboard shortcut. The accessible name says it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The whole card is the button: the panel and its words take no input of their own.
    m_panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_panel->setMinimumHeight(content.minimumHeight);
    m_pressed->setOpacity(0.7);
    m_pressed->setEnabled(false);
    m_panel->setGraphicsEffect(m_pressed);

    auto* symbols = new QHBoxLayout;
    symbols->setContentsMargins(0, 0, 0, 0);
    symbols->addWidget(makeSymbol(content.symbol, content.symbolSize, StudioPalette::patinaBronze(), m_panel));
    symbols->addStretch(1);
    if (content.trailingSymbol)
        symbols->addWidget(makeSymbol(*content.trailingSymbol, 15, StudioPalette::manuscriptMuted(), m_panel));
    m_title->setWordWrap(true);
    m_description->setWordWrap(true);

    QVBoxLayout* column = m_panel->contentLayout();
    column->setSpacing(content.spacing);
    column->addLayout(symbols);
    column->addWidget(m_title);
    column->addWidget(m_description);
    column->addStretch(1);

    auto* layout = new QVBoxLayout(this);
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
constexpr int switchSpacing = 8;

}  // namespace

HandoffSwitch::HandoffSwitch(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QFont font;
    font.setPixelSize(13);
    setFont(font);
    StudioFocusRing::attach(this, 8);
}

QSize HandoffSwitch::sizeHint() const
{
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

    const QRectF track(inner.right() + 1 - trackWidth, inner.center().y() + 1 - trackHeight / 2.0, trackWidth,
                       trackHeight);
    const qreal radius = trackHeight / 2.0;
    QColor fill = isChecked() ? StudioPalette::patinaBronzeBright() : StudioPalette::withAlpha(Qt::white, 0.06);
    if (!isEnabled()) fill = StudioPalette::withAlpha(fill, 0.4);
    painter.setBrush(fill);
    painter.setPen(isChecked() ? Qt::NoPen : QPen(StudioPalette::controlOutline(), 1));
    painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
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
    , m_badge(makeText(QString(), StudioTypography::mono(8, QFont::DemiBold), StudioPalette::manuscriptMuted(), this))
    , m_size(makeText(QString(), captionFont(), StudioPalette::manuscriptMuted(), this))
{
    styleCheckBox(this);
    setCursor(Qt::PointingHandCursor);
    for (QLabel* label : {m_label, m_badge, m_size}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setObjectName(QStringLiteral("take-label"));
    m_badge->setObjectName(QStringLiteral("take-intent"));
    m_size->setObjectName(QStringLiteral("take-size"));
    m_label->setWordWrap(true);

    QStyleOptionButton option;
    option.initFrom(this);
    const int indent = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this)
        + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(m_label);
    column->addWidget(m_badge);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(indent, 2, 0, 2);
    row->setSpacing(12);
    row->addLayout(column, 1);
    row->addWidget(m_size, 0, Qt::AlignVCenter);
}

void TakeCheckBox::setTake(const QString& label, const std::optional<QString>& badge, bool keeper, const QString& size)
{
    m_label->setText(label);
    m_badge->setText(badge.value_or(QString()));
    m_badge->setVisible(badge.has_value());
    setTextColour(m_badge, keeper ? StudioPalette::signalMoss() : StudioPalette::manuscriptMuted());
    m_size->setText(size);
    setAccessibleName(label);
    setAccessibleDescription(badge ? *badge + QStringLiteral(", ") + size : size);
    updateGeometry();
}

QString TakeCheckBox::label() const
{
    return m_label->text();
}

QString TakeCheckBox::badge() const
{
    return m_badge->isVisibleTo(this) ? m_badge->text() : QString();
}

QString TakeCheckBox::size() const
{
    return m_size->text();
}

QSize TakeCheckBox::sizeHint() const
{
    return QCheckBox::sizeHint().expandedTo(layout()->sizeHint());
}

QSize TakeCheckBox::minimumSizeHint() const
{
    return QCheckBox::minimumSizeHint().expandedTo(layout()->minimumSize());
}

bool TakeCheckBox::hitButton(const QPoint& position) const
{
    return rect().contains(position);
}

ModePage makeModePage(QScrollArea& area, const QString& pageName, int maximumWidth, bool centred)
{
    area.setFocusPolicy(Qt::NoFocus);
    area.setFrameShape(QFrame::NoFrame);
    area.setWidgetResizable(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette backdrop = area.palette();
    backdrop.setColor(QPalette::Window, StudioPalette::scoreBlack());
    area.viewport()->setPalette(backdrop);
    area.viewport()->setAutoFillBackground(true);

    auto* page = new QWidget;
    page->setObjectName(pageName);
    page->setPalette(backdrop);
    page->setAutoFillBackground(true);
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(0, 0, 0, 0);
    if (centred) pageRow->addStretch(0);
    auto* column = new QWidget(page);
    column->setMaximumWidth(maximumWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    pageRow->addWidget(column, 1, Qt::AlignTop);
    if (centred) pageRow->addStretch(0);
    return {page, column};
}

}  // namespace zoduze::internal
