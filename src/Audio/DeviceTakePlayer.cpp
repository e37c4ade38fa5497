#include "Audio/TakePlayer.h"

#include "Audio/internal/AudioDeviceModule.h"
#include "Audio/internal/TakeAudioStream.h"

#include <QIODevice>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace zoduze {

namespace {

// Feeds the default output from the take's stream: a timer on the main thread tops up whatever room the
// output has, so a slow first block or a seek never leaves the output waiting for a pull that does not come.
class DeviceTakePlayer final : public TakePlayer {
public:
    static constexpr int feedIntervalMilliseconds = 10;

    explicit DeviceTakePlayer(const QString& path)
        : m_stream(path)
    {
        m_feedTimer.setInterval(feedIntervalMilliseconds);
        QObject::connect(&m_feedTimer, &QTimer::timeout, [this] { feed(); });
    }

    ~DeviceTakePlayer() override
    {
        m_feedTimer.stop();
        if (m_sink) m_sink->stop();
    }

    void play() override
    {
        if (m_playing || (!m_sink && !openSink())) return;
        startSink();
    }

    void pause() override
    {
        if (!m_playing) return;
        // What the output holds but has not sounded is heard after the pause.
        const double here = currentTime();
        stopSink();
        m_stream.seek(here);
    }

    void stop() override { pause(); }

    bool isPlaying() const override { return m_playing; }

    double currentTime() const override { return m_playing ? soundedUntil() : m_stream.position(); }

    void setCurrentTime(double seconds) override
    {
        const bool wasPlaying = m_playing;
        if (wasPlaying) stopSink();
        m_stream.seek(seconds);
        if (wasPlaying) startSink();
    }

    double duration() const override { return m_stream.duration(); }

private:
    bool openSink()
    {
        m_sink.reset(internal::audioDevices().openTakeOutput(m_stream.fileSampleRate(), m_stream.fileChannelCount()));
        if (!m_sink) return false;
        m_stream.setOutputFormat(m_sink->sampleRate(), m_sink->channelCount());
        return true;
    }

    void startSink()
    {
        m_sinkStart = m_stream.position();
        m_unwritten.clear();
        m_output = m_sink->start();
        if (!m_output) return;
        m_playing = true;
        feed();
        m_feedTimer.start();
    }

    void stopSink()
    {
        m_feedTimer.stop();
        m_sink->stop();
        m_output = nullptr;
        m_playing = false;
    }

    // Seconds of the take that the output has sounded since it started.
    double soundedUntil() const
    {
        const double sounded = m_sinkStart + double(m_sink->processedUSecs()) / 1e6;
        return std::clamp(sounded, m_sinkStart, std::max(m_sinkStart, m_stream.position()));
    }

    void feed()
    {
        if (!m_playing) return;
        const qint64 frameBytes = qint64(sizeof(float)) * m_stream.outputChannelCount();
        const qint64 room = m_sink->bytesFree() - m_unwritten.size();
        if (room >= frameBytes && !m_stream.atEnd()) {
            m_frames.resize(size_t(room / qint64(sizeof(float))));
            int64_t frames = 0;
            try {
                frames = m_stream.read(m_frames.data(), room / frameBytes);
            } catch (const StudioError&) {
                // A stretch that no longer decodes ends playback there, as the end of the file would.
                m_stream.endHere();
            }
            m_unwritten.append(reinterpret_cast<const char*>(m_frames.data()), frames * frameBytes);
        }
        if (!m_unwritten.isEmpty()) {
            const qint64 written = m_output->write(m_unwritten);
            if (written > 0) m_unwritten.remove(0, written);
        }
        // At the end of the file the player stops by itself once the output has sounded everything, and
        // rewinds so that playing again plays the take again.
        if (m_stream.atEnd() && m_unwritten.isEmpty() && (m_sink->isIdle() || soundedUntil() >= m_stream.position())) {
            stopSink();
            m_stream.seek(0);
        }
    }

    internal::TakeAudioStream m_stream;
    std::unique_ptr<internal::TakeOutput> m_sink;
    QIODevice* m_output = nullptr;
    QTimer m_feedTimer;
    std::vector<float> m_frames;
    QByteArray m_unwritten;
    bool m_playing = false;
    double m_sinkStart = 0;
};

}  // namespace

std::unique_ptr<TakePlayer> openDeviceTakePlayer(const QString& filePath)
{
    internal::audioDevices();  // a player that could never sound says why before it is given out
    return std::make_unique<DeviceTakePlayer>(filePath);
}

}  // namespace zoduze
