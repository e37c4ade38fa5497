/*
 * Covers the aids a songwriter gets for each line: word and syllable counts, rhyme endings and the
 * labels that group rhyming lines. The first tests try the single-text functions on tables of
 * words. The rest build sections with the helpers below, analyze them and compare labels, counts
 * and flags, with and without the writer's corrections. The last test repeats an analysis with
 * kept readings and checks both that the result matches a fresh one and how many lines were read
 * again.
 */
#include "Domain/Coding/Text.h"
#include "Domain/Song/SongDocumentLogic.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zoduze;

namespace {

// Makes a line of one segment without a chord. Each call gives new identifiers, which matters
// where readings are kept by line.
SongLine lineWith(const QString& lyric, std::optional<SongLineWritingAidOverrides> overrides = std::nullopt)
{
    // Built directly rather than through SongLine::make so that overrides a stored file may carry
    // (such as a label of only spaces) reach the analysis unchanged.
    return SongLine{
        Text::newUuid(), {SongSegment{Text::newUuid(), std::nullopt, lyric}}, std::move(overrides), std::nullopt};
}

SongSection sectionOf(const QList<SongLine>& lines)
{
    return SongSection::make(Text::newUuid(), SongSectionType::verse, QStringLiteral("Verse 1"), lines);
}

// Lines without corrections. Callers name the list type, QStringList or QList of SongLine, and so
// pick the overload.
SongSection sectionOf(const QStringList& lyrics)
{
    QList<SongLine> lines;
    for (const QString& lyric : lyrics) lines.append(lineWith(lyric));
    return sectionOf(lines);
}

// Labels after the writer's corrections. A line without one shows as a dash, so that a whole
// section can be compared as a single list.
QStringList effectiveLabels(const SectionWritingAidAnalysis& analysis)
{
    QStringList labels;
    for (const SongLineAnalysis& line : analysis.lines) labels.append(line.rhymeLabel.value_or(QStringLiteral("-")));
    return labels;
}

// Labels from the words alone, leaving the writer's corrections out.
QStringList automaticLabels(const SectionWritingAidAnalysis& analysis)
{
    QStringList labels;
    for (const SongLineAnalysis& line : analysis.lines)
        labels.append(line.automaticRhymeLabel.value_or(QStringLiteral("-")));
    return labels;
}

SongLineWritingAidOverrides overrides(std::optional<long long> syllables, std::optional<QString> label,
                                      std::optional<QString> ending)
{
    return SongLineWritingAidOverrides{syllables, std::move(label), std::move(ending)};
}

}  // namespace

TEST(WritingAids, CountsWords)
{
    struct Row {
        const char* text;
        int words;
    };
    // Words are runs of ASCII letters, and a single apostrophe or hyphen between letters joins
    // them. An accented letter ends a run: naïve splits into na and ve, while café is just caf.
    // Two hyphens in a row separate, and digits count for nothing.
    const Row rows[] = {
        {"rock'n'roll", 1},
        {"don\u2019t", 1},
        {"well-known", 1},
        {"caf\u00e9", 1},
        {"na\u00efve", 2},
        {"a--b", 2},
        {"12 bars, 3 beats", 2},
        {"", 0},
        {"-'", 0},
        // Decomposed accents: the accented e is one character and not an ASCII letter.
        {"e\u0301", 0},
        {"cafe\u0301 x", 2},
        {"don'e\u0301", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(SongDocumentLogic::countWords(QString::fromUtf8(row.text)), row.words);
    }
}

TEST(WritingAids, CountsSyllables)
{
    struct Row {
        const char* text;
        int syllables;
    };
    // The counts are estimates from spelling. A silent final e adds nothing in time, but table
    // still has two. Capitals make no difference, and numbers and punctuation give zero.
    const Row rows[] = {
        {"time", 1},  {"table", 2},  {"loved", 1},     {"makes", 1},         {"yellow", 2},
        {"the", 1},   {"", 0},       {"  -- 42 ", 0},  {"Hello, world!", 3}, {"well-known", 2},
        {"queue", 2}, {"rhythm", 1}, {"caf\u00e9", 1}, {"I'm TIRED", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(SongDocumentLogic::countSyllables(QString::fromUtf8(row.text)), row.syllables);
    }
}

TEST(WritingAids, FindsRhymeEndings)
{
    struct Row {
        const char* text;
        std::optional<const char*> ending;
    };
    // The ending runs from the last vowel group of the last word. A final e or y after a consonant
    // is passed over when an earlier vowel exists: love gives ove and happy gives appy, but sky
    // has only its y. Words without vowels give their last three letters. Apostrophes are dropped,
    // so Don't gives ont, while a lone apostrophe at the end leaves no ending even though a word
    // stands before it.
    const Row rows[] = {
        {"love", "ove"},  {"away", "ay"},     {"happy", "appy"},       {"tree", "ee"},         {"me", "e"},
        {"sky", "y"},     {"rhythm", "ythm"}, {"hmm", "hmm"},          {"I'm fine.", "ine"},   {"Don't", "ont"},
        {"Shhhh", "hhh"}, {"", std::nullopt}, {"123 !", std::nullopt}, {"so '", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        auto ending = SongDocumentLogic::rhymeEnding(QString::fromUtf8(row.text));
        // Stops the test on a mismatch, so that neither optional is read while empty.
        ASSERT_EQ(ending.has_value(), row.ending.has_value());
        if (ending) {
            EXPECT_EQ(*ending, QString::fromUtf8(*row.ending));
        }
    }
}

TEST(WritingAids, EnglishSupport)
{
    struct Row {
        const char* text;
        bool supported;
    };
    // Letters decide: an accented or Cyrillic one turns the aids off, in either spelling of the
    // accent, while curly quotes, dashes and emoji do not. An empty text is supported.
    const Row rows[] = {
        {"plain words 42", true}, {"\u201cquoted\u201d \u2013 dash \U0001F44D", true}, {"caf\u00e9", false},
        {"cafe\u0301", false},    {"\u043f\u0440\u0438\u0432\u0435\u0442", false},     {"", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(SongDocumentLogic::supportsEnglishWritingAids(QString::fromUtf8(row.text)), row.supported);
    }
}

TEST(WritingAids, LabelsRhymesByFirstAppearance)
{
    struct Row {
        QStringList lyrics;
        QStringList labels;
    };
    // In the first row, day and away share ay, and night and tight share ight. In the row of final
    // y words, happy ends in appy, which city does not share, yet both get B: the label there does
    // not come from the ending.
    const Row rows[] = {
        {{"Every day", "Far away", "In the night", "Hold me tight"}, {"A", "A", "B", "B"}},
        {{"In the night", "Every day", "Hold me tight", "Far away"}, {"A", "B", "A", "B"}},
        // A blank line takes no letter and shifts none.
        {{"In the night", "  ", "Every day", "Hold me tight", "Far away"}, {"A", "-", "B", "A", "B"}},
        // A final y after a consonant rhymes by stress; after a vowel by its ending.
        {{"the sky", "oh my", "so happy", "pretty city", "I say", "all day"}, {"A", "A", "B", "B", "C", "C"}},
        {{"", "..."}, {"-", "-"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lyrics.join(u'|').toStdString());
        const auto analysis = SongDocumentLogic::analyze(sectionOf(row.lyrics));
        EXPECT_EQ(effectiveLabels(analysis), row.labels);
        // Without corrections both kinds of label must agree.
        EXPECT_EQ(automaticLabels(analysis), row.labels);
    }
}

TEST(WritingAids, LabelsGoOnPastZ)
{
    // Words without vowels end in their last three letters, which gives as many groups as needed.
    const QString consonants = QStringLiteral("bcdfghjklmnpqrstvwxz");
    QStringList lyrics;
    // Writes the line's index as three digits in base 20, each digit a consonant, so that no two
    // lines rhyme. Index 702 has the digits 1, 15 and 2 and becomes ctd. The count of 703 is the
    // 26 single letters, the 676 pairs and the first triple.
    for (int i = 0; i < 703; ++i)
        lyrics.append(QString(consonants[i / 400]) + consonants[i / 20 % 20] + consonants[i % 20]);
    const auto analysis = SongDocumentLogic::analyze(sectionOf(lyrics));
    ASSERT_EQ(analysis.lines.size(), 703);
    EXPECT_EQ(analysis.lines[0].rhymeLabel, QStringLiteral("A"));
    EXPECT_EQ(analysis.lines[25].rhymeLabel, QStringLiteral("Z"));
    EXPECT_EQ(analysis.lines[26].rhymeLabel, QStringLiteral("AA"));
    EXPECT_EQ(analysis.lines[27].rhymeLabel, QStringLiteral("AB"));
    // Index 701 is the last of the pairs, as 26 + 676 = 702 labels come before the first triple.
    EXPECT_EQ(analysis.lines[701].rhymeLabel, QStringLiteral("ZZ"));
    EXPECT_EQ(analysis.lines[702].rhymeLabel, QStringLiteral("AAA"));
}

TEST(WritingAids, FillsEveryFieldOfALine)
{
    const SongSection section = sectionOf(
        QList<SongLine>{lineWith(QStringLiteral("Caf\u00e9 lights are shining")), lineWith(QString())});
    const auto analysis = SongDocumentLogic::analyze(section);
    EXPECT_EQ(analysis.sectionID, section.id);
    EXPECT_EQ(analysis.sectionLabel, QStringLiteral("Verse 1"));
    ASSERT_EQ(analysis.lines.size(), 2);

    // The fields are given by position, so a change to their order in the type has to be repeated
    // here. The é breaks off after caf, which leaves four words and five syllables, two of them in
    // shining. The count, the ending and the label each appear twice, as automatic and as
    // effective value, and are equal because nothing is corrected.
    SongLineAnalysis expected{section.id,
                              section.lines[0].id,
                              1,
                              QStringLiteral("Caf\u00e9 lights are shining"),
                              4,
                              5,
                              5,
                              QStringLiteral("ing"),
                              QStringLiteral("A"),
                              QStringLiteral("ing"),
                              QStringLiteral("A"),
                              false,
                              false,
                              false};
    EXPECT_EQ(analysis.lines[0], expected);

    // An empty text gives nothing to count or rhyme.
    expected = SongLineAnalysis{
        section.id,   section.lines[1].id, 2,    QString(), 0,    0, 0, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt,        true, false,     false};
    EXPECT_EQ(analysis.lines[1], expected);
}

TEST(WritingAids, ManualLabelsTakeNoLetter)
{
    // A manual label is trimmed and put in upper case, so " x " shows as X. One of only spaces is
    // no correction: the third line keeps its automatic A and is not marked as manual.
    const auto analysis = SongDocumentLogic::analyze(sectionOf(QList<SongLine>{
        lineWith(QStringLiteral("In the night")),
        lineWith(QStringLiteral("Every day"), overrides(std::nullopt, QStringLiteral(" x "), std::nullopt)),
        lineWith(QStringLiteral("Hold me tight"), overrides(std::nullopt, QStringLiteral("   "), std::nullopt)),
        lineWith(QStringLiteral("Far away"), overrides(std::nullopt, QStringLiteral(" b\n"), std::nullopt)),
        lineWith(QStringLiteral("Come what may")),
    }));
    // The manual X takes no letter, but the line's own ending still holds B for the lines after it.
    EXPECT_EQ(effectiveLabels(analysis), (QStringList{"A", "X", "A", "B", "B"}));
    // The automatic labels do not change with the corrections: night and tight share A, and the
    // three endings in ay share B.
    EXPECT_EQ(automaticLabels(analysis), (QStringList{"A", "B", "A", "B", "B"}));
    // The fourth line counts as manual although its label equals the automatic one.
    const bool manual[] = {false, true, false, true, false};
    for (qsizetype i = 0; i < analysis.lines.size(); ++i) EXPECT_EQ(analysis.lines[i].usesManualRhyme, manual[i]) << i;
}

TEST(WritingAids, ManualEndingsRegroupLaterLines)
{
    // Each correction tests one rule: trimming and case in the second line, a final y in the
    // fourth, blank text in the sixth, and equivalent accents in the last two.
    const auto analysis = SongDocumentLogic::analyze(sectionOf(QList<SongLine>{
        lineWith(QStringLiteral("Fly a kite")),
        lineWith(QStringLiteral("In the night"), overrides(std::nullopt, std::nullopt, QStringLiteral(" ITE "))),
        lineWith(QStringLiteral("Hold me tight")),
        lineWith(QStringLiteral("So happy"), overrides(std::nullopt, std::nullopt, QStringLiteral("ee"))),
        lineWith(QStringLiteral("Pretty city")),
        lineWith(QStringLiteral("Maybe"), overrides(std::nullopt, std::nullopt, QStringLiteral(" \t"))),
        // Two spellings of one accented ending are one ending.
        lineWith(QStringLiteral("I say"), overrides(std::nullopt, std::nullopt, QStringLiteral("\u00e9"))),
        lineWith(QStringLiteral("All day"), overrides(std::nullopt, std::nullopt, QStringLiteral("e\u0301"))),
    }));
    EXPECT_EQ(automaticLabels(analysis), (QStringList{"A", "B", "B", "C", "C", "D", "E", "E"}));
    // The corrected second line matches kite without regard to case and joins A. That leaves tight
    // as the first line with ight, so it takes the next free letter, B.
    EXPECT_EQ(effectiveLabels(analysis), (QStringList{"A", "A", "B", "C", "C", "D", "E", "E"}));
    const auto& night = analysis.lines[1];
    // The surrounding spaces are gone, but the writer's capitals stay; case is ignored for
    // grouping and not changed in what is shown.
    EXPECT_EQ(night.rhymeEnding, QStringLiteral("ITE"));
    EXPECT_EQ(night.automaticRhymeEnding, QStringLiteral("ight"));
    EXPECT_TRUE(night.usesManualRhyme);
    // A consonant before a final y keeps the stress key whatever ending the writer gives.
    const auto& happy = analysis.lines[3];
    EXPECT_EQ(happy.rhymeEnding, QStringLiteral("ee"));
    EXPECT_TRUE(happy.usesManualRhyme);
    // An ending of only white space corrects nothing.
    EXPECT_EQ(analysis.lines[5].rhymeEnding, QStringLiteral("ybe"));
    EXPECT_FALSE(analysis.lines[5].usesManualRhyme);
}

TEST(WritingAids, ManualSyllablesReplaceTheEstimate)
{
    // A correction is taken as it stands, so 0 is a real value and not a sign for unset, and even
    // -3 is passed on unclamped.
    const auto analysis = SongDocumentLogic::analyze(sectionOf(QList<SongLine>{
        lineWith(QStringLiteral("Hello there"), overrides(0, std::nullopt, std::nullopt)),
        lineWith(QStringLiteral("Hello there"), overrides(-3, std::nullopt, std::nullopt)),
        lineWith(QStringLiteral("Hello there")),
    }));
    const struct {
        long long syllables;
        bool manual;
    } expected[] = {{0, true}, {-3, true}, {3, false}};
    for (qsizetype i = 0; i < 3; ++i) {
        const auto& line = analysis.lines[i];
        // The estimate stays available beside the correction: two syllables for Hello and one for
        // there.
        EXPECT_EQ(line.automaticSyllableCount, 3) << i;
        EXPECT_EQ(line.syllables, expected[i].syllables) << i;
        EXPECT_EQ(line.usesManualSyllables, expected[i].manual) << i;
    }
}

TEST(WritingAids, AnalyzesADocumentSectionBySection)
{
    ZoduzeSongDocumentV1 document;
    const SongSection verse = sectionOf(QStringList{"In the night", "Hold me tight"});
    const SongSection chorus = sectionOf(QStringList{"Every day", "In the night"});
    // The raw block between the sections has no lyric lines, so the flat result holds two lines
    // from each section, in document order.
    document.blocks = {verse, RawChordProBlock{Text::newUuid(), QStringLiteral("{comment: x}")}, chorus};

    const auto lines = SongDocumentLogic::analyze(document);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1].sectionID, verse.id);
    EXPECT_EQ(lines[1].lineNumber, 2);
    EXPECT_EQ(lines[2].sectionID, chorus.id);
    // Line numbers begin again at 1 in each section, so a line is identified by its section
    // together with its number.
    EXPECT_EQ(lines[2].lineNumber, 1);
    // Labels restart in every section.
    EXPECT_EQ(lines[2].rhymeLabel, QStringLiteral("A"));
    // The same words were A in the verse, where they came first; here another ending has already
    // taken that letter.
    EXPECT_EQ(lines[3].rhymeLabel, QStringLiteral("B"));
}

TEST(WritingAids, ToleratesUnpairedSurrogates)
{
    // Text cut inside a surrogate pair must not hide the words around it.
    const QString text = QChar(0xD83D) + QStringLiteral("never let you go") + QChar(0xDE00);
    EXPECT_EQ(SongDocumentLogic::countWords(text), 4);
    // Two syllables for never and one for each of the other three words.
    EXPECT_EQ(SongDocumentLogic::countSyllables(text), 5);
    EXPECT_EQ(SongDocumentLogic::rhymeEnding(text), QStringLiteral("o"));
}

// An analysis that keeps its readings reads again only the lines whose words or rhyme-ending correction an
// edit changed, and gives what a fresh analysis gives: labels that depend on the other lines included.
TEST(WritingAids, AnAnalysisReadsAgainOnlyTheLinesWhoseWordsChanged)
{
    using Edit = std::function<void(SongSection&)>;
    // The edit is applied between the first and second analysis. The counts are the lines each
    // later analysis had to read, not a running total.
    struct Row {
        const char* what;
        Edit edit;
        qsizetype linesRead;
        qsizetype linesReadOnceMore = 0;  // by a third analysis of the same section
    };
    // Readings are kept by line identifier and stay valid while the joined words and the ending
    // correction are the same. Chords, segment borders, line order, and syllable or label
    // corrections therefore cost nothing. In the first edit, close no longer rhymes with night, so
    // the labels go from A, B, A to A, B, C although one line is read.
    const Row rows[] = {
        {"nothing", [](SongSection&) {}, 0},
        {"a key in a line's words, which moves the labels after it",
         [](SongSection& s) { s.lines[0].segments[0].lyric = QStringLiteral("Hold me close"); }, 1},
        {"a chord over the same words", [](SongSection& s) { s.lines[1].segments[0].chord = QStringLiteral("Em"); }, 0},
        {"the words split into two segments",
         [](SongSection& s) {
             // The pieces join to the same words as before, so neither the new segment identifiers
             // nor the added chord cause a reading.
             s.lines[2].segments = {SongSegment{Text::newUuid(), std::nullopt, QStringLiteral("In the ")},
                                    SongSegment{Text::newUuid(), QStringLiteral("D"), QStringLiteral("night")}};
         },
         0},
        {"a syllable correction", [](SongSection& s) { s.lines[1].writingAidOverrides = overrides(9, {}, {}); }, 0},
        {"a rhyme-label correction",
         [](SongSection& s) { s.lines[1].writingAidOverrides = overrides({}, QStringLiteral("x"), {}); }, 0},
        {"a rhyme-ending correction",
         [](SongSection& s) { s.lines[1].writingAidOverrides = overrides({}, {}, QStringLiteral("ight")); }, 1},
        {"a line moved", [](SongSection& s) { s.lines.move(2, 0); }, 0},
        {"a line added", [](SongSection& s) { s.lines.append(lineWith(QStringLiteral("Out of sight"))); }, 1},
        {"a line's id", [](SongSection& s) { s.lines[1].id = Text::newUuid(); }, 1},
        {"a line's id given twice with other words",
         [](SongSection& s) {
             // Two lines now share one identifier but not their words. The kept reading belongs to
             // the first, so the other cannot use it and is read in each analysis.
             s.lines[2].id = s.lines[0].id;
             s.lines[2].segments[0].lyric = QStringLiteral("Far away");
         },
         1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Built anew for each row, because the edits change the section in place.
        SongSection section = sectionOf(QStringList{"Hold me tight", "Every day", "In the night"});
        WritingAidReadings readings;
        // Fills the empty readings, so the count right after this covers all three lines.
        EXPECT_EQ(SongDocumentLogic::analyze(section, readings), SongDocumentLogic::analyze(section));
        EXPECT_EQ(readings.linesRead, 3);

        row.edit(section);
        // The right-hand side analyzes without kept readings, so a stale label or count on the
        // left would show as a difference.
        EXPECT_EQ(SongDocumentLogic::analyze(section, readings), SongDocumentLogic::analyze(section));
        EXPECT_EQ(readings.linesRead, row.linesRead);
        // What the second analysis read is kept for the third; a repeated id keeps the first line's reading.
        EXPECT_EQ(SongDocumentLogic::analyze(section, readings), SongDocumentLogic::analyze(section));
        EXPECT_EQ(readings.linesRead, row.linesReadOnceMore);
    }
}
