/*
 * Takes float PCM through a resampler into a FIFO, cuts it into encoder-sized frames and hands the
 * resulting AAC packets to the muxer, whose bytes reach a file descriptor through two callbacks.
 * One heap-allocated state owns every FFmpeg object and the descriptor, and it frees them in one
 * place whether writing ended well or not. Opening must succeed before samples can be appended.
 * Finishing pushes out what each stage still holds, from the resampler to the trailer, while
 * abandoning skips that and removes the file. Once either has begun, further samples are ignored.
 */
#include "Audio/internal/AacFileWriter.h"

#include "Audio/internal/FFmpegErrorText.h"
#include "Audio/internal/FFmpegLibrary.h"
#include "Foundation/FileError.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace zoduze::internal {

namespace {

constexpr int ioBufferBytes = 64 * 1024;

// Loops because write may take fewer bytes than offered: if 40,000 of 65,536 go out, the next pass
// offers the remaining 25,536. An interrupted call is repeated, and other errors go back as
// FFmpeg's negated errno.
int writePacket(void* opaque, uint8_t* data, int size)
{
    const int fd = *static_cast<int*>(opaque);
    int written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size_t(size - written));
        if (n < 0) {
            if (errno == EINTR) continue;
            return AVERROR(errno);
        }
        written += int(n);
    }
    return written;
}

int64_t seekFile(void* opaque, int64_t offset, int whence)
{
    const int fd = *static_cast<int*>(opaque);
    // With AVSEEK_SIZE FFmpeg asks for the file's length, and the position must not move.
    if (whence & AVSEEK_SIZE) {
        struct stat status {};
        return ::fstat(fd, &status) == 0 ? int64_t(status.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is FFmpeg's own flag, unknown to lseek, so it is masked out.
    const off_t position = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : int64_t(position);
}

}  // namespace

struct AacFileWriter::State {
    QString path;
    // The I/O context keeps this field's address, so the state must stay in place while `io`
    // exists; -1 means no open descriptor.
    int fd = -1;
    bool closed = false;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* codec = nullptr;
    // Belongs to `format` and is freed with it, so `release` does not free it.
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AVAudioFifo* fifo = nullptr;
    SwrContext* converter = nullptr;
    int converterRate = 0;
    int converterChannels = 0;
    // Counted in samples, as the codec's time base is 1/44,100: 44,100 stands for one second.
    int64_t nextPts = 0;

    ~State() { release(); }

    // Leaves what it frees null and the descriptor at -1, so the destructor can run it again after
    // `finish` or `abandon`.
    void release()
    {
        ffmpeg().swr_free(&converter);
        ffmpeg().av_audio_fifo_free(fifo);
        fifo = nullptr;
        ffmpeg().av_packet_free(&packet);
        ffmpeg().av_frame_free(&frame);
        ffmpeg().avcodec_free_context(&codec);
        if (io) {
            // Freeing the I/O context does not free its buffer, and FFmpeg may have replaced the
            // one allocated in `open`, so the current pointer is used.
            ffmpeg().av_freep(&io->buffer);
            ffmpeg().avio_context_free(&io);
        }
        if (format) {
            format->pb = nullptr;
            ffmpeg().avformat_free_context(format);
            format = nullptr;
        }
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    // Whichever step failed, the recording could not be saved; the system's reason goes with it when
    // there is one.
    [[noreturn]] void fail(int code) const { throw FileError(FileError::Kind::write, path, systemErrorOf(code)); }

    void check(int code) const
    {
        if (code < 0) fail(code);
    }

    void open();
    void ensureConverter(int rate, int channels);
    void encodeFrames(bool flushAll);
    void drain(AVFrame* input);
};

// Each object goes into the state as soon as it exists, so a throw at any step leaves it for
// `release` to free.
void AacFileWriter::State::open()
{
    const QByteArray nativePath = QFile::encodeName(path);
    // O_EXCL makes the check for an existing file and the creation a single step, so no other
    // process can slip in between.
    fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) throw AlreadyExists{};
        throw FileError::fromErrno(FileError::Kind::write, path);
    }

    check(ffmpeg().avformat_alloc_output_context2(&format, nullptr, "ipod", nativePath.constData()));
    auto* buffer = static_cast<unsigned char*>(ffmpeg().av_malloc(ioBufferBytes));
    if (!buffer) fail(AVERROR(ENOMEM));
    io = ffmpeg().avio_alloc_context(buffer, ioBufferBytes, 1, &fd, nullptr, writePacket, seekFile);
    if (!io) {
        // No context owns the buffer yet, so `release` would not find it.
        ffmpeg().av_free(buffer);
        fail(AVERROR(ENOMEM));
    }
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;

    const AVCodec* encoder = ffmpeg().avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!encoder) fail(AVERROR_ENCODER_NOT_FOUND);
    codec = ffmpeg().avcodec_alloc_context3(encoder);
    if (!codec) fail(AVERROR(ENOMEM));
    codec->sample_rate = sampleRate;
    codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec->bit_rate = bitRate;
    ffmpeg().av_channel_layout_default(&codec->ch_layout, channelCount);
    codec->time_base = {1, sampleRate};
    // MP4 keeps the codec setup in the track header instead of in the packets; the encoder must
    // know this before it is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(ffmpeg().avcodec_open2(codec, encoder, nullptr));

    stream = ffmpeg().avformat_new_stream(format, nullptr);
    if (!stream) fail(AVERROR(ENOMEM));
    stream->time_base = codec->time_base;
    // Copied only after the encoder is open, because opening it produces the setup data the track
    // header needs.
    check(ffmpeg().avcodec_parameters_from_context(stream->codecpar, codec));

    // Fragments of one second with the track header up front: whatever a crash leaves is a playable file.
    AVDictionary* options = nullptr;
    ffmpeg().av_dict_set(&options, "movflags", "empty_moov+default_base_moof", 0);
    ffmpeg().av_dict_set(&options, "frag_duration", "1000000", 0);
    const int header = ffmpeg().avformat_write_header(format, &options);
    // Freed before the check, since a throw would otherwise leak the options the muxer left over.
    ffmpeg().av_dict_free(&options);
    check(header);
    ffmpeg().avio_flush(io);

    frame = ffmpeg().av_frame_alloc();
    packet = ffmpeg().av_packet_alloc();
    // The encoder sets its frame size when opened. Four frames are only the starting capacity; the
    // FIFO grows when written to.
    fifo = ffmpeg().av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channelCount, codec->frame_size * 4);
    if (!frame || !packet || !fifo) fail(AVERROR(ENOMEM));
}

// Keeps the converter while the input's shape stays the same, since it carries resampling history
// from one `append` to the next. Mixing down, resampling and the change to planar samples all
// happen in this one context.
void AacFileWriter::State::ensureConverter(int rate, int channels)
{
    if (converter && converterRate == rate && converterChannels == channels) return;
    ffmpeg().swr_free(&converter);
    AVChannelLayout in{};
    ffmpeg().av_channel_layout_default(&in, channels);
    const int made = ffmpeg().swr_alloc_set_opts2(&converter, &codec->ch_layout, AV_SAMPLE_FMT_FLTP, sampleRate, &in,
                                                  AV_SAMPLE_FMT_FLT, rate, 0, nullptr);
    ffmpeg().av_channel_layout_uninit(&in);
    check(made);
    check(ffmpeg().swr_init(converter));
    converterRate = rate;
    converterChannels = channels;
}

// Sends one frame, or null to start the final flush, then collects packets until the encoder wants
// more input (EAGAIN) or is empty (EOF).
void AacFileWriter::State::drain(AVFrame* input)
{
    check(ffmpeg().avcodec_send_frame(codec, input));
    for (;;) {
        const int received = ffmpeg().avcodec_receive_packet(codec, packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
        check(received);
        // The muxer may have chosen another time base than the one proposed in `open`.
        ffmpeg().av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        const int written = ffmpeg().av_write_frame(format, packet);
        ffmpeg().av_packet_unref(packet);
        check(written);
        // Hand every finished fragment to the operating system at once; a crash must not take it along.
        ffmpeg().avio_flush(io);
        // Flushing returns nothing, so a failed write shows only in the context's error field.
        if (io->error < 0) fail(io->error);
    }
}

// With a frame size of 1,024, 2,500 queued samples give two frames and leave 452 for the next
// call; with `flushAll` those 452 go out as a short last frame.
void AacFileWriter::State::encodeFrames(bool flushAll)
{
    const int frameSize = codec->frame_size;
    while (ffmpeg().av_audio_fifo_size(fifo) >= frameSize || (flushAll && ffmpeg().av_audio_fifo_size(fifo) > 0)) {
        const int count = std::min(frameSize, ffmpeg().av_audio_fifo_size(fifo));
        // The encoder may still hold the previous buffer, so each round gets a new one; its size
        // follows from the sample count, format and layout set below.
        ffmpeg().av_frame_unref(frame);
        frame->nb_samples = count;
        frame->format = codec->sample_fmt;
        frame->sample_rate = sampleRate;
        check(ffmpeg().av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout));
        check(ffmpeg().av_frame_get_buffer(frame, 0));
        if (ffmpeg().av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->data), count) < count) fail(AVERROR_BUG);
        frame->pts = nextPts;
        nextPts += count;
        drain(frame);
    }
}

// FFmpeg is loaded before the state exists, so that taking the state apart never has to load it.
AacFileWriter::AacFileWriter(const QString& path)
    : m_state((static_cast<void>(ffmpeg()), std::make_unique<State>()))
{
    m_state->path = path;
    try {
        m_state->open();
    } catch (const AlreadyExists&) {
        m_state->closed = true;
        throw;
    } catch (...) {
        // A constructor that throws gets no destructor call, so the unfinished file is closed and
        // deleted here.
        abandon();
        throw;
    }
}

AacFileWriter::~AacFileWriter()
{
    if (m_state->closed) return;
    try {
        finish();
    } catch (...) {
        // The fragments already written stay readable.
    }
}

void AacFileWriter::append(const float* interleaved, int64_t frames, int rate, int channels)
{
    auto& s = *m_state;
    if (s.closed || frames <= 0) return;
    s.ensureConverter(rate, channels);
    // An upper bound that includes samples held back earlier. In the long run 480 frames at 48,000
    // become 441, but a single call may yield fewer.
    const int64_t capacity = ffmpeg().swr_get_out_samples(s.converter, int(frames));
    s.check(int(capacity));
    float* planes[1] = {};
    std::vector<float> out(size_t(capacity) + 1);
    planes[0] = out.data();
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(interleaved)};
    const int converted = ffmpeg().swr_convert(s.converter, reinterpret_cast<uint8_t**>(planes), int(capacity), in,
                                               int(frames));
    s.check(converted);
    if (ffmpeg().av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(planes), converted) < converted)
        s.fail(AVERROR(ENOMEM));
    s.encodeFrames(false);
}

void AacFileWriter::finish()
{
    auto& s = *m_state;
    if (s.closed) return;
    // Set before the work starts, so that the destructor does not try again after a failure.
    s.closed = true;
    try {
        if (s.converter) {
            std::vector<float> out(4096);
            float* planes[1] = {out.data()};
            for (;;) {
                // Null input draws out the samples the resampler still holds, up to 4,096 a pass,
                // until none come.
                const int converted = ffmpeg().swr_convert(s.converter, reinterpret_cast<uint8_t**>(planes), 4096,
                                                           nullptr, 0);
                s.check(converted);
                if (converted <= 0) break;
                ffmpeg().av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(planes), converted);
            }
        }
        s.encodeFrames(true);
        s.drain(nullptr);
        s.check(ffmpeg().av_write_trailer(s.format));
        ffmpeg().avio_flush(s.io);
        if (s.io->error < 0) s.fail(s.io->error);
        if (::close(s.fd) != 0) {
            // Linux gives up the descriptor even when close reports an error; closing the number
            // again could hit another file.
            s.fd = -1;
            s.fail(AVERROR(errno));
        }
        s.fd = -1;
    } catch (...) {
        s.release();
        throw;
    }
    s.release();
}

void AacFileWriter::abandon()
{
    auto& s = *m_state;
    // Read before `release` resets the descriptor. It keeps a file this writer did not create, or
    // has already finished, from being deleted.
    const bool created = s.fd >= 0;
    s.closed = true;
    s.release();
    if (created) QFile::remove(s.path);
}

}  // namespace zoduze::internal
