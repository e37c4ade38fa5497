#include "Audio/AudioAnalysis.h"

#include "Audio/AudioFileStore.h"
#include "Audio/internal/AudioDecoder.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace zoduze {

namespace {

// The largest absolute value among the samples as float bits, NaN ignored. Non-negative floats order like
// their bit patterns, so this is an integer maximum, which the compiler vectorises (a float maximum with its
// NaN rules is left as a scalar loop that costs more than decoding).
uint32_t peakBits(const float* samples, int64_t count)
{
    constexpr uint32_t magnitude = 0x7FFF'FFFF;
    constexpr uint32_t infinity = 0x7F80'0000;
    uint32_t peak = 0;
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t bits = std::bit_cast<uint32_t>(samples[i]) & magnitude;
        peak = std::max(peak, bits > infinity ? 0u : bits);
    }
    return peak;
}

// Peaks of consecutive runs of frames, collected while the file is decoded. Containers do not always know
// how many frames their decoder will deliver (priming and padding, guessed lengths), so the buckets are cut
// only once the true count is known. Every run is one frame long until `capacity` runs are filled; then
// neighbours merge and the run length doubles, which keeps memory fixed and puts a bucket boundary at most
// one run (under 1/128 of a bucket) away from its exact frame.
class PeakRuns {
public:
    void add(std::span<const float* const> channels, int64_t count)
    {
        for (int64_t start = 0; start < count;) {
            const int64_t end = std::min(count, start + (m_framesPerRun - m_framesInRun));
            for (const float* channel : channels)
                m_runPeak = std::max(m_runPeak, peakBits(channel + start, end - start));
            m_framesInRun += end - start;
            m_frames += end - start;
            start = end;
            if (m_framesInRun == m_framesPerRun) closeRun();
        }
    }

    int64_t frameCount() const { return m_frames; }

    std::vector<float> bucketPeaks(int bucketCount)
    {
        if (m_framesInRun > 0) closeRun();
        if (m_framesInRun > 0) {  // still open: closing it merged the full list instead
            m_runs.push_back(m_runPeak);
            m_framesInRun = 0;
        }
        const int64_t buckets = bucketCount;
        const int64_t framesPerBucket = m_frames < buckets ? 1 : m_frames / buckets;
        std::vector<float> peaks(size_t(buckets), 0.0f);
        for (size_t run = 0; run < m_runs.size(); ++run) {
            const int64_t bucket = std::min(int64_t(run) * m_framesPerRun / framesPerBucket, buckets - 1);
            peaks[size_t(bucket)] = std::max(peaks[size_t(bucket)], std::bit_cast<float>(m_runs[run]));
        }
        return peaks;
    }

private:
    static constexpr size_t capacity = 65536;

    void closeRun()
    {
        if (m_runs.size() == capacity) {
            for (size_t i = 0; i < capacity / 2; ++i) m_runs[i] = std::max(m_runs[2 * i], m_runs[2 * i + 1]);
            m_runs.resize(capacity / 2);
            m_framesPerRun *= 2;
            if (m_framesInRun < m_framesPerRun) return;  // the open run now spans twice as many frames
        }
        m_runs.push_back(m_runPeak);
        m_runPeak = 0;
        m_framesInRun = 0;
    }

    std::vector<uint32_t> m_runs;  // float bits, as `peakBits` gives them
    int64_t m_framesPerRun = 1;
    int64_t m_framesInRun = 0;
    int64_t m_frames = 0;
    uint32_t m_runPeak = 0;
};

}  // namespace

AudioAnalysis AudioFileStore::analyzeAudio(const QString& filePath, int bucketCount)
{
    internal::AudioDecoder decoder(filePath);
    AudioAnalysis result;
    result.sampleRate = decoder.sampleRate();
    result.channelCount = decoder.channelCount();

    const int64_t limit = decoder.statedFrameCount().value_or(std::numeric_limits<int64_t>::max());
    PeakRuns runs;
    while (runs.frameCount() < limit) {
        const auto block = decoder.read();
        if (!block) break;
        runs.add(block->channels, std::min(block->frameCount, limit - runs.frameCount()));
    }

    const int64_t frames = runs.frameCount();
    result.duration = result.sampleRate > 0 ? double(frames) / result.sampleRate : 0;
    if (frames < 1 || bucketCount < 1) return result;

    auto peaks = runs.bucketPeaks(bucketCount);
    // An infinite sample in a damaged float file would otherwise turn every bucket into 0 or NaN.
    for (float& peak : peaks) {
        if (!std::isfinite(peak)) peak = FLT_MAX;
    }
    const float loudest = *std::max_element(peaks.begin(), peaks.end());
    const float divisor = loudest > 0.0001f ? loudest : 0.0001f;
    result.waveform.reserve(bucketCount);
    for (const float peak : peaks) result.waveform.append(std::min(peak / divisor, 1.0f));
    return result;
}

}  // namespace zoduze
