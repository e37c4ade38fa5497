#include "Domain/Song/ChordPro.h"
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

}  // namespace
