/*
 * Replaces the sound device with a recorder: sounds are kept with their frames, and time passes
 * only in advanceTo, which runs the clock handler as it goes.
 */
#pragma once

#include "Audio/ToneOutput.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace zoduze::testing {

struct ScheduledSound {
    QList<float> samples;
    long long frame;
};

// An output whose clock the test moves by hand.
class FakeToneOutput final : public ToneOutput {
public:
    void start() override
    {
        if (failure) throw ToneOutputError(*failure);
        running = true;
    }
    bool isRunning() const override { return running; }
    long long position() const override { return clock; }
    void schedule(QList<float> samples, long long frame) override { sounds.append({std::move(samples), frame}); }
    // Only counted; the sounds already scheduled stay in the list for the test to inspect.
    void silence() override { ++silenced; }
    void setClockHandler(std::function<void()> handler) override { onClock = std::move(handler); }

    void advanceTo(long long frame)
    {
        // In steps of about 10 ms, as a device pulls.
        while (clock < frame) {
            // The last step is cut to land exactly on `frame`: from 0 to 1000 the handler runs at
            // 441, 882 and 1000.
            clock = std::min(clock + 441, frame);
            if (onClock) onClock();
        }
    }

    std::optional<QString> failure;
    bool running = false;
    long long clock = 0;
    QList<ScheduledSound> sounds;
    int silenced = 0;
    std::function<void()> onClock;
};

}  // namespace zoduze::testing
