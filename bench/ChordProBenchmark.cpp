#include "Domain/Song/ChordPro.h"
#include "Foundation/StudioError.h"
#include "RealisticSong.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

using namespace zoduze;

namespace {

// About 125 KB: a title and properties, then 250 sections of eight chorded lines each.
QString chordedSong()
{
    const char* const types[] = {"verse", "chorus", "bridge", "pre_chorus"};
    const char* const lines[] = {
        "[G]When the night has [D/F#]come and the [Em]land is dark [C]now",
        "And the [G]moon is the [D]only light [C]we will [G]see",
        "[Am7]No I won't be a[D]fraid, oh [G]no I won't be [Em]afraid",
        "Just as [C]long as you [D]stand, [G]stand by [C]me [G]",
    };
    QString text = QStringLiteral("{title: Stand}\n{key: G}\n{capo: 2}\n{tempo: 118}\n{time: 4/4}\n\n");
    for (int section = 0; section < 250; ++section) {
        const QString type = QString::fromLatin1(types[section % 4]);
        text += QStringLiteral("{start_of_%1: Part %2}\n").arg(type).arg(section + 1);
        for (int line = 0; line < 8; ++line) text += QString::fromUtf8(lines[line % 4]) + u'\n';
        text += QStringLiteral("{end_of_%1}\n\n").arg(type);
    }
    return text;
}

void BM_ChordProParseAndPrint(benchmark::State& state)
{
    const QString text = chordedSong();
    const qint64 bytes = text.toUtf8().size();
    for (auto _ : state) {
        ChordProParseResult result = ChordPro::parse(text);
        QString printed = ChordPro::serialize(result.document, result.title);
        benchmark::DoNotOptimize(printed);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ChordProParseAndPrint)->Unit(benchmark::kMillisecond);

// The realistic song read as the importer reads a file: its UTF-8 bytes decoded, then parsed.
void BM_ChordProParseRealisticSong(benchmark::State& state)
{
    const QByteArray& bytes = realisticChordProSong();
    ChordProParseResult result;
    for (auto _ : state) {
        result = ChordPro::parse(QString::fromUtf8(bytes));
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    qsizetype lyricLines = 0;
    for (const SongSection& section : result.document.sections()) lyricLines += section.lines.size();
    state.counters["sections"] = double(result.document.sections().size());
    state.counters["lyricLines"] = double(lyricLines);
}
BENCHMARK(BM_ChordProParseRealisticSong)->Unit(benchmark::kMicrosecond);

void BM_ChordProParseAndPrintRealisticSong(benchmark::State& state)
{
    const QByteArray& bytes = realisticChordProSong();
    for (auto _ : state) {
        ChordProParseResult result = ChordPro::parse(QString::fromUtf8(bytes));
        QByteArray printed = ChordPro::serialize(result.document, result.title).toUtf8();
        benchmark::DoNotOptimize(printed);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ChordProParseAndPrintRealisticSong)->Unit(benchmark::kMicrosecond);

// The floor for any reader: one pass over the same bytes finding the line ends.
void BM_ChordProNewlineScanRealisticSong(benchmark::State& state)
{
    const QByteArray& bytes = realisticChordProSong();
    qsizetype lines = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bytes.constData());
        lines = std::count(bytes.cbegin(), bytes.cend(), '\n');
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_ChordProNewlineScanRealisticSong)->Unit(benchmark::kMicrosecond);

// 20,000 lines of a hostile file, every one of them a directive: distinct starts that never close, distinct
// starts each closed by the line after it, and one name started over and over. Each shape runs beside its
// floor, the same lines with the braces taken away, which the reader takes for 20,000 sung lines of one
// verse. Searching every later line for each start's end made the first shape quadratic; each start now
// costs about what a sung line costs.
enum class StartShape { distinctUnclosed, distinctClosed, oneRepeatedName };

QString startLines(StartShape shape, bool withDirectives)
{
    constexpr int lineCount = 20'000;
    QString text;
    text.reserve(lineCount * 32);
    for (int line = 0; line < lineCount; ++line) {
        QString directive;
        switch (shape) {
        case StartShape::distinctUnclosed: directive = QStringLiteral("start_of_part_%1: Part %1").arg(line); break;
        case StartShape::distinctClosed:
            directive = line % 2 == 0 ? QStringLiteral("start_of_part_%1: Part %1").arg(line)
                                      : QStringLiteral("end_of_part_%1").arg(line - 1);
            break;
        case StartShape::oneRepeatedName: directive = QStringLiteral("start_of_hook: Hook %1").arg(line); break;
        }
        text += withDirectives ? u'{' + directive + QStringLiteral("}\n") : directive + u'\n';
    }
    return text;
}

// Arguments: the shape, and 1 for the directives or 0 for the floor.
void BM_ChordProStartDirectives(benchmark::State& state)
{
    const bool withDirectives = state.range(1) != 0;
    const QString text = startLines(StartShape(state.range(0)), withDirectives);
    for (auto _ : state) {
        ChordProParseResult result = ChordPro::parse(text);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * text.size() * qint64(sizeof(QChar)));
    const char* const shapes[] = {"distinct unclosed starts", "distinct closed starts", "one repeated name"};
    state.SetLabel(std::string(withDirectives ? "" : "floor, without directives: ")
                   + shapes[std::size_t(state.range(0))]);
}
BENCHMARK(BM_ChordProStartDirectives)
    ->ArgsProduct({{int(StartShape::distinctUnclosed), int(StartShape::distinctClosed),
                    int(StartShape::oneRepeatedName)},
                   {1, 0}})
    ->Unit(benchmark::kMillisecond);

// One start line of many attributes, as a hostile file may hold, beside its floor: the same line without its
// braces, which the reader takes for one sung line. Matching each attribute by looking at the whole line again
// made the directive quadratic (40,000 attributes took seconds); it should now cost about what its floor costs.
// Arguments: the number of attributes, and 1 for the directive or 0 for the floor.
void BM_ChordProStartLineOfAttributes(benchmark::State& state)
{
    const bool withDirective = state.range(1) != 0;
    QString line = QStringLiteral("start_of_verse");
    for (qsizetype i = 0; i < state.range(0); ++i) line += QStringLiteral(" a%1=\"x\"").arg(i);
    line += QStringLiteral(" label=\"Verse 2\"");
    const QString text = (withDirective ? u'{' + line + u'}' : line) + QStringLiteral("\nLa\n");
    for (auto _ : state) {
        ChordProParseResult result = ChordPro::parse(text);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * text.size() * qint64(sizeof(QChar)));
    state.SetLabel(withDirective ? "one directive" : "floor, without braces: one sung line");
}
BENCHMARK(BM_ChordProStartLineOfAttributes)->ArgsProduct({{20'000, 40'000}, {1, 0}})->Unit(benchmark::kMillisecond);

// Arguments: combining marks on one line, as a hostile file may hold. Each bracket carries a mark, so none
// is a chord and every one must be told apart from a bracket; the time per mark should not grow with the
// line.
void BM_ChordProLineOfCombiningMarks(benchmark::State& state)
{
    QString line;
    for (qsizetype i = 0; i < state.range(0) / 2; ++i) line += QStringLiteral("[\u0301]\u0301");
    const QString text = QStringLiteral("{title: Marks}\n") + line + u'\n';
    for (auto _ : state) {
        ChordProParseResult result = ChordPro::parse(text);
        benchmark::DoNotOptimize(result);
    }
    state.counters["marks"] = double(state.range(0));
    state.counters["timePerMark"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChordProLineOfCombiningMarks)->RangeMultiplier(2)->Range(10'000, 160'000)->Unit(benchmark::kMillisecond);

// A hostile document of 80,000 kept blocks, each a start line of a kind the document has no type for and
// one sung line, never closed: the kinds all distinct, or one kind over and over. Keeping one list of the
// open kinds and searching it for each start made the writer quadratic in the distinct kinds (80,000 took
// 25 s); both shapes should now cost about the same per block. The floor writes the same text by joining the
// blocks' lines, which is the least any writer does. Arguments: distinct kinds (1) or one kind (0), and 1
// for the writer or 0 for the floor.
void BM_ChordProWriteKeptBlocks(benchmark::State& state)
{
    constexpr int blockCount = 80'000;
    const bool distinct = state.range(0) != 0;
    const bool withWriter = state.range(1) != 0;
    QString text;
    for (int block = 0; block < blockCount; ++block) {
        text += distinct ? QStringLiteral("{start_of_part_%1}\nLa la %1\n").arg(block)
                         : QStringLiteral("{start_of_hook}\nLa la %1\n").arg(block);
    }
    const ChordProParseResult read = ChordPro::parse(text);
    for (auto _ : state) {
        if (withWriter) {
            QString written = ChordPro::serialize(read.document, read.title);
            benchmark::DoNotOptimize(written);
        } else {
            QString joined;
            for (const SongBlock& block : read.document.blocks) {
                if (const RawChordProBlock* raw = block.raw()) {
                    joined += raw->content;
                    joined += u'\n';
                } else {
                    for (const SongLine& line : block.section()->lines) {
                        joined += line.inlineChordText();
                        joined += u'\n';
                    }
                }
            }
            benchmark::DoNotOptimize(joined);
        }
    }
    state.counters["blocks"] = double(read.document.blocks.size());
    state.SetLabel(std::string(withWriter ? "" : "floor, the lines joined: ")
                   + (distinct ? "80,000 distinct kinds" : "one kind 80,000 times"));
}
BENCHMARK(BM_ChordProWriteKeptBlocks)->ArgsProduct({{1, 0}, {1, 0}})->Unit(benchmark::kMillisecond);

// 20,000 tabs and grids, each closed by its end line. Finding each block's end by looking through the lines
// after it made reading quadratic; each line is now looked at about once. The floor is the same lines without
// their braces, which the reader takes for sung lines of one verse. Arguments: 1 for the blocks, 0 for the
// floor.
void BM_ChordProReadLiteralBlocks(benchmark::State& state)
{
    constexpr int blockCount = 20'000;
    const bool withBlocks = state.range(0) != 0;
    QString text;
    for (int block = 0; block < blockCount; ++block) {
        const bool tab = block % 2 == 0;
        const QString start = tab ? QStringLiteral("start_of_tab: Riff %1").arg(block) : QStringLiteral("sog");
        const QString end = tab ? QStringLiteral("end_of_tab") : QStringLiteral("eog");
        const QString body = tab ? QStringLiteral("e|--0--3--|") : QStringLiteral("| C . | G . |");
        text += withBlocks
            ? u'{' + start + QStringLiteral("}\n") + body + QStringLiteral("\n{") + end + QStringLiteral("}\n")
            : start + u'\n' + body + u'\n' + end + u'\n';
    }
    qsizetype blocks = 0;
    for (auto _ : state) {
        ChordProParseResult result = ChordPro::parse(text);
        blocks = result.document.blocks.size();
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * text.size() * qint64(sizeof(QChar)));
    state.counters["blocks"] = double(blocks);
    state.SetLabel(withBlocks ? "20,000 closed tabs and grids" : "floor, without braces: sung lines");
}
BENCHMARK(BM_ChordProReadLiteralBlocks)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The import's read of `text`, which must be refused at a limit, or its floor: the line ends counted.
void readPastTheLimitsOrCountLines(benchmark::State& state, const QString& text, bool withReader)
{
    for (auto _ : state) {
        if (withReader) {
            try {
                ChordProParseResult result = ChordPro::parseWithinLimits(text);
                benchmark::DoNotOptimize(result);
                state.SkipWithError("the file was read whole");
            } catch (const StudioError&) {
            }
        } else {
            qsizetype lines = std::count(text.cbegin(), text.cend(), u'\n');
            benchmark::DoNotOptimize(lines);
        }
    }
}

// A 16 MiB file of kept blocks imported as a song: reading stops at the first limit it passes (the 501st
// block), however long the file. The floor is one pass over the same text finding its line ends, which any
// reading of the whole file costs. Arguments: 1 for the import's read, 0 for the floor.
void BM_ChordProImportPastTheLimits(benchmark::State& state)
{
    const bool withReader = state.range(0) != 0;
    QString text;
    for (int block = 0; text.size() < 16 * 1024 * 1024; ++block) text += QStringLiteral("{comment: %1}\n").arg(block);
    readPastTheLimitsOrCountLines(state, text, withReader);
    state.SetLabel(withReader ? "refused at the first limit" : "floor, the line ends counted");
}
BENCHMARK(BM_ChordProImportPastTheLimits)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A 16 MiB file of one line, one token or one token over and over, imported as a song: reading stops at the limit
// it passes while it reads the line (the 129th segment, a lyric past its length) instead of reading the line
// into a song first. The floor is one pass over the same text finding its line ends, which any reading of the
// whole file costs. Arguments: the shape, and 1 for the import's read or 0 for the floor.
enum class HugeToken { lyric, chords, bracket, comment, keptDirective, label, heading };

QString hugeTokenText(HugeToken shape)
{
    constexpr qsizetype size = 16 * 1024 * 1024;
    const auto filled = [](QStringView head, QStringView piece, QStringView tail) {
        QString text;
        text.reserve(size + head.size() + tail.size());
        text += head;
        while (text.size() < size) text += piece;
        text += tail;
        return text;
    };
    switch (shape) {
    case HugeToken::lyric: return filled(u"{sov}\n", u"la", u"\n");
    case HugeToken::chords: return filled(u"{sov}\n", u"[C]", u"\n");
    case HugeToken::bracket: return filled(u"{sov}\n[", u"C", u"]\n");
    case HugeToken::comment: return filled(u"# ", u"x", u"\n");
    case HugeToken::keptDirective: return filled(u"{comment: ", u"x", u"}\n");
    case HugeToken::label: return filled(u"{start_of_verse: ", u"v", u"}\nla\n");
    case HugeToken::heading: return filled(u"", u"v", u":\nla\n");
    }
    return {};
}

void BM_ChordProImportOneHugeToken(benchmark::State& state)
{
    const bool withReader = state.range(1) != 0;
    const QString text = hugeTokenText(HugeToken(state.range(0)));
    readPastTheLimitsOrCountLines(state, text, withReader);
    const char* const shapes[] = {"one lyric",   "chords over and over", "one bracket",
                                  "one comment", "one kept directive",   "one label",
                                  "one heading"};
    state.SetLabel(std::string(withReader ? "refused at its limit: " : "floor, the line ends counted: ")
                   + shapes[std::size_t(state.range(0))]);
}
BENCHMARK(BM_ChordProImportOneHugeToken)
    ->ArgsProduct({{int(HugeToken::lyric), int(HugeToken::chords), int(HugeToken::bracket), int(HugeToken::comment),
                    int(HugeToken::keptDirective), int(HugeToken::label), int(HugeToken::heading)},
                   {1, 0}})
    ->Unit(benchmark::kMillisecond);

// 5,000 tab starts that no line ever ends, each followed by a sung line: the reader looks for an end once per
// kind of block, not again from every start, so the time per line does not grow with the file. The floor is the
// same lines without their braces, which the reader takes for sung lines of one verse. Arguments: 1 for the
// starts, 0 for the floor.
void BM_ChordProUnclosedTabStarts(benchmark::State& state)
{
    const bool withStarts = state.range(0) != 0;
    QString text;
    for (int start = 0; start < 5'000; ++start)
        text += withStarts ? QStringLiteral("{start_of_tab}\ne|--0--|\n") : QStringLiteral("start_of_tab\ne|--0--|\n");
    for (auto _ : state) {
        ChordProParseResult result = ChordPro::parse(text);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * text.size() * qint64(sizeof(QChar)));
    state.SetLabel(withStarts ? "5,000 unclosed tab starts" : "floor, without braces: sung lines");
}
BENCHMARK(BM_ChordProUnclosedTabStarts)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
