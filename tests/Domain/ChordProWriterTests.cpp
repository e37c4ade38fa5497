/*
 * Checks how song documents become ChordPro text and come back from it. Small helpers build a
 * document, ChordPro::serialize turns it into text, and that text is compared with a literal,
 * parsed again by ChordPro::parse, or both. The writer tests pin the exact spelling, blank lines
 * and number format. The round-trip tests compare types, labels, lines and properties but not the
 * ids, and some of them write the parsed document once more to show that the text no longer
 * changes. Size and null checks that guard a later index or pointer use ASSERT, so a failing test
 * stops before it reads past the end.
 */
#include "Domain/Song/ChordPro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace zoduze;

namespace {

// Builds a line through the real inline parser, so "[G]Hold" arrives split into chord and lyric
// segments. Text whose brackets must stay lyric cannot be made this way; such tests fill the
// segments themselves.
SongLine line(const char* inlineText)
{
    return ChordPro::parseInlineLine(QString::fromUtf8(inlineText), Text::newUuid());
}

// Takes the lines by value and moves them on, so a braced list at the call is handed over without
// another copy.
SongSection section(SongSectionType type, const char* label, QList<SongLine> lines)
{
    return SongSection::make(Text::newUuid(), type, QString::fromUtf8(label), std::move(lines));
}

// The content may span several lines: "{comment: one}\n{comment: two}" is a single block and is
// written without a blank line inside it.
RawChordProBlock raw(const char* content)
{
    return RawChordProBlock{Text::newUuid(), QString::fromUtf8(content)};
}

// With the default properties nothing is set, so the text holds no property directives, as the
// "\n" expected for an empty document shows.
ZoduzeSongDocumentV1 documentOf(QList<SongBlock> blocks, SongProperties properties = {})
{
    return ZoduzeSongDocumentV1{zoduzeSongDocumentSchemaVersion, std::move(properties), std::move(blocks)};
}

// Returns UTF-8 bytes, so the results compare directly with the narrow literals and print readably
// on failure. Leaving out the title passes nullopt.
std::string written(const ZoduzeSongDocumentV1& document, std::optional<QString> title = std::nullopt)
{
    return ChordPro::serialize(document, title).toStdString();
}

}  // namespace

TEST(ChordProWriter, GoldenTexts)
{
    // An empty first line is written as a zero-width space, so that it is not taken for the room before the
    // first sung line.
    EXPECT_EQ(written(ZoduzeSongDocumentV1::blank()),
              "{time: 4/4}\n\n{start_of_verse: Verse 1}\n\u200B\n\n\n\n{end_of_verse}\n\n"
              "{start_of_chorus: Chorus}\n\u200B\n\n\n\n{end_of_chorus}\n");
    // Without blocks, properties or title the text is still one newline, not an empty string.
    EXPECT_EQ(written(documentOf({})), "\n");
    EXPECT_EQ(written(documentOf({}), QString()), "\n");
    // An empty title is left out, but an empty key that is set still writes its directive: being
    // set counts for a property, not having text.
    EXPECT_EQ(written(documentOf({}, SongProperties{QString(), {}, {}, {}, {}}), QString()), "{key: }\n");
    EXPECT_EQ(written(documentOf({raw("{comment: hi}")})), "{comment: hi}\n");
    // Empty raw blocks add neither text nor the blank line that otherwise parts two blocks, so the
    // output ends right after the section.
    EXPECT_EQ(written(documentOf({section(SongSectionType::verse, "V", {line("a")}), raw(""), raw("")})),
              "{start_of_verse: V}\na\n{end_of_verse}\n");

    // The parsed "x" merely supplies a complete line whose segments are then replaced. A chord
    // that is present but empty is written as "[]la", which differs from a segment with no chord,
    // written as plain "la".
    SongLine chordOnly = line("x");
    chordOnly.segments = {SongSegment{Text::newUuid(), QString(), QStringLiteral("la")}};
    SongLine noSegments = line("");
    // A line without segments is written as an empty line. It stands second in its section, so it
    // needs no zero-width space.
    noSegments.segments.clear();
    const ZoduzeSongDocumentV1 full = documentOf(
        {raw("{comment: one}\n{comment: two}"), section(SongSectionType::custom, "Solo", {line("[E]x"), chordOnly}),
         section(SongSectionType::preChorus, "", {line("[C]When [G]the night[D/F#] falls"), noSegments}),
         section(SongSectionType::postChorus, "Tag", {line("Verse 2:")}),
         section(SongSectionType::instrumental, "Riff", {line("[A]")})},
        SongProperties{QStringLiteral("G"), 2, 96.5, QStringLiteral("3/4"), QStringLiteral("© 2024 Me")});
    EXPECT_EQ(written(full, QStringLiteral("Night Falls")),
              "{title: Night Falls}\n{key: G}\n{capo: 2}\n{tempo: 96.5}\n{time: 3/4}\n{copyright: © 2024 Me}\n\n"
              "{comment: one}\n{comment: two}\n\n"
              "{start_of_section: Solo}\n[E]x\n[]la\n{end_of_section}\n\n"
              "{start_of_pre_chorus: }\n[C]When [G]the night[D/F#] falls\n\n{end_of_pre_chorus}\n\n"
              "{start_of_post_chorus: Tag}\nVerse 2:\n{end_of_post_chorus}\n\n"
              "{start_of_instrumental: Riff}\n[A]\n{end_of_instrumental}\n");
}

// Numbers are written in plain decimal form, without an exponent or needless zeros, and with
// enough digits to tell the double apart from its neighbours.
TEST(ChordProWriter, TempoTexts)
{
    struct Row {
        double tempo;
        const char* text;
    };
    // 1e19 is above the signed 64-bit maximum of about 9.22e18, and 2^64 is one above the largest
    // unsigned 64-bit value. A formatter that turns whole numbers into a 64-bit integer first
    // would fail on one or both.
    const Row rows[] = {
        {120.0, "120"},
        {96.5, "96.5"},
        {100.25, "100.25"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {-7.0, "-7"},
        {1e19, "10000000000000000000"},
        {std::ldexp(1.0, 64), "18446744073709551616"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ChordPro::formatNumber(row.tempo).toStdString(), row.text);
    }
    // The largest double is about 1.8e308, which takes 309 digits when written out without an
    // exponent.
    EXPECT_EQ(ChordPro::formatNumber(std::numeric_limits<double>::max()).size(), 309);
    // Looks just for "nan" inside the text, so a sign in front of it would also pass.
    EXPECT_TRUE(ChordPro::formatNumber(std::nan("")).contains(QStringLiteral("nan")));
}

TEST(ChordProRoundTrip, EverySectionTypeKeepsItsTypeAndLabel)
{
    // Runs over the enum's own list of cases, so a type added there is tested here without an
    // edit.
    for (SongSectionType type : allCases<SongSectionType>()) {
        SCOPED_TRACE(rawValue(type).toStdString());
        // Empty lines stand at both ends because those are the ones most easily mistaken for
        // spacing around the directives.
        const ZoduzeSongDocumentV1 document = documentOf(
            {section(type, "Part One", {line(""), line("[G]Hold [D/F#]on"), line("")})});
        const ChordProParseResult back = ChordPro::parse(ChordPro::serialize(document, QStringLiteral("Song")));
        EXPECT_EQ(back.title, QStringLiteral("Song"));
        ASSERT_EQ(back.document.blocks.size(), 1);
        // section() gives a null pointer when the block is not a section, hence the check before
        // it is used.
        const SongSection* read = back.document.blocks[0].section();
        ASSERT_TRUE(read);
        EXPECT_EQ(read->sectionType, type);
        EXPECT_EQ(read->label, QStringLiteral("Part One"));
        // Every line comes back, the empty first one too.
        QStringList texts;
        // inlineChordText puts chords back in brackets, so one string per line compares chords,
        // lyrics and their positions together.
        for (const SongLine& l : read->lines) texts << l.inlineChordText();
        EXPECT_EQ(texts, (QStringList{QString(), QStringLiteral("[G]Hold [D/F#]on"), QString()}));
    }
}

TEST(ChordProRoundTrip, BlankDocumentKeepsItsEmptyLines)
{
    const ChordProParseResult back = ChordPro::parse(ChordPro::serialize(ZoduzeSongDocumentV1::blank(), {}));
    const QList<SongSection> sections = back.document.sections();
    ASSERT_EQ(sections.size(), 2);
    for (const SongSection& read : sections) {
        // Four lines are written as one zero-width space and three empty lines. The count shows
        // that none was lost, and the isEmpty check below shows that the zero-width space did not
        // come back as lyric.
        ASSERT_EQ(read.lines.size(), 4);
        for (const SongLine& l : read.lines) EXPECT_TRUE(l.inlineChordText().isEmpty());
    }
    EXPECT_EQ(sections[0].label, QStringLiteral("Verse 1"));
    EXPECT_EQ(back.document.properties.timeSignature, QStringLiteral("4/4"));
}

TEST(ChordProRoundTrip, PropertiesAndBlocksInOrder)
{
    // Sets each of the five properties, so the single comparison below covers them together. The
    // tempo 120.0 passes through the text "120" on its way.
    const SongProperties properties{QStringLiteral("Bb"), 24, 120.0, QStringLiteral("6/8"), QStringLiteral("(c) Us")};
    const ZoduzeSongDocumentV1 document = documentOf({section(SongSectionType::intro, "Intro", {line("[Bb]")}),
                                                      raw("{comment: softly}"),
                                                      section(SongSectionType::custom, "Solo", {line("[F]la la")}),
                                                      section(SongSectionType::outro, "End", {line("fade")})},
                                                     properties);
    const ChordProParseResult back = ChordPro::parse(ChordPro::serialize(document, QStringLiteral("T")));
    // Text made by the writer must give the parser nothing to warn about.
    EXPECT_TRUE(back.warnings.isEmpty());
    EXPECT_EQ(back.document.properties, properties);
    ASSERT_EQ(back.document.blocks.size(), 4);
    EXPECT_EQ(back.document.blocks[1].raw()->content, QStringLiteral("{comment: softly}"));
    // Index 1 is the raw comment, checked above; the other three are sections and are compared
    // with the originals at the same place, which also proves the order.
    for (int i : {0, 2, 3}) {
        const SongSection* original = document.blocks[i].section();
        const SongSection* read = back.document.blocks[i].section();
        ASSERT_TRUE(read);
        EXPECT_EQ(read->sectionType, original->sectionType);
        EXPECT_EQ(read->label, original->label);
        EXPECT_EQ(read->lines.front().inlineChordText(), original->lines.front().inlineChordText());
    }
}

// Lines typed in the program that would read as ChordPro are written so that they read back as typed: a
// line that reads as a comment starts with a zero-width space, a backslash or a brace is escaped by a
// backslash, and a "[" in a lyric carries a combining grapheme joiner.
TEST(ChordProRoundTrip, TypedLinesReadBackAsTyped)
{
    // Holds segments rather than inline text, since parsing "[not a chord]" would turn it into a
    // chord before the test began. The expected text is the complete written line.
    struct Row {
        QList<SongSegment> segments;
        const char* writtenLine;
    };
    // nullopt means no chord at all, so nothing in brackets is written before the lyric.
    const auto lyric = [](const char* text) {
        return SongSegment{Text::newUuid(), std::nullopt, QString::fromUtf8(text)};
    };
    const auto chorded = [](const char* chord, const char* text) {
        return SongSegment{Text::newUuid(), QString::fromUtf8(chord), QString::fromUtf8(text)};
    };
    // Escapes work character by character: the typed \{x\} becomes \\\{x\\\}, two backslashes for
    // the typed one and one more for the brace. Marks are added even where the lyric already
    // starts with one: a typed zero-width space is written twice, so that removing one on reading
    // leaves the typed one. The same holds for the joiner after "[". In "a [" before the chord C,
    // the joiner keeps the lyric bracket apart from the chord's own.
    const Row rows[] = {
        {{lyric("#1 on the charts")}, "\u200B#1 on the charts"},
        {{lyric("#")}, "\u200B#"},
        {{lyric("  # aside")}, "\u200B  # aside"},
        {{lyric("{soc}")}, "\\{soc\\}"},
        {{lyric("{title: Other}")}, "\\{title: Other\\}"},
        {{lyric(" {eov} ")}, " \\{eov\\} "},
        {{lyric("back\\slash here")}, "back\\\\slash here"},
        {{chorded("C", "a\\"), chorded("G", "b")}, "[C]a\\\\[G]b"},
        {{lyric("\\{x\\}")}, "\\\\\\{x\\\\\\}"},
        {{lyric("[not a chord] text")}, "[\u034Fnot a chord] text"},
        {{chorded("G", "{x}")}, "[G]\\{x\\}"},
        {{lyric("a ["), chorded("C", "b]")}, "a [\u034F[C]b]"},
        {{lyric("\u200Bhidden")}, "\u200B\u200Bhidden"},
        {{lyric("[\u034F")}, "[\u034F\u034F"},
        {{lyric("He said:")}, "He said:"},
        {{lyric("{title: X} tail")}, "\\{title: X\\} tail"},
    };
    for (const Row& row : rows) {
        SongLine typed = line("");
        typed.segments = row.segments;
        SCOPED_TRACE(typed.inlineChordText().toStdString());
        // The typed line stands between two plain ones, so a line that was dropped, split or read
        // as a directive changes the count of three, and the rule for empty first lines plays no
        // part.
        const ZoduzeSongDocumentV1 document = documentOf(
            {section(SongSectionType::verse, "V", {line("first"), typed, line("last")})});
        const QString written = ChordPro::serialize(document, QStringLiteral("Title"));
        // Splitting first makes this a match on a whole line; a stray character before or after
        // the expected text fails it.
        EXPECT_TRUE(written.split(u'\n').contains(QString::fromUtf8(row.writtenLine))) << written.toStdString();

        const ChordProParseResult back = ChordPro::parse(written);
        EXPECT_EQ(back.title, QStringLiteral("Title"));
        ASSERT_EQ(back.document.blocks.size(), 1) << written.toStdString();
        const SongSection* read = back.document.blocks[0].section();
        ASSERT_TRUE(read);
        ASSERT_EQ(read->lines.size(), 3);
        ASSERT_EQ(read->lines[1].segments.size(), typed.segments.size());
        // Chord and lyric are compared separately for each segment, so a lyric bracket that came
        // back as a chord is caught.
        for (qsizetype i = 0; i < typed.segments.size(); ++i) {
            EXPECT_EQ(read->lines[1].segments[i].chord, typed.segments[i].chord);
            EXPECT_EQ(read->lines[1].segments[i].lyric, typed.segments[i].lyric);
        }
    }
}

// A custom block's section renamed in the program is written under its kept start line, which takes the
// new label, and reads back the same.
TEST(ChordProRoundTrip, ARenamedCustomSectionKeepsItsBlock)
{
    // A custom block is held as three blocks: the raw start line, the section and the raw end
    // line. The label begins with a space, so it is written in the quoted form label="..."; a
    // label without outer spaces, such as "Last" below, simply follows a colon.
    const ZoduzeSongDocumentV1 document = documentOf(
        {raw("{start_of_hook}"), section(SongSectionType::custom, " Hook: 2", {line("[C]La")}), raw("{end_of_hook}")});
    const QString written = ChordPro::serialize(document, std::nullopt);
    EXPECT_EQ(written.toStdString(), "{start_of_hook label=\" Hook: 2\"}\n[C]La\n{end_of_hook}\n");
    const ZoduzeSongDocumentV1 back = ChordPro::parse(written).document;
    ASSERT_EQ(back.blocks.size(), 3);
    ASSERT_TRUE(back.blocks[1].section());
    EXPECT_EQ(back.blocks[1].section()->label, QStringLiteral(" Hook: 2"));
    // Writing the parsed document again must give the same text, so repeated saving does not alter
    // the start line.
    EXPECT_EQ(ChordPro::serialize(back, std::nullopt), written);

    // A block for one instrument keeps its selector under the new label.
    ZoduzeSongDocumentV1 conditional = ChordPro::parse(QStringLiteral("{soc-guitar}\nLa\n{eoc-guitar}")).document;
    // Block 0 is the kept start line, so the section is at index 1. The short spelling soc is kept
    // too, not written out as start_of_chorus.
    conditional.blocks[1].section()->label = QStringLiteral("Last");
    EXPECT_EQ(ChordPro::serialize(conditional, std::nullopt).toStdString(), "{soc-guitar: Last}\nLa\n{eoc-guitar}\n");
}

// A custom block whose section was given another type, or removed, is written without its kept start and end
// lines, which would otherwise read back as an empty section of their own.
TEST(ChordProRoundTrip, ACustomBlockGivenAnotherTypeOrRemovedLeavesNoEmptySection)
{
    struct Row {
        const char* text;
        std::function<void(QList<SongBlock>&)> edit;
        const char* written;
    };
    // Finds sections by label, in document order, since raw start and end lines shift the indexes.
    // The pointers lead into the list itself: an edit may change the sections through them, but
    // adding or removing blocks can leave them dangling.
    const auto sectionsWith = [](QList<SongBlock>& blocks, const char* label) {
        QList<SongSection*> found;
        for (SongBlock& block : blocks) {
            if (SongSection* section = block.section(); section && section->label == QString::fromUtf8(label))
                found << section;
        }
        return found;
    };
    // Unnamed blocks get their label from the directive, so {start_of_hook} is found as "Hook" and
    // {start_of_chorus-guitar} as "Chorus". In the last row index 1 is the hook's section, between
    // its start and end lines; removing it must drop both lines from the text. The plain {soc}
    // there is written in its long form with a label, unlike a block with a selector.
    const Row rows[] = {
        {"{start_of_hook}\n[C]La\n{end_of_hook}\n",
         [&](QList<SongBlock>& blocks) { sectionsWith(blocks, "Hook")[0]->sectionType = SongSectionType::chorus; },
         "{start_of_chorus: Hook}\n[C]La\n{end_of_chorus}\n"},
        {"{start_of_chorus-guitar}\n[C]La\n{end_of_chorus-guitar}\n",
         [&](QList<SongBlock>& blocks) { sectionsWith(blocks, "Chorus")[0]->sectionType = SongSectionType::verse; },
         "{start_of_verse: Chorus}\n[C]La\n{end_of_verse}\n"},
        // Every piece of a block that a comment splits.
        {"{start_of_refrain}\nA\n{c: x}\nB\n{end_of_refrain}\n",
         [&](QList<SongBlock>& blocks) {
             // The comment cuts the refrain into two sections with the same label, so both get the
             // new type. They are still written as one bridge, with a single start and end line
             // around the comment.
             for (SongSection* section : sectionsWith(blocks, "Refrain"))
                 section->sectionType = SongSectionType::bridge;
         },
         "{start_of_bridge: Refrain}\nA\n{c: x}\nB\n{end_of_bridge}\n"},
        // The second of two blocks of one kind.
        {"{start_of_hook}\nA\n{end_of_hook}\n\n{start_of_hook: Again}\nB\n{end_of_hook}\n",
         [&](QList<SongBlock>& blocks) { sectionsWith(blocks, "Again")[0]->sectionType = SongSectionType::verse; },
         "{start_of_hook}\nA\n{end_of_hook}\n\n{start_of_verse: Again}\nB\n{end_of_verse}\n"},
        {"{start_of_hook}\nLa\n{end_of_hook}\n\n{soc}\nHo\n{eoc}\n",
         [](QList<SongBlock>& blocks) { blocks.removeAt(1); }, "{start_of_chorus: Chorus}\nHo\n{end_of_chorus}\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        ZoduzeSongDocumentV1 edited = ChordPro::parse(QString::fromUtf8(row.text)).document;
        row.edit(edited.blocks);
        const QString text = ChordPro::serialize(edited, std::nullopt);
        EXPECT_EQ(text.toStdString(), row.written);
        const ZoduzeSongDocumentV1 back = ChordPro::parse(text).document;
        // Sections are compared rather than blocks: the edited document still holds the raw start
        // and end lines that the writer left out, so the block lists differ by design.
        const QList<SongSection> expected = edited.sections();
        const QList<SongSection> read = back.sections();
        ASSERT_EQ(read.size(), expected.size());
        for (qsizetype i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].sectionType, expected[i].sectionType);
            EXPECT_EQ(read[i].label, expected[i].label);
            EXPECT_EQ(read[i].lines.size(), expected[i].lines.size());
        }
        EXPECT_EQ(ChordPro::serialize(back, std::nullopt), text);
    }
}

// Labels that read as attributes or hold line breaks, in a section of every type, written and read back: the
// type always comes back; the label as it was, but for each line break, which is written as a space.
TEST(ChordProRoundTrip, LabelsThatReadAsAttributesOrBreakLinesKeepTheSectionType)
{
    struct Row {
        const char* label;
        const char* readBack;
    };
    // "label=x" must come back as those very characters, not as a section labelled "x". Breaks are
    // counted one by one, with \r\n as a single break: "Part\r\n2" gets one space, while "\n\n" in
    // "a\rb\n\nc" gets two.
    const Row rows[] = {
        {"label=x", "label=x"},         {"LABEL = x", "LABEL = x"}, {"id=3 label='a b'", "id=3 label='a b'"},
        {"label=\"x\"", "label=\"x\""}, {" label=x ", " label=x "}, {"Verse\nTwo", "Verse Two"},
        {"Part\r\n2", "Part 2"},        {"a\rb\n\nc", "a b  c"},
    };
    for (SongSectionType type : allCases<SongSectionType>()) {
        for (const Row& row : rows) {
            SCOPED_TRACE(rawValue(type).toStdString() + ": " + row.label);
            // The second section shows that an odd label does no harm beyond its own start line:
            // the count must stay two and "End" must keep its label.
            const ZoduzeSongDocumentV1 document = documentOf(
                {section(type, row.label, {line("[G]La")}), section(SongSectionType::outro, "End", {line("Da")})});
            const QString written = ChordPro::serialize(document, std::nullopt);
            const QList<SongSection> sections = ChordPro::parse(written).document.sections();
            ASSERT_EQ(sections.size(), 2) << written.toStdString();
            EXPECT_EQ(sections[0].sectionType, type);
            EXPECT_EQ(sections[0].label.toStdString(), row.readBack);
            ASSERT_EQ(sections[0].lines.size(), 1);
            EXPECT_EQ(sections[0].lines[0].inlineChordText(), QStringLiteral("[G]La"));
            EXPECT_EQ(sections[1].label, QStringLiteral("End"));
        }
    }
}

// A backslash or a brace in a title, a property or a label is escaped as other ChordPro readers read escapes,
// so that none of them refuses the file or cuts the value at the brace, and reads back as it was. A kept
// directive is written with the same escapes, and a tab keeps its lines as they came.
TEST(ChordProRoundTrip, BackslashesAndBracesInValuesAreEscaped)
{
    struct Row {
        const char* title;
        const char* label;
        const char* key;
        std::vector<const char*> writtenLines;
    };
    // The title "ends\" is the sharpest case: written with a single backslash, its closing brace
    // would read as an escaped one and the directive would not end. Doubled, the backslash is
    // complete and the brace closes. The label " V} " has outer spaces, so its brace is escaped
    // inside the quoted form.
    const Row rows[] = {
        {R"(back\slash "q")",
         R"(Verse\1)",
         R"(C\D)",
         {R"({title: back\\slash "q"})", R"({start_of_verse: Verse\\1})", R"({key: C\\D})"}},
        {"{title: inner}",
         "a}b {c",
         "{k}",
         {R"({title: \{title: inner\}})", R"({start_of_verse: a\}b \{c})", R"({key: \{k\}})"}},
        {R"(ends\)", R"( V} )", "}", {R"({title: ends\\})", R"({start_of_verse label=" V\} "})", R"({key: \}})"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        SongProperties properties;
        properties.key = QString::fromUtf8(row.key);
        properties.copyright = QString::fromUtf8(row.title);
        // The verse comes first because the label is read from the front block below. The raw
        // comment holds c\d with one backslash and is written with two, while the tab line with
        // its bare backslash and brace must stay untouched.
        const ZoduzeSongDocumentV1 document = documentOf({section(SongSectionType::verse, row.label, {line("La")}),
                                                          raw("{comment: c\\d}"),
                                                          raw("{start_of_tab}\ne|-\\-{-|\n{end_of_tab}")},
                                                         properties);
        const QString text = ChordPro::serialize(document, QString::fromUtf8(row.title));
        const QStringList lines = text.split(u'\n');
        for (const char* expected : row.writtenLines)
            EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("{comment: c\\\\d}"))) << text.toStdString();
        // The newlines on both sides make this a match on the whole tab line.
        EXPECT_TRUE(text.contains(QStringLiteral("\ne|-\\-{-|\n"))) << text.toStdString();
        // No line is reported, although the tab line holds an unescaped backslash and brace, so
        // tab content does not count as bare markup here.
        EXPECT_EQ(ChordPro::lineWithBareMarkup(text), std::nullopt);

        const ChordProParseResult back = ChordPro::parse(text);
        EXPECT_EQ(back.title, QString::fromUtf8(row.title));
        EXPECT_EQ(back.document.properties.key, properties.key);
        EXPECT_EQ(back.document.properties.copyright, properties.copyright);
        ASSERT_FALSE(back.document.blocks.isEmpty());
        ASSERT_TRUE(back.document.blocks.front().section());
        EXPECT_EQ(back.document.blocks.front().section()->label, QString::fromUtf8(row.label));
    }
}
