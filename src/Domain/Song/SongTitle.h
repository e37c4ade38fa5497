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

// What a song without a title is called: a title that is empty or only white space reads as this in the title
// field and in everything made from the song.
inline const QString untitled = QStringLiteral("Untitled song");

// `title`, or `untitled` when the title is blank.
QString orUntitled(const QString& title);

// The title as it reads among other text (a window's title, a list, a page's tab): in the order it was typed,
// its explicit embeddings, overrides and isolates dropped, so that none of them shows letters in reverse or
// turns the text after the title around; a title holding right-to-left letters is set in a first-strong
// isolate, so that the text around it keeps its own order.
QString isolated(const QString& title);

}  // namespace zoduze::SongTitle
