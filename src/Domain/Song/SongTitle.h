#pragma once

#include <QString>

// The one length rule for a song title, shared by every place that sets one.
namespace zoduze::SongTitle {

// Titles are kept to this many user-perceived characters, and the catalogue stores at most this many
// code points.
inline constexpr qsizetype maximumLength = 180;

// The title as stored: its first 180 grapheme clusters, then, while it still holds more than 180 code points,
// cut one more whole cluster from the end. Decomposed accents make a cluster hold several code points, so
// the cluster cut alone can leave a title that the catalogue refuses. The text is not trimmed; the result is
// empty only when the text is empty or its first cluster alone holds more than 180 code points.
QString fitted(const QString& text);

}  // namespace zoduze::SongTitle
