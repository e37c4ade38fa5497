/*
 * Draws what the library's cards have in common and hands back the rectangle left for the text.
 * paint comes first: it lays down the chrome, usually from a pixmap shared through QPixmapCache,
 * then the tile, then works in from the right edge through the date and the chips. The caller
 * fills the returned column with paintTitle and paintFact, and may add paintFocus on top. These
 * functions leave their font and pen set on the painter, so the order of calls matters to whatever
 * is drawn next.
 */
#include "Views/Library/LibraryCardPainter.h"

#include "DesignSystem/StudioFocusRing.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioShapes.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QWidget>

#include <algorithm>

namespace zoduze::LibraryCardPainter {

namespace {

constexpr int cardHorizontalPadding = 16;
constexpr int partSpacing = 18;
constexpr int factSpacing = 8;
constexpr int chipSpacing = 6;
constexpr int widestChip = 120;
// A fixed width where there is room, so that the chips of different cards end at the same place
// however long the date is.
constexpr int dateWidth = 150;
// Below this the text column gives up chips, last first.
constexpr int narrowestText = 220;

// The 16 is 8 px of padding at each end. A tag 40 px wide gives a chip of 57; one of 200 px is
// held at 120 and elided when drawn.
int chipWidth(const QFontMetrics& metrics, const QString& tag)
{
    // A pixel to spare, so that a tag that fits is never cut for rounding.
    return std::min(widestChip, metrics.horizontalAdvance(tag) + 1 + 16);
}

}  // namespace

QFont factsFont()
{
    return StudioTypography::figure(QFont::Medium);
}

namespace {

// The card's shadow, fill and outline within `bounds`, the row's rectangle.
void paintChrome(QPainter& painter, const QRectF& bounds, const QRectF& card, const SongLibraryRow::Look& look)
{
    // A stroke is centred on its path, so the shape moves in by half its width to keep the whole
    // outline inside the card.
    const qreal half = look.strokeWidth / 2;
    const QPainterPath shape = StudioShapes::continuousRoundedRect(card.adjusted(half, half, -half, -half),
                                                                   cornerRadius);

    // The shadow: black, 8 px soft, 3 px down, kept off the card so that a clear fill stays clear.
    {
        // The clip is for the shadow alone; without the restore below, the fill and the inner half
        // of the outline would be clipped away.
        painter.save();
        QPainterPath outside;
        outside.addRect(bounds);
        painter.setClipPath(outside.subtracted(shape));
        constexpr int layers = 8;
        const QRectF dropped = card.translated(0, 3);
        // Stacked translucent shapes stand in for a blur. They reach from 4 px beyond the dropped
        // card down to 0.5 px, and overlap most near the card, where the shadow is darkest. Each
        // has a fifth of the look's opacity (1.6 / 8), so 0.3 gives 0.06 a layer. With the 3 px
        // drop the shadow shows 7 px below the card and 1 px above.
        for (int layer = layers; layer >= 1; --layer) {
            const qreal spread = layer;
            const QPainterPath blur = StudioShapes::continuousRoundedRect(
                dropped.adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2), cornerRadius + spread / 2);
            painter.fillPath(blur, StudioPalette::withAlpha(Qt::black, look.shadowOpacity / layers * 1.6));
        }
        painter.restore();
    }
    painter.fillPath(shape, look.fill);
    painter.strokePath(shape, QPen(look.stroke, look.strokeWidth));
}

// The chrome drawn once for every card of the same size, place and look at `ratio`: a list draws many alike.
QPixmap cachedChrome(const QRectF& bounds, const QRectF& card, const SongLibraryRow::Look& look, qreal ratio)
{
    // Holds everything paintChrome reads. A new field of Look that changes the drawing has to join
    // the key, or cards would get each other's chrome. The position of `bounds` is left out
    // because the copy is drawn from its origin.
    const QString key = QStringLiteral("library-card:%1,%2:%3,%4,%5,%6:%7,%8,%9:%10,%11")
                            .arg(bounds.width())
                            .arg(bounds.height())
                            .arg(card.x())
                            .arg(card.y())
                            .arg(card.width())
                            .arg(card.height())
                            .arg(look.fill.rgba())
                            .arg(look.stroke.rgba())
                            .arg(look.strokeWidth)
                            .arg(look.shadowOpacity)
                            .arg(ratio);
    QPixmap chrome;
    if (QPixmapCache::find(key, &chrome)) return chrome;
    // Sized in device pixels: at a ratio of 2 a row of 600 by 90 gets 1200 by 180, and still draws
    // as 600 by 90.
    chrome = QPixmap((bounds.size() * ratio).toSize());
    chrome.setDevicePixelRatio(ratio);
    chrome.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished before the pixmap is shared
        // with the cache.
        QPainter painter(&chrome);
        painter.setRenderHint(QPainter::Antialiasing);
        paintChrome(painter, bounds.translated(-bounds.topLeft()), card.translated(-bounds.topLeft()), look);
    }
    // The cache may drop entries when it is full; a later miss simply draws the chrome again.
    QPixmapCache::insert(key, chrome);
    return chrome;
}

}  // namespace

QRectF paint(QPainter& painter, const QWidget& row, const QRectF& card, const SongLibraryRow::Look& look,
             const QString& tileSymbol, const QString& date, const QStringList& chips)
{
    const QRectF bounds(row.rect());
    // Drawn from the shared copy where it lands on whole device pixels, as it was drawn there.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    // Scaling or rotating the copy would blur it, so under such a transform the shapes are drawn
    // directly.
    if (painter.transform().type() <= QTransform::TxTranslate) {
        painter.drawPixmap(bounds.topLeft(), cachedChrome(bounds, card, look, ratio));
    } else {
        paintChrome(painter, bounds, card, look);
    }

    const QColor& bronze = StudioPalette::patinaBronze();
    const QColor& muted = StudioPalette::manuscriptMuted();

    // The tile, on a card wide enough for it and the text beside it: a narrow one gives the title its room.
    const bool showsTile = card.width() >= 2 * cardHorizontalPadding + tileSize + partSpacing + narrowestText;
    const QRectF tile(card.left() + cardHorizontalPadding, card.center().y() - tileSize / 2.0, tileSize, tileSize);
    // The limit comes to 2 * 16 + 48 + 18 + 220 = 318 px. On a narrower card the text starts at
    // the left padding instead.
    if (showsTile) {
        const QPainterPath tileShape = StudioShapes::continuousRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5),
                                                                           StudioRadius::control);
        painter.fillPath(tileShape, StudioPalette::withAlpha(StudioPalette::scoreBlack(), 0.62));
        painter.strokePath(tileShape, QPen(StudioPalette::withAlpha(bronze, 0.26), 1));
        const QSize symbol(StudioSymbolSize::large, StudioSymbolSize::large);
        painter.drawPixmap(QPointF(tile.center().x() - symbol.width() / 2.0, tile.center().y() - symbol.height() / 2.0),
                           StudioSymbols::pixmap(tileSymbol, symbol, bronze, row.devicePixelRatioF()));
    }

    // From the right: the date, then the chips, then what is left for the text.
    const QFont caption = StudioTypography::caption();
    const QFontMetrics captionMetrics(caption);
    const qreal right = card.right() - cardHorizontalPadding;
    const qreal textLeft = showsTile ? tile.right() + partSpacing : card.left() + cardHorizontalPadding;
    // A narrow card gives the text the room the date's box does not need.
    const qreal dateBoxWidth = right - dateWidth - partSpacing - textLeft >= narrowestText
        ? dateWidth
        : std::min(dateWidth, captionMetrics.horizontalAdvance(date) + 1);
    // With a tile the full 150 px is kept from a card width of 486: 82 to the text, 220 of text,
    // 18 of space, 150 for the date and 16 of padding. Below that the box shrinks to the date's
    // own width.
    const QRectF dateBox(right - dateBoxWidth, card.top(), dateBoxWidth, card.height());
    painter.setFont(caption);
    painter.setPen(muted);
    painter.drawText(dateBox, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, date);

    qsizetype shownChips = chips.size();
    const auto chipsWidth = [&](qsizetype count) {
        qreal width = 0;
        for (qsizetype index = 0; index < count; ++index)
            width += chipWidth(captionMetrics, chips[index]) + (index > 0 ? chipSpacing : 0);
        return width;
    };
    // Where the text ends with `count` chips shown. On a card 700 px wide from 0, the date starts
    // at 534 and the text at 82. Three chips of 80 px take 252 and leave 164 for the text, under
    // the 220 it needs; two take 166 and leave 250, so two are shown.
    const auto textRightFor = [&](qsizetype count) {
        return dateBox.left() - partSpacing - (count > 0 ? chipsWidth(count) + partSpacing : 0);
    };
    while (shownChips > 0 && textRightFor(shownChips) - textLeft < narrowestText) --shownChips;
    const qreal textRight = textRightFor(shownChips);

    // The inverse of textRightFor, so the last chip ends one part space before the date.
    qreal chipX = textRight + partSpacing;
    const qreal chipHeight = captionMetrics.height() + 8;
    for (qsizetype index = 0; index < shownChips; ++index) {
        const QString& tag = chips[index];
        const qreal width = chipWidth(captionMetrics, tag);
        const QRectF chip(chipX, card.center().y() - chipHeight / 2, width, chipHeight);
        const QPainterPath capsule = StudioShapes::continuousRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5),
                                                                         chipHeight / 2);
        painter.fillPath(capsule, StudioPalette::withAlpha(bronze, 0.09));
        painter.strokePath(capsule, QPen(StudioPalette::withAlpha(bronze, 0.18), 1));
        painter.setFont(caption);
        painter.setPen(muted);
        // The text box and the elision both leave out the 8 px at each end: a chip of 120 px has
        // 104 for its tag.
        painter.drawText(chip.adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextSingleLine,
                         captionMetrics.elidedText(tag, Qt::ElideRight, int(width - 16)));
        chipX += width + chipSpacing;
    }
    // On a very narrow card the date can reach past the start of the text; the width is then zero,
    // not negative.
    return QRectF(textLeft, card.top(), std::max<qreal>(0, textRight - textLeft), card.height());
}

QString paintTitle(QPainter& painter, const QRectF& line, const QString& title)
{
    const QFont font = StudioTypography::title3();
    const QFontMetrics metrics(font);
    painter.setFont(font);
    painter.setPen(StudioPalette::manuscriptIvory());
    const QString shown = metrics.elidedText(title, Qt::ElideRight, int(line.width()));
    painter.drawText(QRectF(line.left(), line.top(), line.width(), metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    // Equal to `title` when nothing was cut, which is what LibraryCard::setShownTitle compares to
    // decide on a tooltip.
    return shown;
}

// Measures and draws in the painter's current font, so the caller sets it first, and after paint
// and paintTitle, which both change it. Items chain through `x`: one 60 px wide drawn at 100
// leaves it at 168.
void paintFact(QPainter& painter, const QRectF& line, qreal& x, const QString& text, const QColor& colour)
{
    const qreal room = line.right() - x;
    if (room <= 0) return;
    const QFontMetrics metrics(painter.font());
    const QString shown = metrics.elidedText(text, Qt::ElideRight, int(room));
    painter.setPen(colour);
    painter.drawText(QRectF(x, line.top(), room, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    x += metrics.horizontalAdvance(shown) + factSpacing;
}

void paintFocus(QPainter& painter, const QRectF& card)
{
    // The corner radius shrinks by the same amount as the rectangle, which keeps the ring's
    // corners parallel to the card's.
    const qreal inset = StudioFocusRing::width + 1.5;
    StudioFocusRing::paint(painter, card.adjusted(inset, inset, -inset, -inset), cornerRadius - inset);
}

}  // namespace zoduze::LibraryCardPainter
