#include "Domain/Song/ChordPro.h"
#include "RealisticSong.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>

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

// 20,000 lines of a hostile file: every fourth line a start directive that the reader must match with an
// end or find none for, the others sung lines. Each of the three shapes runs beside the floor, the same
// lines with the directives' braces taken away, all read as sung lines. Searching every later line for each
// start's end made the first shape quadratic.
enum class StartShape { distinctUnclosed, distinctClosed, oneRepeatedName, withoutDirectives };

QString startLines(StartShape shape)
{
    constexpr int lineCount = 20'000;
    QString text;
    for (int line = 0; line < lineCount; ++line) {
        if (line % 4 != 0) {
            text += QStringLiteral("[G]Sung line %1 of the [C]part\n").arg(line);
            continue;
        }
        // One start in two is closed, by the fourth line after it in place of a sung line.
        const bool closing = shape == StartShape::distinctClosed && line % 8 == 4;
        switch (shape) {
        case StartShape::distinctUnclosed: text += QStringLiteral("{start_of_part_%1: Part %1}\n").arg(line); break;
        case StartShape::distinctClosed:
            text += closing ? QStringLiteral("{end_of_part_%1}\n").arg(line - 4)
                            : QStringLiteral("{start_of_part_%1: Part %1}\n").arg(line);
            break;
        case StartShape::oneRepeatedName: text += QStringLiteral("{start_of_tab: Riff %1}\n").arg(line); break;
        case StartShape::withoutDirectives: text += QStringLiteral("start_of_part_%1: Part %1\n").arg(line); break;
        }
    }
    return text;
}

void BM_ChordProStartDirectives(benchmark::State& state)
{
    const QString text = startLines(StartShape(state.range(0)));
    for (auto _ : state) {
        ChordProParseResult result = ChordPro::parse(text);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * text.size() * qint64(sizeof(QChar)));
    state.SetLabel(std::array{"distinct unclosed starts", "distinct closed starts", "one repeated name",
                              "floor: the same lines without directives"}[std::size_t(state.range(0))]);
}
BENCHMARK(BM_ChordProStartDirectives)
    ->Arg(int(StartShape::distinctUnclosed))
    ->Arg(int(StartShape::distinctClosed))
    ->Arg(int(StartShape::oneRepeatedName))
    ->Arg(int(StartShape::withoutDirectives))
    ->Unit(benchmark::kMillisecond);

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
