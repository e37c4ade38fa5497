#pragma once

#include <QString>

#include <cstdint>
#include <memory>

namespace zoduze::internal {

// Encodes PCM into a new AAC-in-M4A file (mono, 44,100 frames per second, 256 kbit/s). The file is written
// in fragments of about one second that reach the operating system as soon as they are complete, so a file
// left behind by a crash still decodes up to its last whole fragment. Every failure throws FileError (write).
class AacFileWriter {
public:
    static constexpr int sampleRate = 44100;
    static constexpr int channelCount = 1;
    static constexpr int64_t bitRate = 256000;

    // Creates the file; an existing file is never opened or truncated: `exists()` tells the caller to pick
    // another name. Throws FileError for every other failure.
    explicit AacFileWriter(const QString& path);
    // Finishes the file when neither `finish()` nor `abandon()` ran; errors are ignored then.
    ~AacFileWriter();
    AacFileWriter(const AacFileWriter&) = delete;
    AacFileWriter& operator=(const AacFileWriter&) = delete;

    // Thrown by the constructor when a file of that name is already there.
    struct AlreadyExists {};

    // Interleaved samples in -1...1 at any rate and channel count; they are mixed down and resampled.
    void append(const float* interleaved, int64_t frames, int rate, int channels);
    // Encodes what is buffered, completes the file and closes it.
    void finish();
    // Closes and deletes the file.
    void abandon();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace zoduze::internal
