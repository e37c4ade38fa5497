#pragma once

#include "Audio/AudioCaptureDevice.h"
#include "Domain/Projects/PendingRecording.h"
#include "Foundation/KindedError.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <memory>
#include <optional>

namespace zoduze {

namespace internal {
class AacFileWriter;
}

// Records voice sketches and song takes into "Voice Sketch <time>.m4a" files, one recording at a time in the
// whole application. Each recording gets its journal as soon as it runs, and every end the user did not ask
// for leaves the audio file and its journal in place so that the recording can be recovered later.
// Lives on the main thread; `changed()` follows every change of a published value.
class StudioAudioRecorder : public QObject {
    Q_OBJECT
public:
    class RecorderError final : public KindedError<RecorderError> {
    public:
        enum class Kind { permissionDenied, couldNotStart };
        explicit RecorderError(Kind kind)
            : KindedError(kind)
        {
        }
        QString message() const override;
        friend bool operator==(const RecorderError& a, const RecorderError& b) { return a.kind() == b.kind(); }
    };

    static constexpr int meterIntervalMilliseconds = 50;

    explicit StudioAudioRecorder(std::unique_ptr<AudioCaptureDevice> input = makeSystemAudioCaptureDevice(),
                                 QObject* parent = nullptr);
    ~StudioAudioRecorder() override;

    bool isRecording() const { return m_isRecording; }
    double elapsed() const { return m_elapsed; }
    float level() const { return m_level; }
    std::optional<QString> lastError() const { return m_lastError; }
    std::optional<QUuid> recordingContextID() const { return m_recordingContextID; }
    std::optional<RecordingContext> recordingContext() const { return m_recordingContext; }
    std::optional<RecordingTermination> termination() const { return m_termination; }
    std::optional<QString> recordingPath() const { return m_recordingPath; }

    // Whether an audio input can be recorded from.
    bool requestPermission();

    // Starts a recording into the folder at `folderPath`, created when missing. A recording that is still
    // running is stopped and finished first. Throws RecorderError, or FileError when the folder, the file
    // or its journal cannot be written.
    void start(const QString& folderPath, const std::optional<RecordingContext>& context);
    // The same, for the song with `contextID`, or without a context.
    void startWithContextID(const QString& folderPath, const std::optional<QUuid>& contextID);
    // Ends the recording and returns its file's path; the journal stays in place.
    std::optional<QString> stop();
    // Ends a running recording and deletes its file and journal; does nothing while idle.
    void cancel();

    // Refreshes `elapsed` and `level`; the meter timer calls it every 50 ms while recording.
    void refreshMeter();

    // "yyyy-MM-dd HH.mm.ss" of `moment` in the user's time zone.
    static QString fileTimestamp(const QDateTime& moment);
    // 0...1 from the average power in decibels: 10^(dB/40), at most 1.
    static float levelForPower(float decibels);

signals:
    void changed();

private:
    struct Session;

    void publish(bool isRecording, std::optional<RecordingContext> context,
                 std::optional<RecordingTermination> termination);
    void receiveSamples(const float* interleaved, int64_t frames);
    void inputFinished(bool successfully);
    void deviceDisconnected(const QByteArray& deviceID);
    void finishUnexpectedly(const RecordingTermination& termination);
    std::unique_ptr<internal::AacFileWriter> createFile(const QString& folderPath, QString& filePath) const;

    std::unique_ptr<AudioCaptureDevice> m_input;
    bool m_isRecording = false;
    double m_elapsed = 0;
    float m_level = 0;
    std::optional<QString> m_lastError;
    std::optional<QUuid> m_recordingContextID;
    std::optional<RecordingContext> m_recordingContext;
    std::optional<RecordingTermination> m_termination;
    std::unique_ptr<Session> m_session;
    QTimer m_meterTimer;
    bool m_isStoppingIntentionally = false;
    std::optional<QString> m_recordingPath;
};

}  // namespace zoduze
