#pragma once

#include <QString>
#include <QStringView>

#include <functional>

// Names of the files and folders a hand-off writes: readable in any script, and valid on the systems the
// people it goes to use.
namespace zoduze::ExportNames {

// The most bytes one file or folder name may hold on the file systems a hand-off is written to and read
// from: every name an export makes, its staging and backup names included, stays within it.
inline constexpr qsizetype maximumNameBytes = 255;

// Whether the character may stand in a file name everywhere: no control or invisible formatting
// character (a right-to-left override would disguise an extension), no line break, and none of
// / \ : * ? " < > |.
bool isPortable(char32_t c);

// `text` with every user-perceived character that `keeps` refuses replaced, each run of them by one "-".
// A character stays whole or goes whole: an emoji sequence is never cut at its joiners, and a mark never
// stays behind when its letter goes. A character on white space counts as that space alone, since the marks
// it carries would show nowhere once the space is trimmed or collapsed.
QString replacingCharacters(const QString& text, const std::function<bool(QStringView character)>& keeps);

// The text with the accents of Latin letters dropped ("Café" gives "Cafe"); the marks of other scripts,
// which are part of their letters, stay.
QString withoutLatinAccents(const QString& text);

// `name` made valid everywhere: every run of user-perceived characters that are not portable (or do not
// begin visibly) becomes one "-" (the joiners inside an emoji sequence or a word are part of it and stay),
// runs of "-" with only spaces between them collapse to one "-", runs of white space to one space; leading
// and trailing white space and "-", leading dots (a name starting with one is hidden) and trailing dots go;
// a reserved device name ("con", "nul", "com1", ...) gets a "_"; at most `maxBytes` bytes of UTF-8, cut
// between user-perceived characters. `fallback` when nothing is left.
QString portable(const QString& name, const QString& fallback, qsizetype maxBytes = 200);

// `name` cut to at most `maxBytes` bytes of UTF-8 between user-perceived characters; an extension of a
// few letters (".m4a") stays whole and the part before it is cut instead.
QString withinBytes(const QString& name, qsizetype maxBytes);

// `base` for a blank text; for any other text `base` + "-" + eight hex digits of the text's digest, so
// that two songs whose names fold to nothing still get names of their own.
QString distinguishingFallback(const QString& base, const QString& text);

// `fileName` in `folderPath` when nothing is there, else the first free "<stem>-2.<extension>",
// "<stem>-3.<extension>", ... : an export never replaces a file it did not write.
QString unusedPath(const QString& folderPath, const QString& fileName);

}  // namespace zoduze::ExportNames
