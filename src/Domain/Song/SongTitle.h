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

// The one rule for a title that is shown or written anywhere: the window's title, a toolbar, the library,
// menus and messages, every sheet an export writes, both packs and the review page. A line break or a tab
// reads as a space, so the title stays one line; control characters and explicit embeddings, overrides and
// isolates are dropped, and so is a right-to-left mark in a title without right-to-left letters, so that none
// of them shows letters in reverse, draws a box or turns the text after the title around; a title holding right-to-left letters is set in a first-strong isolate, so that the text
// around it keeps its own order; and a title with nothing visible (blank, or only invisible characters or
// marks without a letter) reads as `untitled`.
QString shown(const QString& title);

// The title by the same rule, without the isolate and without `untitled`: the text a file or folder is named
// after. Empty when nothing of it is visible.
QString plain(const QString& title);

// The title as a file or folder name: `plain` through the one file-name rule (FileName::safe), `fallback`
// when nothing of it can name a file.
QString fileName(const QString& title, const QString& fallback);

}  // namespace zoduze::SongTitle
