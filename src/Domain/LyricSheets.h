#pragma once

#include "Domain/SongDocument.h"

namespace zoduze::SongDocumentLogic {

// Title, the properties that are set, then each section as an upper-cased label and its lyrics without
// chords. Ends with exactly one line break; nothing is escaped.
QString plainText(const ZoduzeSongDocumentV1& document, const std::optional<QString>& title);
// The same sheet in Markdown: "# " title, the properties as a list, "## " labels as written, and each line
// in inline-chord form ending in a hard line break.
QString markdown(const ZoduzeSongDocumentV1& document, const std::optional<QString>& title);

// A tempo as every sheet shows it: a whole number, halves rounded away from zero, never "-0". A tempo that
// is not finite has no number to show.
std::optional<QString> roundedTempo(double tempo);

}  // namespace zoduze::SongDocumentLogic
