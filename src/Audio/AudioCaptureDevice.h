#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace zoduze {

// Where the recorder's samples come from: the system's default audio input, or a fake in tests.
// Every event is delivered on the main thread.
class AudioCaptureDevice {
public:
    struct Format {
        int sampleRate = 0;
        int channelCount = 0;
    };

    struct Events {
        // Interleaved samples in -1...1 in the format that `start` returned.
        std::function<void(const float* interleaved, int64_t frames)> samples;
        // The capture ended without `stop()`: cleanly (an interruption) or with an error.
        std::function<void(bool successfully)> finished;
        // A capture device went away; `deviceID` tells which one.
        std::function<void(const QByteArray& deviceID)> disconnected;
    };

    virtual ~AudioCaptureDevice() = default;

    virtual void setEvents(Events events) = 0;
    // Whether there is an input to record from at all; stands in for the microphone permission.
    virtual bool isAvailable() = 0;
    // Starts capturing from the default input; nothing when it cannot start.
    virtual std::optional<Format> start() = 0;
    // Stops capturing; no `finished` event follows.
    virtual void stop() = 0;
    // The input in use since the last successful `start`.
    virtual QByteArray deviceID() const = 0;
};

// The default audio input of the system, through Qt Multimedia.
std::unique_ptr<AudioCaptureDevice> makeSystemAudioCaptureDevice();

}  // namespace zoduze
