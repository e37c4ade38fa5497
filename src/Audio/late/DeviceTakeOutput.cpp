/*
 * Opens the default audio output for float samples and wraps its sink as a TakeOutput. The caller
 * writes samples into the device that start returns and follows playback through the sink's state
 * and counters.
 */
#include "Audio/internal/AudioDeviceModule.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include <memory>

namespace zoduze::internal {

namespace {

class DeviceTakeOutput final : public TakeOutput {
public:
    DeviceTakeOutput(const QAudioDevice& device, const QAudioFormat& format)
        : m_sink(device, format)
        , m_format(format)
    {
    }

    int sampleRate() const override { return m_format.sampleRate(); }
    int channelCount() const override { return m_format.channelCount(); }

    // The returned device belongs to the sink, so it must not be deleted. Null means the sink gave
    // no device or reported an open error.
    QIODevice* start() override
    {
        QIODevice* output = m_sink.start();
        return output && m_sink.error() != QAudio::OpenError ? output : nullptr;
    }

    void stop() override { m_sink.stop(); }
    bool isIdle() const override { return m_sink.state() == QAudio::IdleState; }
    qint64 bytesFree() const override { return m_sink.bytesFree(); }
    qint64 processedUSecs() const override { return m_sink.processedUSecs(); }

private:
    QAudioSink m_sink;
    QAudioFormat m_format;
};

}  // namespace

TakeOutput* openLateTakeOutput(int sampleRate, int channelCount)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return nullptr;
    QAudioFormat format;
    format.setSampleFormat(QAudioFormat::Float);
    format.setSampleRate(sampleRate);
    format.setChannelCount(channelCount);
    if (!device.isFormatSupported(format)) {
        // The device's own rate and channel count are tried next, still as float, so the result
        // may differ from the request; callers must read sampleRate and channelCount back.
        format.setSampleRate(device.preferredFormat().sampleRate());
        format.setChannelCount(device.preferredFormat().channelCount());
        if (!device.isFormatSupported(format)) return nullptr;
    }
    return new DeviceTakeOutput(device, format);
}

}  // namespace zoduze::internal
