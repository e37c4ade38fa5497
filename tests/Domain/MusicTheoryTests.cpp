/*
 * Notes, chord symbols and keys are parsed, named, transposed, written as JSON and hashed here,
 * mostly from tables of text and expected result. Parsing is strict and gives an empty optional
 * for text it refuses, whereas direct construction and JSON decoding take a note as it is.
 * Arithmetic therefore has to give defined results even for extreme accidentals and steps. Chords
 * and keys build on notes: transposing moves the notes inside them and leaves the quality or mode
 * alone.
 */
#include "Domain/Music/MusicTheory.h"

#include <QSet>

#include <gtest/gtest.h>

#include <climits>
#include <unordered_set>

using namespace zoduze;

namespace {

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// A bad literal is recorded as a failure and a default note is returned, so the test goes on. A
// fatal assertion could not be used, because it needs a function that returns void.
MusicalNote note(const char* text)
{
    auto parsed = MusicalNote::parse(u8(text));
    if (!parsed) ADD_FAILURE() << "not a note: " << text;
    return parsed.value_or(MusicalNote{});
}

// Sorted keys and no indentation give one fixed byte sequence, so results can be compared with a
// literal.
QByteArray compactJson(const Json::Value& value)
{
    return Json::write(value, {.sortedKeys = true, .escapeSlashes = false, .indented = false});
}

// Handles a bad literal as note() does. The default chord it then returns may cause further
// failures in the same test, so the first message is the one to read.
ChordSymbol parsedChord(const char* text)
{
    auto parsed = ChordSymbol::parse(u8(text));
    if (!parsed) ADD_FAILURE() << "not a chord: " << text;
    return parsed.value_or(ChordSymbol{});
}

}  // namespace

TEST(MusicalNote, Parsing)
{
    struct Row {
        const char* text;
        const char* letter;  // nullptr: refused
        long long accidental;
    };
    // The first character is the letter in either case, and what follows must be accidentals: " bb
    // " is B flat, while "CB" is refused because a capital B is no flat sign. Outer whitespace is
    // dropped but inner whitespace is not allowed. Two accidentals are the most a note takes. A
    // combining mark on the letter makes it a different character, so that is refused too.
    const Row rows[] = {
        {"c#", "C", 1},      {" bb ", "B", -1},  {"E♯", "E", 1},    {"Gbb", "G", -2},    {"\tF##\n", "F", 2},
        {"a♭♭", "A", -2},    {"D", "D", 0},      {"H", nullptr, 0}, {"Cx", nullptr, 0},  {"C###", nullptr, 0},
        {"C #", nullptr, 0}, {"CB", nullptr, 0}, {"", nullptr, 0},  {" \n", nullptr, 0}, {"C\u0301", nullptr, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        auto parsed = MusicalNote::parse(u8(row.text));
        ASSERT_EQ(parsed.has_value(), row.letter != nullptr);
        if (parsed) {
            EXPECT_EQ(*parsed, (MusicalNote{u8(row.letter), row.accidental}));
        }
    }
    // Building from parts follows the parser's rules: the letter is upper-cased and the accidental
    // must lie within two either way. The letter "ß" upper-cases to two letters in Unicode and is
    // refused.
    EXPECT_EQ(MusicalNote::make(QStringLiteral("e"), -2), (MusicalNote{QStringLiteral("E"), -2}));
    EXPECT_FALSE(MusicalNote::make(QStringLiteral("E"), 3));
    EXPECT_FALSE(MusicalNote::make(QStringLiteral("ß"), 0));
}

TEST(MusicalNote, PitchClassAndNames)
{
    // The pitch is the letter's semitone plus the accidental, wrapped into 0 to 11. C flat is 0 -
    // 1 = -1, which becomes 11; B sharp is 11 + 1 = 12, which becomes 0.
    EXPECT_EQ(note("Cb").semitone(), 11);
    EXPECT_EQ(note("B#").semitone(), 0);
    EXPECT_EQ(note("Fbb").semitone(), 3);
    const MusicalNote aDoubleFlat{QStringLiteral("A"), -2};
    EXPECT_EQ(aDoubleFlat.asciiName(), QStringLiteral("Abb"));
    EXPECT_EQ(aDoubleFlat.id(), QStringLiteral("Abb"));
    EXPECT_EQ(aDoubleFlat.displayName(), u8("A♭♭"));
    EXPECT_EQ(note("F#").displayName(), u8("F♯"));
    // "C#" and "Db" share a pitch but are different notes.
    EXPECT_NE(note("C#"), note("Db"));
    EXPECT_EQ(note("C#").semitone(), note("Db").semitone());
}

TEST(MusicalNote, Transposition)
{
    struct Row {
        const char* note;
        long long semitones;
        AccidentalPreference preference;
        const char* expected;
    };
    const auto sharps = AccidentalPreference::sharps;
    const auto flats = AccidentalPreference::flats;
    // The result is respelled from its pitch even when the step is 0: Cbb has pitch 10 and becomes
    // A# or Bb by preference. LLONG_MAX leaves 7 modulo 12 and LLONG_MIN leaves 4, so C goes to G
    // and to E. From B the step must be reduced before it is added, since 11 + LLONG_MAX would
    // overflow.
    const Row rows[] = {
        {"E#", 0, sharps, "F"},        {"Bb", 2, sharps, "C"},           {"C", -1, flats, "B"},
        {"C", 13, sharps, "C#"},       {"Cbb", 0, sharps, "A#"},         {"Cbb", 0, flats, "Bb"},
        {"D", -14, flats, "C"},        {"C", LLONG_MAX, sharps, "G"},    {"C", LLONG_MIN, sharps, "E"},
        {"B", LLONG_MAX, flats, "Gb"}, {"B", LLONG_MIN + 1, flats, "E"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.note << " by " << row.semitones);
        EXPECT_EQ(note(row.note).transposed(row.semitones, row.preference).asciiName(), u8(row.expected));
    }
}

TEST(MusicalNote, SpellingOnALetter)
{
    struct Row {
        const char* letter;
        long long target;
        MusicalNote expected;
    };
    // The target is first wrapped into one octave, then the nearest accidental on the wanted
    // letter is sought. For B and 13 the target is 1, two above B at 11, which gives B##. If more
    // than two accidentals would be needed, or the letter is unknown, the plain sharp spelling is
    // returned: C cannot reach 6, so the answer is F#.
    const Row rows[] = {
        {"F", 6, {"F", 1}},  {"C", 11, {"C", -1}}, {"E", 15, {"E", -1}},       {"C", 6, {"F", 1}}, {"D", 0, {"D", -2}},
        {"B", 13, {"B", 2}}, {"A", -3, {"A", 0}},  {"G", LLONG_MIN, {"E", 0}}, {"X", 1, {"C", 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.letter << " " << row.target);
        EXPECT_EQ(MusicalNote::spelling(u8(row.letter), row.target), row.expected);
    }
}

TEST(ChordQuality, ParsingAndNames)
{
    struct Row {
        const char* text;
        std::optional<ChordQuality> quality;
    };
    // Case is ignored, so "M" means minor and "M7" minor 7; major 7 needs a form such as "maj7",
    // "Ma7" or "M7+". The text has to match a known form as a whole and is not trimmed, which is
    // why " m" and "maj9" are refused. Empty text is the major chord.
    const Row rows[] = {
        {"", ChordQuality::major},
        {"MAJ", ChordQuality::major},
        {"M", ChordQuality::minor},
        {"Minor", ChordQuality::minor},
        {"MAJ7", ChordQuality::major7},
        {"M7", ChordQuality::minor7},
        {"M7+", ChordQuality::major7},
        {"Ma7", ChordQuality::major7},
        {"SUS", ChordQuality::suspended4},
        {"sus2", ChordQuality::suspended2},
        {"°", ChordQuality::diminished},
        {"+", ChordQuality::augmented},
        {"Add9", ChordQuality::add9},
        {"7", ChordQuality::dominant7},
        {"major", std::nullopt},
        {" m", std::nullopt},
        {"maj9", std::nullopt},
        {"6", std::nullopt},
        {"m7b5", std::nullopt},
        {"-", std::nullopt},
        {"(add9)", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(parseChordQuality(u8(row.text)), row.quality);
    }

    // Joins raw value, suffix and display name for each quality, so one comparison fixes all three
    // texts and their order. Major has an empty suffix, hence the two bars side by side.
    QStringList shown;
    for (ChordQuality quality : allCases<ChordQuality>())
        shown << rawValue(quality) + u'|' + suffix(quality) + u'|' + displayName(quality);
    EXPECT_EQ(shown.join(u','),
              QStringLiteral("major||Major,minor|m|Minor,dominant7|7|Dominant 7,major7|maj7|Major 7,minor7|m7|Minor 7,"
                             "suspended2|sus2|Suspended 2,suspended4|sus4|Suspended 4,diminished|dim|Diminished,"
                             "augmented|aug|Augmented,add9|add9|Add 9"));
    EXPECT_EQ(displayName(MusicalMode::major), QStringLiteral("Major"));
    EXPECT_EQ(displayName(MusicalMode::minor), QStringLiteral("Minor"));
}

TEST(ChordSymbol, Parsing)
{
    struct Row {
        const char* text;
        const char* symbol;  // nullptr: refused
        // An absent quality does not mean refusal: the chord is kept with its quality text but
        // counts as not recognised.
        std::optional<ChordQuality> quality;
        const char* rawQuality;
        const char* display;
    };
    // The root takes one accidental at most and the rest is quality text, so "Bbb" is B flat with
    // the quality "b". A bass note may have two. Accidental signs are stored in ASCII, and only
    // the root and bass get them back for display, so "m7b5" stays plain. Space after the slash is
    // dropped with the bass, but space before it would belong to the quality and is refused. More
    // than one separating slash is refused as well.
    const Row rows[] = {
        {"Am7/G", "Am7/G", ChordQuality::minor7, "m7", "Am7/G"},
        {"F♯m7♭5", "F#m7b5", std::nullopt, "m7b5", "F♯m7b5"},
        {"Bbmaj7", "Bbmaj7", ChordQuality::major7, "maj7", "B♭maj7"},
        {"bbm", "Bbm", ChordQuality::minor, "m", "B♭m"},
        {"Bbb", "Bbb", std::nullopt, "b", "B♭b"},
        {"C##", "C##", std::nullopt, "#", "C♯#"},
        {"C/ E", "C/E", ChordQuality::major, "", "C/E"},
        {" D/f♯♯ ", "D/F##", ChordQuality::major, "", "D/F♯♯"},
        {"EM", "EM", ChordQuality::minor, "M", "EM"},
        {"C\u00B0", "C\u00B0", ChordQuality::diminished, "\u00B0", "C\u00B0"},
        // A slash that a mark or joiner makes part of a larger character is no separator.
        {"C/\u0301E", "C/\u0301E", std::nullopt, "/\u0301E", "C/\u0301E"},
        {"C/\u200dE", "C/\u200dE", std::nullopt, "/\u200dE", "C/\u200dE"},
        {"Am/\u0301", "Am/\u0301", std::nullopt, "m/\u0301", "Am/\u0301"},
        {"C/\u0301E/G", "C/\u0301E/G", std::nullopt, "/\u0301E", "C/\u0301E/G"},
        {"C /E", nullptr, {}, "", ""},
        {"C maj7", nullptr, {}, "", ""},
        {"C\u00A0maj7", nullptr, {}, "", ""},
        {"/E", nullptr, {}, "", ""},
        {"C/", nullptr, {}, "", ""},
        {"C/E/G", nullptr, {}, "", ""},
        {"C/H", nullptr, {}, "", ""},
        {"X7", nullptr, {}, "", ""},
        {"7", nullptr, {}, "", ""},
        {"", nullptr, {}, "", ""},
        {"C\u0301", nullptr, {}, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        auto parsed = ChordSymbol::parse(u8(row.text));
        ASSERT_EQ(parsed.has_value(), row.symbol != nullptr);
        if (!parsed) continue;
        EXPECT_EQ(parsed->symbol(), u8(row.symbol));
        EXPECT_EQ(parsed->quality, row.quality);
        EXPECT_EQ(parsed->isRecognized(), row.quality.has_value());
        EXPECT_EQ(parsed->rawQuality, u8(row.rawQuality));
        EXPECT_EQ(parsed->displaySymbol(), u8(row.display));
    }
    // The symbol text alone cannot show where the root ends: root Bb with quality "b" and root Bbb
    // with no quality both print as "Bbb". So the parts are compared directly.
    EXPECT_EQ(parsedChord("Am7/G").bass, note("G"));
    EXPECT_EQ(parsedChord("Bbb").root, note("Bb"));
}

TEST(ChordSymbol, LengthLimitCountsCharactersAfterTrimming)
{
    // One root letter and 63 more make exactly 64 characters, the longest accepted. The spaces and
    // line break added below do not count, because they are trimmed first.
    const QString sixtyFour = QStringLiteral("C") + QString(63, u'x');
    EXPECT_TRUE(ChordSymbol::parse(QStringLiteral("  ") + sixtyFour + QStringLiteral("\n")));
    EXPECT_FALSE(ChordSymbol::parse(sixtyFour + u'x'));
    // Characters, not UTF-16 units: 63 accented letters after the root are 127 units but 64 characters.
    QString accented = QStringLiteral("C");
    for (int i = 0; i < 63; ++i) accented += QStringLiteral("e\u0301");
    EXPECT_TRUE(ChordSymbol::parse(accented));
    EXPECT_FALSE(ChordSymbol::parse(accented + QStringLiteral("e\u0301")));
}

TEST(ChordSymbol, BuiltFromQualityAndTransposed)
{
    // A chord built from a quality takes that quality's suffix as its text, which is why it equals
    // the chord parsed from "F#m7/E".
    const ChordSymbol built = ChordSymbol::make(note("F#"), ChordQuality::minor7, note("E"));
    EXPECT_EQ(built.rawQuality, QStringLiteral("m7"));
    EXPECT_EQ(built.symbol(), QStringLiteral("F#m7/E"));
    EXPECT_EQ(built.displaySymbol(), u8("F♯m7/E"));
    EXPECT_EQ(built, parsedChord("F#m7/E"));

    // Root and bass move by the same step and share one preference: A + 3 wraps to C, and G + 3 is
    // 10, spelled Bb.
    EXPECT_EQ(parsedChord("Am7/G").transposed(3, AccidentalPreference::flats).symbol(), QStringLiteral("Cm7/Bb"));
    // The quality text is kept as typed, so "sus" does not turn into "sus4".
    EXPECT_EQ(parsedChord("Dsus").transposed(2, AccidentalPreference::sharps).symbol(), QStringLiteral("Esus"));
    EXPECT_EQ(parsedChord("C/E").transposed(LLONG_MIN, AccidentalPreference::sharps).symbol(), QStringLiteral("E/G#"));
}

TEST(MusicalKey, Parsing)
{
    struct Row {
        const char* text;
        const char* storage;  // nullptr: refused
        MusicalMode mode;
    };
    // A key is a tonic with at most one accidental, then an optional mode in short or long form,
    // with case and extra spaces ignored. No mode means major. As with chords, a capital "M" alone
    // is minor. Anything else after the tonic, such as "m7" or "dorian", is refused.
    const Row rows[] = {
        {"F♯ minor", "F#m", MusicalMode::minor},
        {"Am", "Am", MusicalMode::minor},
        {"Bb maj", "Bb", MusicalMode::major},
        {"c", "C", MusicalMode::major},
        {"C Minor", "Cm", MusicalMode::minor},
        {"AM", "Am", MusicalMode::minor},
        {"bbm", "Bbm", MusicalMode::minor},
        {" E  MAJOR \n", "E", MusicalMode::major},
        {"Am7", nullptr, {}},
        {"A dorian", nullptr, {}},
        {"", nullptr, {}},
        {"Bbb", nullptr, {}},
        {"H", nullptr, {}},
        {"major", nullptr, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        auto key = MusicalKey::parse(u8(row.text));
        ASSERT_EQ(key.has_value(), row.storage != nullptr);
        if (!key) continue;
        EXPECT_EQ(key->storageValue(), u8(row.storage));
        EXPECT_EQ(key->mode, row.mode);
    }
    EXPECT_EQ(MusicalKey::parse(u8("F♯ minor"))->displayName(), u8("F♯ minor"));
    EXPECT_EQ(MusicalKey::parse(u8("Bb"))->displayName(), u8("B♭ major"));
}

TEST(MusicalKey, FormsParseBackAndTranspose)
{
    // Covers the seven letters as flat, natural and sharp in each mode. The short form for storage
    // and the long form for display must both lead back to the same key.
    for (const char* letter : {"C", "D", "E", "F", "G", "A", "B"}) {
        for (long long accidental = -1; accidental <= 1; ++accidental) {
            for (MusicalMode mode : allCases<MusicalMode>()) {
                const MusicalKey key{{u8(letter), accidental}, mode};
                EXPECT_EQ(MusicalKey::parse(key.storageValue()), key) << key.storageValue().toStdString();
                EXPECT_EQ(MusicalKey::parse(key.displayName()), key) << key.displayName().toStdString();
            }
        }
    }
    // Building a key directly does not check its accidental, so a key can exist whose stored form
    // cannot be parsed again.
    const MusicalKey fDoubleFlatMinor{{QStringLiteral("F"), -2}, MusicalMode::minor};
    EXPECT_EQ(fDoubleFlatMinor.storageValue(), QStringLiteral("Fbbm"));
    EXPECT_FALSE(MusicalKey::parse(fDoubleFlatMinor.storageValue()));

    // No preference is passed here, since the key supplies its own: a flat tonic spells with
    // flats. F has no accidental and moves up to F#, so natural tonics use sharps.
    EXPECT_EQ(MusicalKey::parse(QStringLiteral("Ebm"))->transposed(2).storageValue(), QStringLiteral("Fm"));
    EXPECT_EQ(MusicalKey::parse(QStringLiteral("Gb"))->transposed(1).storageValue(), QStringLiteral("G"));
    EXPECT_EQ(MusicalKey::parse(QStringLiteral("F"))->transposed(1).storageValue(), QStringLiteral("F#"));
    // LLONG_MAX acts as 7 steps: 10 + 7 = 17, which wraps to 5, the pitch of F.
    EXPECT_EQ(MusicalKey::parse(QStringLiteral("Bb"))->transposed(LLONG_MAX).storageValue(), QStringLiteral("F"));
    EXPECT_EQ(MusicalKey::parse(QStringLiteral("Bb"))->preference(), AccidentalPreference::flats);
    EXPECT_EQ(MusicalKey::parse(QStringLiteral("F#"))->preference(), AccidentalPreference::sharps);
}

TEST(MusicTheoryCoding, RoundTripsAndKeys)
{
    const QByteArray chordJson = R"({"bass":{"accidental":1,"letter":"F"},"quality":"minor7","rawQuality":"m7",)"
                                 R"("root":{"accidental":0,"letter":"D"}})";
    EXPECT_EQ(compactJson(toJson(parsedChord("Dm7/F#"))), chordJson);
    EXPECT_EQ(Json::decode<ChordSymbol>(chordJson), parsedChord("Dm7/F#"));

    const ChordSymbol unknown = parsedChord("C6");
    const QByteArray unknownJson = compactJson(toJson(unknown));
    // The closing quote in the search text and the small "q" matter: together they match the key
    // "quality" but not "rawQuality", which is still written. An unrecognised quality and an
    // absent bass are left out.
    EXPECT_FALSE(unknownJson.contains("quality\"") || unknownJson.contains("bass"));
    EXPECT_EQ(Json::decode<ChordSymbol>(unknownJson), unknown);

    const MusicalKey key = *MusicalKey::parse(QStringLiteral("Ebm"));
    EXPECT_EQ(compactJson(toJson(key)), QByteArray(R"({"mode":"minor","tonic":{"accidental":-1,"letter":"E"}})"));
    EXPECT_EQ(Json::decode<MusicalKey>(Json::encode(key)), key);

    // Decoding is strict about form. The mode's raw value must match in case, an accidental must
    // be a whole number, and a chord must have its rawQuality even though quality and bass may be
    // absent.
    EXPECT_THROW(Json::decode<MusicalKey>(QByteArray(R"({"mode":"Minor","tonic":{"accidental":0,"letter":"E"}})")),
                 Json::DecodingError);
    EXPECT_THROW(Json::decode<MusicalNote>(QByteArray(R"({"letter":"E","accidental":1.5})")), Json::DecodingError);
    EXPECT_THROW(Json::decode<ChordSymbol>(QByteArray(R"({"root":{"letter":"E","accidental":0}})")),
                 Json::DecodingError);
}

TEST(MusicTheoryCoding, DecodedNotesAreTakenAsTheyAre)
{
    // Nothing is checked on reading; every operation must still stay bounded and defined.
    const auto huge = Json::decode<MusicalNote>(QByteArray(R"({"letter":"C","accidental":9223372036854775807})"));
    EXPECT_EQ(huge.accidental, LLONG_MAX);
    // LLONG_MAX leaves 7 modulo 12, and C is 0, so the pitch is 7.
    EXPECT_EQ(huge.semitone(), 7);
    // Names stop at twelve signs. Without that bound this accidental would ask for a text of some
    // nine quintillion characters.
    EXPECT_EQ(huge.asciiName(), QStringLiteral("C############"));
    // Accidental and step each leave 7, and 7 + 7 = 14 wraps to 2, which is D. Adding the two raw
    // values would overflow.
    EXPECT_EQ(huge.transposed(LLONG_MAX, AccidentalPreference::sharps).asciiName(), QStringLiteral("D"));

    // The smallest value has no positive counterpart in 64 bits, so neither the pitch nor the sign
    // count may simply negate it. It leaves 4 modulo 12, and D at 2 makes 6.
    const auto hugeFlat = Json::decode<MusicalNote>(QByteArray(R"({"letter":"D","accidental":-9223372036854775808})"));
    EXPECT_EQ(hugeFlat.semitone(), 6);
    EXPECT_EQ(hugeFlat.displayName(), QStringLiteral("D") + QString(12, QChar(0x266D)));

    // An unknown letter counts as pitch 0, so 14 sharps give 2. The name keeps the letter as it
    // was read, in lower case, and transposing replaces it with a proper note.
    const auto odd = Json::decode<MusicalNote>(QByteArray(R"({"letter":"h","accidental":14})"));
    EXPECT_EQ(odd.semitone(), 2);
    EXPECT_EQ(odd.asciiName(), QStringLiteral("h############"));
    EXPECT_EQ(odd.transposed(0, AccidentalPreference::flats), note("D"));
}

TEST(MusicTheoryHashing, EqualValuesHashEqually)
{
    // Texts are equal when canonically equivalent, so the hash must agree.
    const ChordSymbol composed{note("C"), std::nullopt, QStringLiteral("\u00E9"), std::nullopt};
    const ChordSymbol decomposed{note("C"), std::nullopt, QStringLiteral("e\u0301"), std::nullopt};
    // Equality is asserted first because the hash checks below only mean something for equal
    // values.
    ASSERT_EQ(composed, decomposed);
    EXPECT_EQ(qHash(composed), qHash(decomposed));
    // Both hashes are needed: QSet uses qHash and std::unordered_set uses std::hash.
    EXPECT_EQ(std::hash<ChordSymbol>{}(composed), std::hash<ChordSymbol>{}(decomposed));

    // "Am" and "am" become one entry because parsing upper-cases the root. The bass in "Am/G" is
    // part of the value.
    QSet<ChordSymbol> chords{parsedChord("Am"), parsedChord("am"), parsedChord("Am/G"), parsedChord("A"),
                             parsedChord("Amin")};
    EXPECT_EQ(chords.size(), 4);  // "Amin" keeps its own quality text
    // Differently spelled notes of one pitch stay separate entries, in line with how notes
    // compare.
    std::unordered_set<MusicalNote> notes{note("C#"), note("c#"), note("Db")};
    EXPECT_EQ(notes.size(), 2u);
    QSet<MusicalKey> keys{*MusicalKey::parse(QStringLiteral("Am")), *MusicalKey::parse(QStringLiteral("A minor")),
                          *MusicalKey::parse(QStringLiteral("A"))};
    EXPECT_EQ(keys.size(), 2);
    QSet<ChordQuality> qualities{ChordQuality::major, ChordQuality::major, ChordQuality::add9};
    EXPECT_EQ(qualities.size(), 2);
}
