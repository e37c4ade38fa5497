/*
 * Turns a section's chord texts into ASCII symbols, a single chord into MIDI notes and a time
 * signature into a beat count. Chord text goes through ChordSymbol::parse, and text that fails is
 * left out or answered as absent. A listed chord may still have no voicing, because only voicing()
 * demands a known quality.
 */
#include "Domain/Music/MusicalSketchLogic.h"

#include "Domain/Music/MusicTheory.h"

#include <limits>

namespace zoduze {

QString displayName(ChordVoicingStyle style)
{
    return style == ChordVoicingStyle::piano ? QStringLiteral("Piano") : QStringLiteral("Guitar");
}

bool operator==(const ChordVoicing& a, const ChordVoicing& b)
{
    return Same::value(a.symbol, b.symbol) && a.style == b.style && a.midiNotes == b.midiNotes;
}

namespace MusicalSketchLogic {

namespace {

QList<int> intervals(ChordQuality quality)
{
    // Semitones above the root, which must come first because voicing() doubles the first note.
    // The 14 of add9 is a ninth, an octave plus 2.
    switch (quality) {
    case ChordQuality::major: return {0, 4, 7};
    case ChordQuality::minor: return {0, 3, 7};
    case ChordQuality::dominant7: return {0, 4, 7, 10};
    case ChordQuality::major7: return {0, 4, 7, 11};
    case ChordQuality::minor7: return {0, 3, 7, 10};
    case ChordQuality::suspended2: return {0, 2, 7};
    case ChordQuality::suspended4: return {0, 5, 7};
    case ChordQuality::diminished: return {0, 3, 6};
    case ChordQuality::augmented: return {0, 4, 8};
    case ChordQuality::add9: return {0, 4, 7, 14};
    }
    return {};
}

// MIDI numbers of pitch class 0 for the chord's root and for a slash bass.
struct Register {
    int root;
    int bass;
};

Register registerOf(ChordVoicingStyle style)
{
    return style == ChordVoicingStyle::piano ? Register{60, 36} : Register{48, 40};
}

// An optional sign and decimal digits only, as a whole; no spaces.
std::optional<long long> parseInteger(QStringView text)
{
    bool negative = false;
    if (text.startsWith(u'+') || text.startsWith(u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    // Catches a sign with nothing after it; a second sign fails the digit test below.
    if (text.isEmpty()) return std::nullopt;
    long long magnitude = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        // Tested before multiplying, so that ten times the value plus a digit of up to 9 still
        // fits.
        if (magnitude > (std::numeric_limits<long long>::max() - 9) / 10) return std::nullopt;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
    }
    return negative ? -magnitude : magnitude;
}

}  // namespace

QList<QString> chordSymbols(const SongSection& section)
{
    QList<QString> symbols;
    for (const SongLine& line : section.lines) {
        for (const SongSegment& segment : line.segments) {
            if (!segment.chord) continue;
            // The parsed symbol is stored, not the source text, so " B♭m " is listed as "Bbm".
            if (auto chord = ChordSymbol::parse(*segment.chord)) symbols.append(chord->symbol());
        }
    }
    return symbols;
}

std::optional<ChordVoicing> voicing(const QString& chordText, ChordVoicingStyle style)
{
    const auto chord = ChordSymbol::parse(chordText);
    if (!chord || !chord->quality) return std::nullopt;
    const Register anchors = registerOf(style);
    // G7 on piano starts at 7 + 60 = 67 and gives 67, 71, 74, 77.
    const int root = chord->root.semitone() + anchors.root;
    QList<int> notes;
    for (int interval : intervals(*chord->quality)) notes.append(root + interval);
    // Must run before a bass is put in front, while the first note is still the root. Am gives 57,
    // 60, 64 and then 69.
    if (style == ChordVoicingStyle::guitar && notes.size() >= 3) notes.append(notes.first() + 12);
    // The bass is never merged with the chord tones: it always sounds first, below them.
    if (chord->bass) notes.prepend(chord->bass->semitone() + anchors.bass);
    return ChordVoicing{chord->symbol(), style, notes};
}

int beatsPerBar(const std::optional<QString>& timeSignature)
{
    if (!timeSignature) return 4;
    // Leading slashes are skipped: "/3/4" counts 3, and a text of slashes alone falls back to 4.
    QStringView rest = *timeSignature;
    while (rest.startsWith(u'/')) rest = rest.sliced(1);
    if (rest.isEmpty()) return 4;
    const qsizetype slash = rest.indexOf(u'/');
    const auto beats = parseInteger(slash < 0 ? rest : rest.first(slash));
    // The range is checked before narrowing to int. "6/8" gives 6, while "15/8", "0/4" and " 3/4"
    // with its leading space give 4.
    return beats && *beats >= 1 && *beats <= 12 ? int(*beats) : 4;
}

}  // namespace MusicalSketchLogic

}  // namespace zoduze
