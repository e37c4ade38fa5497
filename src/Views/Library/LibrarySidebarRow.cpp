/*
 * Paints a selectable button by hand and describes it to assistive technology. Selection comes
 * from outside through setSelected, while hover and focus arrive as widget events; each asks for a
 * repaint, and paintEvent then works out the look from the state of that moment. A click does not
 * select the row here, it only emits the button's signal. The selected state changes the title's
 * font as well as the colours, so it affects the size hint and the room left for the text.
 */
#include "Views/Library/LibrarySidebarRow.h"

#include "DesignSystem/StudioAccessibility.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>

namespace zoduze {

namespace {

constexpr int sidebarRowHeight = 36;
constexpr int sidebarRowHorizontalPadding = 10;
constexpr int sidebarRowSpacing = 10;
constexpr int sidebarRowSymbolBox = 18;

// The chosen row's title is a headline; the others are body text, a little heavier.
QFont sidebarRowTitleFont(bool selected)
{
    if (selected) return StudioTypography::headline();
    QFont font = StudioTypography::body();
    font.setWeight(QFont::Medium);
    return font;
}

class SidebarRowAccessible final : public QAccessibleWidget {
public:
    explicit SidebarRowAccessible(LibrarySidebarRow* row)
        : QAccessibleWidget(row, QAccessible::Button)
    {
    }
    // Name and value are read from the row at each request, so they follow the selection without a
    // stored copy; other kinds of text fall to Qt's default. The cast holds because the factory
    // below builds this interface for sidebar rows only.
    QString text(QAccessible::Text kind) const override
    {
        const auto* row = static_cast<const LibrarySidebarRow*>(widget());
        if (kind == QAccessible::Name) return row->title();
        if (kind == QAccessible::Value) return row->isSelected() ? QStringLiteral("Selected") : QString();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selected = static_cast<const LibrarySidebarRow*>(widget())->isSelected();
        return state;
    }
};

// Qt may offer any object to an installed factory. Returning null for the others lets Qt go on to
// its remaining factories and defaults.
QAccessibleInterface* sidebarRowAccessible(const QString&, QObject* object)
{
    if (auto* row = qobject_cast<LibrarySidebarRow*>(object)) return new SidebarRowAccessible(row);
    return nullptr;
}

}  // namespace

// Focus and hover are not looked at once the row is selected: selected and focused at normal
// contrast still gives a 0.14 bronze fill with a 0.42 outline of width 1.
LibrarySidebarRow::Look LibrarySidebarRow::look(bool isSelected, bool isFocused, bool isHovered, bool increased)
{
    const QColor& bronze = StudioPalette::patinaBronze();
    const QColor bronzeOutline = StudioPalette::withAlpha(bronze, increased ? 0.85 : 0.42);
    if (isSelected) return {StudioPalette::withAlpha(bronze, increased ? 0.22 : 0.14), bronzeOutline, 1};
    const QColor whiteFill = StudioPalette::withAlpha(Qt::white, increased ? 0.09 : 0.05);
    if (isFocused) return {whiteFill, bronzeOutline, 1};
    if (isHovered) return {whiteFill, StudioPalette::hairlineStrong(), 0.5};
    return {Qt::transparent, Qt::transparent, 0.5};
}

LibrarySidebarRow::LibrarySidebarRow(QString title, QString systemImage, QWidget* parent)
    : QAbstractButton(parent)
    , m_title(std::move(title))
    , m_systemImage(std::move(systemImage))
{
    // The static's initialiser runs once, with the first row built; without it every new row would
    // install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(sidebarRowAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(m_title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void LibrarySidebarRow::setSelected(bool selected)
{
    // Setting the same state again ends here, so it causes no new layout and no repeated
    // announcement.
    if (selected == m_isSelected) return;
    m_isSelected = selected;
    // The title's font depends on the selection, so the width in sizeHint may have changed.
    updateGeometry();
    update();
    // Sent after the member is set, so a reader that queries the row in answer gets the same value
    // the event carries.
    QAccessibleValueChangeEvent event(this, selected ? QStringLiteral("Selected") : QString());
    QAccessible::updateAccessibility(&event);
}

LibrarySidebarRow::Look LibrarySidebarRow::currentLook() const
{
    return look(m_isSelected, hasFocus(), m_isHovered, StudioAccessibility::increaseContrast());
}

// The fixed parts add up to 20 + 18 + 10 + 10 + 4 = 62, so a title 80 wide asks for 142 by 36. The
// last 14 are the selected row's dot and its gap, counted for unselected rows too.
QSize LibrarySidebarRow::sizeHint() const
{
    const QFontMetrics metrics(sidebarRowTitleFont(m_isSelected));
    return {sidebarRowHorizontalPadding * 2 + sidebarRowSymbolBox + sidebarRowSpacing
                + metrics.horizontalAdvance(m_title) + sidebarRowSpacing + 4,
            sidebarRowHeight};
}

QSize LibrarySidebarRow::minimumSizeHint() const
{
    // A long title is cut short rather than widening the sidebar.
    return {sidebarRowHorizontalPadding * 2 + sidebarRowSymbolBox + sidebarRowSpacing, sidebarRowHeight};
}

void LibrarySidebarRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    const Look state = currentLook();
    // A stroke straddles its path, so the shape is drawn in by half the width: an outline of 1
    // moves it in by 0.5 and stays inside the widget.
    const qreal half = state.outlineWidth / 2;
    const QPainterPath shape = StudioShapes::continuousRoundedRect(bounds.adjusted(half, half, -half, -half),
                                                                   StudioRadius::control);
    painter.fillPath(shape, state.fill);
    if (state.outline.alpha() > 0) painter.strokePath(shape, QPen(state.outline, state.outlineWidth));
    const QColor& bright = StudioPalette::patinaBronzeBright();
    if (m_isSelected) {
        // At the usual height of 36 the bar runs from y 9 to 27.
        const QRectF bar(1, (height() - 18) / 2.0, 2, 18);
        painter.fillPath(StudioShapes::continuousRoundedRect(bar, StudioRadius::bar), bright);
    }

    qreal x = sidebarRowHorizontalPadding;
    const QColor symbolColor = m_isSelected ? bright : StudioPalette::withAlpha(StudioPalette::patinaBronze(), 0.82);
    const QSize symbol(StudioSymbolSize::regular, StudioSymbolSize::regular);
    const QPixmap image = StudioSymbols::pixmap(m_systemImage, symbol, symbolColor, devicePixelRatioF());
    if (!image.isNull())
        painter.drawPixmap(QPointF(x + (sidebarRowSymbolBox - StudioSymbolSize::regular) / 2.0,
                                   (height() - StudioSymbolSize::regular) / 2.0),
                           image);
    // Moves on even when no picture was drawn, so titles stay aligned from row to row.
    x += sidebarRowSymbolBox + sidebarRowSpacing;

    // In a row 200 wide the text starts at 38 and gets 152, or 138 when selected, which ends it 10
    // before the dot. In a very narrow row the width stops at 0 instead of going negative.
    const qreal dotSpace = m_isSelected ? sidebarRowSpacing + 4 : 0;
    const QRectF textRect(x, 0, std::max(0.0, width() - sidebarRowHorizontalPadding - dotSpace - x), height());
    const QFont font = sidebarRowTitleFont(m_isSelected);
    painter.setFont(font);
    painter.setPen(m_isSelected ? StudioPalette::manuscriptIvory() : StudioPalette::manuscriptMuted());
    const QString shown = QFontMetrics(font).elidedText(m_title, Qt::ElideRight, int(textRect.width()));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);

    if (m_isSelected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(bright);
        painter.drawEllipse(QRectF(width() - sidebarRowHorizontalPadding - 4, (height() - 4) / 2.0, 4, 4));
    }
    // The selected look does not change with the focus, so the keyboard's place on the selected row would
    // not show: there the design system's ring marks it.
    if (m_isSelected && hasFocus()) {
        const qreal inset = StudioFocusRing::width + 1.5;
        StudioFocusRing::paint(painter, bounds.adjusted(inset, inset, -inset, -inset), 7 - inset);
    }
}

void LibrarySidebarRow::enterEvent(QEnterEvent* event)
{
    m_isHovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LibrarySidebarRow::leaveEvent(QEvent* event)
{
    m_isHovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void LibrarySidebarRow::keyPressEvent(QKeyEvent* event)
{
    // Runs the row on the key press and returns without the base class, which leaves the event
    // accepted, so the parent does not get the key as well. Space goes on to the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void LibrarySidebarRow::focusInEvent(QFocusEvent* event)
{
    // No flag is kept for focus as there is for hover: currentLook asks hasFocus() when the
    // repaint comes.
    update();
    QAbstractButton::focusInEvent(event);
}

void LibrarySidebarRow::focusOutEvent(QFocusEvent* event)
{
    update();
    QAbstractButton::focusOutEvent(event);
}

}  // namespace zoduze
