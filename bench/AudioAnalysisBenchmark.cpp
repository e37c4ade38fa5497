#include "Audio/AudioFileStore.h"
#include "common/AudioFixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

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

// The floor: the plain FFmpeg decode loop over the file's audio stream, none of our code. The frames decoded,
// or -1 when the file could not be decoded.
int64_t plainDecode(const QString& path)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return -1;
    int64_t frames = -1;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const AVCodec* decoder = nullptr;
    const int stream = avformat_find_stream_info(format, nullptr) < 0
        ? -1
        : av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream >= 0 && (codec = avcodec_alloc_context3(decoder))
        && avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0
        && avcodec_open2(codec, decoder, nullptr) >= 0) {
        frames = 0;
        const auto drain = [&] {
            while (avcodec_receive_frame(codec, frame) == 0) {
                frames += frame->nb_samples;
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0) drain();
            av_packet_unref(packet);
        }
        avcodec_send_packet(codec, nullptr);
        drain();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return frames;
}

// Measuring a take must cost little beyond decoding it: each iteration decodes the file with the plain FFmpeg
// loop, then analyses it; "ratio" is analysis time over decode time (the target is at most 1.3).
void BM_AnalysisVersusDecodeOnly(benchmark::State& state)
{
    const QString& take = fiveMinuteTake();
    double decodeSeconds = 0;
    double analysisSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const int64_t frames = plainDecode(take);
        if (frames <= 0) {
            state.SkipWithError("the plain decode loop read nothing");
            break;
        }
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
