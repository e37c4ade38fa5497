/*
 * Checks three things done with a song document: comparing its lines with those of another
 * version, transposing its chords, and printing it as plain text or Markdown. Small builders make
 * documents from numbered identifiers and chord and lyric pairs, and the tests hand them to the
 * functions of SongDocumentLogic. The Markdown is checked against literal texts and also by
 * running the external programs cmark and pandoc, since only a reader can show that lyrics are not
 * taken for mark-up. A missing cmark fails its tests, whereas a missing pandoc skips the one that
 * needs it.
 */
#include "Domain/Song/SongComparison.h"
#include "Domain/Song/SongDocumentLogic.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "Domain/Coding/Json.h"

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

using namespace zoduze;
using namespace zoduze::SongDocumentLogic;

namespace {

// Pads the number to the twelve decimal digits of the last group, so id(5) ends in 000000000005.
// Equal numbers give equal identifiers, which is how a line is made the same line in two
// documents.
QUuid id(int n)
{
    return *Text::parseUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// A line from (chord, lyric) pairs, an empty chord text meaning no chord.
SongLine line(int n, const QList<std::pair<const char*, const char*>>& parts)
{
    QList<SongSegment> segments;
    for (const auto& [chord, lyric] : parts) {
        // Segment identifiers are new on each call, so two lines built from the same arguments
        // differ in them. A test that compares whole documents has to reuse one built line.
        segments.append(SongSegment{Text::newUuid(), *chord ? std::optional(QString::fromUtf8(chord)) : std::nullopt,
                                    QString::fromUtf8(lyric)});
    }
    return SongLine::make(id(n), segments);
}

// The type is verse whatever the label says, so a section labelled "Chorus" here differs from one
// labelled "Verse" in its label and identifier, not in its type.
SongBlock section(int n, const char* label, QList<SongLine> lines)
{
    return SongSection::make(id(n), SongSectionType::verse, QString::fromUtf8(label), std::move(lines));
}

ZoduzeSongDocumentV1 document(QList<SongBlock> blocks, SongProperties properties = {})
{
    return ZoduzeSongDocumentV1{zoduzeSongDocumentSchemaVersion, std::move(properties), std::move(blocks)};
}

// Lists the chords in reading order with "-" for a segment without one, so a chord that is lost or
// appears where none was shifts or changes the joined text. Raw blocks are not looked at.
QStringList chordsOf(const ZoduzeSongDocumentV1& song)
{
    QStringList chords;
    for (const SongSection& section : song.sections()) {
        for (const SongLine& songLine : section.lines) {
            for (const SongSegment& segment : songLine.segments) chords << segment.chord.value_or(QStringLiteral("-"));
        }
    }
    return chords;
}

}  // namespace

TEST(SongLineComparisons, KindsAndOrder)
{
    const auto before = document({
        section(100, "Verse",
                {line(1, {{"C", "Hello"}}), line(2, {{"", "caf\u00E9"}}), line(3, {{"", "gone"}}),
                 line(4, {{"", "stays"}})}),
        RawChordProBlock{id(101), QStringLiteral("{comment: x}")},
    });
    const auto after = document({
        section(200, "Chorus", {line(4, {{"", "stays"}}), line(1, {{"G", "Hello"}}), line(5, {{"", "gone"}})}),
        section(201, "Bridge", {line(2, {{"", "cafe\u0301"}})}),
    });

    const QList<SongLineComparison> expected{
        {id(4), QStringLiteral("Verse"), QStringLiteral("Chorus"), QStringLiteral("stays"), QStringLiteral("stays"),
         SongLineChangeKind::unchanged},
        {id(1), QStringLiteral("Verse"), QStringLiteral("Chorus"), QStringLiteral("[C]Hello"),
         QStringLiteral("[G]Hello"), SongLineChangeKind::changed},
        {id(5), std::nullopt, QStringLiteral("Chorus"), std::nullopt, QStringLiteral("gone"),
         SongLineChangeKind::added},
        {id(2), QStringLiteral("Verse"), QStringLiteral("Bridge"), QStringLiteral("caf\u00E9"),
         QStringLiteral("cafe\u0301"), SongLineChangeKind::unchanged},
        {id(3), QStringLiteral("Verse"), std::nullopt, QStringLiteral("gone"), std::nullopt,
         SongLineChangeKind::removed},
    };
    EXPECT_EQ(lineComparisons(before, after), expected);
    // One line is added, one removed, one changed and two are unchanged. Added comes first and
    // unchanged last, as the two comparisons further down show with four lines in a single slot.
    EXPECT_EQ(compare(before, after), (SongComparison{1, 1, 1, 2}));

    const QList<SongLineComparison> same = lineComparisons(before, before);
    ASSERT_EQ(same.size(), 4);
    for (qsizetype i = 0; i < same.size(); ++i) {
        EXPECT_EQ(same[i].lineID, id(int(i) + 1));
        EXPECT_EQ(same[i].kind, SongLineChangeKind::unchanged);
    }
    EXPECT_EQ(compare(before, before), (SongComparison{0, 0, 0, 4}));
    EXPECT_EQ(compare(document({}), before), (SongComparison{4, 0, 0, 0}));
}

TEST(SongLineComparisons, RepeatedLineIdentifierKeepsEveryOtherLine)
{
    const auto before = document({section(100, "A", {line(1, {{"", "one"}}), line(2, {{"", "two"}})})});
    const auto after = document(
        {section(100, "A", {line(1, {{"", "one"}}), line(1, {{"", "copy"}}), line(3, {{"", "three"}})})});
    const QList<SongLineComparison> comparisons = lineComparisons(before, after);
    // Stops the test on a wrong size, because the checks below index into the list.
    ASSERT_EQ(comparisons.size(), 3);
    EXPECT_EQ(comparisons[0].kind, SongLineChangeKind::unchanged);
    EXPECT_EQ(comparisons[1].lineID, id(3));
    EXPECT_EQ(comparisons[2].lineID, id(2));
    EXPECT_EQ(comparisons[2].kind, SongLineChangeKind::removed);
}

TEST(SongTransposition, NotesAndChords)
{
    struct Row {
        const char* text;
        long long semitones;
        std::optional<bool> preferFlats;
        const char* expected;
    };
    // An amount of zero still normalises: "Db" becomes "C#" when sharps are asked for, and " am7 "
    // is trimmed and capitalised. "N.C." is no chord and passes through. The extreme amounts prove
    // reduction modulo 12 without overflow: LLONG_MIN is 4 modulo 12, which takes Bb to D, and
    // LLONG_MAX is 7, which takes C to G.
    const Row rows[] = {
        {"C/E", 2, false, "D/F#"},
        {"Cmaj7", 2, std::nullopt, "Dmaj7"},
        {"N.C.", 2, std::nullopt, "N.C."},
        {"Eb", 2, std::nullopt, "F"},
        {"Eb", 1, std::nullopt, "E"},
        {"D#", 3, std::nullopt, "F#"},
        {"Db", 0, false, "C#"},
        {"Db", 1, std::nullopt, "D"},
        {"Bbm/Ab", 1, std::nullopt, "Bm/A"},
        {"C#", 1, true, "D"},
        {"C", 1, true, "Db"},
        {" am7 ", 0, std::nullopt, "Am7"},
        {"Bb", LLONG_MIN, std::nullopt, "D"},
        {"C", LLONG_MAX, false, "G"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.text << " by " << row.semitones);
        EXPECT_EQ(transposeChord(QString::fromUtf8(row.text), row.semitones, row.preferFlats),
                  QString::fromUtf8(row.expected));
    }
    // Going down from C has to wrap round to B instead of giving a negative index.
    EXPECT_EQ(transposeNote(QStringLiteral("C"), -1, true), QStringLiteral("B"));
    EXPECT_EQ(transposeNote(QStringLiteral("C"), 1, true), QStringLiteral("Db"));
    // The sharp sign U+266F is read like "#", so E sharp becomes F even at zero semitones.
    EXPECT_EQ(transposeNote(QStringLiteral("E\u266F"), 0, false), QStringLiteral("F"));
    // A text that is no note name comes back unchanged, whatever the amount.
    EXPECT_EQ(transposeNote(QStringLiteral("H"), 3, false), QStringLiteral("H"));
    EXPECT_EQ(transposeNote(QStringLiteral("A"), LLONG_MIN, true), QStringLiteral("Db"));
}

TEST(SongTransposition, DocumentFollowsTheKeysPreference)
{
    struct Row {
        std::optional<QString> key;
        long long semitones;
        std::optional<QString> expectedKey;
        const char* expectedChords;
    };
    // The spelling follows the key the song had before the move. Bb moved to C still gives flats,
    // and F#m moved to Gm gives sharps. F has no flat in its name, so its chords are spelled with
    // sharps too. A key that cannot be read, or none, also means sharps, and then even a move of 0
    // or -12 turns Dbm7 into C#m7.
    const Row rows[] = {
        {QStringLiteral("Bb"), 2, QStringLiteral("C"), "B,-,Eb,N.C.,E/Ab,Ebm7"},
        {QStringLiteral("F#m"), 1, QStringLiteral("Gm"), "A#,-,D,N.C.,D#/G,Dm7"},
        {QStringLiteral("F"), 1, QStringLiteral("F#"), "A#,-,D,N.C.,D#/G,Dm7"},
        {QStringLiteral("H minor"), 0, QStringLiteral("H minor"), "A,-,C#,N.C.,D/F#,C#m7"},
        {std::nullopt, 0, std::nullopt, "A,-,C#,N.C.,D/F#,C#m7"},
        {std::nullopt, -12, std::nullopt, "A,-,C#,N.C.,D/F#,C#m7"},
        {QStringLiteral("Eb"), LLONG_MIN, QStringLiteral("G"), "Db,-,F,N.C.,Gb/Bb,Fm7"},
    };
    const QDateTime created = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    SongLine first = line(1, {{"A", "Hel"}, {"", "lo "}, {"C#", "world"}});
    // The text "A" looks like a chord name but is none here, so the comparison at the end fails if
    // transposing touches it.
    first.writingAidOverrides = SongLineWritingAidOverrides{3, QStringLiteral("A"), std::nullopt};
    // Alternatives hold their chords inside the text. This one mixes a chord to move, an "N.C." to
    // keep and an unclosed bracket that must stay plain text.
    first.alternatives = QList<SongLineAlternative>{{id(50), QStringLiteral("[Db]Other [N.C.]words [x"), created}};
    // The [G] in this raw block must not move: raw text is carried over as it stands.
    const RawChordProBlock raw{id(101), QStringLiteral("{c: [G] stays}")};

    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << row.key.value_or(QStringLiteral("(none)")).toStdString() << " by " << row.semitones);
        SongProperties properties{row.key, 2, 96.0, QStringLiteral("6/8"), QStringLiteral("(c)")};
        const auto song = document(
            {section(100, "Verse", {first, line(2, {{"N.C.", "x"}, {"D/F#", "y"}, {"Dbm7", ""}})}), raw}, properties);
        const ZoduzeSongDocumentV1 moved = transpose(song, row.semitones);
        EXPECT_EQ(moved.properties.key, row.expectedKey);
        EXPECT_EQ(chordsOf(moved).join(u','), QString::fromUtf8(row.expectedChords));

        // Everything but chords and the key is kept: identifiers, lyrics, overrides, other properties, raw blocks.
        ZoduzeSongDocumentV1 restored = moved;
        restored.properties.key = song.properties.key;
        // The original chords are put back into a copy of the result, segment by segment. Whatever
        // still differs from the song afterwards was changed without reason.
        SongLine& movedFirst = restored.blocks[0].section()->lines[0];
        for (qsizetype s = 0; s < movedFirst.segments.size(); ++s)
            movedFirst.segments[s].chord = first.segments[s].chord;
        SongLine& movedSecond = restored.blocks[0].section()->lines[1];
        for (qsizetype s = 0; s < movedSecond.segments.size(); ++s)
            movedSecond.segments[s].chord = song.blocks[0].section()->lines[1].segments[s].chord;
        // Taken as a copy, because the list it comes from is overwritten a few lines below and the
        // moved text is still needed after that.
        const SongLineAlternative alternative = movedFirst.alternatives->at(0);
        EXPECT_EQ(alternative.id, id(50));
        EXPECT_EQ(alternative.createdAt, created);
        movedFirst.alternatives = first.alternatives;
        EXPECT_EQ(restored, song);
        // Two semitones occur in the Bb row alone, where flats are used: Db becomes Eb, while
        // "N.C." and the unclosed "[x" stay.
        if (row.semitones == 2) {
            EXPECT_EQ(alternative.inlineChordText, QStringLiteral("[Eb]Other [N.C.]words [x"));
        }
    }
}

TEST(LyricSheets, GoldenPlainTextAndMarkdown)
{
    // The key has two spaces and a small first letter, and the capo is negative: both are printed
    // as given, without normalising. The tempo of 120.5 is rounded to 121.
    SongProperties properties{QStringLiteral("bb  minor"), -2, 120.5, QStringLiteral("3/4"), QStringLiteral("(c) Us")};
    const auto song = document(
        {section(
             100, "Stra\u00DFe",
             {line(1, {{"C", "Hel"}, {"", "lo "}, {"G", "world"}}), line(2, {{"", ""}}), line(3, {{"Am", "*again*"}})}),
         RawChordProBlock{id(101), QStringLiteral("{c: hidden}")},
         section(102, "Chorus", {line(4, {{"F", ""}}), line(5, {{"", ""}}), line(6, {{"", ""}})})},
        properties);

    // Plain text drops the chords and sets labels in capitals, where ß grows to SS. The blank line
    // inside the first section stays, but the chorus has no lyrics at all, so its empty lines at
    // the end are cut and the sheet ends after the heading.
    EXPECT_EQ(plainText(song, QStringLiteral("My # Song")),
              QStringLiteral("My # Song\nKey: bb  minor\nCapo: -2\nTempo: 121 BPM\nTime: 3/4\n\n"
                             "STRASSE\nHello world\n\n*again*\n\nCHORUS\n"));
    // Markdown keeps the label's case and shows chords in escaped brackets, so they cannot become
    // links. The two spaces at the end of a line are a hard line break, and blank lines are kept
    // here, even the last ones.
    EXPECT_EQ(markdown(song, QStringLiteral("My # Song")),
              QStringLiteral("# My \\# Song\n- Key: bb  minor\n- Capo: -2\n- Tempo: 121 BPM\n- Time: 3/4\n\n"
                             "## Stra\u00DFe\n\\[C\\]Hello \\[G\\]world  \n  \n\\[Am\\]\\*again\\*  \n\n"
                             "## Chorus\n\\[F\\]  \n  \n  \n"));
}

// The sheet as HTML from the CommonMark reference renderer, which scripts/install-deps installs.
QString commonMarkHtml(const QString& markdown);

TEST(LyricSheets, TabsAndGridsPrintAsWrittenAndOtherKeptBlocksNot)
{
    // Four raw blocks: a comment line, a tab with its own label, a grid without one and an ABC
    // block. The tab and the grid are to be printed, the unlabelled one under the heading "Grid".
    const auto song = document({RawChordProBlock{id(1), QStringLiteral("# note")},
                                RawChordProBlock{id(2), QStringLiteral("{sot: Riff}\ne|--[5]--|\n``` *x*\n{eot}")},
                                RawChordProBlock{id(3), QStringLiteral("{sog}\n| Am . |\n{eog}")},
                                RawChordProBlock{id(4), QStringLiteral("{start_of_abc}\nX:1\n{end_of_abc}")}},
                               {});
    EXPECT_EQ(plainText(song, std::nullopt), QStringLiteral("RIFF\ne|--[5]--|\n``` *x*\n\nGRID\n| Am . |\n"));
    const QString sheet = markdown(song, std::nullopt);
    // A fence must be longer than any run of backticks in its content. The tab holds three, so it
    // gets four, while the grid does with three.
    EXPECT_EQ(sheet, QStringLiteral("## Riff\n````\ne|--[5]--|\n``` *x*\n````\n\n## Grid\n```\n| Am . |\n```\n"));
    EXPECT_TRUE(commonMarkHtml(sheet).contains(QStringLiteral("<pre><code>e|--[5]--|\n``` *x*\n</code></pre>")))
        << commonMarkHtml(sheet).toStdString();
}

QString commonMarkHtml(const QString& markdown)
{
    const QString cmark = QStandardPaths::findExecutable(QStringLiteral("cmark"));
    // The failure is recorded here and an empty text returned, so the caller's own comparison
    // fails as well instead of crashing.
    if (cmark.isEmpty()) {
        ADD_FAILURE() << "cmark is missing: run scripts/install-deps";
        return {};
    }
    QProcess process;
    process.start(cmark, {});
    process.write(markdown.toUtf8());
    // cmark reads its input to the end before it finishes; with the channel left open, the wait
    // below would run into its timeout.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0);
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(LyricSheets, MarkdownRendersEveryLineAsWritten)
{
    // Each line once as the start of a paragraph (where code blocks, lists, quotes and link definitions begin)
    // and all of them together (where a line can turn the one above into a heading).
    const QList<QList<std::pair<const char*, const char*>>> rows = {
        {{"", "    four spaces in"}},
        {{"G", "(Whoa-oh)"}, {"C", "[not a chord]"}},
        {{"", "1. "}, {"C", "Count it"}},
        {{"", "2) and "}, {"D", "two"}},
        {{"", "# "}, {"Am", "Hash"}},
        {{"", "<b>bold</b> & <https://x.example> &amp; &#35;"}},
        {{"", "*star* **strong** _under_ "}, {"Em", "`tick`"}},
        {{"", "> quoted"}},
        {{"", "- dash"}},
        {{"", "+ plus"}},
        {{"", "==="}},
        {{"", "---"}},
        {{"", "* * *"}},
        {{"", "```"}},
        {{"", "~~~ strike ~~out~~ | pipe |"}},
        {{"", "[ref]: /url"}},
        {{"", "![img](a.png) back\\slash\\"}},
        {{"", "Caf\u00E9 \u201Cquoted\u201D \u65E5\u672C\u8A9E"}},
    };
    QList<SongLine> all;
    QList<SongBlock> blocks;
    QString expected = QStringLiteral("<h1>Lines</h1>\n<ul>\n<li>Key: C# &lt;b&gt;</li>\n</ul>\n"
                                      "<h2>Verse #2 *b* #</h2>\n<p>");
    // Each row goes into the shared section and into a section of its own, and the line built once
    // serves both, so the expected text and the sheet come from the same words.
    for (qsizetype n = 0; n < rows.size(); ++n) {
        const SongLine written = line(int(n) + 1, rows[n]);
        all.append(written);
        // The expected HTML is the line itself with only HTML's special characters escaped. The
        // four leading spaces of the first row therefore have to reach the reader, though Markdown
        // would normally drop them or start a code block.
        const QString html = written.inlineChordText().toHtmlEscaped();
        expected += (n ? QStringLiteral("<br />\n") : QString()) + html;
        blocks.append(section(int(n) + 100, "Row", {written}));
    }
    expected += QStringLiteral("</p>\n");
    for (const SongLine& written : all)
        expected += QStringLiteral("<h2>Row</h2>\n<p>") + written.inlineChordText().toHtmlEscaped() + "</p>\n";
    // Added last but put in front, because the expected HTML starts with the section that holds
    // all lines together.
    blocks.prepend(section(99, "Verse #2 *b* #", all));

    SongProperties properties;
    // The header values need escaping too: without it "<b>" would pass through as a tag.
    properties.key = QStringLiteral("C# <b>");
    const QString sheet = markdown(document(blocks, properties), QStringLiteral("Lines"));
    EXPECT_EQ(commonMarkHtml(sheet), expected) << sheet.toStdString();
}

// Pandoc's document tree of a sheet, read with `reader`: one entry per block, its kind and its text. Words,
// spaces, line breaks and typographic quotes are text; any other inline element (math, superscript, a
// comment, a citation) shows as "<Kind>", and so does any block other than a heading, a paragraph or a
// list item, so that mark-up read where text was written cannot go unnoticed.
QStringList pandocBlocks(const QString& pandoc, const QString& markdown, const char* reader)
{
    QProcess process;
    process.start(pandoc,
                  {QStringLiteral("-f"), QString::fromLatin1(reader), QStringLiteral("-t"), QStringLiteral("json")});
    process.write(markdown.toUtf8());
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const Json::Value tree = Json::parse(process.readAllStandardOutput());

    // A std::function, so that it can call itself for the text inside quotation marks. An element
    // names its kind under "t" and its content under "c". A space or a break has no content, so
    // the pointer is used only in the branches for kinds that carry one.
    std::function<QString(const Json::Array&)> inlines = [&](const Json::Array& elements) {
        QString text;
        for (const Json::Value& element : elements) {
            const QString kind = element.find(u"t")->asString();
            const Json::Value* content = element.find(u"c");
            if (kind == u"Str") {
                // Typography may stay: it changes no word.
                text += QString(content->asString())
                            .replace(QChar(0x2014), QStringLiteral("---"))
                            .replace(QChar(0x2013), QStringLiteral("--"))
                            .replace(QChar(0x2026), QStringLiteral("..."))
                            .replace(QChar(0x2019), u'\'');
            } else if (kind == u"Space") {
                text += u' ';
            } else if (kind == u"SoftBreak" || kind == u"LineBreak") {
                text += u'\n';
            } else if (kind == u"Quoted") {
                // The content is a pair: the type of quote, then the quoted elements. Plain quote
                // characters are put back to match the text as it was typed.
                const QChar quote = content->asArray()[0].find(u"t")->asString() == u"DoubleQuote" ? u'"' : u'\'';
                text += quote + inlines(content->asArray()[1].asArray()) + quote;
            } else {
                text += u'<' + kind + u'>';
            }
        }
        return text;
    };
    QStringList blocks;
    std::function<void(const Json::Array&)> walk = [&](const Json::Array& list) {
        for (const Json::Value& block : list) {
            const QString kind = block.find(u"t")->asString();
            const Json::Value* content = block.find(u"c");
            if (kind == u"Header") {
                // A heading's content is its level, its attributes and its text. The attributes
                // are passed over, so a "{#v}" that was read as one would be missing from the text
                // and show up as a difference.
                blocks << u'h' + content->asArray()[0].numberText() + u' ' + inlines(content->asArray()[2].asArray());
            } else if (kind == u"Para" || kind == u"Plain") {
                blocks << QStringLiteral("p ") + inlines(content->asArray());
            } else if (kind == u"BulletList") {
                for (const Json::Value& item : content->asArray()) {
                    QStringList before = blocks;
                    walk(item.asArray());
                    // The entries added by this item are those past the old size of the list.
                    // Replacing their first character turns "p Key: C" into "li Key: C".
                    for (qsizetype i = before.size(); i < blocks.size(); ++i)
                        blocks[i].replace(0, 1, QStringLiteral("li"));
                }
            } else {
                blocks << u'<' + kind + u'>';
            }
        }
    };
    walk(tree.find(u"blocks")->asArray());
    return blocks;
}

TEST(LyricSheets, MarkdownReadsAsWrittenInEveryCommonReader)
{
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    // Skips rather than fails, unlike the lookup of cmark above.
    if (pandoc.isEmpty()) GTEST_SKIP() << "pandoc is missing: run scripts/install-deps";

    // Lines that pandoc's reader or another common one would take as mark-up.
    const char* const hostile[] = {
        "$x$ and $y$",
        "^high^ and ~low~ notes",
        "a) first",
        "(b) second",
        "iv. fourth",
        "A.  Lincoln",
        "#. hashed",
        "(@) an example",
        "(@good) another",
        "@cite and [@cite]",
        ": a definition",
        "~ another",
        "<!-- hidden --> words",
        "| cell | cell |",
        "{#id .class} attributes",
        "% not a title",
        "\\emph{tex} and \\\\",
        "footnote^[note]",
        "1. counted",
    };
    QList<SongBlock> blocks;
    QStringList expected;
    const QString title = QStringLiteral("Song for <Ana> ## $1$ ^up^");
    expected << QStringLiteral("h1 ") + title << QStringLiteral("li Key: C# <b> $x$")
             << QStringLiteral("li Time: (a) 3/4");
    // The running number only has to keep identifiers distinct; none of them appears in the sheet.
    int n = 0;
    for (const char* text : hostile) {
        SCOPED_TRACE(text);
        // At the start of a paragraph, and as a second line, where a definition or a list could begin.
        const SongLine alone = line(++n, {{"", text}});
        const SongLine second = line(++n, {{"G", text}});
        blocks.append(section(++n, text, {alone}));
        blocks.append(section(++n, "Verse {#v}", {line(++n, {{"C", "plain words"}}), line(++n, {{"", text}}), second}));
        // Pandoc reads a run of spaces as a single space, so "A.  Lincoln" is expected back with
        // one.
        const QString written = QString::fromUtf8(text).replace(QStringLiteral("  "), QStringLiteral(" "));
        // Four entries for each text: its own heading and paragraph, then the verse heading and
        // one paragraph of three lines, in which the text follows plain words and comes once more
        // after a chord.
        expected << QStringLiteral("h2 ") + written << QStringLiteral("p ") + written << QStringLiteral("h2 Verse {#v}")
                 << QStringLiteral("p [C]plain words\n") + written + u'\n' + QStringLiteral("[G]") + written;
    }
    SongProperties properties;
    properties.key = QStringLiteral("C# <b> $x$");
    properties.timeSignature = QStringLiteral("(a) 3/4");
    const QString sheet = markdown(document(blocks, properties), title);
    // One and the same sheet has to read alike in all three dialects, so an escape that only one
    // of them understands fails in the others.
    for (const char* reader : {"markdown", "commonmark", "gfm"}) {
        SCOPED_TRACE(reader);
        const QStringList read = pandocBlocks(pandoc, sheet, reader);
        EXPECT_EQ(read, expected) << sheet.toStdString();
    }
}

TEST(LyricSheets, HeaderAndTempoForms)
{
    // No title at all prints no title line, whereas an empty title prints the placeholder. A sheet
    // with nothing in it is still one line break.
    EXPECT_EQ(plainText(document({}), std::nullopt), QStringLiteral("\n"));
    // A title with nothing to show reads as every title without one does.
    EXPECT_EQ(plainText(document({}), QString()), QStringLiteral("Untitled song\n"));
    EXPECT_EQ(markdown(document({}), QString()), QStringLiteral("# Untitled song\n"));
    // A section with neither a label nor words leaves no trace in the plain text.
    EXPECT_EQ(plainText(document({section(1, "", {line(2, {{"", ""}})})}), std::nullopt), QStringLiteral("\n"));

    struct Row {
        double tempo;
        const char* line;  // nullptr: no tempo line
    };
    // Halves round away from zero: 120.5 gives 121, 2.5 gives 3 and -0.5 gives -1, where rounding
    // to even would give 120, 2 and 0. A value of -0.4 must print as 0 without a minus sign. 1e20
    // is beyond a 64-bit integer, so it cannot go through one, and a tempo that is not finite
    // prints no line.
    const Row rows[] = {
        {120.5, "Tempo: 121 BPM"},
        {92.4, "Tempo: 92 BPM"},
        {-0.5, "Tempo: -1 BPM"},
        {-0.4, "Tempo: 0 BPM"},
        {2.5, "Tempo: 3 BPM"},
        {1e20, "Tempo: 100000000000000000000 BPM"},
        {std::numeric_limits<double>::quiet_NaN(), nullptr},
        {-std::numeric_limits<double>::infinity(), nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tempo);
        const auto song = document({},
                                   SongProperties{std::nullopt, std::nullopt, row.tempo, std::nullopt, std::nullopt});
        EXPECT_EQ(plainText(song, std::nullopt),
                  row.line ? QString::fromUtf8(row.line) + QStringLiteral("\n") : QStringLiteral("\n"));
    }
    // The smallest 64-bit value must be printed in full, which fails if the number is negated to
    // write its sign separately.
    const auto capo = document({}, SongProperties{std::nullopt, LLONG_MIN, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(markdown(capo, std::nullopt), QStringLiteral("- Capo: -9223372036854775808\n"));
}
