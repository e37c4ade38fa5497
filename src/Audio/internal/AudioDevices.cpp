#include "Audio/internal/AudioDeviceModule.h"

#include "Foundation/LateLibrary.h"

#include <variant>

namespace zoduze {

namespace {

// The system's default input, made by the device module when it is first asked for: a recorder that never
// records loads no audio library. Before then no capture runs, so no input it uses can go away.
class LateCaptureDevice final : public AudioCaptureDevice {
public:
    void setEvents(Events events) override
    {
        if (m_device) m_device->setEvents(std::move(events));
        else m_events = std::move(events);
    }

    bool isAvailable() override { return device().isAvailable(); }
    std::optional<Format> start() override { return device().start(); }

    void stop() override
    {
        if (m_device) m_device->stop();
    }

    QByteArray deviceID() const override { return m_device ? m_device->deviceID() : QByteArray(); }

private:
    AudioCaptureDevice& device()
    {
        if (!m_device) {
            m_device.reset(internal::audioDevices().makeCaptureDevice());
            m_device->setEvents(std::move(m_events));
        }
        return *m_device;
    }

    Events m_events;
    std::unique_ptr<AudioCaptureDevice> m_device;
};

}  // namespace

std::unique_ptr<AudioCaptureDevice> makeSystemAudioCaptureDevice()
{
    return std::make_unique<LateCaptureDevice>();
}

namespace internal {

const AudioDeviceModule& audioDevices()
{
    static const std::variant<void*, QString> entry = LateLibrary::moduleEntry(QString::fromLatin1(audioDeviceModule),
                                                                               audioDeviceEntryName);
    if (const auto* failure = std::get_if<QString>(&entry))
        throw LateLibraryError(QStringLiteral("The audio device library"), *failure);
    static const AudioDeviceModule* const module = reinterpret_cast<AudioDeviceEntry>(std::get<void*>(entry))();
    return *module;
}

}  // namespace internal

}  // namespace zoduze
