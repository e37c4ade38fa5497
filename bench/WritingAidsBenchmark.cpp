/*
 * Times SongDocumentLogic::analyze over one synthetic song, built once before the timed loop so
 * that making its UUIDs and strings is not measured. Every iteration analyses the same const
 * document; the result is reported in milliseconds, with a rate in lines per second.
 */
#include "Domain/Coding/Text.h"
#include "Domain/Song/SongDocumentLogic.h"

#include <benchmark/benchmark.h>

using namespace zoduze;

namespace {

// 2,000 lyric lines: 100 sections of 20 lines with varied endings, punctuation and a few manual corrections.
ZoduzeSongDocumentV1 twoThousandLineDocument()
{
    const QStringList lyrics{
        QStringLiteral("When the night comes falling down"), QStringLiteral("I'll be waiting by the river, love"),
        QStringLiteral("Every day we drift away"),           QStringLiteral("Rock'n'roll won\u2019t let me be happy"),
        QStringLiteral("Under a well-known yellow sky"),     QStringLiteral("Caf\u00e9 lights are shining bright"),
        QStringLiteral("Hold me tight, hold me tight!"),     QStringLiteral(""),
    };
    ZoduzeSongDocumentV1 document;
    for (int s = 0; s < 100; ++s) {
        QList<SongLine> lines;
        for (int l = 0; l < 20; ++l) {
            std::optional<SongLineWritingAidOverrides> overrides;
            if (l % 7 == 3) overrides = SongLineWritingAidOverrides{8, std::nullopt, QStringLiteral("ite")};
            // The lyrics shift by one with each section: section 0 starts at lyric 0, section 9 at
            // 9 % 8 = 1. Where the empty lyric comes up, the line's only text is " tonight".
            lines.append(
                SongLine::make(Text::newUuid(),
                               {SongSegment{Text::newUuid(), QStringLiteral("G"), lyrics[(s + l) % lyrics.size()]},
                                SongSegment{Text::newUuid(), QStringLiteral("D/F#"), QStringLiteral(" tonight")}},
                               overrides));
        }
        document.blocks.append(
            SongSection::make(Text::newUuid(), SongSectionType::verse, QStringLiteral("Verse %1").arg(s + 1), lines));
    }
    return document;
}

void BM_AnalyzeDocument(benchmark::State& state)
{
    const auto document = twoThousandLineDocument();
    for (auto _ : state) {
        auto lines = SongDocumentLogic::analyze(document);
        benchmark::DoNotOptimize(lines);
    }
    // Must equal sections times lines, 100 * 20, or the reported rate is wrong.
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_AnalyzeDocument)->Unit(benchmark::kMillisecond);

}  // namespace
