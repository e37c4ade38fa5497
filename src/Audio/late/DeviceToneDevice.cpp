/*
 * Plays scheduled sounds through a mono float sink that pulls its data from a mixing device.
 * schedule adds voices on a timeline counted in frames, and each pull mixes the voices overlapping
 * the next stretch, drops finished ones, advances the timeline and calls the clock handler, which
 * may schedule more.
 */
#include "Audio/ToneOutput.h"
#include "Audio/internal/AudioDeviceModule.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <cstring>
#include <vector>

namespace zoduze::internal {

namespace {

// What the sink pulls: the sum of the sounds that cover each frame, silence elsewhere. The sink reads it on
// the thread that made it (the main thread), so the clock handler runs there too.
class MixingDevice final : public QIODevice {
public:
    struct Voice {
        QList<float> samples;
        long long start = 0;
    };

    bool isSequential() const override { return true; }
    // The mixer can fill any request, with silence if need be, so it reports plenty of data at all
    // times.
    qint64 bytesAvailable() const override { return qint64(1) << 30; }

    // The first frame not yet mixed; it counts frames handed to the sink, which may not have been
    // heard yet.
    long long position = 0;
    std::vector<Voice> voices;
    std::function<void()> clockHandler;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 frames = maxSize / qint64(sizeof(float));
        std::vector<float> mix(size_t(frames), 0.0f);
        const long long end = position + frames;
        for (Voice& voice : voices) {
            const long long start = std::max(voice.start, position);
            // A voice of 50 samples starting at frame 100, pulled for frames 120 to 139, adds its
            // samples 20 to 39 to mix slots 0 to 19.
            for (long long frame = start; frame < end && frame - voice.start < voice.samples.size(); ++frame)
                mix[size_t(frame - position)] += voice.samples[qsizetype(frame - voice.start)];
        }
        std::erase_if(voices, [end](const Voice& v) { return v.start + v.samples.size() <= end; });
        std::memcpy(data, mix.data(), size_t(frames) * sizeof(float));
        position = end;
        // Runs last, when the loop over the voices is done and position has moved on, so a handler
        // that schedules a sound neither disturbs the mix nor lands in frames already handed out.
        if (clockHandler) clockHandler();
        return frames * qint64(sizeof(float));
    }
    qint64 writeData(const char*, qint64) override { return -1; }
};

class DeviceToneDevice final : public ToneDevice {
public:
    QString start() override
    {
        if (isRunning()) return {};
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return QStringLiteral("No audio output device is available.");
        QAudioFormat format;
        format.setSampleRate(ToneOutput::sampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format))
            return QStringLiteral("The audio output does not accept mono 44.1 kHz samples.");
        m_sink = std::make_unique<QAudioSink>(device, format);
        m_mixer.open(QIODevice::ReadOnly);
        m_sink->start(&m_mixer);
        if (m_sink->error() != QAudio::NoError) {
            m_sink.reset();
            m_mixer.close();
            return QStringLiteral("The audio output could not be opened.");
        }
        return {};
    }

    bool isRunning() const override { return m_sink && m_sink->state() != QAudio::StoppedState; }
    long long position() const override { return m_mixer.position; }

    void schedule(QList<float> samples, long long frame) override
    {
        // A start in the past is moved to the next frame to be mixed, so a late sound plays whole
        // instead of losing its beginning.
        m_mixer.voices.push_back({std::move(samples), std::max(frame, m_mixer.position)});
    }

    void silence() override { m_mixer.voices.clear(); }
    void setClockHandler(std::function<void()> handler) override { m_mixer.clockHandler = std::move(handler); }

    ~DeviceToneDevice() override
    {
        // Cleared first, so that a pull while the sink stops cannot call back into an owner that
        // is being torn down.
        m_mixer.clockHandler = nullptr;
        if (m_sink) m_sink->stop();
    }

private:
    // Declared before the sink, so it is destroyed after the sink that reads from it.
    MixingDevice m_mixer;
    std::unique_ptr<QAudioSink> m_sink;
};

}  // namespace

ToneDevice* makeLateToneDevice()
{
    return new DeviceToneDevice();
}

}  // namespace zoduze::internal
