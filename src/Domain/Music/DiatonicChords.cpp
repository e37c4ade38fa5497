/*
 * Builds the seven triads of a major or natural minor key, and converts chords between the shape
 * fingered behind a capo and the chord that sounds. Roots come from pairing a letter with a pitch,
 * which keeps the spelling in the key.
 */
#include "Domain/Music/DiatonicChords.h"

#include <algorithm>
#include <array>

namespace zoduze {

namespace {

// The offset counts semitones up from the tonic; the numeral points to a static literal.
struct Degree {
    int offset;
    ChordQuality quality;
    const char16_t* numeral;
};

constexpr std::array<Degree, 7> majorDegrees{{
    {0, ChordQuality::major, u"I"},
    {2, ChordQuality::minor, u"ii"},
    {4, ChordQuality::minor, u"iii"},
    {5, ChordQuality::major, u"IV"},
    {7, ChordQuality::major, u"V"},
    {9, ChordQuality::minor, u"vi"},
    {11, ChordQuality::diminished, u"vii\u00B0"},
}};

// The natural minor scale: a minor fifth and a major triad on the flattened seventh.
constexpr std::array<Degree, 7> minorDegrees{{
    {0, ChordQuality::minor, u"i"},
    {2, ChordQuality::diminished, u"ii\u00B0"},
    {3, ChordQuality::major, u"III"},
    {5, ChordQuality::minor, u"iv"},
    {7, ChordQuality::minor, u"v"},
    {8, ChordQuality::major, u"VI"},
    {10, ChordQuality::major, u"VII"},
}};

constexpr std::array<char16_t, 7> letterCycle{u'C', u'D', u'E', u'F', u'G', u'A', u'B'};

// A negative capo counts as none, so it cannot reverse the direction of a conversion.
long long clampedCapo(long long capo)
{
    return std::max(capo, 0LL);
}

}  // namespace

bool operator==(const DiatonicChord& a, const DiatonicChord& b)
{
    return a.degree == b.degree && Same::value(a.romanNumeral, b.romanNumeral) && a.chord == b.chord;
}

QList<DiatonicChord> MusicalKey::diatonicChords() const
{
    // Every degree takes the next letter, so the roots follow the key signature, not the name tables.
    size_t start = 0;
    // The size test guards letter[0]. A tonic letter outside the cycle leaves start at 0, which is
    // C.
    if (tonic.letter.size() == 1) {
        const auto found = std::find(letterCycle.begin(), letterCycle.end(), tonic.letter[0].unicode());
        if (found != letterCycle.end()) start = size_t(found - letterCycle.begin());
    }
    const int tonicPitch = tonic.semitone();
    const auto& degrees = mode == MusicalMode::major ? majorDegrees : minorDegrees;

    QList<DiatonicChord> chords;
    chords.reserve(7);
    for (size_t i = 0; i < degrees.size(); ++i) {
        const Degree& degree = degrees[i];
        // In G major the seventh degree takes letter (4 + 6) % 7 = 3, F, at 11 semitones above G,
        // so its root is F sharp and not G flat.
        const QString letter = QChar(letterCycle[(start + i) % letterCycle.size()]);
        const MusicalNote root = MusicalNote::spelling(letter, tonicPitch + degree.offset);
        chords.append(
            DiatonicChord{int(i) + 1, QString::fromUtf16(degree.numeral), ChordSymbol::make(root, degree.quality)});
    }
    return chords;
}

namespace CapoChordLogic {

ChordSymbol shape(const ChordSymbol& chord, long long capo, AccidentalPreference preference)
{
    // A capo raises the pitch, so the shape lies lower: D sounding with capo 2 is fingered as C.
    return chord.transposed(-clampedCapo(capo), preference);
}

ChordSymbol sounding(const ChordSymbol& shape, long long capo, AccidentalPreference preference)
{
    // Reverses shape() for the same capo: a C shape with capo 2 sounds as D.
    return shape.transposed(clampedCapo(capo), preference);
}

}  // namespace CapoChordLogic

}  // namespace zoduze
