#pragma once

#include <QString>

// Names of the files and folders a hand-off writes: readable in any script, and valid on the systems the
// people it goes to use. Each is made by the one file-name rule (FileName::safe).
namespace zoduze::ExportNames {

// The most bytes one file or folder name may hold on the file systems a hand-off is written to and read
// from: every name an export makes, its staging and backup names included, stays within it.
inline constexpr qsizetype maximumNameBytes = 255;

// The text with the accents of Latin letters dropped ("Café" gives "Cafe"); the marks of other scripts,
// which are part of their letters, stay.
QString withoutLatinAccents(const QString& text);

// `base` for a blank text; for any other text `base` + "-" + eight hex digits of the text's digest, so
// that two songs whose names fold to nothing still get names of their own.
QString distinguishingFallback(const QString& base, const QString& text);

// `fileName` in `folderPath` when nothing is there, else the first free "<stem>-2.<extension>",
// "<stem>-3.<extension>", ... : an export never replaces a file it did not write.
QString unusedPath(const QString& folderPath, const QString& fileName);

}  // namespace zoduze::ExportNames
