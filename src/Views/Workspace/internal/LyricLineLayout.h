#pragma once

#include <QList>
#include <QString>

#include <utility>

class QTextLayout;

namespace zoduze::LyricLineLayout {

// The chord tokens set in the monospaced face, a little smaller than the lyric they stand in.
inline constexpr int chordTokenSize = 14;

// The chord tokens of a line's text as the token style marks them: start and length of each.
QList<std::pair<int, int>> chordTokenRanges(const QString& text);

// Breaks `layout` (between beginLayout and endLayout) into rows of `width`, one under the other from the
// layout's top, each a whole number of pixels tall, and gives their height. A chord token never wraps inside
// itself ("[D/" over "F#]"): the row ends in front of it instead, unless the token starts the row and is wider
// than it. The painted line and its editor break alike, so that the text stays where it was when the editor takes
// the painted line's place.
qreal breakIntoRows(QTextLayout& layout, qreal width, const QList<std::pair<int, int>>& tokens);

}  // namespace zoduze::LyricLineLayout
