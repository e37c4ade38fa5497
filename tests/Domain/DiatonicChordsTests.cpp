/*
 * Checks the seven chords built on a key, their spelling and numerals, and how a capo moves keys
 * and chords. Text is parsed into keys and chords by the helpers, passed through the domain calls,
 * and compared as symbols or values. Shapes go down by the capo and sounding chords go up by it,
 * so the two undo each other when given the same capo and accidental preference.
 */
#include "Domain/Music/DiatonicChords.h"

#include <gtest/gtest.h>

#include <climits>

using namespace zoduze;

namespace {

// Bad text records a failure and yields a default key, so the test runs on; an ASSERT could not be
// used in a function that returns a value.
MusicalKey key(const char* text)
{
    auto parsed = MusicalKey::parse(QString::fromUtf8(text));
    if (!parsed) ADD_FAILURE() << "not a key: " << text;
    return parsed.value_or(MusicalKey{});
}

ChordSymbol chord(const char* text)
{
    auto parsed = ChordSymbol::parse(QString::fromUtf8(text));
    if (!parsed) ADD_FAILURE() << "not a chord: " << text;
    return parsed.value_or(ChordSymbol{});
}

QString symbols(const QList<DiatonicChord>& chords)
{
    QStringList names;
    for (const DiatonicChord& entry : chords) names << entry.chord.symbol();
    return names.join(u' ');
}

}  // namespace

TEST(DiatonicChords, FollowTheKeySignature)
{
    struct Row {
        MusicalKey key;
        const char* chords;
    };
    // Apart from the B## row, each scale takes the seven letters in turn, so Ebm has Cb and not B.
    // In B## major the second degree would be C###, hence D#m.
    const Row rows[] = {
        {key("C"), "C Dm Em F G Am Bdim"},
        {key("Am"), "Am Bdim C Dm Em F G"},
        {key("Ebm"), "Ebm Fdim Gb Abm Bbm Cb Db"},
        {key("B"), "B C#m D#m E F# G#m A#dim"},
        {key("Db"), "Db Ebm Fm Gb Ab Bbm Cdim"},
        {key("F#"), "F# G#m A#m B C# D#m E#dim"},
        {key("G♭"), "Gb Abm Bbm Cb Db Ebm Fdim"},
        {key("Fb"), "Fb Gbm Abm Bbb Cb Dbm Ebdim"},
        {key("E#"), "E# F##m G##m A# B# C##m D##dim"},
        // Two sharps on the tonic: degrees that would need three signs fall back to the sharp names.
        {MusicalKey{{QStringLiteral("B"), 2}, MusicalMode::major}, "B## D#m Fm E## G# A#m Cdim"},
        // A decoded tonic on a letter outside A to G starts the letters at C.
        {MusicalKey{{QStringLiteral("x"), 2}, MusicalMode::major}, "C## D##m E##m F## G## A##m B##dim"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key.storageValue().toStdString());
        const QList<DiatonicChord> chords = row.key.diatonicChords();
        EXPECT_EQ(symbols(chords), QString::fromUtf8(row.chords));
        for (qsizetype i = 0; i < chords.size(); ++i) {
            const ChordSymbol& entry = chords[i].chord;
            EXPECT_EQ(chords[i].degree, i + 1);
            EXPECT_EQ(chords[i].id(), i + 1);
            EXPECT_TRUE(entry.isRecognized());
            EXPECT_FALSE(entry.bass);
            EXPECT_EQ(entry.symbol(), entry.root.asciiName() + suffix(*entry.quality));
        }
    }
}

TEST(DiatonicChords, Numerals)
{
    // Lower case marks minor and diminished chords, the latter with a degree sign. A minor key
    // keeps its natural seventh, giving v and VII.
    auto numerals = [](const MusicalKey& key) {
        QStringList list;
        for (const DiatonicChord& entry : key.diatonicChords()) list << entry.romanNumeral;
        return list.join(u' ');
    };
    EXPECT_EQ(numerals(key("C")), QString::fromUtf8("I ii iii IV V vi vii°"));
    EXPECT_EQ(numerals(key("Am")), QString::fromUtf8("i ii° III iv v VI VII"));
    EXPECT_EQ(key("Am").diatonicChords()[1].chord,
              ChordSymbol::make(*MusicalNote::parse(QStringLiteral("B")), ChordQuality::diminished));
}

TEST(CapoShapes, KeysAndChords)
{
    struct KeyRow {
        const char* key;
        long long capo;
        const char* shape;
    };
    // The shape lies capo semitones below the key, so Bbm at 3 is Gm. Negative capos leave the key
    // as it is, and whole octaves cancel: LLONG_MAX leaves 7 after division by 12, and C down 7 is
    // F.
    const KeyRow keyRows[] = {
        {"E", 2, "D"},  {"Eb", 1, "D"},   {"C", 1, "B"},    {"Bbm", 3, "Gm"},      {"Bb", -3, "Bb"},
        {"E#", 0, "F"}, {"Ab", 12, "Ab"}, {"G#", 12, "G#"}, {"C", LLONG_MAX, "F"}, {"C", LLONG_MIN, "C"},
    };
    for (const KeyRow& row : keyRows) {
        SCOPED_TRACE(::testing::Message() << row.key << " capo " << row.capo);
        EXPECT_EQ(key(row.key).capoShapeKey(row.capo), key(row.shape));
    }

    const auto sharps = AccidentalPreference::sharps;
    const auto flats = AccidentalPreference::flats;
    EXPECT_EQ(CapoChordLogic::shape(chord("G"), 2, sharps), chord("F"));
    EXPECT_EQ(CapoChordLogic::sounding(chord("D"), 2, sharps), chord("E"));
    // The bass moves with the root: A down 3 is Gb, G down 3 is E.
    EXPECT_EQ(CapoChordLogic::shape(chord("Am7/G"), 3, flats).symbol(), QStringLiteral("Gbm7/E"));
    EXPECT_EQ(CapoChordLogic::shape(chord("E#"), 0, sharps), chord("F"));
    EXPECT_EQ(CapoChordLogic::shape(chord("Dsus"), -5, sharps), chord("Dsus"));
    EXPECT_EQ(CapoChordLogic::sounding(chord("Dsus"), -5, sharps), chord("Dsus"));
    // Twelve frets keep the pitch, yet the root is still respelled by the preference.
    EXPECT_EQ(CapoChordLogic::shape(chord("C#m"), 12, flats), chord("Dbm"));
    // The largest capo neither overflows nor breaks the round trip.
    for (long long capo : {0LL, 1LL, 7LL, 12LL, LLONG_MAX}) {
        SCOPED_TRACE(capo);
        // At capo 7 this becomes Ebmaj7/G, and going up 7 restores it.
        const ChordSymbol shaped = CapoChordLogic::shape(chord("Bbmaj7/D"), capo, flats);
        EXPECT_EQ(CapoChordLogic::sounding(shaped, capo, flats), chord("Bbmaj7/D"));
    }
    EXPECT_EQ(CapoChordLogic::sounding(chord("C"), LLONG_MAX, sharps), chord("G"));
}
