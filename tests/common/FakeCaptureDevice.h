#pragma once

#include "Audio/AudioCaptureDevice.h"

#include <utility>

namespace zoduze::testing {

// An input that delivers whatever PCM the test hands it through its controls.
class FakeCaptureDevice final : public AudioCaptureDevice {
public:
    // What the test sets and reads; outlives the device, which the recorder owns.
    struct Controls {
        bool available = true;
        bool startFails = false;
        Format format{44100, 1};
        bool running = false;
        Events events;
    };

    explicit FakeCaptureDevice(Controls& controls)
        : m(controls)
    {
    }

    void setEvents(Events events) override { m.events = std::move(events); }
    bool isAvailable() override { return m.available; }
    std::optional<Format> start() override
    {
        if (m.startFails) return std::nullopt;
        m.running = true;
        return m.format;
    }
    void stop() override { m.running = false; }
    QByteArray deviceID() const override { return "fake-microphone"; }

private:
    Controls& m;
};

}  // namespace zoduze::testing
