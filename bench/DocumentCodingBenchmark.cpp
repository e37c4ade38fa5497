/*
 * Times turning a song document into JSON and back, and times JSON parsing of a single object as
 * its key count grows. Encoding and decoding each build the generated document before their timed
 * loop and report bytes per second. The parsing benchmark reports a fit against the number of keys
 * instead.
 */
#include "Domain/Song/ZoduzeSongDocument.h"

#include <benchmark/benchmark.h>

using namespace zoduze;

namespace {

// A long song: 100 sections of 20 lines, each line with three chorded segments.
ZoduzeSongDocumentV1 largeDocument()
{
    ZoduzeSongDocumentV1 document;
    for (int s = 0; s < 100; ++s) {
        QList<SongLine> lines;
        for (int l = 0; l < 20; ++l) {
            lines.append(
                SongLine::make(Text::newUuid(),
                               {SongSegment{Text::newUuid(), std::nullopt, QStringLiteral("When the ")},
                                SongSegment{Text::newUuid(), QStringLiteral("G"), QStringLiteral("night comes ")},
                                SongSegment{Text::newUuid(), QStringLiteral("D/F#"), QStringLiteral("falling down")}}));
        }
        document.blocks.append(
            SongSection::make(Text::newUuid(), SongSectionType::verse, QStringLiteral("Verse %1").arg(s + 1), lines));
    }
    return document;
}

void BM_EncodeDocument(benchmark::State& state)
{
    const auto document = largeDocument();
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray text = Json::encode(document);
        bytes += text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_EncodeDocument);

void BM_DecodeDocument(benchmark::State& state)
{
    // Building and encoding happen once, before the loop, so only the decoding is timed.
    const QByteArray text = Json::encode(largeDocument());
    for (auto _ : state) {
        auto document = Json::decode<ZoduzeSongDocumentV1>(text);
        benchmark::DoNotOptimize(document);
    }
    // The same text is read on each pass, so the total is the pass count times its size.
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_DecodeDocument);

}  // namespace

// One object with many distinct keys, as a hostile file might hold: reading must stay linear.
void BM_ParseWideObject(benchmark::State& state)
{
    QByteArray text = "{";
    // Each generated member ends in a comma; the closing "end" member has none, which keeps the
    // JSON valid. An argument of 1024 gives key0 to key1023 plus "end", 1025 members.
    for (int64_t i = 0; i < state.range(0); ++i) text += "\"key" + QByteArray::number(i) + "\":0,";
    text += "\"end\":0}";
    for (auto _ : state) {
        auto value = Json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetComplexityN(state.range(0));
}
// The fit is only reported: growth worse than linear shows as a larger error and does not fail the
// run.
BENCHMARK(BM_ParseWideObject)->RangeMultiplier(8)->Range(1 << 10, 1 << 19)->Complexity(benchmark::oN);
