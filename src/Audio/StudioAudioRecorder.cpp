/*
 * Turns the sample callbacks of a capture device into an AAC file with a journal beside it, and
 * publishes meter and status values. start() builds a Session that lasts until the recording ends;
 * receiveSamples() feeds both the file and the meter sums, which refreshMeter() turns into a level
 * on a timer. A requested end goes through stop(), any other through finishUnexpectedly(); both
 * finish the file, drop the Session, stop the timer, publish a termination and emit changed().
 */
#include "Audio/StudioAudioRecorder.h"

#include "Audio/AudioErrors.h"
#include "Audio/internal/AacFileWriter.h"
#include "Audio/internal/FileSystem.h"
#include "Domain/Coding/Text.h"
#include "Foundation/FileError.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace zoduze {

namespace {

// The meter's floor in decibels, also used for pure silence, whose logarithm would be minus
// infinity. levelForPower() maps it to 10^-4, practically zero.
constexpr float silentPower = -160.0f;

}  // namespace

// What the running recording holds: its file being written and the input readings of the meter.
struct StudioAudioRecorder::Session {
    std::unique_ptr<internal::AacFileWriter> writer;
    QString path;
    QByteArray deviceID;
    AudioCaptureDevice::Format format;
    // Counts from the start of the recording and gives the elapsed time, whereas the two meter
    // sums begin again after each refresh that found frames.
    int64_t capturedFrames = 0;
    double sumOfSquares = 0;
    int64_t meteredFrames = 0;
    // Kept between refreshes, so that a refresh without new frames shows the last power again.
    float averagePower = silentPower;
};

QString StudioAudioRecorder::RecorderError::message() const
{
    switch (kind()) {
    case Kind::permissionDenied: return QStringLiteral("Zazadu Vodoro does not have microphone access.");
    case Kind::couldNotStart: return QStringLiteral("The selected audio input could not start recording.");
    }
    return {};
}

StudioAudioRecorder::StudioAudioRecorder(std::unique_ptr<AudioCaptureDevice> input, QObject* parent)
    : QObject(parent)
    , m_input(std::move(input))
{
    m_meterTimer.setInterval(meterIntervalMilliseconds);
    connect(&m_meterTimer, &QTimer::timeout, this, &StudioAudioRecorder::refreshMeter);
    // The handlers capture this, so they must be taken out again before the object goes.
    m_input->setEvents({
        [this](const float* samples, int64_t frames) { receiveSamples(samples, frames); },
        [this](bool successfully) { inputFinished(successfully); },
        [this](const QByteArray& deviceID) { deviceDisconnected(deviceID); },
    });
}

StudioAudioRecorder::~StudioAudioRecorder()
{
    // The handlers go first, so that stopping the input cannot call back into an object being
    // destroyed.
    m_input->setEvents({});
    m_input->stop();
}

bool StudioAudioRecorder::requestPermission()
{
    // The input's availability is the whole answer; start() reports a no as missing microphone
    // access.
    return m_input->isAvailable();
}

QString StudioAudioRecorder::fileTimestamp(const QDateTime& moment)
{
    // Dots separate the time because a colon is not allowed in Windows file names.
    return QLocale().toString(moment.toLocalTime(), QStringLiteral("yyyy-MM-dd HH.mm.ss"));
}

float StudioAudioRecorder::levelForPower(float decibels)
{
    // At -20 dB this gives 10^-0.5, about 0.32, where the plain amplitude would be 0.1, so quiet
    // input still moves the meter.
    return std::min(1.0f, std::pow(10.0f, decibels / 40.0f));
}

// Sets the values that change together when a recording begins or ends. It emits nothing, so the
// caller can set its remaining fields before it emits changed(); the elapsed time and the path are
// left alone.
void StudioAudioRecorder::publish(bool isRecording, std::optional<RecordingContext> context,
                                  std::optional<RecordingTermination> termination)
{
    m_isRecording = isRecording;
    m_recordingContextID = context ? std::optional<QUuid>(context->id) : std::nullopt;
    m_recordingContext = context;
    m_level = 0;
    m_termination = std::move(termination);
}

// filePath is overwritten with each name tried and holds the chosen one on return. The second
// attempt puts " 2" before the extension, the third " 3".
std::unique_ptr<internal::AacFileWriter> StudioAudioRecorder::createFile(const QString& folderPath,
                                                                         QString& filePath) const
{
    const QString stem = QStringLiteral("Voice Sketch ") + fileTimestamp(QDateTime::currentDateTime());
    // Two recordings started within the same second must not share a file: the later one gets a number.
    for (int attempt = 1;; ++attempt) {
        const QString name = attempt == 1 ? stem + QStringLiteral(".m4a")
                                          : QStringLiteral("%1 %2.m4a").arg(stem).arg(attempt);
        filePath = folderPath + u'/' + name;
        // A journal left without its audio still belongs to an earlier recording.
        if (QFile::exists(PendingRecording::sidecarPath(filePath))) continue;
        try {
            // Creating the file is itself the test for a taken name: the writer throws
            // AlreadyExists and the loop moves on to the next number.
            return std::make_unique<internal::AacFileWriter>(filePath);
        } catch (const internal::AacFileWriter::AlreadyExists&) {
            if (attempt >= 10000) throw FileError(FileError::Kind::write, filePath, EEXIST);
        }
    }
}

void StudioAudioRecorder::start(const QString& folderPath, const std::optional<RecordingContext>& context)
{
    if (!requestPermission()) {
        m_lastError = QStringLiteral("Microphone access is disabled. You can still import an audio file.");
        emit changed();
        throw RecorderError(RecorderError::Kind::permissionDenied);
    }
    // Only one recording runs at a time; the earlier one is finished properly rather than dropped.
    if (m_isRecording) stop();

    const QString cleanFolder = QDir::cleanPath(folderPath);
    internal::makeFolder(cleanFolder);
    QString filePath;
    // The file is made before the input starts, so a folder that cannot be written to fails
    // without starting the input.
    std::unique_ptr<internal::AacFileWriter> writer = createFile(cleanFolder, filePath);

    const std::optional<AudioCaptureDevice::Format> format = m_input->start();
    // The rate and the channel count must be positive: refreshMeter() divides by the one and
    // receiveSamples() steps through the samples by the other.
    if (!format || format->sampleRate <= 0 || format->channelCount <= 0) {
        m_input->stop();
        writer->abandon();
        throw RecorderError(RecorderError::Kind::couldNotStart);
    }

    auto session = std::make_unique<Session>();
    session->writer = std::move(writer);
    session->path = filePath;
    session->deviceID = m_input->deviceID();
    session->format = *format;
    // receiveSamples() drops blocks until the session is in place.
    m_session = std::move(session);

    const PendingRecording journal{Text::newUuid(), context, QDateTime::currentDateTimeUtc(),
                                   QFileInfo(filePath).fileName()};
    try {
        PendingRecording::write(journal, m_session->path);
    } catch (...) {
        // A recording without its journal is given up. Nothing has been published for it yet, so
        // views never see it as running.
        m_input->stop();
        m_session->writer->abandon();
        m_session.reset();
        throw;
    }

    m_recordingPath = m_session->path;
    publish(true, context, std::nullopt);
    m_elapsed = 0;
    m_lastError.reset();
    m_meterTimer.start();
    emit changed();
}

void StudioAudioRecorder::startWithContextID(const QString& folderPath, const std::optional<QUuid>& contextID)
{
    start(folderPath, contextID ? std::optional(RecordingContext::song(*contextID)) : std::nullopt);
}

std::optional<QString> StudioAudioRecorder::stop()
{
    // Tells inputFinished() that an end reported by the input during this call was asked for, so
    // it is not taken for an interruption.
    m_isStoppingIntentionally = true;
    std::optional<QString> finishError;
    if (m_session) {
        // The input stops before the file is finished, so that no block is appended to a completed
        // file.
        m_input->stop();
        try {
            m_session->writer->finish();
        } catch (const StudioError& error) {
            finishError = error.message();
        }
        m_session.reset();
    }
    m_meterTimer.stop();
    // A file that could not be completed is reported, not passed off as saved; its fragments stay readable.
    publish(false, std::nullopt,
            finishError ? RecordingTermination::failed(*finishError) : RecordingTermination::saved());
    if (finishError) m_lastError = finishError;
    m_isStoppingIntentionally = false;
    emit changed();
    return m_recordingPath;
}

void StudioAudioRecorder::cancel()
{
    // While idle the last file may already be another part's (a staged sketch, a recovery candidate).
    if (!m_isRecording) return;
    // stop() publishes the recording as saved; the lines below delete its files and replace that
    // outcome with a cancelled one.
    if (const std::optional<QString> path = stop()) {
        QFile::remove(*path);
        QFile::remove(PendingRecording::sidecarPath(*path));
    }
    m_recordingPath.reset();
    publish(false, std::nullopt, RecordingTermination::cancelled());
    emit changed();
}

void StudioAudioRecorder::refreshMeter()
{
    if (!m_session) return;
    Session& s = *m_session;
    if (s.meteredFrames > 0) {
        const double mean = s.sumOfSquares / double(s.meteredFrames);
        // The mean square becomes decibels: 0.01, a steady amplitude of 0.1, gives 10 ×
        // log10(0.01) = -20.
        s.averagePower = mean > 0 ? std::max(silentPower, float(10.0 * std::log10(mean))) : silentPower;
        s.sumOfSquares = 0;
        s.meteredFrames = 0;
    }
    // Time follows the frames received, not a clock: 72,000 frames at 48,000 Hz are 1.5 seconds.
    m_elapsed = double(s.capturedFrames) / double(s.format.sampleRate);
    m_level = levelForPower(s.averagePower);
    emit changed();
}

void StudioAudioRecorder::receiveSamples(const float* interleaved, int64_t frames)
{
    if (!m_session || frames <= 0) return;
    Session& s = *m_session;
    const int channels = s.format.channelCount;
    for (int64_t i = 0; i < frames; ++i) {
        // Only the first channel of each frame is metered, while the file gets all of them.
        const double sample = interleaved[i * channels];
        s.sumOfSquares += sample * sample;
    }
    s.meteredFrames += frames;
    s.capturedFrames += frames;
    try {
        s.writer->append(interleaved, frames, s.format.sampleRate, channels);
    } catch (const StudioError& error) {
        // finishUnexpectedly() leaves the input to its callers, so it is stopped here. That call
        // also destroys the session, so s must not be used after it.
        m_input->stop();
        finishUnexpectedly(RecordingTermination::failed(error.message()));
    }
}

void StudioAudioRecorder::inputFinished(bool successfully)
{
    if (m_isStoppingIntentionally || !m_isRecording) return;
    finishUnexpectedly(successfully ? RecordingTermination::interrupted()
                                    : RecordingTermination::failed(
                                        QStringLiteral("The audio input stopped before the recording completed.")));
}

void StudioAudioRecorder::deviceDisconnected(const QByteArray& deviceID)
{
    // Unplugging some other device leaves the recording running.
    if (!m_isRecording || !m_session || deviceID != m_session->deviceID) return;
    m_input->stop();
    finishUnexpectedly(RecordingTermination::deviceLost());
}

// Ends a recording that nobody asked to end. The path stays published, so the file can still be
// found.
void StudioAudioRecorder::finishUnexpectedly(const RecordingTermination& termination)
{
    if (m_session) {
        // Completing the file is a bonus: its fragments up to the end are readable either way.
        try {
            m_session->writer->finish();
        } catch (const StudioError&) {
        }
        m_session.reset();
    }
    m_meterTimer.stop();
    publish(false, std::nullopt, termination);
    // An interruption or a lost device shows only in the termination and leaves the last error as
    // it was.
    if (termination.kind == RecordingTermination::Kind::failed) m_lastError = termination.message;
    emit changed();
}

}  // namespace zoduze
