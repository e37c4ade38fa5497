#include "Views/Library/IdeaLibraryRow.h"

#include "DesignSystem/StudioAccessibility.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Views/Library/SongCardText.h"
#include "Views/Library/SongLibraryRow.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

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
constexpr int badgeSymbol = 10;
constexpr int narrowestText = 220;
constexpr qreal cornerRadius = 10;

const QString songBadge = QStringLiteral("SONG");
const QString reviewBadge = QStringLiteral("REVIEW");

QFont titleFont()
{
    return StudioTypography::manuscript(20, QFont::Medium);
}

QFont factsFont()
{
    return StudioTypography::mono(10, QFont::Medium);
}

QFont captionFont(QFont base)
{
    base.setPixelSize(11);
    return base;
}

int chipWidth(const QFontMetrics& metrics, const QString& tag)
{
    return std::min(widestChip, metrics.horizontalAdvance(tag) + 1 + 16);
}

}  // namespace

QString IdeaLibraryRow::duration(double seconds)
{
    // Not a number, or too long to count, reads as nothing rather than as garbage.
    if (!std::isfinite(seconds) || seconds <= 0) seconds = 0;
    seconds = std::min(seconds, 9.0e15);
    const auto total = static_cast<long long>(std::floor(seconds));
    return QString::asprintf("%lld:%02lld", total / 60, total % 60);
}

QStringList IdeaLibraryRow::facts(const IdeaRecordV1& idea)
{
    QStringList facts{displayName(idea.kind()).toUpper()};
    if (const auto seconds = idea.totalDurationSeconds()) facts.append(duration(*seconds));
    if (idea.bpm) {
        if (const auto tempo = SongDocumentLogic::roundedTempo(*idea.bpm))
            facts.append(*tempo + QStringLiteral(" BPM"));
    }
    if (idea.convertedSongID) facts.append(songBadge);
    if (idea.importProvenance && idea.importProvenance->metadataRequiresConfirmation) facts.append(reviewBadge);
    if (idea.archivedAt) facts.append(QStringLiteral("ARCHIVED"));
    return facts;
}

int IdeaLibraryRow::rowHeight()
{
    const int text = QFontMetrics(titleFont()).height() + lineSpacing + QFontMetrics(factsFont()).height();
    return std::max(tileSize, text) + 2 * verticalPadding + SongLibraryRow::shadowBelow;
}

IdeaLibraryRow::IdeaLibraryRow(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleDescription(QStringLiteral("Double-click to open this Idea"));
}

void IdeaLibraryRow::setIdea(const IdeaRecordV1& idea)
{
    m_idea = idea;
    setObjectName(QStringLiteral("idea-row-") + Text::uuidText(idea.id));
    m_facts = facts(idea);
    m_chips = SongCardText::chips(idea.tags);
    setAccessibleName(idea.displayTitle() + QStringLiteral(", ") + displayName(idea.kind()));
    update();
}

void IdeaLibraryRow::setSelected(bool selected)
{
    if (selected == m_isSelected) return;
    m_isSelected = selected;
    update();
}

QString IdeaLibraryRow::dateText() const
{
    return SongCardText::relativeDate(m_idea.modifiedAt, QDateTime::currentDateTimeUtc());
}

QRect IdeaLibraryRow::cardRect() const
{
    return rect().adjusted(SongLibraryRow::shadowSide, 0, -SongLibraryRow::shadowSide, -SongLibraryRow::shadowBelow);
}

void IdeaLibraryRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(cardRect());
    const auto state = SongLibraryRow::look(m_isSelected, m_isHovered, StudioAccessibility::increaseContrast());
    const qreal half = state.strokeWidth / 2;
    const QPainterPath shape = StudioShapes::continuousRoundedRect(card.adjusted(half, half, -half, -half),
                                                                   cornerRadius);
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

    const QRectF tile(card.left() + horizontalPadding, card.center().y() - tileSize / 2.0, tileSize, tileSize);
    const QPainterPath tileShape = StudioShapes::continuousRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 8);
    painter.fillPath(tileShape, StudioPalette::withAlpha(StudioPalette::scoreBlack(), 0.62));
    painter.strokePath(tileShape, QPen(StudioPalette::withAlpha(bronze, 0.26), 1));
    const QSize symbol(20, 20);
    painter.drawPixmap(QPointF(tile.center().x() - symbol.width() / 2.0, tile.center().y() - symbol.height() / 2.0),
                       StudioSymbols::pixmap(systemImage(m_idea.kind()), symbol, bronze, dpr));

    const QFont caption = captionFont(font());
    const QFontMetrics captionMetrics(caption);
    const qreal right = card.right() - horizontalPadding;
    const qreal textLeft = tile.right() + partSpacing;
    const QString date = dateText();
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
        painter.setPen(muted);
        painter.drawText(chip.adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextSingleLine,
                         captionMetrics.elidedText(tag, Qt::ElideRight, int(width - 16)));
        chipX += width + chipSpacing;
    }

    const qreal textWidth = std::max<qreal>(0, textRight - textLeft);
    const QFont title = titleFont();
    const QFont factFont = factsFont();
    const QFontMetrics titleMetrics(title);
    const QFontMetrics factsMetrics(factFont);
    qreal y = card.center().y() - (titleMetrics.height() + lineSpacing + factsMetrics.height()) / 2.0;
    painter.setFont(title);
    painter.setPen(StudioPalette::manuscriptIvory());
    painter.drawText(QRectF(textLeft, y, textWidth, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     titleMetrics.elidedText(m_idea.displayTitle(), Qt::ElideRight, int(textWidth)));
    y += titleMetrics.height() + lineSpacing;

    painter.setFont(factFont);
    qreal x = textLeft;
    for (const QString& text : m_facts) {
        QColor colour = muted;
        QString symbolName;
        if (text == songBadge) {
            colour = StudioPalette::signalMoss();
            symbolName = QStringLiteral("arrow.up.right");
        } else if (text == reviewBadge) {
            colour = StudioPalette::signalAmber();
            symbolName = QStringLiteral("exclamationmark.circle");
        }
        if (!symbolName.isEmpty() && textLeft + textWidth - x > badgeSymbol) {
            painter.drawPixmap(QPointF(x, y + (factsMetrics.height() - badgeSymbol) / 2.0),
                               StudioSymbols::pixmap(symbolName, QSize(badgeSymbol, badgeSymbol), colour, dpr));
            x += badgeSymbol + 3;
        }
        const qreal room = textLeft + textWidth - x;
        if (room <= 0) break;
        const QString shown = factsMetrics.elidedText(text, Qt::ElideRight, int(room));
        painter.setPen(colour);
        painter.drawText(QRectF(x, y, room, factsMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        x += factsMetrics.horizontalAdvance(shown) + factSpacing;
    }
}

void IdeaLibraryRow::enterEvent(QEnterEvent* event)
{
    m_isHovered = true;
    update();
    QWidget::enterEvent(event);
}

void IdeaLibraryRow::leaveEvent(QEvent* event)
{
    m_isHovered = false;
    update();
    QWidget::leaveEvent(event);
}

void IdeaLibraryRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    emit clicked();
}

void IdeaLibraryRow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        emit opened();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void IdeaLibraryRow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit opened();
        return;
    }
    QWidget::keyPressEvent(event);
}

void IdeaLibraryRow::contextMenuEvent(QContextMenuEvent* event)
{
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                  : mapToGlobal(cardRect().center());
    emit menuRequested(at);
}

}  // namespace zoduze
