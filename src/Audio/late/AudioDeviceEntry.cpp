// The audio device module: Qt Multimedia's devices behind the small interfaces the audio code uses them through,
// so that the device layer and the libraries it brings are loaded only when a device is first used.
#include "Audio/internal/AudioDeviceModule.h"

#include <type_traits>

namespace zoduze::internal {

ToneDevice* makeLateToneDevice();
AudioCaptureDevice* makeLateCaptureDevice();
TakeOutput* openLateTakeOutput(int sampleRate, int channelCount);

}  // namespace zoduze::internal

extern "C" __attribute__((visibility("default"))) const zoduze::internal::AudioDeviceModule* zoduzeAudioDevices()
{
    using namespace zoduze::internal;
    static const AudioDeviceModule module{makeLateToneDevice, makeLateCaptureDevice, openLateTakeOutput};
    return &module;
}

static_assert(std::is_same_v<decltype(&zoduzeAudioDevices), zoduze::internal::AudioDeviceEntry>);
