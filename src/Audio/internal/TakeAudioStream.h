#pragma once

#include "Audio/internal/AudioDecoder.h"

#include <QString>

#include <cstdint>
#include <vector>

struct SwrContext;

namespace zoduze::internal {

// A take's audio decoded front to back from any position and handed out as interleaved 32-bit float frames
// at the output's rate and channel count (the file's own until told otherwise). Decoding runs as the
// frames are asked for, so a long take never sits in memory whole.
class TakeAudioStream {
public:
    // Throws AudioDecodingError when the file is not readable audio.
    explicit TakeAudioStream(const QString& filePath);
    ~TakeAudioStream();
    TakeAudioStream(const TakeAudioStream&) = delete;
    TakeAudioStream& operator=(const TakeAudioStream&) = delete;

    // Seconds as the file states them; 0 when it does not.
    double duration() const { return m_duration; }
    int fileSampleRate() const { return m_fileRate; }
    int fileChannelCount() const { return m_fileChannels; }

    // Changes the format of the frames handed out from the current position on.
    void setOutputFormat(int sampleRate, int channelCount);
    int outputSampleRate() const { return m_outputRate; }
    int outputChannelCount() const { return m_outputChannels; }

    // Seconds from the start of the take of the next frame `read` hands out.
    double position() const;
    // Moves to the frame at `seconds` (0 when negative); beyond the end, `read` hands out nothing. Never throws
    // a decoding error: a position the file cannot reach counts as its end.
    void seek(double seconds);
    // Writes up to `frames` frames; fewer only at the end of the take. Throws AudioDecodingError.
    int64_t read(float* interleaved, int64_t frames);
    // Hands out nothing more until the next seek, as if the take ended at the current position.
    void endHere();
    bool atEnd() const;

private:
    void restartConverter();
    // Converts the next decoded block; false at the end of the take.
    bool decodeMore();

    QString m_path;
    AudioDecoder m_decoder;
    int m_fileRate;
    int m_fileChannels;
    double m_duration;
    int m_outputRate;
    int m_outputChannels;
    SwrContext* m_converter = nullptr;
    bool m_converterDrained = false;

    // The channels of the block being converted, reused from block to block.
    std::vector<const uint8_t*> m_planes;
    std::vector<float> m_pending;
    size_t m_pendingOffset = 0;
    // After a seek, decoded frames before this one (at the file's rate) are dropped.
    int64_t m_skipUntil = 0;
    int64_t m_nextFileFrame = 0;
    double m_segmentStart = 0;
    int64_t m_deliveredFrames = 0;
    bool m_decoderEnded = false;
};

}  // namespace zoduze::internal
