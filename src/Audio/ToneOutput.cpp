#include "Audio/ToneOutput.h"

#include "Audio/internal/AudioDeviceModule.h"
#include "Foundation/LateLibrary.h"

#include <memory>

namespace zoduze {

namespace {

// The device's output, made by the device module the first time the output starts or is given a sound: until
// then its clock has not moved and nothing sounds, so a song whose sketch never plays loads no audio library.
class DeviceToneOutput final : public ToneOutput {
public:
    void start() override
    {
        if (const QString failure = device().start(); !failure.isEmpty()) throw ToneOutputError(failure);
    }

    bool isRunning() const override { return m_device && m_device->isRunning(); }
    long long position() const override { return m_device ? m_device->position() : 0; }
    void schedule(QList<float> samples, long long frame) override { device().schedule(std::move(samples), frame); }

    void silence() override
    {
        if (m_device) m_device->silence();
    }

    void setClockHandler(std::function<void()> handler) override
    {
        if (m_device) m_device->setClockHandler(std::move(handler));
        else m_clockHandler = std::move(handler);
    }

private:
    internal::ToneDevice& device()
    {
        if (m_device) return *m_device;
        try {
            m_device.reset(internal::audioDevices().makeToneDevice());
        } catch (const LateLibraryError& error) {
            throw ToneOutputError(error.message());
        }
        m_device->setClockHandler(std::move(m_clockHandler));
        return *m_device;
    }

    std::function<void()> m_clockHandler;
    std::unique_ptr<internal::ToneDevice> m_device;
};

}  // namespace

std::unique_ptr<ToneOutput> makeDeviceToneOutput()
{
    return std::make_unique<DeviceToneOutput>();
}

}  // namespace zoduze
