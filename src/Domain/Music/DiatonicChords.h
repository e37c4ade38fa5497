#pragma once

#include "Domain/Music/MusicTheory.h"

// The triads of a key and the chord shapes a guitarist fingers with a capo. MusicalKey::diatonicChords()
// and MusicalKey::capoShapeKey() are declared with the key; this header gives the chord record.
namespace zoduze {

struct DiatonicChord {
    int degree = 1;        // 1 to 7
    QString romanNumeral;  // case and "°" show the quality: "ii", "IV", "vii°"
    ChordSymbol chord;     // root on the degree's own letter, no bass

    int id() const { return degree; }

    friend bool operator==(const DiatonicChord&, const DiatonicChord&);
};

namespace CapoChordLogic {
// The chord to finger so that `chord` sounds with a capo on that fret; a negative capo counts as 0.
ChordSymbol shape(const ChordSymbol& chord, long long capo, AccidentalPreference preference);
// The chord that sounds when `shape` is fingered with a capo on that fret; a negative capo counts as 0.
ChordSymbol sounding(const ChordSymbol& shape, long long capo, AccidentalPreference preference);
}  // namespace CapoChordLogic

}  // namespace zoduze
