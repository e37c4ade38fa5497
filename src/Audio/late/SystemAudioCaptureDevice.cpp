/*
 * Captures from the default audio input and hands the samples on as interleaved floats through the
 * event callbacks. start opens a source and connects its signals; each readyRead drains and
 * converts what has arrived, and release lets the source go, whether stop was called or the source
 * stopped by itself. Separately, changes in the system's input list are compared with the last
 * known list to report inputs that have gone.
 */
#include "Audio/internal/AudioDeviceModule.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QObject>
#include <QPointer>

#include <vector>

namespace zoduze {

namespace {

class SystemAudioCaptureDevice final : public AudioCaptureDevice {
public:
    SystemAudioCaptureDevice()
    {
        m_knownInputs = inputIDs();
        QObject::connect(&m_devices, &QMediaDevices::audioInputsChanged, &m_context, [this] { inputsChanged(); });
    }

    ~SystemAudioCaptureDevice() override { stop(); }

    void setEvents(Events events) override { m_events = std::move(events); }

    bool isAvailable() override { return !QMediaDevices::defaultAudioInput().isNull(); }

    std::optional<Format> start() override
    {
        stop();
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull()) return std::nullopt;
        QAudioFormat format;
        format.setSampleRate(44100);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Float);
        // The fallback can have another rate, channel count or sample type, so the format actually
        // used is returned to the caller.
        if (!device.isFormatSupported(format)) format = device.preferredFormat();
        if (!format.isValid()) return std::nullopt;

        auto* source = new QAudioSource(device, format, &m_context);
        QIODevice* input = source->start();
        if (!input || source->error() != QAudio::NoError) {
            source->stop();
            source->deleteLater();
            return std::nullopt;
        }
        m_source = source;
        m_input = input;
        m_format = format;
        m_deviceID = device.id();
        QObject::connect(input, &QIODevice::readyRead, &m_context, [this] { readAvailable(); });
        QObject::connect(source, &QAudioSource::stateChanged, &m_context, [this, source](QAudio::State state) {
            // Ignores a source that has already been released or replaced.
            if (source != m_source || state != QAudio::StoppedState) return;
            // The error is read before release lets the source go, and release comes before the
            // callback so that the handler finds the device stopped and may start it again.
            const bool clean = source->error() == QAudio::NoError;
            release();
            if (m_events.finished) m_events.finished(clean);
        });
        return Format{format.sampleRate(), format.channelCount()};
    }

    void stop() override
    {
        if (!m_source) return;
        // Hands on samples that have arrived but not been signalled; after release the input is
        // gone.
        readAvailable();
        release();
    }

    QByteArray deviceID() const override { return m_deviceID; }

private:
    void release()
    {
        QAudioSource* source = m_source;
        // Cleared before the source is stopped, so a nested call finds nothing left to release.
        m_source = nullptr;
        m_input = nullptr;
        if (!source) return;
        source->disconnect(&m_context);
        source->stop();
        // This may run inside one of the source's own signals.
        source->deleteLater();
    }

    void readAvailable()
    {
        if (!m_input || !m_source) return;
        const QByteArray bytes = m_input->readAll();
        const int frameBytes = m_format.bytesPerFrame();
        if (frameBytes <= 0) return;
        const int64_t frames = bytes.size() / frameBytes;
        if (frames == 0) return;
        const int sampleBytes = m_format.bytesPerSample();
        // Counts single samples, not frames: 480 stereo frames are 960 values.
        const int64_t count = frames * m_format.channelCount();
        m_samples.resize(size_t(count));
        for (int64_t i = 0; i < count; ++i)
            m_samples[size_t(i)] = m_format.normalizedSampleValue(bytes.constData() + i * sampleBytes);
        // The pointer refers to a buffer reused by the next read, so a handler that needs the
        // samples later must copy them.
        if (m_events.samples) m_events.samples(m_samples.data(), frames);
    }

    static QList<QByteArray> inputIDs()
    {
        QList<QByteArray> ids;
        for (const QAudioDevice& device : QMediaDevices::audioInputs()) ids.append(device.id());
        return ids;
    }

    void inputsChanged()
    {
        const QList<QByteArray> now = inputIDs();
        // The known list is updated before any callback runs. Going from inputs A and B to B and C
        // reports A as disconnected; the new C raises no event.
        const QList<QByteArray> before = std::exchange(m_knownInputs, now);
        for (const QByteArray& id : before)
            if (!now.contains(id) && m_events.disconnected) m_events.disconnected(id);
    }

    // Parent of the sources and receiver of the connections, so destroying it ends both.
    QObject m_context;
    QMediaDevices m_devices;
    Events m_events;
    QPointer<QAudioSource> m_source;
    QIODevice* m_input = nullptr;
    QAudioFormat m_format;
    QByteArray m_deviceID;
    QList<QByteArray> m_knownInputs;
    std::vector<float> m_samples;
};

}  // namespace
}  // namespace zoduze

namespace zoduze::internal {

AudioCaptureDevice* makeLateCaptureDevice()
{
    return new SystemAudioCaptureDevice();
}

}  // namespace zoduze::internal
