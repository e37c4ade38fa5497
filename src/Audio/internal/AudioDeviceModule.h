#pragma once

#include "Audio/AudioCaptureDevice.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

class QIODevice;

namespace zoduze::internal {

// The system's audio devices, from the program's module `audioDeviceModule`: the device layer and all it
// links are loaded only when a device is first used (Foundation/LateLibrary.h), and the module's entry
// `audioDeviceEntryName`, an `AudioDeviceEntry`, hands out what it makes.

// The mixing output of the tone player (ToneOutput, whose device this is).
class ToneDevice {
public:
    virtual ~ToneDevice() = default;

    // Opens the device and lets the clock run; empty, or the reason it could not be opened.
    virtual QString start() = 0;
    virtual bool isRunning() const = 0;
    virtual long long position() const = 0;
    virtual void schedule(QList<float> samples, long long frame) = 0;
    virtual void silence() = 0;
    virtual void setClockHandler(std::function<void()> handler) = 0;
};

// The default output as a take player feeds it: 32-bit float samples written to the device it starts.
class TakeOutput {
public:
    virtual ~TakeOutput() = default;

    virtual int sampleRate() const = 0;
    virtual int channelCount() const = 0;
    // Starts the output; the device to write to, or null when it could not be opened.
    virtual QIODevice* start() = 0;
    virtual void stop() = 0;
    // Whether the output has sounded all it was given.
    virtual bool isIdle() const = 0;
    virtual qint64 bytesFree() const = 0;
    virtual qint64 processedUSecs() const = 0;
};

struct AudioDeviceModule {
    ToneDevice* (*makeToneDevice)();
    AudioCaptureDevice* (*makeCaptureDevice)();
    // The default output for `sampleRate` and `channelCount`, else for its own preferred rate and channels;
    // null when there is no output or it takes neither.
    TakeOutput* (*openTakeOutput)(int sampleRate, int channelCount);
};

using AudioDeviceEntry = const AudioDeviceModule* (*)();

inline constexpr char audioDeviceModule[] = "zoduze-audio-devices.so";
inline constexpr char audioDeviceEntryName[] = "zoduzeAudioDevices";

// The module's functions, loaded on the first call from any thread; throws LateLibraryError, then
// and on every later call, when they could not be.
const AudioDeviceModule& audioDevices();

}  // namespace zoduze::internal
