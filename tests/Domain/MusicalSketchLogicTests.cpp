/*
 * Song chords are turned into a list of playable symbols and then into note numbers, and a time
 * signature into a beat count. Listing needs only a chord that parses, whereas voicing also needs
 * a recognised quality, so a listed symbol such as "Cm7b5" may have no voicing. Beat counting does
 * not refuse bad input but falls back to 4.
 */
#include "Domain/Coding/Text.h"
#include "Domain/Music/MusicalSketchLogic.h"

#include <gtest/gtest.h>

using namespace zoduze;

namespace {

// Makes one segment for each entry; an absent entry is a lyric without a chord. The ids are new on
// each call, so lines should not be compared by identity.
SongLine chordedLine(const QList<std::optional<QString>>& chords)
{
    QList<SongSegment> segments;
    for (const auto& chord : chords) segments.append(SongSegment{Text::newUuid(), chord, QStringLiteral("la ")});
    return SongLine::make(Text::newUuid(), segments);
}

}  // namespace

TEST(MusicalSketch, ListsTheSectionsPlayableChords)
{
    const auto section = [](const QList<SongLine>& lines) {
        return SongSection::make(Text::newUuid(), SongSectionType::chorus, std::nullopt, lines);
    };
    // "H7" and the empty chord do not parse and are left out. The others come back in tidy form, "
    // am " as "Am" and the sharp sign as "#". Song order and repeats are kept, so "Am" appears
    // three times.
    const QList<SongLine> lines{
        chordedLine({QStringLiteral("Am"), QStringLiteral("F"), std::nullopt}),
        chordedLine({std::nullopt}),
        chordedLine({QStringLiteral("H7"), QStringLiteral("C"), QString(), QString::fromUtf8("F\u266fm")}),
        chordedLine({QStringLiteral(" am "), QStringLiteral("Cm7b5"), QStringLiteral("Am")}),
    };
    EXPECT_EQ(MusicalSketchLogic::chordSymbols(section(lines)),
              (QList<QString>{"Am", "F", "C", "F#m", "Am", "Cm7b5", "Am"}));
    EXPECT_EQ(MusicalSketchLogic::chordSymbols(section({chordedLine({std::nullopt})})), QList<QString>{});
}

TEST(MusicalSketch, VoicesChords)
{
    struct Row {
        const char* chord;
        ChordVoicingStyle style;
        std::optional<QList<int>> notes;
        const char* symbol = nullptr;
    };
    const auto piano = ChordVoicingStyle::piano;
    const auto guitar = ChordVoicingStyle::guitar;
    // Piano chords start at 60 plus the root's pitch, and a slash bass is added in front from 36,
    // so E gives 40. Guitar chords start at 48, put the bass at 40 plus its pitch, and end with
    // the root an octave up. That root comes last even after a higher note: "Cadd9" ends with 62,
    // 60, so the list is not always ascending.
    const Row rows[] = {
        {"C", piano, QList<int>{60, 64, 67}},
        {"C", guitar, QList<int>{48, 52, 55, 60}},
        {"C/E", piano, QList<int>{40, 60, 64, 67}},
        {"C/E", guitar, QList<int>{44, 48, 52, 55, 60}},
        {"G/B", piano, QList<int>{47, 67, 71, 74}},
        {"B7", piano, QList<int>{71, 75, 78, 81}},
        {"C/C", piano, QList<int>{36, 60, 64, 67}},
        {"Cadd9", guitar, QList<int>{48, 52, 55, 62, 60}},
        {"C7", guitar, QList<int>{48, 52, 55, 58, 60}},
        {"Dsus", piano, QList<int>{62, 67, 69}, "Dsus"},
        {"Bbmaj7", piano, QList<int>{70, 74, 77, 81}},
        {"Bdim", guitar, QList<int>{59, 62, 65, 71}},
        {"Caug", piano, QList<int>{60, 64, 68}},
        {"Em", piano, QList<int>{64, 67, 71}},
        {"Dm7", piano, QList<int>{62, 65, 69, 72}},
        {"Csus2", piano, QList<int>{60, 62, 67}},
        {"B/Bb", guitar, QList<int>{50, 59, 63, 66, 71}},
        {"\u266fm", piano, std::nullopt},
        {"Cm7b5", piano, std::nullopt},
        {"C6", guitar, std::nullopt},
        {"C9", piano, std::nullopt},
        {"X", piano, std::nullopt},
        {"/E", piano, std::nullopt},
        {"", guitar, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.chord << " " << rawValue(row.style).toStdString());
        const auto voicing = MusicalSketchLogic::voicing(QString::fromUtf8(row.chord), row.style);
        ASSERT_EQ(voicing.has_value(), row.notes.has_value());
        if (!voicing) continue;
        EXPECT_EQ(*voicing,
                  (ChordVoicing{QString::fromUtf8(row.symbol ? row.symbol : row.chord), row.style, *row.notes}));
    }
}

TEST(MusicalSketch, VoicingStyleNames)
{
    EXPECT_EQ(allCases<ChordVoicingStyle>(),
              (QList<ChordVoicingStyle>{ChordVoicingStyle::piano, ChordVoicingStyle::guitar}));
    EXPECT_EQ(rawValue(ChordVoicingStyle::guitar), QStringLiteral("guitar"));
    EXPECT_EQ(displayName(ChordVoicingStyle::piano), QStringLiteral("Piano"));
    EXPECT_EQ(displayName(ChordVoicingStyle::guitar), QStringLiteral("Guitar"));
}

TEST(MusicalSketch, BeatsPerBar)
{
    struct Row {
        std::optional<const char*> signature;
        int beats;
    };
    // The first non-empty part between slashes is read as the beat count, so "/3" gives 3 and
    // "//7/8" gives 7. Values from 1 to 12 are accepted, and a leading plus is allowed. Spaces are
    // not trimmed, and non-ASCII digits or a number too large to hold also give 4.
    const Row rows[] = {
        {"3/4", 3},      {"6/8", 6},        {"12/8", 12}, {"13/8", 4}, {"0/4", 4}, {"-3/4", 4},
        {" 3/4", 4},     {"3 /4", 4},       {"C", 4},     {"", 4},     {"5", 5},   {"/3", 3},
        {"//7/8", 7},    {"/", 4},          {"+5/4", 5},  {"+/4", 4},  {"+-5", 4}, {"99999999999999999999/4", 4},
        {"\u0663/4", 4}, {std::nullopt, 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.signature.value_or("(none)"));
        // An absent signature is passed on as absent rather than as empty text, so both cases are
        // tested.
        std::optional<QString> signature;
        if (row.signature) signature = QString::fromUtf8(*row.signature);
        EXPECT_EQ(MusicalSketchLogic::beatsPerBar(signature), row.beats);
    }
}
