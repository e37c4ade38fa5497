#include "Audio/AudioFileStore.h"
#include "Audio/internal/AudioDecoder.h"
#include "common/AudioFixtures.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace zoduze;

namespace {

// A five-minute stereo take at 44.1 kHz in M4A, encoded once for the whole run.
const QString& fiveMinuteTake()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("take.m4a"));
        testing::writeAudioFile(file, testing::m4a, 44100, 2, int64_t(44100) * 300, testing::sine(220, 44100));
        return file;
    }();
    return path;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Measuring a take must cost little beyond decoding it: each iteration decodes the file alone, then analyses
// it; "ratio" is analysis time over decode time (the target is at most 1.3).
void BM_AnalysisVersusDecodeOnly(benchmark::State& state)
{
    const QString& take = fiveMinuteTake();
    double decodeSeconds = 0;
    double analysisSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        internal::AudioDecoder decoder(take);
        int64_t frames = 0;
        while (auto block = decoder.read()) frames += block->frameCount;
        benchmark::DoNotOptimize(frames);
        decodeSeconds += secondsSince(start);

        start = std::chrono::steady_clock::now();
        auto analysis = AudioFileStore::analyzeAudio(take, 256);
        benchmark::DoNotOptimize(analysis);
        analysisSeconds += secondsSince(start);
    }
    const double iterations = double(state.iterations());
    state.counters["decode_s"] = decodeSeconds / iterations;
    state.counters["analysis_s"] = analysisSeconds / iterations;
    state.counters["ratio"] = analysisSeconds / decodeSeconds;
}
BENCHMARK(BM_AnalysisVersusDecodeOnly)->Unit(benchmark::kMillisecond)->MinTime(5.0);

}  // namespace
