#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace zoduze::internal {

// Front-to-back decoding of the first audio stream of a file into 32-bit float samples, one block at a time.
// Opening refuses anything that is not a readable audio file with AudioDecodingError; read errors raise the
// same error.
class AudioDecoder {
public:
    // One decoded block: `channels` planes of `frameCount` samples each. Valid until the next `read`.
    struct Block {
        std::span<const float* const> channels;
        int64_t frameCount = 0;
        // The frame of the stream at which the block begins, when the file's timestamps say so.
        std::optional<int64_t> startFrame;
    };

    explicit AudioDecoder(const QString& filePath);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    double sampleRate() const;
    int channelCount() const;
    // Length in frames at `sampleRate()` as the container states it; absent when the container does not know
    // it or only guesses it. Decoded frames beyond it are padding the decoder did not trim (the end of the last
    // AAC frame in an MP4); fewer frames arrive where the container counts the encoder's priming (MP3, Opus).
    std::optional<int64_t> statedFrameCount() const;

    // The container's length in seconds, guessed from the bit rate where it has nothing better; absent when
    // unknown.
    std::optional<double> statedDuration() const;

    // The next block of decoded audio; absent at the end of the stream.
    std::optional<Block> read();

    // Moves reading to the nearest point at or before `frame` from which the stream decodes; blocks then carry
    // their `startFrame` where the file's timestamps allow, so that a reader can drop what precedes `frame`.
    void seek(int64_t frame);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace zoduze::internal
