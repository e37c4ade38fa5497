#pragma once

#include <QString>
#include <QStringView>

#include <functional>

// The one rule by which a text (a song's title, a version's name, a file's name) names a file or a folder,
// wherever the program makes one: the audio store, project and idea packages, the archive intake, hand-off
// exports and both packs. The same text is named alike everywhere.
namespace zoduze::FileName {

// The most bytes of UTF-8 a name made by `safe` holds: a name with the prefix or suffix a store or a pack
// puts around it ("<UUID>-", " - Review", a staging suffix) still fits the 255 bytes a file system takes.
inline constexpr qsizetype maximumBytes = 100;

// Whether the character may stand in a file name everywhere: no control or invisible formatting
// character (a right-to-left override would disguise an extension), no line break, and none of
// / \ : * ? " < > |.
bool isPortable(char32_t c);

// `text` with every user-perceived character that `keeps` refuses replaced, each run of them by one "-".
// A character stays whole or goes whole: an emoji sequence is never cut at its joiners, and a mark never
// stays behind when its letter goes. A character on white space counts as that space alone, since the marks
// it carries would show nowhere once the space is trimmed or collapsed.
QString replacingCharacters(const QString& text, const std::function<bool(QStringView character)>& keeps);

// `text` as a name: every run of user-perceived characters that are not portable or do not begin visibly
// becomes one "-" (the joiners inside an emoji sequence or a word are part of it and stay); runs of "-" with
// only spaces between them collapse to one "-", runs of white space to one space; leading and trailing white
// space and "-", leading dots (a name starting with one is hidden) and trailing dots go; at most
// `maximumBytes` bytes, cut between user-perceived characters, an extension of a few letters (".m4a") kept
// whole and the part before it cut instead; a reserved device name ("con", "nul", "com1", ...) gets a "_".
// `fallback` when nothing is left.
QString safe(const QString& text, const QString& fallback);

}  // namespace zoduze::FileName
