#include "Audio/AudioFileStore.h"
#include "Audio/StudioAudioRecorder.h"

#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

bool soundServerAnswers(const QProcessEnvironment& environment)
{
    QProcess pactl;
    pactl.setProcessEnvironment(environment);
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
}

// The sound server of the session or of CI; where there is none, a private one whose default input is a
// steady tone.
class SoundServer {
public:
    SoundServer()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty()) return;
        if (soundServerAnswers(QProcessEnvironment::systemEnvironment())) {
            m_ready = true;
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() || !m_runtime.isValid()) return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("HOME"), m_runtime.path());
        m_server.setProcessEnvironment(environment);
        m_server.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-n"),
                        QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1"),
                        QStringLiteral("--load=module-null-sink sink_name=zoduze_test_sink"),
                        // Qt lists no monitor sources, and an idle sink's monitor delivers in bursts: a tone source
                        // stands in for the microphone.
                        QStringLiteral("--load=module-sine-source source_name=zoduze_test_input")});
        if (!m_server.waitForStarted(5000)) return;
        const QString address = QStringLiteral("unix:") + m_runtime.path() + QStringLiteral("/pulse/native");
        environment.insert(QStringLiteral("PULSE_SERVER"), address);
        for (int attempt = 0; attempt < 50 && !m_ready; ++attempt) {
            QThread::msleep(100);
            m_ready = soundServerAnswers(environment);
        }
        if (!m_ready) return;
        QProcess::execute(QStringLiteral("env"),
                          {QStringLiteral("PULSE_SERVER=") + address, QStringLiteral("pactl"),
                           QStringLiteral("set-default-source"), QStringLiteral("zoduze_test_input")});
        qputenv("PULSE_SERVER", address.toLocal8Bit());
    }

    ~SoundServer()
    {
        if (m_server.state() == QProcess::NotRunning) return;
        m_server.kill();
        m_server.waitForFinished(5000);
    }

    bool ready() const { return m_ready; }

private:
    QTemporaryDir m_runtime;
    QProcess m_server;
    bool m_ready = false;
};

TEST(VoiceRecorderOnTheSystemInput, RecordsTwoSecondsFromTheDefaultSource)
{
    // Qt keeps its connection to the first server it meets, so one server serves the whole run.
    static SoundServer server;
    if (!server.ready()) GTEST_SKIP() << "no sound server can be reached or started here";

    QTemporaryDir folder;
    StudioAudioRecorder recorder;
    ASSERT_TRUE(recorder.requestPermission()) << "the sound server offers no input";
    // A server that has only just come up may not open its first stream yet.
    for (int attempt = 1;; ++attempt) {
        try {
            recorder.start(folder.path(), std::nullopt);
            break;
        } catch (const StudioAudioRecorder::RecorderError&) {
            if (attempt == 5) throw;
            QEventLoop wait;
            QTimer::singleShot(200, &wait, &QEventLoop::quit);
            wait.exec();
        }
    }
    QEventLoop loop;
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(recorder.isRecording());
    recorder.refreshMeter();
    const double captured = recorder.elapsed();
    const QString file = *recorder.stop();

    // A microphone delivers in real time; a virtual input of a sound server may hand over a few seconds in
    // one go, also while it stops. Either way the file holds all of what was captured, at least most of two
    // seconds, and at most one more burst.
    const AudioAnalysis analysis = AudioFileStore::analyzeAudio(file, 256);
    EXPECT_GE(captured, 1.5);
    EXPECT_GE(analysis.duration, captured - 0.1);
    EXPECT_LE(analysis.duration, captured + 2.5);
    EXPECT_EQ(analysis.channelCount, 1);
    EXPECT_EQ(analysis.sampleRate, 44100);
}

}  // namespace
}  // namespace zoduze
