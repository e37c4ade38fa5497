/*
 * Turns one Idea into a painted library card with symbol, title, fact line, date and tag chips.
 * setIdea stores the record, works out the facts and chips and asks for a repaint; paintEvent then
 * draws from those stored values and reads the date and the card's state afresh.
 * LibraryCardPainter paints the card and returns the column for the text, while the look and the
 * shadow measures come from SongLibraryRow.
 */
#include "Views/Library/IdeaLibraryRow.h"

#include "DesignSystem/StudioAccessibility.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"
#include "Domain/Coding/Text.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Views/Library/LibraryCardPainter.h"
#include "Views/Library/SongCardText.h"
#include "Views/Library/SongLibraryRow.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zoduze {

namespace {

constexpr int badgeGap = 3;

// The facts function puts these words in the line and paintEvent recognises them by comparing
// text, so both must go through the same constants.
const QString songBadge = QStringLiteral("SONG");
const QString reviewBadge = QStringLiteral("REVIEW");

}  // namespace

// Gives whole minutes and two-digit seconds, rounded down and without hours: 125.9 becomes 2:05
// and 3725 becomes 62:05.
QString IdeaLibraryRow::duration(double seconds)
{
    // Not a number, or too long to count, reads as nothing rather than as garbage.
    if (!std::isfinite(seconds) || seconds <= 0) seconds = 0;
    // The cap stays under 2^53, up to which a double holds each whole number exactly, and far
    // inside the range of long long, so the cast below is well defined.
    seconds = std::min(seconds, 9.0e15);
    const auto total = static_cast<long long>(std::floor(seconds));
    return QString::asprintf("%lld:%02lld", total / 60, total % 60);
}

QStringList IdeaLibraryRow::facts(const IdeaRecordV1& idea)
{
    QStringList facts{displayName(idea.kind()).toUpper()};
    // A missing duration leaves the fact out, while a present one of zero still shows as 0:00.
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
    using namespace LibraryCardPainter;
    const int text = QFontMetrics(StudioTypography::title3()).height() + lineSpacing
        + QFontMetrics(factsFont()).height();
    // The shadow is counted once, below the card, and cardRect takes the same amount off again; if
    // only one of them changes, the card no longer has the height worked out here.
    return std::max(tileSize, text) + 2 * verticalPadding + SongLibraryRow::shadowBelow;
}

IdeaLibraryRow::IdeaLibraryRow(QWidget* parent)
    : LibraryCard(parent)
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

// Measured against the clock at each paint instead of being stored by setIdea, so the wording does
// not stick at the moment the Idea was set.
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
    using namespace LibraryCardPainter;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF column = LibraryCardPainter::paint(
        painter, *this, QRectF(cardRect()),
        SongLibraryRow::look(isSelected(), isHovered(), StudioAccessibility::increaseContrast()),
        systemImage(m_idea.kind()), dateText(), m_chips);

    // The title above the fact line, the two centred on the card.
    const QFontMetrics titleMetrics(StudioTypography::title3());
    const QFontMetrics factsMetrics(factsFont());
    // Starts half the joint height above the centre: a title of 20 and facts of 16 with a gap of 4
    // would begin 20 above it.
    qreal y = column.center().y() - (titleMetrics.height() + lineSpacing + factsMetrics.height()) / 2.0;
    setShownTitle(paintTitle(painter, QRectF(column.left(), y, column.width(), titleMetrics.height()), title()));
    y += titleMetrics.height() + lineSpacing;

    painter.setFont(factsFont());
    const QRectF line(column.left(), y, column.width(), factsMetrics.height());
    const qreal dpr = devicePixelRatioF();
    qreal x = line.left();
    for (const QString& text : m_facts) {
        QColor colour = StudioPalette::manuscriptMuted();
        QString symbolName;
        if (text == songBadge) {
            colour = StudioPalette::signalMoss();
            symbolName = QStringLiteral("arrow.up.right");
        } else if (text == reviewBadge) {
            colour = StudioPalette::signalAmber();
            symbolName = QStringLiteral("exclamationmark.circle");
        }
        // The symbol is left out when the rest of the line is no wider than it; x then stays put
        // and the text still goes to paintFact.
        if (!symbolName.isEmpty() && line.right() - x > StudioSymbolSize::small) {
            painter.drawPixmap(QPointF(x, y + (factsMetrics.height() - StudioSymbolSize::small) / 2.0),
                               StudioSymbols::pixmap(
                                   symbolName, QSize(StudioSymbolSize::small, StudioSymbolSize::small), colour, dpr));
            x += StudioSymbolSize::small + badgeGap;
        }
        paintFact(painter, line, x, text, colour);
    }
    // Painted last so that the focus mark lies over the finished card.
    if (hasFocus()) paintFocus(painter, QRectF(cardRect()));
}

}  // namespace zoduze
