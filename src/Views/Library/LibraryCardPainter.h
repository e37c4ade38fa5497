#pragma once

#include "DesignSystem/StudioMeasures.h"
#include "Views/Library/SongLibraryRow.h"

#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

class QColor;
class QFontMetrics;
class QPainter;
class QWidget;

// The drawing the library's cards share, songs and Ideas alike: the card with its shadow, the symbol tile on
// the left, the date on the right, the tag chips before it, and the text column in what is left.
namespace zoduze::LibraryCardPainter {

inline constexpr int verticalPadding = 14;
inline constexpr int tileSize = 48;
inline constexpr int lineSpacing = 6;
inline constexpr qreal cornerRadius = StudioRadius::card;
// The title is set in `StudioTypography::title3()`, the date and chips in `caption()`; the fact line under the
// title in this.
QFont factsFont();

// Paints the card `card` of `row` in `look`: its shadow, fill and outline, the tile with the symbol
// `tileSymbol`, `date` on the right and as many of `chips` as leave the text its narrowest width. Returns the
// text column: from the tile to the chips, as high as the card.
QRectF paint(QPainter& painter, const QWidget& row, const QRectF& card, const SongLibraryRow::Look& look,
             const QString& tileSymbol, const QString& date, const QStringList& chips);

// The title in one line at the top of `line`, elided to its width, in ivory. Returns the text drawn.
QString paintTitle(QPainter& painter, const QRectF& line, const QString& title);

// One item of a fact line at `x` on `line`, elided to what is left of it, in `colour`; moves `x` past it and
// the space after it. Nothing is drawn once the line is full.
void paintFact(QPainter& painter, const QRectF& line, qreal& x, const QString& text, const QColor& colour);

// The focus ring inside the card: the selected look also shows where the keyboard is, and the ring tells the
// two apart.
void paintFocus(QPainter& painter, const QRectF& card);

}  // namespace zoduze::LibraryCardPainter
