#include "Domain/Song/ChordPro.h"

#include <gtest/gtest.h>

#include <random>

using namespace zoduze;

namespace {

// What a read gives, ids aside: the title, the properties, and each block in order. A section that goes on
// after kept lines inside another (its id is drawn from that one's) says so, since the writer joins the two.
QString readShape(const ChordProParseResult& result)
{
    QStringList parts;
    parts << (result.title ? QStringLiteral("title \"%1\"").arg(*result.title) : QStringLiteral("no title"));
    const SongProperties& p = result.document.properties;
    parts << QStringLiteral("key %1 capo %2 tempo %3 time %4 copyright %5")
                 .arg(p.key.value_or(QStringLiteral("-")), p.capo ? QString::number(*p.capo) : QStringLiteral("-"),
                      p.tempoBPM ? ChordPro::formatNumber(*p.tempoBPM) : QStringLiteral("-"),
                      p.timeSignature.value_or(QStringLiteral("-")), p.copyright.value_or(QStringLiteral("-")));
    const SongSection* previous = nullptr;
    for (const SongBlock& block : result.document.blocks) {
        if (const RawChordProBlock* raw = block.raw()) {
            parts << QStringLiteral("raw \"%1\"").arg(raw->content);
            continue;
        }
        const SongSection& section = *block.section();
        QStringList lines;
        for (const SongLine& line : section.lines) {
            QStringList segments;
            for (const SongSegment& segment : line.segments)
                segments << (segment.chord ? u'<' + *segment.chord + u'>' : QString()) + segment.lyric;
            lines << u'"' + segments.join(u'|') + u'"';
        }
        parts << QStringLiteral("%1%2 \"%3\": %4")
                     .arg(previous && ChordPro::continues(*previous, section) ? QStringLiteral("continued ")
                                                                              : QString(),
                          rawValue(section.sectionType), section.label, lines.join(u' '));
        previous = &section;
    }
    return parts.join(u'\n');
}

// Reads `text`, writes what it read, and reads that again: both reads must give the same song, and writing
// the second read must give the same text again.
void expectFixedPoint(const QString& text)
{
    const ChordProParseResult read = ChordPro::parse(text);
    const QString written = ChordPro::serialize(read.document, read.title);
    const ChordProParseResult again = ChordPro::parse(written);
    // An empty title is not written: it reads back as none.
    ChordProParseResult expected = read;
    if (expected.title && expected.title->isEmpty()) expected.title.reset();
    ASSERT_EQ(readShape(again).toStdString(), readShape(expected).toStdString())
        << "read from:\n"
        << text.toStdString() << "\nwritten as:\n"
        << written.toStdString();
    EXPECT_EQ(ChordPro::serialize(again.document, again.title).toStdString(), written.toStdString());
    // Every line written reads alike in other readers.
    EXPECT_EQ(ChordPro::lineWithBareMarkup(written), std::nullopt) << written.toStdString();
}

// Lines of the shapes found in ChordPro files written by people and by other programs: every kind of start
// and end, selectors, arguments, attributes, custom and literal kinds, comments, headings, chords with marks
// and guards, and text after a brace.
const char* const corpusLines[] = {
    "{title: Song}",
    "{title:}",
    "{t: Other}",
    "{key: G}",
    "{capo: 3}",
    "{capo: 99}",
    "{tempo: 96.5}",
    "{time: 3/4}",
    "{copyright: © Us}",
    "{comment: softly}",
    "{c: x}",
    "{}",
    "# note",
    " #x",
    "{sov}",
    "{eov}",
    "{soc}",
    "{eoc}",
    "{sob}",
    "{eob}",
    "{start_of_verse: Verse 2}",
    "{end_of_verse}",
    "{start_of_chorus}",
    "{end_of_chorus}",
    "{ SOC : Chorus 2 }",
    "{start_of_bridge label=\"B: 1\"}",
    "{start_of_chorus-guitar}",
    "{end_of_chorus-guitar}",
    "{soc-piano: Last}",
    "{eoc-piano}",
    "{eoc-guitar}",
    "{start_of_solo}",
    "{end_of_solo}",
    "{start_of_hook: Big}",
    "{end_of_hook}",
    "{start_of_hook label='A: b'}",
    "{start_of_hook-line}",
    "{end_of_hook-line}",
    "{start_of_solo: x}",
    "{end_of_solo: x}",
    "{start_of_section: S}",
    "{end_of_section}",
    "{start_of_pre_chorus}",
    "{end_of_pre_chorus}",
    "{start_of_pre-chorus}",
    "{end_of_pre-chorus}",
    "{start_of_outro}",
    "{end_of_whatever}",
    "{sot}",
    "{eot}",
    "{start_of_tab: Riff}",
    "{end_of_tab}",
    "{start_of_tab-guitar}",
    "{end_of_tab-guitar}",
    "{sog}",
    "{eog}",
    "{start_of_grid 4x6}",
    "{end_of_grid}",
    "{start_of_abc}",
    "{end_of_abc}",
    "{start_of_solo}x}",
    "{end_of_solo}x}",
    "{start_of_verse}}",
    "{start_of_solo}  ",
    "{start_of_verse} tail",
    "Verse 1:",
    "Chorus:",
    "Solo:",
    "[Chorus]:",
    "He said:",
    "[C]Then:",
    "[C]Hello [G]world",
    "La la",
    "",
    "",
    "",
    "  ",
    "[]",
    "a [C",
    "[C][G]x",
    "[x] y",
    "[\u0301C]x",
    "[ \u0301C]x",
    "[C\u0600 ]x",
    "[ \u200DC]x",
    "[C \u0301]x",
    "e\u0301[Am]x",
    "\u200B",
    "\u200Bhidden",
    "\u200B{soc}",
    "[\u034F",
    "| C . | G . |",
    "e|--0--|",
    "{start_of_chorus label=\"label=x\"}",
    "{start_of_verse label=\"  V  \"}",
    "{start_of_verse: Verse}",
    "{start_of_tab label=\"Riff: A\"}",
    "{start_of_grid: Intro}",
    "{start_of_textblock}",
    "{end_of_textblock}",
    "{end_of_\u0301x}",
    "{title: X}\u0301",
    "Verse:\u0301",
    "\u200B\u200B",
    "\u200B  ",
    "[C]",
    "[ ]",
    "\t",
    "{start_of_bridge-piano!: Last}",
    "{eob-piano!}",
    "{start_of_verse-alto}",
    "{eov-alto}",
    "{eov-bass}",
    "{title: Song\u0600 }",
    "{key: G\u0600 }",
    "{start_of_verse: V\u0600 }",
    "{start_of_hook: H\u0600 }",
    // Backslashes and braces, escaped or not, in values and lyrics.
    "{title: back\\\\slash}",
    "{title: back\\slash \"q\"}",
    "{title: a\\}b \\{c}",
    "{title: ends\\}",
    "{start_of_verse: Verse\\\\1}",
    "{start_of_hook: H\\{x}",
    "{start_of_verse label=\"a\\}b\"}",
    "{comment: c\\d}",
    "{comment: a}b}",
    "[C]back\\\\slash here",
    "x\\q \\{ \\",
    "\\{soc\\}",
    "[C]a\\{b\\}c\\\\",
    "{x}:",
    "[This remark is far longer than any chord could be, so it reads as lyric text]la",
};

// A text of `count` lines drawn from the corpus, joined by any line break, with or without a final one.
QString generatedText(std::mt19937& random, int count)
{
    static const char* const breaks[] = {"\n", "\n", "\n", "\r\n", "\r"};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(corpusLines) - 1);
    std::uniform_int_distribution<std::size_t> pickBreak(0, std::size(breaks) - 1);
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += QString::fromUtf8(breaks[pickBreak(random)]);
        text += QString::fromUtf8(corpusLines[pick(random)]);
    }
    if (random() % 2 == 0) text += QString::fromUtf8(breaks[pickBreak(random)]);
    return text;
}

}  // namespace

// Whatever a file holds, the song read from it and the song read from what the program writes of it are the
// same song.
TEST(ChordProFixedPoint, FilesOfEveryShapeReadBackAsTheyWereRead)
{
    const char* const files[] = {
        // A conditional block closed by the plain end of its kind.
        "{title: T}\n{start_of_chorus-guitar}\n[C]La\n{end_of_chorus}\n\n{soc}\nHo\n{eoc}\n",
        // Starts that are never closed.
        "{start_of_solo}\na\n{start_of_solo}\nb\n",
        "{start_of_chorus-guitar}\na\n{start_of_chorus-guitar}\nb",
        "{start_of_hook}\nA\n\n",
        // Text after a start's brace.
        "{start_of_solo}x}\nLa\n",
        "{start_of_solo}x}\nLa\n{end_of_solo}x}\n",
        // A chord whose text begins with a combining mark, or ends with a mark that joins what follows; a
        // title and a label that end with such a mark.
        "{sov}\n[ \u0301C]x\n[C\u0600 ]y\n",
        "{title: Song\u0600 }\n{start_of_verse: V\u0600 }\nLa\n",
        // Final line breaks of every kind, after a heading and after a directive.
        "Verse 1:\n[G]One\n\nChorus:\n[C]Two\n",
        "{sov}\nA\r\n",
        "Chorus:\nB\r",
        "{sov}\nA\n\n",
        // Nothing sung: the blank song.
        "",
        "\n",
        "{title: Only}\n{key: G}\n",
        // Empty lines before the first sung line of a section.
        "{sov}\n\u200B\n\nA\n{eov}\n",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        expectFixedPoint(QString::fromUtf8(file));
    }
    std::mt19937 random(124);
    for (int trial = 0; trial < 3000; ++trial) {
        const QString text = generatedText(random, 1 + int(random() % 40));
        SCOPED_TRACE(trial);
        expectFixedPoint(text);
        if (HasFatalFailure()) return;
    }
}
