/*
 * Reads packets of one audio stream from a local file, decodes them into a single reused frame and
 * hands the samples out as planes of floats. The constructor opens container and codec or throws,
 * so the other methods can rely on both. Blocks point into the decoder's own memory, either the
 * decoded frame or a conversion buffer, which is why the next read ends their validity. Seeking
 * and block positions both allow for the stream's start time, so frame 0 means the start of the
 * stream even when its timestamps begin elsewhere.
 */
#include "Audio/internal/AudioDecoder.h"

#include "Audio/AudioErrors.h"
#include "Audio/internal/FFmpegErrorText.h"
#include "Audio/internal/FFmpegLibrary.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

namespace zoduze::internal {

struct AudioDecoder::State {
    QString path;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwrContext* converter = nullptr;
    int streamIndex = -1;
    // Set once the decoder has been told that no more packets follow; `seek` clears it.
    bool flushed = false;

    // Conversion target for every sample format other than planar float, reused from block to block.
    std::vector<float> samples;
    std::vector<float*> planes;
    // A block's span looks into this vector, so it has to live here and not in `convert`.
    std::vector<const float*> blockPlanes;
    // -1 is no real sample format, so the first block that needs converting builds the converter.
    int converterFormat = -1;
    int converterRate = 0;
    AVChannelLayout converterLayout{};

    // The freeing calls accept null, so this also clears up after a constructor that failed
    // halfway.
    ~State()
    {
        ffmpeg().av_channel_layout_uninit(&converterLayout);
        ffmpeg().swr_free(&converter);
        ffmpeg().av_frame_free(&frame);
        ffmpeg().av_packet_free(&packet);
        ffmpeg().avcodec_free_context(&codec);
        ffmpeg().avformat_close_input(&format);
    }

    [[noreturn]] void fail(int code) const { throw AudioDecodingError(path, code, ffmpegErrorText(code)); }

    void check(int code) const
    {
        if (code < 0) fail(code);
    }

    Block convert();
    std::optional<int64_t> startFrame() const;
};

// FFmpeg is loaded before the state exists, so that taking the state apart never has to load it.
AudioDecoder::AudioDecoder(const QString& filePath)
    : m_state((static_cast<void>(ffmpeg()), std::make_unique<State>()))
{
    static std::once_flag quiet;
    // The log level belongs to the whole process, so setting it once is enough for all decoders.
    std::call_once(quiet, [] { ffmpeg().av_log_set_level(AV_LOG_ERROR); });

    auto& s = *m_state;
    s.path = filePath;
    // Only the local file itself may be read: an imported file must not make the demuxer fetch URLs or
    // follow other protocols, and the "file:" prefix keeps a colon in the name from selecting one.
    const QByteArray url = "file:" + QFile::encodeName(QFileInfo(filePath).absoluteFilePath());
    AVDictionary* options = nullptr;
    ffmpeg().av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = ffmpeg().avformat_open_input(&s.format, url.constData(), nullptr, &options);
    // Opening leaves unused options behind; they are freed before the check can throw.
    ffmpeg().av_dict_free(&options);
    s.check(opened);
    // Some formats say too little in their headers, so FFmpeg reads ahead in the file to fill in
    // the stream's parameters.
    s.check(ffmpeg().avformat_find_stream_info(s.format, nullptr));

    const AVCodec* decoder = nullptr;
    s.streamIndex = ffmpeg().av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    // Caught ahead of the general check to give a plainer message; a stream without a usable
    // decoder falls through to that check.
    if (s.streamIndex == AVERROR_STREAM_NOT_FOUND)
        throw AudioDecodingError(filePath, s.streamIndex, QStringLiteral("The file contains no audio."));
    s.check(s.streamIndex);

    s.codec = ffmpeg().avcodec_alloc_context3(decoder);
    if (!s.codec) s.fail(AVERROR(ENOMEM));
    s.check(ffmpeg().avcodec_parameters_to_context(s.codec, s.format->streams[s.streamIndex]->codecpar));
    s.check(ffmpeg().avcodec_open2(s.codec, decoder, nullptr));
    s.packet = ffmpeg().av_packet_alloc();
    s.frame = ffmpeg().av_frame_alloc();
    if (!s.packet || !s.frame) s.fail(AVERROR(ENOMEM));
}

AudioDecoder::~AudioDecoder() = default;

double AudioDecoder::sampleRate() const
{
    return m_state->codec->sample_rate;
}

int AudioDecoder::channelCount() const
{
    return m_state->codec->ch_layout.nb_channels;
}

std::optional<int64_t> AudioDecoder::statedFrameCount() const
{
    const auto& s = *m_state;
    const int rate = s.codec->sample_rate;
    // A length guessed from the bit rate can be far off either way; such files are read to their end instead.
    if (rate <= 0 || s.format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return std::nullopt;
    const AVRational frames{1, rate};
    const AVStream* stream = s.format->streams[s.streamIndex];
    int64_t stated = 0;
    // The stream's own length comes first, because the container's covers its other streams too.
    // For example, 2,500 ticks of 1/1000 second at 44,100 frames per second are 110,250 frames.
    if (stream->duration != AV_NOPTS_VALUE) {
        stated = ffmpeg().av_rescale_q(stream->duration, stream->time_base, frames);
    } else if (s.format->duration != AV_NOPTS_VALUE) {
        // Spelled out: AV_TIME_BASE_Q is a C compound literal, which is no C++.
        stated = ffmpeg().av_rescale_q(s.format->duration, AVRational{1, AV_TIME_BASE}, frames);
    }
    // A streamed header may say 0 while the data follows; only a positive length is taken at its word.
    if (stated <= 0) return std::nullopt;
    return stated;
}

std::optional<double> AudioDecoder::statedDuration() const
{
    const auto& s = *m_state;
    if (s.format->duration == AV_NOPTS_VALUE || s.format->duration <= 0) return std::nullopt;
    // The container counts in microseconds, so 2,500,000 becomes 2.5.
    return double(s.format->duration) / AV_TIME_BASE;
}

// With a time base of 1/1000 and a start time of 25, frame 44,100 at 44,100 per second becomes
// timestamp 1,025; `startFrame` reverses the same sum.
void AudioDecoder::seek(int64_t frame)
{
    auto& s = *m_state;
    const AVStream* stream = s.format->streams[s.streamIndex];
    int64_t timestamp = ffmpeg().av_rescale_q(frame, AVRational{1, s.codec->sample_rate}, stream->time_base);
    if (stream->start_time != AV_NOPTS_VALUE) timestamp += stream->start_time;
    // The target is also the upper limit, so the seek cannot land after it, while the lower limit
    // allows any distance back.
    s.check(ffmpeg().avformat_seek_file(s.format, s.streamIndex, INT64_MIN, timestamp, timestamp, 0));
    // Drops what was decoded from the old position and takes the decoder out of its end-of-stream
    // state, so reading can go on after the end was reached.
    ffmpeg().avcodec_flush_buffers(s.codec);
    s.flushed = false;
}

// Asks the decoder for a frame first and feeds it a packet only when it answers EAGAIN, since one
// packet may yield several frames or none.
std::optional<AudioDecoder::Block> AudioDecoder::read()
{
    auto& s = *m_state;
    for (;;) {
        const int received = ffmpeg().avcodec_receive_frame(s.codec, s.frame);
        if (received == 0) {
            if (s.frame->nb_samples > 0) return s.convert();
            continue;
        }
        if (received == AVERROR_EOF) return std::nullopt;
        if (received != AVERROR(EAGAIN)) s.fail(received);
        if (s.flushed) return std::nullopt;

        const int readResult = ffmpeg().av_read_frame(s.format, s.packet);
        if (readResult == AVERROR_EOF) {
            s.flushed = true;
            // A null packet makes the decoder give out the frames it still holds, after which it
            // reports the end.
            s.check(ffmpeg().avcodec_send_packet(s.codec, nullptr));
            continue;
        }
        s.check(readResult);
        // Packets of other streams, such as cover art, are released unread.
        if (s.packet->stream_index == s.streamIndex) {
            const int sent = ffmpeg().avcodec_send_packet(s.codec, s.packet);
            // One damaged packet in an otherwise readable file costs its few milliseconds, not the import.
            if (sent < 0 && sent != AVERROR_INVALIDDATA) {
                // The packet is reused, so its data is released on the throwing path as well.
                ffmpeg().av_packet_unref(s.packet);
                s.fail(sent);
            }
        }
        ffmpeg().av_packet_unref(s.packet);
    }
}

// Turns the frame's timestamp into a frame number counted from the stream's start; absent when the
// file gives no timestamp.
std::optional<int64_t> AudioDecoder::State::startFrame() const
{
    const AVStream* stream = format->streams[streamIndex];
    int64_t timestamp = frame->best_effort_timestamp;
    if (timestamp == AV_NOPTS_VALUE || codec->sample_rate <= 0) return std::nullopt;
    if (stream->start_time != AV_NOPTS_VALUE) timestamp -= stream->start_time;
    return ffmpeg().av_rescale_q(timestamp, stream->time_base, AVRational{1, codec->sample_rate});
}

AudioDecoder::Block AudioDecoder::State::convert()
{
    const int channels = frame->ch_layout.nb_channels;
    const int count = frame->nb_samples;
    const std::optional<int64_t> start = startFrame();
    blockPlanes.resize(channels);
    // Interleaved float with one channel has the same layout in memory as planar float, so both
    // are handed out without a copy.
    const bool planarFloat = frame->format == AV_SAMPLE_FMT_FLTP
        || (frame->format == AV_SAMPLE_FMT_FLT && channels == 1);
    if (planarFloat) {
        // `extended_data` reaches every channel, while `data` has room for only eight pointers.
        for (int c = 0; c < channels; ++c) blockPlanes[c] = reinterpret_cast<const float*>(frame->extended_data[c]);
        return {blockPlanes, count, start};
    }

    // Format, rate or layout can change in mid-stream, and a converter fits only the combination
    // it was set up for.
    if (!converter || converterFormat != frame->format || converterRate != frame->sample_rate
        || ffmpeg().av_channel_layout_compare(&converterLayout, &frame->ch_layout) != 0) {
        ffmpeg().swr_free(&converter);
        ffmpeg().av_channel_layout_uninit(&converterLayout);
        check(ffmpeg().av_channel_layout_copy(&converterLayout, &frame->ch_layout));
        converterFormat = frame->format;
        converterRate = frame->sample_rate;
        // Rate and layout are the same on both sides, so only the sample format changes and
        // `count` frames of room are enough.
        check(ffmpeg().swr_alloc_set_opts2(&converter, &frame->ch_layout, AV_SAMPLE_FMT_FLTP, frame->sample_rate,
                                           &frame->ch_layout, static_cast<AVSampleFormat>(frame->format),
                                           frame->sample_rate, 0, nullptr));
        check(ffmpeg().swr_init(converter));
    }
    const size_t needed = size_t(channels) * size_t(count);
    // Only ever grows. Growing may move the memory, so the plane pointers are worked out anew for
    // each block: with two channels of 1,024 samples the second plane starts at 1,024.
    if (samples.size() < needed) samples.resize(needed);
    planes.resize(channels);
    for (int c = 0; c < channels; ++c) {
        planes[c] = samples.data() + size_t(c) * size_t(count);
        blockPlanes[c] = planes[c];
    }
    const int converted = ffmpeg().swr_convert(converter, reinterpret_cast<uint8_t**>(planes.data()), count,
                                               const_cast<const uint8_t**>(frame->extended_data), count);
    check(converted);
    return {blockPlanes, converted, start};
}

}  // namespace zoduze::internal
