#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Domain/Song/internal/ChordProSyntax.h"
#include "Domain/StudioDomainError.h"

#include <gtest/gtest.h>

using namespace zoduze;

namespace {

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// The document as one short text: properties first, then one entry per block, separated by " / ".
// A section reads `type "label": "line" "line"`, a raw block `raw "content"`.
QString outline(const ZoduzeSongDocumentV1& document)
{
    QStringList parts;
    const SongProperties& p = document.properties;
    QStringList properties;
    if (p.key) properties << QStringLiteral("key=") + *p.key;
    if (p.capo) properties << QStringLiteral("capo=%1").arg(*p.capo);
    if (p.tempoBPM) properties << QStringLiteral("tempo=%1").arg(*p.tempoBPM);
    if (p.timeSignature) properties << QStringLiteral("time=") + *p.timeSignature;
    if (p.copyright) properties << QStringLiteral("copyright=") + *p.copyright;
    if (!properties.isEmpty()) parts << properties.join(u' ');
    for (const SongBlock& block : document.blocks) {
        if (const RawChordProBlock* raw = block.raw()) {
            parts << QStringLiteral("raw ") + quoted(raw->content);
        } else {
            const SongSection& section = *block.section();
            QStringList lines;
            for (const SongLine& line : section.lines) lines << quoted(line.inlineChordText());
            parts << rawValue(section.sectionType) + u' ' + quoted(section.label) + QStringLiteral(": ")
                    + lines.join(u' ');
        }
    }
    return parts.join(QStringLiteral(" / "));
}

// The outline with the line breaks inside kept blocks shown as "\n".
std::string shownOutline(const ZoduzeSongDocumentV1& document)
{
    return outline(document).replace(u'\n', QStringLiteral("\\n")).toStdString();
}

const char* const blankOutline = R"(time=4/4 / verse "Verse 1": "" "" "" "" / chorus "Chorus": "" "" "" "")";

}  // namespace

TEST(ChordProReader, Documents)
{
    struct Row {
        const char* text;
        const char* title;  // nullptr: no title
        const char* outline;
    };
    const Row rows[] = {
        // Nothing but directives, or nothing at all: the blank document, properties dropped.
        {"", nullptr, blankOutline},
        {"{title: Song}\n{key: G}\n{capo: 2}", "Song", blankOutline},
        {"{t: A}\n{title}", nullptr, blankOutline},
        {"{title:}\nx", "", R"(verse "Verse": "x")"},
        {"{TITLE: a:b }\nx", "a:b", R"(verse "Verse": "x")"},
        {"  {title: X}  \nx", "X", R"(verse "Verse": "x")"},
        {"{title: X} tail", nullptr, R"(verse "Verse": "{title: X} tail")"},
        {"{key: G}\n{k: D}\n{time: 3/4}\n{time_signature: 6/8}\n{copyright: © Me}\n{copyright}\nx", nullptr,
         R"(key=D time=6/8 / verse "Verse": "x")"},
        // Section starts, aliases and labels.
        {"{soc}", nullptr, R"(chorus "Chorus": "")"},
        {"{ SOC : Chorus 2 }", nullptr, R"(chorus "Chorus 2": "")"},
        {"{start_of_verse:}", nullptr, R"(verse "Verse": "")"},
        {"{start_of_tab: Riff}\n{start_of_grid}\n{sob}", nullptr,
         R"(instrumental "Riff": "" / instrumental "Instrumental": "" / bridge "Bridge": "")"},
        {"{start_of_pre-chorus}\n{start_of_postchorus}\n{start_of_intro: In}\n{start_of_outro}\n{start_of_sob}",
         nullptr,
         R"(preChorus "Pre-Chorus": "" / postChorus "Post-Chorus": "" / intro "In": "" / outro "Outro": "" / bridge "Bridge": "")"},
        // The writer's own names for these three types start sections too.
        {"{start_of_pre_chorus: Lift}\nLine\n{end_of_pre_chorus}", nullptr, R"(preChorus "Lift": "Line")"},
        {"{start_of_post_chorus: Tag}\n{start_of_section: Solo}\n[E]x\n{end_of_section}", nullptr,
         R"(postChorus "Tag": "" / custom "Solo": "[E]x")"},
        {"{start_of_solo}\nLine", nullptr, R"(raw "{start_of_solo}" / custom "Solo": "Line")"},
        // Raw directive lines: one block each, kept verbatim, after the open section's block.
        {"{comment: a}\n {comment: b}", nullptr, R"(raw "{comment: a}" / raw " {comment: b}")"},
        {"{}", nullptr, R"(raw "{}")"},
        {"{comment: c}\n{sov}\nA", nullptr, R"(raw "{comment: c}" / verse "Verse": "A")"},
        // Inside a section they keep their place: the section goes on after them.
        {"{start_of_verse}\nA\n{comment: x}\nB\n{end_of_verse}", nullptr,
         R"(verse "Verse": "A" / raw "{comment: x}" / verse "Verse": "B")"},
        {"{sov}\nA\n{c: x}\n\n{eov}", nullptr, R"(verse "Verse": "A" / raw "{c: x}")"},
        {"{start_of_verse}\nA\n{key: D}\nB", nullptr, R"(key=D / verse "Verse": "A" "B")"},
        {"{start_of_verse}\nA\n{start_of_chorus}\nB", nullptr, R"(verse "Verse": "A" / chorus "Chorus": "B")"},
        // End directives close whatever is open; blank lines outside a section are ignored.
        // The end of a kind of block the document has no type for is kept, like its start.
        {"{sov}\nA\n{eov}\n\n  \nB\n{end_of_whatever}\nC\n{eoc}", nullptr,
         R"(verse "Verse": "A" / verse "Verse": "B" / raw "{end_of_whatever}" / verse "Verse": "C")"},
        // Lyric lines, blank lines and the placeholder line.
        // Comment lines are kept as blocks of their own, never sung; only a "#" at the line's start makes one.
        {"# top\n{title: T}\nHello\n# mid\nBye\n #x", "T",
         R"(raw "# top" / verse "Verse": "Hello" / raw "# mid" / verse "Verse": "Bye" " #x")"},
        {"# only", nullptr, R"(raw "# only")"},
        // A line break ends the line before it and starts none: the last one adds no empty line.
        {"Verse 1:\n[G]One\n\nChorus:\n[C]Two\n", nullptr,
         R"(verse "Verse 1": "[G]One" "" / chorus "Chorus": "[C]Two")"},
        {"{sov}\nA\n\n", nullptr, R"(verse "Verse": "A" "")"},
        {"\n", nullptr, blankOutline},
        {"{start_of_verse}\n\n\nHello\n{end_of_verse}", nullptr, R"(verse "Verse": "Hello")"},
        {"{sov}\n  \nA", nullptr, R"(verse "Verse": "  " "A")"},
        {"{sov}\n[]\nA", nullptr, R"(verse "Verse": "[]" "A")"},
        // Plain headings. Under a heading, a line ending in ":" opens a section only when it names a section
        // type or follows a blank line: otherwise it is sung.
        {"[Chorus]:\nPre Chorus 2:\n\nSolo:\n\nOh baby:\n[C]Hello:\n VERSE 12 :", nullptr,
         R"(chorus "Chorus": "" / preChorus "Pre Chorus 2": "" / custom "Solo": "" / custom "Oh baby": "[C]Hello:" / verse "VERSE 12": "")"},
        {"Verse 1:\nHe said:\nStay\nShe said:\n\nChorus:\nGo", nullptr,
         R"(verse "Verse 1": "He said:" "Stay" "She said:" "" / chorus "Chorus": "Go")"},
        {"[ ]:\n:", nullptr, R"(verse "Verse": "[]:" ":")"},
        // Malformed directives are headings or lyrics.
        {"{\n{key: G", nullptr, R"(verse "Verse": "{" "{key: G")"},
        {"{note:", nullptr, R"(custom "{note": "")"},
        // Line breaks: CR LF and a lone CR both end a line.
        {"Verse 1:\r\nA\rB\r\n", nullptr, R"(verse "Verse 1": "A" "B")"},
        {"Verse 1:\r\nA\r\r", nullptr, R"(verse "Verse 1": "A" "")"},
        // A delimiter that carries a combining mark is not that delimiter.
        {"{title: X}\u0301\nVerse:\u0301", nullptr, R"(verse "Verse": "{title: X}́" "Verse:́")"},
        {"{end_of_\u0301x}\n{sov}\nA\n{end_of_\u0301x}\nB", nullptr,
         R"(raw "{end_of_́x}" / verse "Verse": "A" / raw "{end_of_́x}" / verse "Verse": "B")"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const ChordProParseResult result = ChordPro::parse(QString::fromUtf8(row.text));
        EXPECT_EQ(result.title, row.title ? std::optional(QString::fromUtf8(row.title)) : std::nullopt);
        EXPECT_EQ(outline(result.document).toStdString(), row.outline);
        EXPECT_EQ(result.document.schemaVersion, 1);
        EXPECT_TRUE(result.warnings.isEmpty()) << result.warnings.join(u'\n').toStdString();
    }
}

TEST(ChordProReader, BlocksItDoesNotModelAreKeptWholeWithTheirEnd)
{
    struct Row {
        const char* text;
        const char* title;
        const char* outline;
    };
    const Row rows[] = {
        // A tab is taken literally: no chords, no directives inside it, and its end stays with it.
        {"{title: Song}\n{sot}\n[5]--3--|\n{title: Riff}\n{eot}\nA", "Song",
         R"(raw "{sot}\n[5]--3--|\n{title: Riff}\n{eot}" / verse "Verse": "A")"},
        {"{start_of_tab: Riff}\ne|--0--|\n{eot}\n{sog}\n| C . | G . |\n{end_of_grid}", nullptr,
         R"(raw "{start_of_tab: Riff}\ne|--0--|\n{eot}" / raw "{sog}\n| C . | G . |\n{end_of_grid}")"},
        // A block inside a section ends it, so the written file keeps the order of the text.
        {"{sov}\nA\n{start_of_grid}\n|| Am ||\n{eog}\nB\n{eov}", nullptr,
         R"(verse "Verse": "A" / raw "{start_of_grid}\n|| Am ||\n{eog}" / verse "Verse": "B")"},
        {"{start_of_abc}\nX:1\n{end_of_abc}", nullptr, R"(raw "{start_of_abc}\nX:1\n{end_of_abc}")"},
        // Never closed: read line by line as before.
        {"{sot}\nx", nullptr, R"(raw "{sot}" / verse "Verse": "x")"},
        // Labels in the attribute form, after the name or as the value.
        {"{start_of_chorus label=\"Chorus 2\"}\n{start_of_verse: label='V 1'}\n{start_of_bridge id=b}\n{soc label=Hook}",
         nullptr, R"(chorus "Chorus 2": "" / verse "V 1": "" / bridge "Bridge": "" / chorus "Hook": "")"},
        {"{title T}\n{start_of_verse: a = b}", nullptr, R"(raw "{title T}" / verse "a = b": "")"},
        // Inside a section its directives enclose, a line ending in ":" is sung; a chord makes it a lyric anywhere.
        {"{sov}\n[C]And then she said:\nShe said:\n{eov}\n[G]Then:\nChorus:\nx", nullptr,
         R"(verse "Verse": "[C]And then she said:" "She said:" / verse "Verse": "[G]Then:" / chorus "Chorus": "x")"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const ChordProParseResult result = ChordPro::parse(QString::fromUtf8(row.text));
        EXPECT_EQ(result.title, row.title ? std::optional(QString::fromUtf8(row.title)) : std::nullopt);
        EXPECT_EQ(shownOutline(result.document), row.outline);
        // Written and read again, the song reads the same.
        const QString written = ChordPro::serialize(result.document, result.title);
        EXPECT_EQ(shownOutline(ChordPro::parse(written).document), row.outline) << written.toStdString();
    }
}

TEST(ChordProReader, LiteralBlocksGiveTheirLabelAndLines)
{
    const auto block = [](const char* content) {
        return ChordPro::literalBlock(RawChordProBlock{QUuid::createUuid(), QString::fromUtf8(content)});
    };
    const auto tab = block("{sot}\n[5]--3--\n\n{end_of_tab}");
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->label, u"Tab");
    EXPECT_EQ(tab->lines, QStringList({QStringLiteral("[5]--3--"), QString()}));
    EXPECT_EQ(block("{start_of_grid label=\"Intro\"}\n| C |\n{eog}")->label, u"Intro");
    EXPECT_EQ(block("{start_of_tab: Riff}\n{eot}")->label, u"Riff");
    EXPECT_FALSE(block("{comment: x}"));
    EXPECT_FALSE(block("# note"));
    EXPECT_FALSE(block("{start_of_abc}\nX:1\n{end_of_abc}"));
    EXPECT_FALSE(block("{sot}\nx\n{eog}"));
}

TEST(ChordProReader, CapoAndTempoStayInRange)
{
    struct Row {
        const char* directives;
        std::optional<long long> capo;
        std::optional<double> tempo;
        QStringList warnings;
    };
    const Row rows[] = {
        {"{capo: 0}\n{tempo: 1}", 0, 1.0, {}},
        {"{capo: +3}\n{tempo: 96.5}", 3, 96.5, {}},
        {"{capo:24 }\n{tempo_bpm: 400}", 24, 400.0, {}},
        {"{capo: -0}\n{tempo: 1e2}", 0, 100.0, {}},
        {"{capo: 007}\n{tempo: 0x64}", 7, 100.0, {}},
        {"{capo: 25}", std::nullopt, std::nullopt, {"Ignored invalid {capo} value: 25"}},
        {"{capo: -1}", std::nullopt, std::nullopt, {"Ignored invalid {capo} value: -1"}},
        {"{capo: 3.0}", std::nullopt, std::nullopt, {"Ignored invalid {capo} value: 3.0"}},
        {"{capo}", std::nullopt, std::nullopt, {"Ignored invalid {capo} value: "}},
        {"{capo:}", std::nullopt, std::nullopt, {"Ignored invalid {capo} value: "}},
        {"{capo: +-3}\n{capo: +}\n{capo: ３}",
         std::nullopt,
         std::nullopt,
         {"Ignored invalid {capo} value: +-3", "Ignored invalid {capo} value: +", "Ignored invalid {capo} value: ３"}},
        {"{capo: 99999999999999999999}\n{capo: -9223372036854775809}",
         std::nullopt,
         std::nullopt,
         {"Ignored invalid {capo} value: 99999999999999999999", "Ignored invalid {capo} value: -9223372036854775809"}},
        {"{capo: 3}\n{capo: 30}\n{tempo: 90}\n{tempo: 500}",
         3,
         90.0,
         {"Ignored invalid {capo} value: 30", "Ignored invalid {tempo} value: 500"}},
        {"{Tempo_BPM: 0}", std::nullopt, std::nullopt, {"Ignored invalid {tempo_bpm} value: 0"}},
        {"{tempo: 120 bpm}\n{tempo: 96,5}\n{tempo}\n{tempo: nan}\n{tempo: inf}\n{tempo: 1e999}\n{tempo: 400.0001}",
         std::nullopt,
         std::nullopt,
         {"Ignored invalid {tempo} value: 120 bpm", "Ignored invalid {tempo} value: 96,5",
          "Ignored invalid {tempo} value: ", "Ignored invalid {tempo} value: nan", "Ignored invalid {tempo} value: inf",
          "Ignored invalid {tempo} value: 1e999", "Ignored invalid {tempo} value: 400.0001"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.directives);
        // The lyric line keeps the document from being replaced by the blank one.
        const ChordProParseResult result = ChordPro::parse(QString::fromUtf8(row.directives) + QStringLiteral("\nx"));
        EXPECT_EQ(result.document.properties.capo, row.capo);
        EXPECT_EQ(result.document.properties.tempoBPM, row.tempo);
        EXPECT_EQ(result.warnings, row.warnings);
    }
    // The number reader must see the whole value, not stop at an embedded NUL.
    const QString withNul = QStringLiteral("1") + QChar(0) + QStringLiteral("2");
    const ChordProParseResult result = ChordPro::parse(QStringLiteral("{tempo: %1}\nx").arg(withNul));
    EXPECT_FALSE(result.document.properties.tempoBPM);
    EXPECT_EQ(result.warnings, QStringList{QStringLiteral("Ignored invalid {tempo} value: ") + withNul});
}

TEST(ChordProReader, InlineLines)
{
    struct Segment {
        std::optional<const char*> chord;
        const char* lyric;
    };
    struct Row {
        const char* text;
        std::vector<Segment> segments;
    };
    const Row rows[] = {
        {"", {{std::nullopt, ""}}},
        {"Hello", {{std::nullopt, "Hello"}}},
        {"[C]Hello [G]world", {{"C", "Hello "}, {"G", "world"}}},
        {"Hi [C]", {{std::nullopt, "Hi "}, {"C", ""}}},
        {"[C][G]x", {{"C", ""}, {"G", "x"}}},
        {"[ Am\t]x", {{"Am", "x"}}},
        {"[]la", {{"", "la"}}},
        {"a [C", {{std::nullopt, "a "}, {std::nullopt, "[C"}}},
        {"[C][G", {{"C", "[G"}}},
        {"a]b", {{std::nullopt, "a]b"}}},
        {"  [C]x", {{std::nullopt, "  "}, {"C", "x"}}},
        {"[[C]x]", {{"[C", "x]"}}},
        {"e\u0301[C]x", {{std::nullopt, "e\u0301"}, {"C", "x"}}},
        // A bracket carrying a combining mark is lyric text.
        {"[\u0301C]x", {{std::nullopt, "[\u0301C]x"}}},
        {"[C]\u0301x", {{std::nullopt, "[C]\u0301x"}}},
        {"[C]x[\u0303", {{"C", "x[\u0303"}}},
    };
    const QUuid lineID = QUuid::createUuid();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const SongLine line = ChordPro::parseInlineLine(QString::fromUtf8(row.text), lineID);
        EXPECT_EQ(line.id, lineID);
        EXPECT_FALSE(line.writingAidOverrides);
        EXPECT_FALSE(line.alternatives);
        ASSERT_EQ(line.segments.size(), qsizetype(row.segments.size()));
        for (qsizetype i = 0; i < line.segments.size(); ++i) {
            const auto& expected = row.segments[size_t(i)];
            EXPECT_EQ(line.segments[i].chord,
                      expected.chord ? std::optional(QString::fromUtf8(*expected.chord)) : std::nullopt);
            EXPECT_EQ(line.segments[i].lyric, QString::fromUtf8(expected.lyric));
            EXPECT_FALSE(line.segments[i].id.isNull());
            if (i > 0) {
                EXPECT_NE(line.segments[i].id, line.segments[i - 1].id);
            }
        }
    }
}

// A hostile file's one line of brackets that each carry a combining mark, long enough that looking each
// bracket up anew would show; every bracket stays lyric text, and a real chord after them is still found.
TEST(ChordProReader, AHugeLineOfMarkedBracketsReadsAsItsText)
{
    QString marked;
    for (int i = 0; i < 40'000; ++i) marked += QStringLiteral("[\u0301]\u0301");
    const SongLine line = ChordPro::parseInlineLine(marked + QStringLiteral("[C]la"), QUuid::createUuid());
    ASSERT_EQ(line.segments.size(), 2);
    EXPECT_EQ(line.segments[0].chord, std::nullopt);
    EXPECT_EQ(line.segments[0].lyric, marked);
    EXPECT_EQ(line.segments[1].chord, QStringLiteral("C"));
    EXPECT_EQ(line.segments[1].lyric, QStringLiteral("la"));

    const ChordProParseResult parsed = ChordPro::parse(QStringLiteral("{title: T}\n") + marked);
    ASSERT_EQ(parsed.document.sections().size(), 1);
    ASSERT_EQ(parsed.document.sections().front().lines.size(), 1);
    EXPECT_EQ(parsed.document.sections().front().lines.front().plainText(), marked);
}

// Lyrics in a kind of block the document has no type for are sung: they read into a section that every
// sheet prints under the block's name, and the block is written back as it came.
TEST(ChordProReader, CustomSectionsAreSungPrintedAndWrittenBackAsTheyCame)
{
    struct Row {
        const char* text;
        const char* outline;
        const char* plainSheet;
        const char* written;  // nullptr: the text itself
    };
    const Row rows[] = {
        {"{start_of_hook}\n[C]Hey hey\nOh\n{end_of_hook}\n",
         R"(raw "{start_of_hook}" / custom "Hook": "[C]Hey hey" "Oh" / raw "{end_of_hook}")", "HOOK\nHey hey\nOh\n",
         nullptr},
        {"{start_of_part: Last Call}\nLa\n{end_of_part}\n",
         R"(raw "{start_of_part: Last Call}" / custom "Last Call": "La" / raw "{end_of_part}")", "LAST CALL\nLa\n",
         nullptr},
        {"{start_of_refrain label=\"Refrain: 2\"}\nLa\n{end_of_refrain}\n\n{soc}\nHo\n{eoc}\n",
         R"(raw "{start_of_refrain label="Refrain: 2"}" / custom "Refrain: 2": "La" / raw "{end_of_refrain}" / chorus "Chorus": "Ho")",
         "REFRAIN: 2\nLa\n\nCHORUS\nHo\n",
         "{start_of_refrain label=\"Refrain: 2\"}\nLa\n{end_of_refrain}\n\n"
         "{start_of_chorus: Chorus}\nHo\n{end_of_chorus}\n"},
        // A comment inside keeps its place, and the lines after it stay under the same heading.
        {"{start_of_coda}\nA\n{comment: softly}\n# mine\n\nB\n{end_of_coda}\n",
         R"(raw "{start_of_coda}" / custom "Coda": "A" / raw "{comment: softly}" / raw "# mine" / custom "Coda": "" "B" / raw "{end_of_coda}")",
         "CODA\nA\n\nB\n", nullptr},
        {"{start_of_interlude}\nA\n{end_of_interlude}\n\n{start_of_tag}\nB\n{end_of_tag}\n\n"
         "{start_of_rap}\nC\n{end_of_rap}\n\n{start_of_solo}\n[E]D\n{end_of_solo}\n",
         R"(raw "{start_of_interlude}" / custom "Interlude": "A" / raw "{end_of_interlude}" / raw "{start_of_tag}" / custom "Tag": "B" / raw "{end_of_tag}" / raw "{start_of_rap}" / custom "Rap": "C" / raw "{end_of_rap}" / raw "{start_of_solo}" / custom "Solo": "[E]D" / raw "{end_of_solo}")",
         "INTERLUDE\nA\n\nTAG\nB\n\nRAP\nC\n\nSOLO\nD\n", nullptr},
        // A comment right after the start line: the lines before it are none, and none is written.
        {"{start_of_hook}\n{comment: softly}\nHey\n{end_of_hook}\n",
         R"(raw "{start_of_hook}" / custom "Hook": "" / raw "{comment: softly}" / custom "Hook": "Hey" / raw "{end_of_hook}")",
         "HOOK\nHey\n", nullptr},
        {"{start_of_verse: Verse}\n# mine\nLa\n{end_of_verse}\n\n{start_of_tag}\n{end_of_tag}\n",
         R"(verse "Verse": "" / raw "# mine" / verse "Verse": "La" / raw "{start_of_tag}" / custom "Tag": "" / raw "{end_of_tag}")",
         "VERSE\nLa\n\nTAG\n", nullptr},
        // Kinds whose lines are not song lines stay whole and unprinted.
        {"{start_of_abc}\nX:1\n{end_of_abc}\n{start_of_textblock}\n[x] y\n{end_of_textblock}\n",
         R"(raw "{start_of_abc}\nX:1\n{end_of_abc}" / raw "{start_of_textblock}\n[x] y\n{end_of_textblock}")", "\n",
         "{start_of_abc}\nX:1\n{end_of_abc}\n\n{start_of_textblock}\n[x] y\n{end_of_textblock}\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const ChordProParseResult read = ChordPro::parse(QString::fromUtf8(row.text));
        EXPECT_EQ(shownOutline(read.document), row.outline);
        EXPECT_EQ(SongDocumentLogic::plainText(read.document, std::nullopt).toStdString(), row.plainSheet);
        // The Markdown sheet prints the same lines under the same headings.
        const QString markdown = SongDocumentLogic::markdown(read.document, std::nullopt);
        for (const QString& line : QString::fromUtf8(row.plainSheet).split(u'\n', Qt::SkipEmptyParts))
            EXPECT_TRUE(markdown.contains(line, Qt::CaseInsensitive)) << markdown.toStdString();
        const QString written = ChordPro::serialize(read.document, std::nullopt);
        EXPECT_EQ(written.toStdString(), row.written ? row.written : row.text);
        EXPECT_EQ(shownOutline(ChordPro::parse(written).document), row.outline);
    }
    // Never closed: the section runs to the end. A custom block is written open, as it came: an end added to
    // it would read back as a kept end of its own. One with a selector is closed by the plain end of its kind,
    // which closes it for any selector and reads back as nothing more.
    struct Unclosed {
        const char* text;
        const char* outline;
        const char* written;
    };
    const Unclosed unclosed[] = {
        {"{start_of_guitar_solo}\n[E]x", R"(raw "{start_of_guitar_solo}" / custom "Guitar solo": "[E]x")",
         "{start_of_guitar_solo}\n[E]x\n"},
        {"{start_of_solo}\na\n\n{start_of_solo}\nb\n\n",
         R"(raw "{start_of_solo}" / custom "Solo": "a" "" / raw "{start_of_solo}" / custom "Solo": "b" "")",
         "{start_of_solo}\na\n\u200B\n{start_of_solo}\nb\n\u200B\n"},
        {"{soc-guitar}\nLa", R"(raw "{soc-guitar}" / chorus "Chorus": "La")", "{soc-guitar}\nLa\n{end_of_chorus}\n"},
        {"{start_of_chorus-guitar}\nLa\n{end_of_chorus}\n", R"(raw "{start_of_chorus-guitar}" / chorus "Chorus": "La")",
         "{start_of_chorus-guitar}\nLa\n{end_of_chorus}\n"},
    };
    for (const Unclosed& row : unclosed) {
        SCOPED_TRACE(row.text);
        const ZoduzeSongDocumentV1 read = ChordPro::parse(QString::fromUtf8(row.text)).document;
        EXPECT_EQ(outline(read).toStdString(), row.outline);
        const QString written = ChordPro::serialize(read, std::nullopt);
        EXPECT_EQ(written.toStdString(), row.written);
        EXPECT_EQ(ChordPro::serialize(ChordPro::parse(written).document, std::nullopt), written);
    }
}

// Start directives whose labels hold ":", "}", quotes and spaces, over section and literal kinds: the
// type and label read, written and read again the same, every block closed.
TEST(ChordProReader, StartDirectiveLabelsSurviveWritingAndReading)
{
    struct Row {
        const char* text;
        const char* type;  // "tab" or "grid" for a literal block
        const char* label;
    };
    const Row rows[] = {
        {"{start_of_tab label=\"Riff: A\"}\n[5]--3--\n{end_of_tab}", "tab", "Riff: A"},
        {"{sot label='a}b'}\n[5]\n{eot}", "tab", "a}b"},
        {"{start_of_grid: Intro: soft}\n| C |\n{eog}", "grid", "Intro: soft"},
        {"{sog label=\" Two  \"}\n| C |\n{end_of_grid}", "grid", " Two  "},
        {"{start_of_chorus label=\"Chorus: final\"}\n[5]La\n{end_of_chorus}", "chorus", "Chorus: final"},
        {"{start_of_verse label=\"  Verse 2  \"}\nLa\n{eov}", "verse", "  Verse 2  "},
        {"{start_of_verse label='He said \"go\"'}\nLa\n{eov}", "verse", "He said \"go\""},
        {"{start_of_bridge: a}b}\nLa\n{eob}", "bridge", "a}b"},
        {"{start_of_bridge: {x}}\nLa\n{eob}", "bridge", "{x}"},
        {"{start_of_chorus label=\"   \"}\nLa\n{eoc}", "chorus", "Chorus"},
        {"{start_of_chorus label=\"label=x\"}\nLa\n{eoc}", "chorus", "label=x"},
        {"{start_of_verse: label=\"x: y\" id=v}\nLa\n{eov}", "verse", "x: y"},
        {"{start_of_section label=\" Solo: A \"}\nLa\n{end_of_section}", "custom", " Solo: A "},
        {"{start_of_pre_chorus label=\"id=3\"}\nLa\n{end_of_pre_chorus}", "preChorus", "id=3"},
        {"{start_of_hook label='It\"s: }'}\nLa\n{end_of_hook}", "custom", "It\"s: }"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const ChordProParseResult read = ChordPro::parse(QString::fromUtf8(row.text));
        const QString written = ChordPro::serialize(read.document, std::nullopt);
        SCOPED_TRACE(written.toStdString());
        EXPECT_EQ(written.count(QStringLiteral("{start_of_")) + written.count(QStringLiteral("{so")),
                  written.count(QStringLiteral("{end_of_")) + written.count(QStringLiteral("{eo")));
        for (const ChordProParseResult& result : {read, ChordPro::parse(written)}) {
            const QString type = QString::fromUtf8(row.type);
            if (type == u"tab" || type == u"grid") {
                ASSERT_EQ(result.document.blocks.size(), 1);
                ASSERT_TRUE(result.document.blocks[0].raw());
                const auto literal = ChordPro::literalBlock(*result.document.blocks[0].raw());
                ASSERT_TRUE(literal);
                EXPECT_EQ(literal->label.toStdString(), row.label);
                EXPECT_EQ(literal->lines.size(), 1);
                continue;
            }
            const QList<SongSection> sections = result.document.sections();
            ASSERT_EQ(sections.size(), 1);
            EXPECT_EQ(rawValue(sections[0].sectionType), type);
            EXPECT_EQ(sections[0].label.toStdString(), row.label);
            ASSERT_EQ(sections[0].lines.size(), 1);
            EXPECT_EQ(sections[0].lines[0].plainText(), QStringLiteral("La"));
        }
    }
}

// Shapes of start directives found in files written by others: an argument after white space alone and a
// selector after a dash. The kind is the word before them; the lines are read as that kind of block, and
// the block is written back as it came.
TEST(ChordProReader, StartsWithAnArgumentOrASelectorKeepTheirKind)
{
    struct Row {
        const char* text;
        const char* outline;
        const char* written;  // nullptr: the text itself
    };
    const Row rows[] = {
        {"{start_of_grid 4x6}\n| Am . . . | C . . . |\n{end_of_grid}\n",
         R"(raw "{start_of_grid 4x6}\n| Am . . . | C . . . |\n{end_of_grid}")", nullptr},
        {"{start_of_grid 1+4x2+4}\n|| Am . . . | C . . . ||\n{end_of_grid}\n",
         R"(raw "{start_of_grid 1+4x2+4}\n|| Am . . . | C . . . ||\n{end_of_grid}")", nullptr},
        {"{start_of_tab 2}\ne|--0--|\n{end_of_tab}\n", R"(raw "{start_of_tab 2}\ne|--0--|\n{end_of_tab}")", nullptr},
        {"{start_of_tab-guitar}\ne|--0--|\n{end_of_tab-guitar}\n",
         R"(raw "{start_of_tab-guitar}\ne|--0--|\n{end_of_tab-guitar}")", nullptr},
        {"{start_of_chorus-guitar}\n[C]La\n{end_of_chorus-guitar}\n",
         R"(raw "{start_of_chorus-guitar}" / chorus "Chorus": "[C]La" / raw "{end_of_chorus-guitar}")", nullptr},
        {"{soc-piano!: Last}\nLa\n{eoc-piano!}\n\n{start_of_pre-chorus-bass}\nUp\n{end_of_pre-chorus-bass}\n",
         R"(raw "{soc-piano!: Last}" / chorus "Last": "La" / raw "{eoc-piano!}" / raw "{start_of_pre-chorus-bass}" / preChorus "Pre-Chorus": "Up" / raw "{end_of_pre-chorus-bass}")",
         nullptr},
        // An argument after white space is the label, written back in the usual form.
        {"{start_of_verse Verse 2}\nLa\n{end_of_verse}\n", R"(verse "Verse 2": "La")",
         "{start_of_verse: Verse 2}\nLa\n{end_of_verse}\n"},
        {"{start_of_hook Big}\nLa\n{end_of_hook}\n",
         R"(raw "{start_of_hook Big}" / custom "Big": "La" / raw "{end_of_hook}")", nullptr},
        // A dash after a kind known to no one is a part of a custom kind.
        {"{start_of_hook-line}\nLa\n{end_of_hook-line}\n",
         R"(raw "{start_of_hook-line}" / custom "Hook-line": "La" / raw "{end_of_hook-line}")", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const ChordProParseResult read = ChordPro::parse(QString::fromUtf8(row.text));
        EXPECT_EQ(shownOutline(read.document), row.outline);
        const QString written = ChordPro::serialize(read.document, std::nullopt);
        EXPECT_EQ(written.toStdString(), row.written ? row.written : row.text);
        EXPECT_EQ(shownOutline(ChordPro::parse(written).document), row.outline);
    }
    // A grid's plain argument is its shape, which a label may follow; a tab's is its label.
    const auto labelOf = [](const char* text) {
        const auto document = ChordPro::parse(QString::fromUtf8(text)).document;
        const auto literal = ChordPro::literalBlock(*document.blocks.front().raw());
        return literal ? literal->label.toStdString() : std::string("(none)");
    };
    EXPECT_EQ(labelOf("{start_of_grid 4x6}\n| C |\n{end_of_grid}"), "Grid");
    EXPECT_EQ(labelOf("{start_of_grid: 1+4x2+4 Intro}\n| C |\n{eog}"), "Intro");
    EXPECT_EQ(labelOf("{start_of_grid: Intro 4x6}\n| C |\n{eog}"), "Intro 4x6");
    EXPECT_EQ(labelOf("{start_of_tab 2}\ne|--|\n{eot}"), "2");
    EXPECT_EQ(labelOf("{start_of_tab-guitar: Riff}\ne|--|\n{eot}"), "Riff");
}

// Other readers end a section at a tab, a grid or another literal block, so such a block met inside a section
// is written outside it: the section's end line before it, its start line again after it. Read back, the
// section goes on past the block as it did, and the sheets print the same.
TEST(ChordProReader, LiteralBlocksInsideASectionAreWrittenOutsideIt)
{
    struct Row {
        const char* text;
        const char* written;
        const char* plainSheet;
    };
    const Row rows[] = {
        {"{start_of_verse}\nA\n{start_of_tab}\ne|--0--|\n{end_of_tab}\nB\n{end_of_verse}\n",
         "{start_of_verse: Verse}\nA\n{end_of_verse}\n{start_of_tab}\ne|--0--|\n{end_of_tab}\n"
         "{start_of_verse: Verse}\nB\n{end_of_verse}\n",
         "VERSE\nA\n\nTAB\ne|--0--|\n\nVERSE\nB\n"},
        // A comment stays inside; blocks in a row go out together; a blank line after them is kept.
        {"{sov}\nA\n{c: x}\n{sog}\n| C |\n{eog}\n{start_of_textblock}\nt\n{end_of_textblock}\n\nB\n{eov}\n",
         "{start_of_verse: Verse}\nA\n{c: x}\n{end_of_verse}\n{sog}\n| C |\n{eog}\n{start_of_textblock}\nt\n"
         "{end_of_textblock}\n{start_of_verse: Verse}\n\nB\n{end_of_verse}\n",
         "VERSE\nA\n\nGRID\n| C |\n\nVERSE\n\nB\n"},
        // Right after the start line: the section is closed before anything is sung.
        {"{soc: Hook line}\n{sot}\nx\n{eot}\nLa\n{eoc}\n",
         "{start_of_chorus: Hook line}\n{end_of_chorus}\n{sot}\nx\n{eot}\n{start_of_chorus: Hook line}\nLa\n"
         "{end_of_chorus}\n",
         "HOOK LINE\n\n\nTAB\nx\n\nHOOK LINE\nLa\n"},
        // Custom and conditional blocks close and open with their own lines.
        {"{start_of_hook}\nA\n{sot}\nx\n{eot}\nB\n{end_of_hook}\n",
         "{start_of_hook}\nA\n{end_of_hook}\n{sot}\nx\n{eot}\n{start_of_hook}\nB\n{end_of_hook}\n",
         "HOOK\nA\n\nTAB\nx\n\nHOOK\nB\n"},
        {"{start_of_chorus-guitar}\nA\n{sog}\n| C |\n{eog}\nB\n{end_of_chorus-guitar}\n",
         "{start_of_chorus-guitar}\nA\n{end_of_chorus}\n{sog}\n| C |\n{eog}\n{start_of_chorus-guitar}\nB\n"
         "{end_of_chorus-guitar}\n",
         "CHORUS\nA\n\nGRID\n| C |\n\nCHORUS\nB\n"},
        // Two sections apart, by a blank line or by their labels, stay two.
        {"{soc}\nA\n{eoc}\n\n{sot}\nx\n{eot}\n\n{soc}\nB\n{eoc}\n",
         "{start_of_chorus: Chorus}\nA\n{end_of_chorus}\n\n{sot}\nx\n{eot}\n\n{start_of_chorus: Chorus}\nB\n"
         "{end_of_chorus}\n",
         "CHORUS\nA\n\nTAB\nx\n\nCHORUS\nB\n"},
        {"{soc}\nA\n{eoc}\n{sot}\nx\n{eot}\n{soc: Last}\nB\n{eoc}\n",
         "{start_of_chorus: Chorus}\nA\n{end_of_chorus}\n\n{sot}\nx\n{eot}\n\n{start_of_chorus: Last}\nB\n"
         "{end_of_chorus}\n",
         "CHORUS\nA\n\nTAB\nx\n\nLAST\nB\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const ChordProParseResult read = ChordPro::parse(QString::fromUtf8(row.text));
        const QString written = ChordPro::serialize(read.document, std::nullopt);
        EXPECT_EQ(written.toStdString(), row.written);
        EXPECT_EQ(SongDocumentLogic::plainText(read.document, std::nullopt).toStdString(), row.plainSheet);
        const ChordProParseResult back = ChordPro::parse(written);
        EXPECT_EQ(shownOutline(back.document), shownOutline(read.document));
        EXPECT_EQ(SongDocumentLogic::plainText(back.document, std::nullopt).toStdString(), row.plainSheet);
        EXPECT_EQ(ChordPro::serialize(back.document, std::nullopt), written);
    }
}

// A hostile file's start line of 40,000 attributes reads its label; each attribute is read once.
TEST(ChordProReader, AStartLineOfManyAttributesReadsItsLabel)
{
    QString line = QStringLiteral("{start_of_verse");
    for (int i = 0; i < 40'000; ++i) line += QStringLiteral(" a%1='x'").arg(i);
    const ZoduzeSongDocumentV1 document = ChordPro::parse(line + QStringLiteral(" label=\"Verse 9\"}\nLa")).document;
    EXPECT_EQ(outline(document).toStdString(), R"(verse "Verse 9": "La")");
}

// A file that is to become a song is read only as far as the song's limits allow: the first one passed ends
// the reading with the refusal that names it, and a file within them reads as the plain reader reads it.
TEST(ChordProReader, ReadingASongStopsAtTheFirstLimitPassed)
{
    const auto repeated = [](const QString& piece, int times) { return piece.repeated(times); };
    struct Row {
        const char* name;
        QString text;
        const char* refusal;
    };
    const Row rows[] = {
        {"blocks", repeated(QStringLiteral("{comment: x}\n"), 501) + repeated(QStringLiteral("La\n"), 100'000),
         "A song can contain at most 500 blocks."},
        {"lines of a section", QStringLiteral("{sov}\n") + repeated(QStringLiteral("La\n"), 2'001),
         "Every section needs 1\u20132,000 lines."},
        {"lines after a kept line", QStringLiteral("{sov}\nA\n{c: x}\n") + repeated(QStringLiteral("\n"), 2'000) + u'B',
         "Every section needs 1\u20132,000 lines."},
        {"chords of a line", repeated(QStringLiteral("[C]a"), 129), "Every lyric line needs 1\u2013128 segments."},
        {"a lyric", repeated(QStringLiteral("a"), 10'001), "A lyric or chord token exceeds its size limit."},
        {"a label", QStringLiteral("{start_of_verse: ") + repeated(QStringLiteral("v"), 181) + u'}',
         "Every section needs a short label."},
        {"a kept block",
         QStringLiteral("{sot}\n") + repeated(QStringLiteral("e|--0--|\n"), 12'000) + QStringLiteral("{eot}"),
         "A preserved ChordPro block is too large."},
        // Lines of a mebibyte, each one token or a token repeated: refused at the segment or the token past the
        // limit, before the line is read into a song.
        {"a line of chords", repeated(QStringLiteral("[C]"), 350'000), "Every lyric line needs 1\u2013128 segments."},
        {"one word", repeated(QStringLiteral("a"), 1'048'576), "A lyric or chord token exceeds its size limit."},
        {"one bracket", u'[' + repeated(QStringLiteral("C"), 1'048'576) + u']',
         "A lyric or chord token exceeds its size limit."},
        {"one comment", u'#' + repeated(QStringLiteral("x"), 1'048'576), "A preserved ChordPro block is too large."},
        {"one kept directive", QStringLiteral("{comment: ") + repeated(QStringLiteral("x"), 1'048'576) + u'}',
         "A preserved ChordPro block is too large."},
        {"one label", QStringLiteral("{sov: ") + repeated(QStringLiteral("v"), 1'048'576) + u'}',
         "Every section needs a short label."},
        {"one heading", repeated(QStringLiteral("v"), 1'048'576) + u':', "Every section needs a short label."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            ChordPro::parseWithinLimits(row.text);
            ADD_FAILURE() << "read whole";
        } catch (const StudioDomainError& error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("The song document is invalid: ") + QString::fromUtf8(row.refusal));
        }
    }
    // What the song keeps no limit on is read however long: a title, and a start line's attributes besides its
    // label.
    const QString title = repeated(QStringLiteral("t"), 200'000);
    EXPECT_EQ(ChordPro::parseWithinLimits(QStringLiteral("{title: ") + title + QStringLiteral("}\nla\n")).title, title);
    const QString attributes = QStringLiteral("{start_of_verse label=\"V\" note=\"")
        + repeated(QStringLiteral("n"), 200'000) + QStringLiteral("\"}\nla\n");
    EXPECT_EQ(ChordPro::parseWithinLimits(attributes).document.sections().front().label, QStringLiteral("V"));
    const QString within = QStringLiteral("{title: T}\n{sov}\nA\n{c: x}\n\nB\n{eov}\n{sot}\ne|--|\n{eot}\n");
    EXPECT_EQ(shownOutline(ChordPro::parseWithinLimits(within).document),
              shownOutline(ChordPro::parse(within).document));
}

// A bracket that cannot hold a chord, such as a remark longer than any chord, is lyric text as other readers
// show it: a file that holds one imports, and the lyric goes on through the bracket.
TEST(ChordProReader, ABracketLongerThanAnyChordIsLyricText)
{
    const QString remark = QStringLiteral("[Repeat the last two lines, then hold the final chord for two full bars]");
    ASSERT_GT(remark.size() - 2, SongDocumentLogic::maximumChordLength);
    const QString longestChord = QString(SongDocumentLogic::maximumChordLength, u'C');
    struct Row {
        QString text;
        QStringList segments;  // "<chord>lyric", or the lyric alone
    };
    const Row rows[] = {
        {remark + QStringLiteral("la"), {remark + QStringLiteral("la")}},
        {QStringLiteral("[C]a ") + remark + QStringLiteral(" b[G]c"),
         {QStringLiteral("<C>a ") + remark + QStringLiteral(" b"), QStringLiteral("<G>c")}},
        {remark + QStringLiteral(" [C"), {remark + QStringLiteral(" "), QStringLiteral("[C")}},
        {u'[' + longestChord + QStringLiteral("]x"), {u'<' + longestChord + QStringLiteral(">x")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        QStringList segments;
        for (const SongSegment& segment : ChordPro::parseInlineLine(row.text, QUuid::createUuid()).segments)
            segments << (segment.chord ? u'<' + *segment.chord + u'>' : QString()) + segment.lyric;
        EXPECT_EQ(segments, row.segments);
    }

    const QString file = QStringLiteral("{title: Coda}\n{sov}\n[C]Hold ") + remark + QStringLiteral("\n{eov}\n");
    const ChordProParseResult read = ChordPro::parseWithinLimits(file);
    ASSERT_EQ(read.document.sections().size(), 1);
    EXPECT_EQ(read.document.sections().front().lines.front().inlineChordText(), QStringLiteral("[C]Hold ") + remark);
    const ChordProParseResult again = ChordPro::parse(ChordPro::serialize(read.document, read.title));
    EXPECT_EQ(shownOutline(again.document), shownOutline(read.document));
}

// Escapes read as other ChordPro readers read them: a backslash before a backslash or a brace, in a value or a
// lyric, stands for that character, and any other backslash for itself. A directive kept as it came keeps its
// value with the escapes the writer writes, and a comment stays exactly as it came.
TEST(ChordProReader, EscapesReadAsOtherReadersReadThem)
{
    struct Row {
        const char* text;
        std::optional<const char*> title;
        const char* outline;
    };
    const Row rows[] = {
        {R"({title: back\\slash "q"})"
         "\n"
         R"([C]back\\slash here)",
         R"(back\slash "q")", R"(verse "Verse": "[C]back\slash here")"},
        {R"({title: back\slash})"
         "\n"
         R"([C]x\\)",
         R"(back\slash)", R"(verse "Verse": "[C]x\")"},
        {R"({title: a\}b \{c})"
         "\n"
         R"(a \{x\} b)",
         "a}b {c", R"(verse "Verse": "a {x} b")"},
        {R"({start_of_verse: Verse\\1})"
         "\nla\n{end_of_verse}",
         std::nullopt, R"(verse "Verse\1": "la")"},
        {R"(x\q \{ \)", std::nullopt, R"(verse "Verse": "x\q { \")"},
        {R"({comment: c\d})", std::nullopt, R"(raw "{comment: c\\d}")"},
        {R"({comment: a}b})", std::nullopt, R"(raw "{comment: a\}b}")"},
        {R"(# a\b {)", std::nullopt, R"(raw "# a\b {")"},
        {R"({start_of_hook: H\}x})"
         "\nla\n{end_of_hook}",
         std::nullopt, R"(raw "{start_of_hook: H\}x}" / custom "H}x": "la" / raw "{end_of_hook}")"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const ChordProParseResult read = ChordPro::parse(QString::fromUtf8(row.text));
        EXPECT_EQ(read.title, row.title ? std::optional(QString::fromUtf8(*row.title)) : std::nullopt);
        EXPECT_EQ(shownOutline(read.document), row.outline);
    }
}

// A character of millions of marks is read as the letter and 30 of them: no line of an imported song holds one
// without end.
TEST(ChordProReader, ACharacterOfMillionsOfMarksIsCut)
{
    const QString text = QStringLiteral("{title: Marks}\n{sov}\na") + QString(2'097'152, QChar(0x0301)) + u'\n';
    const ChordProParseResult read = ChordPro::parseWithinLimits(text);
    ASSERT_EQ(read.document.sections().size(), 1);
    EXPECT_EQ(read.document.sections().front().lines.front().plainText(), u'a' + QString(30, QChar(0x0301)));
}

// Reading looks at each line about once, however blocks open and never close: the end of a tab or a grid that
// no later line ends is looked for once, not again from every start of its kind, so each line is looked at no
// more than once for itself and once for each kind of literal block.
TEST(ChordProReader, ReadingLooksAtEachLineAboutOnce)
{
    const auto repeated = [](const char* piece, int times) { return QString::fromUtf8(piece).repeated(times); };
    struct Row {
        const char* name;
        QString text;
    };
    const Row rows[] = {
        {"unclosed tab starts", repeated("{start_of_tab}\n", 5'000)},
        {"unclosed starts of every literal kind", repeated("{sot}\n{sog}\n{start_of_abc}\nLa\n", 1'500)},
        {"closed tabs among unclosed grids", repeated("{sot}\ne|-|\n{eot}\n{sog}\n", 1'500)},
        {"tabs inside a verse", QStringLiteral("{sov}\n") + repeated("A\n{eov}\n{sot}\nx\n{eot}\n{sov}\n", 1'000)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const qsizetype lines = row.text.count(u'\n');
        const qsizetype before = ChordPro::Syntax::linesLookedAt();
        ChordPro::parse(row.text);
        EXPECT_LE(ChordPro::Syntax::linesLookedAt() - before,
                  qsizetype(ChordPro::Syntax::literalKinds.size() + 1) * lines);
    }
}
