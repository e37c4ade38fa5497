/*
 * Moves notes, chords and whole song documents up or down by semitones and settles whether the
 * results are spelt with sharps or flats. Text that does not parse as a note or chord comes back
 * as it was. A whole document is changed on a copy: its key is read first, since that decides the
 * spelling, and the spelling is then used for the chords of section lines and of their
 * alternatives.
 */
#include "Domain/Song/SongDocumentLogic.h"

#include "Domain/Music/MusicTheory.h"
#include "Domain/Song/ChordPro.h"

namespace zoduze::SongDocumentLogic {

namespace {

AccidentalPreference preferenceFor(bool preferFlats)
{
    return preferFlats ? AccidentalPreference::flats : AccidentalPreference::sharps;
}

// Chords that do not parse ("N.C.") stay as written.
void transposeChords(QList<SongSegment>& segments, long long semitones, AccidentalPreference preference)
{
    for (SongSegment& segment : segments) {
        if (!segment.chord) continue;
        if (auto chord = ChordSymbol::parse(*segment.chord))
            segment.chord = chord->transposed(semitones, preference).symbol();
    }
}

}  // namespace

QString transposeNote(const QString& text, long long semitones, bool preferFlats)
{
    const auto note = MusicalNote::parse(text);
    if (!note) return text;
    return note->transposed(semitones, preferenceFor(preferFlats)).asciiName();
}

QString transposeChord(const QString& text, long long semitones, std::optional<bool> preferFlats)
{
    const auto chord = ChordSymbol::parse(text);
    if (!chord) return text;
    // Without a caller's choice the chord's own root decides: a flat root such as Bb stays with
    // flats, while a natural or sharp root takes sharps.
    const bool flats = preferFlats.value_or(chord->root.accidental < 0);
    return chord->transposed(semitones, preferenceFor(flats)).symbol();
}

ZoduzeSongDocumentV1 transpose(const ZoduzeSongDocumentV1& document, long long semitones)
{
    ZoduzeSongDocumentV1 result = document;
    auto preference = AccidentalPreference::sharps;
    if (result.properties.key) {
        if (const auto key = MusicalKey::parse(*result.properties.key)) {
            // The spelling comes from the key as written, before it is moved. With no key, or one
            // that does not parse, sharps are used and the key text stays.
            preference = key->preference();
            result.properties.key = key->transposed(semitones).storageValue();
        }
    }

    for (SongBlock& block : result.blocks) {
        SongSection* section = block.section();
        if (!section) continue;
        for (SongLine& line : section->lines) {
            transposeChords(line.segments, semitones, preference);
            if (!line.alternatives) continue;
            for (SongLineAlternative& alternative : *line.alternatives) {
                // An alternative holds its chords inside its text, as in "[Am]Hello", so it is
                // split into segments, moved and joined again. The new id serves only this
                // temporary line.
                SongLine parsed = ChordPro::parseInlineLine(alternative.inlineChordText, Text::newUuid());
                transposeChords(parsed.segments, semitones, preference);
                alternative.inlineChordText = parsed.inlineChordText();
            }
        }
    }
    return result;
}

}  // namespace zoduze::SongDocumentLogic
