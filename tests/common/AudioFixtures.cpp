/*
 * Writes generated sound to audio files through FFmpeg, and reads and hashes files for comparison.
 * A sample function is evaluated frame by frame, stored in the layout the encoder wants, encoded,
 * and drained as packets into the container. FFmpeg's error codes become exceptions, and the
 * encoder's resources are released by a destructor, so a failure halfway still closes the file.
 */
#include "common/AudioFixtures.h"

#include <QCryptographicHash>
#include <QFile>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace zoduze::testing {

namespace {

// FFmpeg reports failure as a negative code; zero and positive results pass. The exception joins
// the step and FFmpeg's own text, in the form "create file: No such file or directory".
void check(int code, const char* what)
{
    if (code < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, text, sizeof text);
        throw std::runtime_error(std::string(what) + ": " + text);
    }
}

// Stores one sample where the frame's format expects it. For frame 5, channel 1 of stereo, an
// interleaved format uses slot 5 * 2 + 1 = 11 of the single buffer, and a planar one uses slot 5
// of the second buffer.
void put(AVFrame* frame, int index, int channel, int channels, float value)
{
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const bool planar = av_sample_fmt_is_planar(format);
    uint8_t* base = frame->extended_data[planar ? channel : 0];
    const int slot = planar ? index : index * channels + channel;
    // Reducing the format to its packed form lets the planar and interleaved variants share a
    // case.
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(base)[slot] = value; break;
    case AV_SAMPLE_FMT_S16:
        // Clamping comes first, so 2.0 becomes 32767 instead of wrapping round. The scale is
        // symmetric: -1.0 gives -32767.
        reinterpret_cast<int16_t*>(base)[slot] = int16_t(std::lrint(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
        break;
    case AV_SAMPLE_FMT_S32:
        // Worked out in double, because a float cannot hold 2147483647 and would round it up past
        // the int32 range.
        reinterpret_cast<int32_t*>(base)[slot] = int32_t(
            std::lrint(std::clamp(double(value), -1.0, 1.0) * 2147483647.0));
        break;
    default: throw std::runtime_error("unsupported sample format in a test encoder");
    }
}

// Owns the FFmpeg objects of one output file. The stream belongs to the output context and is
// freed with it.
struct Encoder {
    AVFormatContext* output = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVPacket* packet = av_packet_alloc();

    ~Encoder()
    {
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        // The file is closed before the context that holds its handle is freed. Formats marked
        // AVFMT_NOFILE have no handle of ours to close.
        if (output && !(output->oformat->flags & AVFMT_NOFILE)) avio_closep(&output->pb);
        avformat_free_context(output);
    }

    // Moves every packet that is ready into the file. EAGAIN means the encoder wants more input,
    // EOF that it has been flushed; both end the loop normally.
    void drain()
    {
        for (;;) {
            const int result = avcodec_receive_packet(codec, packet);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
            check(result, "receive packet");
            // Writing the header may change the stream's time base. With a codec tick of 1/44100
            // and a stream tick of 1/1000, a timestamp of 44100 becomes 1000.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The call takes over the packet's data and leaves the packet blank, so it can be
            // reused without an unref.
            check(av_interleaved_write_frame(output, packet), "write packet");
        }
    }
};

}  // namespace

// Captures by value, so the function can outlive this call. At 480 Hz and 48000 frames a second a
// period is 100 frames, and frame 25 holds the peak of 0.5.
SampleFunction sine(double frequency, int sampleRate)
{
    return [=](int64_t frame, int) {
        return float(0.5 * std::sin(2 * std::numbers::pi * frequency * double(frame) / sampleRate));
    };
}

void writeAudioFile(const QString& path, const AudioFormat& format, int sampleRate, int channels, int64_t frames,
                    const SampleFunction& sample)
{
    const QByteArray file = QFile::encodeName(path);
    Encoder e;
    check(avformat_alloc_output_context2(&e.output, nullptr, format.muxer, file.constData()), "output");
    const AVCodec* encoder = avcodec_find_encoder_by_name(format.encoder);
    if (!encoder) throw std::runtime_error(std::string("no encoder ") + format.encoder);
    e.stream = avformat_new_stream(e.output, nullptr);
    e.codec = avcodec_alloc_context3(encoder);
    e.codec->sample_rate = sampleRate;
    // Takes the first format the encoder lists, which is why put has to handle several.
    e.codec->sample_fmt = encoder->sample_fmts[0];
    av_channel_layout_default(&e.codec->ch_layout, channels);
    e.codec->bit_rate = 128000;
    e.codec->time_base = AVRational{1, sampleRate};
    // Some containers keep the codec's setup in the file header. The encoder must be told before
    // it is opened.
    if (e.output->oformat->flags & AVFMT_GLOBALHEADER) e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(e.codec, encoder, nullptr), "open encoder");
    // Copied after opening, when the encoder has settled its parameters and setup data.
    check(avcodec_parameters_from_context(e.stream->codecpar, e.codec), "parameters");
    e.stream->time_base = e.codec->time_base;
    if (!(e.output->oformat->flags & AVFMT_NOFILE))
        check(avio_open(&e.output->pb, file.constData(), AVIO_FLAG_WRITE), "create file");
    check(avformat_write_header(e.output, nullptr), "header");

    // PCM encoders report a frame size of 0 because they take any length, so blocks of 1024 are
    // used.
    const int frameSize = e.codec->frame_size > 0 ? e.codec->frame_size : 1024;
    AVFrame* frame = av_frame_alloc();
    for (int64_t start = 0; start < frames; start += frameSize) {
        // The last block may be short: 2500 frames in blocks of 1024 give 1024, 1024 and 452.
        const int count = int(std::min<int64_t>(frameSize, frames - start));
        // The unref at the end of each pass resets the frame, so its fields are filled in again
        // every time.
        frame->nb_samples = count;
        frame->format = e.codec->sample_fmt;
        frame->sample_rate = sampleRate;
        check(av_channel_layout_copy(&frame->ch_layout, &e.codec->ch_layout), "layout");
        check(av_frame_get_buffer(frame, 0), "frame buffer");
        for (int i = 0; i < count; ++i) {
            for (int c = 0; c < channels; ++c) put(frame, i, c, channels, sample(start + i, c));
        }
        frame->pts = start;
        const int sent = avcodec_send_frame(e.codec, frame);
        av_frame_unref(frame);
        check(sent, "send frame");
        e.drain();
    }
    av_frame_free(&frame);
    // A null frame starts the flush. Packets the encoder still holds must be drained before the
    // trailer closes the container.
    check(avcodec_send_frame(e.codec, nullptr), "flush");
    e.drain();
    check(av_write_trailer(e.output), "trailer");
}

// An empty file and an unreadable one give the same result, so a caller cannot tell them apart
// from it.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString digest(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

}  // namespace zoduze::testing
