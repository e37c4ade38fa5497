/*
 * Turns the decoder's planar blocks into interleaved float frames on demand. read copies from
 * m_pending and, when that is empty, calls decodeMore, which decodes one block, drops what lies
 * before the seek target and appends the converted rest. Once the decoder ends, one more
 * conversion without input flushes the resampler, and only then is the stream drained. A seek
 * resets all of this state and rebuilds the converter, and a format change is carried out as a
 * seek to the current position.
 */
#include "Audio/internal/TakeAudioStream.h"

#include "Audio/AudioErrors.h"
#include "Audio/internal/FFmpegErrorText.h"
#include "Audio/internal/FFmpegLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace zoduze::internal {

TakeAudioStream::TakeAudioStream(const QString& filePath)
    : m_path(filePath)
    , m_decoder(filePath)
    , m_fileRate(int(m_decoder.sampleRate()))
    , m_fileChannels(m_decoder.channelCount())
    , m_duration(m_decoder.statedFrameCount() ? double(*m_decoder.statedFrameCount()) / m_fileRate
                                              : m_decoder.statedDuration().value_or(0.0))
    , m_outputRate(m_fileRate)
    , m_outputChannels(m_fileChannels)
{
    // Both values are needed below: the channel count to build the layouts, the rate to convert
    // between seconds and frames.
    if (m_fileRate <= 0 || m_fileChannels <= 0)
        throw AudioDecodingError(m_path, 0, QStringLiteral("The file states no sample rate or channels."));
    restartConverter();
}

TakeAudioStream::~TakeAudioStream()
{
    ffmpeg().swr_free(&m_converter);
}

void TakeAudioStream::restartConverter()
{
    // swr_free also nulls the pointer, so the call below allocates a new context instead of
    // reconfiguring the old one.
    ffmpeg().swr_free(&m_converter);
    AVChannelLayout input{};
    AVChannelLayout output{};
    ffmpeg().av_channel_layout_default(&input, m_fileChannels);
    ffmpeg().av_channel_layout_default(&output, m_outputChannels);
    // Input is planar, one pointer per channel, and output is packed, so all output channels share
    // one buffer.
    int result = ffmpeg().swr_alloc_set_opts2(&m_converter, &output, AV_SAMPLE_FMT_FLT, m_outputRate, &input,
                                              AV_SAMPLE_FMT_FLTP, m_fileRate, 0, nullptr);
    ffmpeg().av_channel_layout_uninit(&input);
    ffmpeg().av_channel_layout_uninit(&output);
    if (result >= 0) result = ffmpeg().swr_init(m_converter);
    if (result < 0) throw AudioDecodingError(m_path, result, ffmpegErrorText(result));
    m_converterDrained = false;
}

void TakeAudioStream::setOutputFormat(int sampleRate, int channelCount)
{
    if (sampleRate == m_outputRate && channelCount == m_outputChannels) return;
    // Read before the rate changes, because m_deliveredFrames counts frames at the old rate: 22050
    // frames are 0.5 s at 44100 but about 0.46 s at 48000.
    const double here = position();
    m_outputRate = sampleRate;
    m_outputChannels = channelCount;
    seek(here);
}

double TakeAudioStream::position() const
{
    return m_segmentStart + double(m_deliveredFrames) / m_outputRate;
}

void TakeAudioStream::seek(double seconds)
{
    seconds = std::max(seconds, 0.0);
    const auto target = int64_t(std::llround(seconds * m_fileRate));
    bool isPastTheEnd = false;
    try {
        m_decoder.seek(target);
    } catch (const AudioDecodingError&) {
        // A position the file cannot reach lies beyond its end: there is nothing more to hand out.
        isPastTheEnd = true;
    }
    m_skipUntil = target;
    // Stands in for the start of a block that states none; such a block right after a seek is
    // taken to begin at the target, so nothing of it is skipped.
    m_nextFileFrame = target;
    m_pending.clear();
    m_pendingOffset = 0;
    m_segmentStart = seconds;
    m_deliveredFrames = 0;
    // Samples held back for resampling belong to the old position.
    restartConverter();
    // Has to follow restartConverter, which clears m_converterDrained.
    m_decoderEnded = m_converterDrained = isPastTheEnd;
}

// The delivered count stays, so position still reports where the output stopped.
void TakeAudioStream::endHere()
{
    m_pending.clear();
    m_pendingOffset = 0;
    m_decoderEnded = m_converterDrained = true;
}

bool TakeAudioStream::atEnd() const
{
    return m_converterDrained && m_pendingOffset >= m_pending.size();
}

// True means progress, not necessarily new samples, so read loops until samples arrive or this
// returns false.
bool TakeAudioStream::decodeMore()
{
    if (m_converterDrained) return false;
    const std::optional<AudioDecoder::Block> block = m_decoderEnded ? std::nullopt : m_decoder.read();
    m_planes.clear();
    int inputFrames = 0;
    if (block) {
        const int64_t start = block->startFrame.value_or(m_nextFileFrame);
        m_nextFileFrame = start + block->frameCount;
        // With a target of 66150 and a block of 1024 frames starting at 65536, 614 frames are
        // skipped and 410 converted.
        const int64_t skipped = std::clamp<int64_t>(m_skipUntil - start, 0, block->frameCount);
        inputFrames = int(block->frameCount - skipped);
        // The whole block lies before the target; m_skipUntil stays set for the next one.
        if (inputFrames == 0) return true;
        m_skipUntil = 0;
        for (const float* channel : block->channels)
            m_planes.push_back(reinterpret_cast<const uint8_t*>(channel + skipped));
    } else {
        m_decoderEnded = true;
    }
    // An upper bound that includes samples the resampler holds back; the buffer is trimmed to the
    // real count after converting.
    const int room = ffmpeg().swr_get_out_samples(m_converter, inputFrames);
    if (room < 0) throw AudioDecodingError(m_path, room, ffmpegErrorText(room));
    if (m_pendingOffset > 0) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + qsizetype(m_pendingOffset));
        m_pendingOffset = 0;
    }
    const size_t kept = m_pending.size();
    m_pending.resize(kept + size_t(room) * size_t(m_outputChannels));
    // Taken after the resize, which may move the buffer.
    auto* out = reinterpret_cast<uint8_t*>(m_pending.data() + kept);
    const int converted = ffmpeg().swr_convert(m_converter, &out, room, block ? m_planes.data() : nullptr, inputFrames);
    if (converted < 0) throw AudioDecodingError(m_path, converted, ffmpegErrorText(converted));
    m_pending.resize(kept + size_t(converted) * size_t(m_outputChannels));
    if (!block) m_converterDrained = true;
    return true;
}

int64_t TakeAudioStream::read(float* interleaved, int64_t frames)
{
    int64_t written = 0;
    while (written < frames) {
        const size_t available = (m_pending.size() - m_pendingOffset) / size_t(m_outputChannels);
        if (available == 0) {
            if (!decodeMore()) break;
            continue;
        }
        const auto count = std::min<int64_t>(int64_t(available), frames - written);
        std::memcpy(interleaved + written * m_outputChannels, m_pending.data() + m_pendingOffset,
                    size_t(count) * size_t(m_outputChannels) * sizeof(float));
        m_pendingOffset += size_t(count) * size_t(m_outputChannels);
        written += count;
    }
    m_deliveredFrames += written;
    return written;
}

}  // namespace zoduze::internal
