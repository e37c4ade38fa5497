#pragma once

#include "Foundation/StudioError.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace zoduze {

// The audio output could not be opened; the device layer's reason is the message.
class ToneOutputError final : public StudioError {
public:
    explicit ToneOutputError(QString reason)
        : m_reason(std::move(reason))
    {
    }
    QString message() const override { return m_reason; }

private:
    QString m_reason;
};

// A mono, 44,100 Hz, 32-bit float output with its own sample clock: sounds are placed at a frame of that
// clock and mixed with whatever else sounds then, so each lands exactly where it was put. The tone player
// reaches it only on the main thread; a fake stands in for it in tests.
class ToneOutput {
public:
    static constexpr int sampleRate = 44'100;

    virtual ~ToneOutput() = default;

    // Opens the device and lets the clock run (silence between sounds); a no-op while running. Throws
    // ToneOutputError.
    virtual void start() = 0;
    virtual bool isRunning() const = 0;

    // Frames the clock has passed since the output was made.
    virtual long long position() const = 0;

    // Mixes `samples` in from `frame` on; a frame already passed plays as soon as possible.
    virtual void schedule(QList<float> samples, long long frame) = 0;

    // Drops every scheduled sound, the one sounding included; the clock keeps running.
    virtual void silence() = 0;

    // Called on the main thread each time the clock has moved.
    virtual void setClockHandler(std::function<void()> handler) = 0;
};

// The default device's output through Qt Multimedia.
std::unique_ptr<ToneOutput> makeDeviceToneOutput();

}  // namespace zoduze
