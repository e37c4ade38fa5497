#pragma once

#include "Domain/Coding/JsonCoding.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Notes, chord qualities, chord symbols and keys. Stored spellings use "#" and "b", display spellings
// "♯" and "♭". Parsers answer absent for text they do not accept and never throw.
namespace zoduze {

enum class AccidentalPreference { sharps, flats };

template <>
struct EnumTexts<AccidentalPreference> {
    static constexpr std::array names{"sharps", "flats"};
};

enum class MusicalMode { major, minor };

template <>
struct EnumTexts<MusicalMode> {
    static constexpr std::array names{"major", "minor"};
};

// "Major", "Minor".
QString displayName(MusicalMode mode);

enum class ChordQuality {
    major,
    minor,
    dominant7,
    major7,
    minor7,
    suspended2,
    suspended4,
    diminished,
    augmented,
    add9
};

template <>
struct EnumTexts<ChordQuality> {
    static constexpr std::array names{"major",      "minor",      "dominant7",  "major7",    "minor7",
                                      "suspended2", "suspended4", "diminished", "augmented", "add9"};
};

// The written form after the root: "" for major, "m", "7", "maj7", "m7", "sus2", "sus4", "dim", "aug", "add9".
QString suffix(ChordQuality quality);
QString displayName(ChordQuality quality);
// Lower-cases the whole text, then matches the known spellings exactly (no trimming), so "M" is minor.
std::optional<ChordQuality> parseChordQuality(const QString& text);

struct MusicalNote {
    QString letter;            // "A" to "G" for every note made here; a decoded note may hold anything
    long long accidental = 0;  // +1 per sharp, -1 per flat; -2 to 2 for every note made here

    // The checked initialiser: upper-cases the letter; absent unless it is A to G and the accidental -2 to 2.
    static std::optional<MusicalNote> make(const QString& letter, long long accidental);
    // A letter in either case and "", "#", "##", "b" or "bb" (or the sign characters), trimmed.
    static std::optional<MusicalNote> parse(const QString& text);
    // The note on `letter` within two semitones of the target pitch, else the sharp name of that pitch.
    static MusicalNote spelling(const QString& letter, long long targetSemitone);

    // Pitch class 0 to 11; a letter outside A to G counts as 0.
    int semitone() const;
    QString asciiName() const;
    QString displayName() const;
    QString id() const { return asciiName(); }
    // Always respells into the preferred name table, even by 0 semitones.
    MusicalNote transposed(long long semitones, AccidentalPreference preference) const;

    friend bool operator==(const MusicalNote&, const MusicalNote&);
};

struct ChordSymbol {
    MusicalNote root;
    std::optional<ChordQuality> quality;
    QString rawQuality;  // the text after the root as written; the quality's suffix when built from one
    std::optional<MusicalNote> bass;

    static ChordSymbol make(MusicalNote root, ChordQuality quality, std::optional<MusicalNote> bass = std::nullopt);
    // At most 64 characters after trimming; an unknown quality still parses, with `quality` absent.
    static std::optional<ChordSymbol> parse(const QString& text);

    QString symbol() const;
    QString displaySymbol() const;
    bool isRecognized() const { return quality.has_value(); }
    // Root and bass move; the quality text is kept as written.
    ChordSymbol transposed(long long semitones, AccidentalPreference preference) const;

    friend bool operator==(const ChordSymbol&, const ChordSymbol&);
};

struct DiatonicChord;

struct MusicalKey {
    MusicalNote tonic;
    MusicalMode mode = MusicalMode::major;

    // A note followed by nothing, "maj", "major", "m", "min" or "minor" in any case.
    static std::optional<MusicalKey> parse(const QString& text);

    // Flats exactly when the tonic carries a flat.
    AccidentalPreference preference() const;
    // "F#m", "Bb", "C".
    QString storageValue() const;
    // "F♯ minor", "B♭ major".
    QString displayName() const;
    MusicalKey transposed(long long semitones) const;

    // The seven triads of the key, each root on its own letter (DiatonicChords.h).
    QList<DiatonicChord> diatonicChords() const;
    // The key whose shapes sound in this key with a capo on that fret; a negative capo counts as 0.
    MusicalKey capoShapeKey(long long capo) const;

    friend bool operator==(const MusicalKey&, const MusicalKey&);
};

size_t qHash(const MusicalNote& note, size_t seed = 0) noexcept;
size_t qHash(const ChordSymbol& chord, size_t seed = 0) noexcept;
size_t qHash(const MusicalKey& key, size_t seed = 0) noexcept;
inline size_t qHash(AccidentalPreference value, size_t seed = 0) noexcept
{
    return ::qHash(int(value), seed);
}
inline size_t qHash(MusicalMode value, size_t seed = 0) noexcept
{
    return ::qHash(int(value), seed);
}
inline size_t qHash(ChordQuality value, size_t seed = 0) noexcept
{
    return ::qHash(int(value), seed);
}

Json::Value toJson(const MusicalNote&, const Json::DateCoding& = {});
Json::Value toJson(const ChordSymbol&, const Json::DateCoding& = {});
Json::Value toJson(const MusicalKey&, const Json::DateCoding& = {});
// Any letter and any accidental are taken as they are.
void fromJson(const Json::Value&, MusicalNote&, const Json::DateCoding&);
void fromJson(const Json::Value&, ChordSymbol&, const Json::DateCoding&);
void fromJson(const Json::Value&, MusicalKey&, const Json::DateCoding&);

}  // namespace zoduze

template <>
struct std::hash<zoduze::MusicalNote> {
    size_t operator()(const zoduze::MusicalNote& note) const noexcept { return zoduze::qHash(note); }
};

template <>
struct std::hash<zoduze::ChordSymbol> {
    size_t operator()(const zoduze::ChordSymbol& chord) const noexcept { return zoduze::qHash(chord); }
};

template <>
struct std::hash<zoduze::MusicalKey> {
    size_t operator()(const zoduze::MusicalKey& key) const noexcept { return zoduze::qHash(key); }
};
