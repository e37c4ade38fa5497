#pragma once

#include "common/TestFiles.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace zoduze::testing {

// An encoding of generated audio: the container (FFmpeg muxer name) and the encoder.
struct AudioFormat {
    const char* extension;
    const char* muxer;
    const char* encoder;
};

inline constexpr AudioFormat wav16{"wav", "wav", "pcm_s16le"};
inline constexpr AudioFormat wavFloat{"wav", "wav", "pcm_f32le"};
inline constexpr AudioFormat m4a{"m4a", "ipod", "aac"};

// Sample value in -1...1 of one frame and channel.
using SampleFunction = std::function<float(int64_t frame, int channel)>;

// A sine of `frequency` Hz at half of full scale on every channel.
SampleFunction sine(double frequency, int sampleRate);

// Encodes `frames` frames of `sample` into a new file at `path`; aborts the test on any failure.
void writeAudioFile(const QString& path, const AudioFormat& format, int sampleRate, int channels, int64_t frames,
                    const SampleFunction& sample);

// The whole file, or nothing when it cannot be read.
QByteArray contents(const QString& path);
// SHA-256 of `bytes` as lower-case hexadecimal, worked out apart from the code under test.
QString digest(const QByteArray& bytes);

}  // namespace zoduze::testing
