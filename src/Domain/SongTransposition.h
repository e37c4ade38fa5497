#pragma once

#include "Domain/SongDocument.h"

namespace zoduze::SongDocumentLogic {

// A note text moved by semitones and named from the sharp or flat table; text that is not a note comes back.
QString transposeNote(const QString& text, long long semitones, bool preferFlats);
// A chord text with root and bass moved; without a preference, flats exactly when the root carries a flat.
// Text that is not a chord comes back unchanged.
QString transposeChord(const QString& text, long long semitones, std::optional<bool> preferFlats);
// The key property and every chord (alternatives included) moved; names follow the key's own preference.
ZoduzeSongDocumentV1 transpose(const ZoduzeSongDocumentV1& document, long long semitones);

}  // namespace zoduze::SongDocumentLogic
