#include "Domain/Coding/Text.h"
#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongDocumentMerger.h"

#include <benchmark/benchmark.h>

using namespace zoduze;

namespace {

struct Diverged {
    ZoduzeSongDocumentV1 base, local, remote;
};

// A short section, then one of `lines` chorded lines. Local edits every tenth line of the long section and
// keeps their order; remote removes every 25th line (every other one of them edited locally, so it comes
// back with a conflict), adds a line after every 20th, edits every 15th and moves the last line to the front.
Diverged diverged(qsizetype lines)
{
    const auto section = [](const QString& label, qsizetype count) {
        SongSection result{Text::newUuid(), SongSectionType::verse, label, {}};
        for (qsizetype i = 0; i < count; ++i) {
            result.lines.append(ChordPro::parseInlineLine(
                QStringLiteral("[G]Line %1 of the [D]harbour [Em]song").arg(i), Text::newUuid()));
        }
        return result;
    };
    const SongSection intro = section(QStringLiteral("Intro"), 4), base = section(QStringLiteral("Verse"), lines);
    SongSection local = base, remote = base;
    remote.lines.clear();
    for (qsizetype i = 0; i < lines; ++i) {
        SongLine line = base.lines[i];
        if (i % 10 == 0) local.lines[i].segments.last().lyric += QStringLiteral(" (local)");
        if (i % 15 == 0) line.segments.last().lyric += QStringLiteral(" (remote)");
        if (i % 25 != 0) remote.lines.append(line);
        if (i % 20 == 0)
            remote.lines.append(ChordPro::parseInlineLine(QStringLiteral("[C]New line %1").arg(i), Text::newUuid()));
    }
    remote.lines.move(remote.lines.size() - 1, 0);
    Diverged sides;
    sides.base.blocks = {intro, base};
    sides.local.blocks = {intro, local};
    sides.remote.blocks = {intro, remote};
    return sides;
}

void BM_SongDocumentMerge(benchmark::State& state)
{
    const Diverged sides = diverged(state.range(0));
    qsizetype conflicts = 0;
    for (auto _ : state) {
        DocumentMergeOutcome outcome = SongDocumentMerger::merge(sides.base, sides.local, sides.remote);
        conflicts = outcome.conflicts.size();
        benchmark::DoNotOptimize(outcome);
    }
    state.SetComplexityN(state.range(0));
    state.counters["conflicts"] = double(conflicts);
}
// Lines per section.
BENCHMARK(BM_SongDocumentMerge)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
