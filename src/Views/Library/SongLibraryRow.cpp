#include "Views/Library/SongLibraryRow.h"

#include "DesignSystem/StudioAccessibility.h"
#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zoduze {

namespace {

constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 14;
constexpr int partSpacing = 18;
constexpr int tileSize = 48;
constexpr int lineSpacing = 6;
constexpr int factSpacing = 8;
constexpr int chipSpacing = 6;
constexpr int widestChip = 120;
constexpr int dateWidth = 150;
constexpr int symbolSize = 12;
// Below this the text column gives up chips, last first.
constexpr int narrowestText = 220;
constexpr qreal cornerRadius = 10;

QFont titleFont()
{
    return StudioTypography::manuscript(20, QFont::Medium);
}

QFont factsFont()
{
    return StudioTypography::mono(10, QFont::Medium);
}

QFont nextFont()
{
    QFont font = StudioTypography::mono(8, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

// The caption size of `base`, the row's own font: a painter takes the family from the row's font, so the
// texts are measured in that same font.
QFont captionFont(QFont base)
{
    base.setPixelSize(11);
    return base;
}

QColor statusColour(SongStatus status)
{
    switch (status) {
    case SongStatus::idea:
    case SongStatus::writing: return StudioPalette::patinaBronze();
    case SongStatus::review: return StudioPalette::signalAmber();
    case SongStatus::complete: return StudioPalette::signalMoss();
    case SongStatus::archived: return StudioPalette::manuscriptMuted();
    }
    return StudioPalette::manuscriptMuted();
}

int chipWidth(const QFontMetrics& metrics, const QString& tag)
{
    // A pixel to spare, so that a tag that fits is never cut for rounding.
    return std::min(widestChip, metrics.horizontalAdvance(tag) + 1 + 16);
}

class SongRowAccessible final : public QAccessibleWidget {
public:
    explicit SongRowAccessible(SongLibraryRow* row)
        : QAccessibleWidget(row, QAccessible::ListItem)
    {
    }
    QString text(QAccessible::Text kind) const override
    {
        const auto* row = static_cast<const SongLibraryRow*>(widget());
        if (kind == QAccessible::Name) return row->accessibleSentence();
        if (kind == QAccessible::Description) return row->accessibleDescription();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = static_cast<const SongLibraryRow*>(widget())->isSelected();
        return state;
    }
    // The card is one element: what it draws is in its name.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

QAccessibleInterface* accessibleRow(const QString&, QObject* object)
{
    if (auto* row = qobject_cast<SongLibraryRow*>(object)) return new SongRowAccessible(row);
    return nullptr;
}

}  // namespace

SongLibraryRow::Look SongLibraryRow::look(bool isSelected, bool isHovered, bool increased)
{
    const QColor& bronze = StudioPalette::patinaBronze();
    if (isSelected) {
        return {StudioPalette::withAlpha(bronze, increased ? 0.19 : 0.11),
                StudioPalette::withAlpha(bronze, increased ? 0.95 : 0.62), 1.25, 0.22};
    }
    if (isHovered)
        return {StudioPalette::withAlpha(StudioPalette::consoleGraphite(), 0.78), StudioPalette::hairlineStrong(), 1,
                0.1};
    return {StudioPalette::tapeBrown(), StudioPalette::hairline(), 1, 0.1};
}

int SongLibraryRow::rowHeight()
{
    const int text = QFontMetrics(titleFont()).height() + lineSpacing + QFontMetrics(factsFont()).height() + lineSpacing
        + std::max(QFontMetrics(captionFont(QApplication::font())).height(), symbolSize);
    return std::max(tileSize, text) + 2 * verticalPadding + shadowBelow;
}

SongLibraryRow::SongLibraryRow(QWidget* parent)
    : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleRow);
        return true;
    }();
    Q_UNUSED(installed);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleDescription(QStringLiteral("Double-click to open in the current Zazadu Vodoro window"));
}

void SongLibraryRow::setSong(const SongListingRow& song)
{
    m_song = song;
    setObjectName(QStringLiteral("project-row-") + Text::uuidText(song.id));
    m_facts = SongCardText::facts(song);
    m_nextAction = SongCardText::nextAction(song);
    m_chips = SongCardText::chips(song.tags);
    setAccessibleName(accessibleSentence());
    update();
}

void SongLibraryRow::setSelected(bool selected)
{
    if (selected == m_isSelected) return;
    m_isSelected = selected;
    update();
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

SongLibraryRow::Look SongLibraryRow::currentLook() const
{
    return look(m_isSelected, m_isHovered, StudioAccessibility::increaseContrast());
}

QRect SongLibraryRow::cardRect() const
{
    return rect().adjusted(shadowSide, 0, -shadowSide, -shadowBelow);
}

QString SongLibraryRow::dateText() const
{
    return SongCardText::relativeDate(m_song.updatedAt, QDateTime::currentDateTimeUtc());
}

QString SongLibraryRow::accessibleSentence() const
{
    QStringList parts{m_song.title, m_facts.status};
    if (m_facts.key) parts.append(*m_facts.key);
    if (m_facts.tempo) parts.append(*m_facts.tempo);
    if (m_facts.role) parts.append(*m_facts.role);
    parts.append(QStringLiteral("Next: ") + m_nextAction);
    if (!m_chips.isEmpty()) parts.append(QStringLiteral("Tags: ") + m_chips.join(QStringLiteral(", ")));
    parts.append(QStringLiteral("Changed ") + dateText());
    return parts.join(QStringLiteral(", "));
}

void SongLibraryRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(cardRect());
    const Look state = currentLook();
    const qreal half = state.strokeWidth / 2;
    const QPainterPath shape = StudioShapes::continuousRoundedRect(card.adjusted(half, half, -half, -half),
                                                                   cornerRadius);

    // The shadow: black, 8 px soft, 3 px down, kept off the card so that a clear fill stays clear.
    {
        painter.save();
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        painter.setClipPath(outside.subtracted(shape));
        constexpr int layers = 8;
        const QRectF dropped = card.translated(0, 3);
        for (int layer = layers; layer >= 1; --layer) {
            const qreal spread = layer;
            const QPainterPath blur = StudioShapes::continuousRoundedRect(
                dropped.adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2), cornerRadius + spread / 2);
            painter.fillPath(blur, StudioPalette::withAlpha(Qt::black, state.shadowOpacity / layers * 1.6));
        }
        painter.restore();
    }
    painter.fillPath(shape, state.fill);
    painter.strokePath(shape, QPen(state.stroke, state.strokeWidth));

    const QColor& bronze = StudioPalette::patinaBronze();
    const QColor& muted = StudioPalette::manuscriptMuted();
    const qreal dpr = devicePixelRatioF();

    // The note tile.
    const QRectF tile(card.left() + horizontalPadding, card.center().y() - tileSize / 2.0, tileSize, tileSize);
    const QPainterPath tileShape = StudioShapes::continuousRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 8);
    painter.fillPath(tileShape, StudioPalette::withAlpha(StudioPalette::scoreBlack(), 0.62));
    painter.strokePath(tileShape, QPen(StudioPalette::withAlpha(bronze, 0.26), 1));
    const QSize note(20, 20);
    painter.drawPixmap(QPointF(tile.center().x() - note.width() / 2.0, tile.center().y() - note.height() / 2.0),
                       StudioSymbols::pixmap(QStringLiteral("music.note"), note, bronze, dpr));

    // From the right: the date, then the chips, then what is left for the text.
    const QFont caption = captionFont(font());
    const QFontMetrics captionMetrics(caption);
    const qreal right = card.right() - horizontalPadding;
    const qreal textLeft = tile.right() + partSpacing;
    const QString date = dateText();
    // A narrow card gives the text the room the date's box does not need.
    const qreal dateBoxWidth = right - dateWidth - partSpacing - textLeft >= narrowestText
        ? dateWidth
        : std::min(dateWidth, captionMetrics.horizontalAdvance(date) + 1);
    const QRectF dateBox(right - dateBoxWidth, card.top(), dateBoxWidth, card.height());
    painter.setFont(caption);
    painter.setPen(muted);
    painter.drawText(dateBox, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, date);

    qsizetype shownChips = m_chips.size();
    const auto chipsWidth = [&](qsizetype count) {
        qreal width = 0;
        for (qsizetype index = 0; index < count; ++index)
            width += chipWidth(captionMetrics, m_chips[index]) + (index > 0 ? chipSpacing : 0);
        return width;
    };
    const auto textRightFor = [&](qsizetype count) {
        return dateBox.left() - partSpacing - (count > 0 ? chipsWidth(count) + partSpacing : 0);
    };
    while (shownChips > 0 && textRightFor(shownChips) - textLeft < narrowestText) --shownChips;
    const qreal textRight = textRightFor(shownChips);

    qreal chipX = textRight + partSpacing;
    const qreal chipHeight = captionMetrics.height() + 8;
    for (qsizetype index = 0; index < shownChips; ++index) {
        const QString& tag = m_chips[index];
        const qreal width = chipWidth(captionMetrics, tag);
        const QRectF chip(chipX, card.center().y() - chipHeight / 2, width, chipHeight);
        const QPainterPath capsule = StudioShapes::continuousRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5),
                                                                         chipHeight / 2);
        painter.fillPath(capsule, StudioPalette::withAlpha(bronze, 0.09));
        painter.strokePath(capsule, QPen(StudioPalette::withAlpha(bronze, 0.18), 1));
        painter.setFont(caption);
        painter.setPen(muted);
        painter.drawText(chip.adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextSingleLine,
                         captionMetrics.elidedText(tag, Qt::ElideRight, int(width - 16)));
        chipX += width + chipSpacing;
    }

    // The text column, centred on the card.
    const qreal textWidth = std::max<qreal>(0, textRight - textLeft);
    const QFont title = titleFont();
    const QFont facts = factsFont();
    const QFontMetrics titleMetrics(title);
    const QFontMetrics factsMetrics(facts);
    const int nextHeight = std::max(captionMetrics.height(), symbolSize);
    const qreal columnHeight = titleMetrics.height() + lineSpacing + factsMetrics.height() + lineSpacing + nextHeight;
    qreal y = card.center().y() - columnHeight / 2;

    painter.setFont(title);
    painter.setPen(StudioPalette::manuscriptIvory());
    painter.drawText(QRectF(textLeft, y, textWidth, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     titleMetrics.elidedText(m_song.title, Qt::ElideRight, int(textWidth)));
    y += titleMetrics.height() + lineSpacing;

    painter.setFont(facts);
    qreal x = textLeft;
    const auto fact = [&](const QString& text, const QColor& colour) {
        const qreal room = textLeft + textWidth - x;
        if (room <= 0) return;
        const QString shown = factsMetrics.elidedText(text, Qt::ElideRight, int(room));
        painter.setPen(colour);
        painter.drawText(QRectF(x, y, room, factsMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        x += factsMetrics.horizontalAdvance(shown) + factSpacing;
    };
    fact(m_facts.status, statusColour(m_song.status));
    if (m_facts.key) fact(*m_facts.key, muted);
    if (m_facts.tempo) fact(*m_facts.tempo, muted);
    if (m_facts.role) fact(*m_facts.role, muted);
    y += factsMetrics.height() + lineSpacing;

    x = textLeft;
    painter.drawPixmap(
        QPointF(x, y + (nextHeight - symbolSize) / 2.0),
        StudioSymbols::pixmap(QStringLiteral("arrow.right.circle"), QSize(symbolSize, symbolSize), bronze, dpr));
    x += symbolSize + lineSpacing;
    const QFont next = nextFont();
    painter.setFont(next);
    painter.setPen(muted);
    const QString nextLabel = QStringLiteral("NEXT");
    const qreal nextWidth = QFontMetrics(next).horizontalAdvance(nextLabel);
    painter.drawText(QRectF(x, y, nextWidth + 1, nextHeight), Qt::AlignLeft | Qt::AlignVCenter, nextLabel);
    x += nextWidth + lineSpacing;
    painter.setFont(caption);
    const qreal hintWidth = std::max<qreal>(0, textLeft + textWidth - x);
    painter.drawText(QRectF(x, y, hintWidth, nextHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     captionMetrics.elidedText(m_nextAction, Qt::ElideRight, int(hintWidth)));

    // The selected look also shows where the keyboard is; the ring tells the two apart.
    if (hasFocus()) {
        const qreal inset = StudioFocusRing::width + 1.5;
        StudioFocusRing::paint(painter, card.adjusted(inset, inset, -inset, -inset), cornerRadius - inset);
    }
}

void SongLibraryRow::enterEvent(QEnterEvent* event)
{
    m_isHovered = true;
    update();
    QWidget::enterEvent(event);
}

void SongLibraryRow::leaveEvent(QEvent* event)
{
    m_isHovered = false;
    update();
    QWidget::leaveEvent(event);
}

void SongLibraryRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    emit clicked();
}

void SongLibraryRow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        emit opened();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void SongLibraryRow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit opened();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SongLibraryRow::contextMenuEvent(QContextMenuEvent* event)
{
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                  : mapToGlobal(cardRect().center());
    emit menuRequested(at);
}

void SongLibraryRow::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void SongLibraryRow::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

}  // namespace zoduze
