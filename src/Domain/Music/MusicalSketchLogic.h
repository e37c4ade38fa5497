#pragma once

#include "Domain/Coding/JsonCoding.h"
#include "Domain/Song/ZoduzeSongDocument.h"

#include <QList>
#include <QString>

#include <optional>

namespace zoduze {

enum class ChordVoicingStyle { piano, guitar };

template <>
struct EnumTexts<ChordVoicingStyle> {
    static constexpr std::array names{"piano", "guitar"};
};

// "Piano", "Guitar".
QString displayName(ChordVoicingStyle style);

// A chord laid out as MIDI note numbers (60 is middle C): a slash bass first, then the chord tones
// from the root upwards; on guitar the root is doubled an octave up at the end.
struct ChordVoicing {
    QString symbol;  // the chord's ASCII spelling after parsing
    ChordVoicingStyle style = ChordVoicingStyle::piano;
    QList<int> midiNotes;

    friend bool operator==(const ChordVoicing&, const ChordVoicing&);
};

// What the session console's tone player needs to loop a section's chords and count bars.
namespace MusicalSketchLogic {

// The chords of the section's segments in order, repeats kept; chords that do not parse are left out.
QList<QString> chordSymbols(const SongSection& section);
// Absent for a chord that does not parse or whose quality is not one of the known ten.
std::optional<ChordVoicing> voicing(const QString& chord, ChordVoicingStyle style);
// The upper number of the time signature when it is 1 to 12, else 4.
int beatsPerBar(const std::optional<QString>& timeSignature);

}  // namespace MusicalSketchLogic

}  // namespace zoduze
