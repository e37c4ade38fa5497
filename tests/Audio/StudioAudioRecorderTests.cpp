/*
 * Tests the recorder from start to end of a take, with a fake capture device in place of a
 * microphone and real files in a temporary folder. The tests push samples and events through the
 * device's controls, and the recorder turns them into an audio file, a journal beside it, a meter
 * level and a termination reason. Samples arrive as fast as the loop can hand them over, so
 * lengths follow from the frames fed and not from the time the test takes. Finished files are
 * decoded again to check their duration and format.
 */
#include "Audio/StudioAudioRecorder.h"

#include "Audio/AudioErrors.h"
#include "Audio/AudioFileStore.h"
#include "Foundation/FileError.h"
#include "common/AudioFixtures.h"
#include "common/FakeCaptureDevice.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zoduze {
namespace {

using Termination = RecordingTermination;

using testing::FakeCaptureDevice;

// The order of the members matters: recorder is built from input, so input must be declared before
// it, and members are destroyed in reverse, which ends the recorder while its input and folder
// still exist.
class VoiceRecorder : public ::testing::Test {
protected:
    VoiceRecorder()
        : recorder(std::make_unique<FakeCaptureDevice>(input))
    {
    }

    // Neither part of this path exists at first; creating it is left to the recorder, except where
    // a test makes it.
    QString folderPath() const { return folder.filePath(QStringLiteral("Audio/Incoming")); }

    // `seconds` of `sample` in the input's format, handed over in blocks of 10 ms as a device would.
    void feed(double seconds, const std::function<float(int64_t frame, int channel)>& sample)
    {
        const int rate = input.format.sampleRate, channels = input.format.channelCount;
        const int64_t total = std::llround(seconds * rate);
        // Ten milliseconds are 441 frames at 44,100 and 480 at 48,000. The last block may be
        // shorter.
        const int64_t block = rate / 100;
        std::vector<float> samples;
        // The loop also ends when the device is no longer running, so a recorder that stops its
        // input gets no further blocks.
        for (int64_t start = 0; start < total && input.running; start += block) {
            const int64_t frames = std::min(block, total - start);
            samples.resize(size_t(frames * channels));
            for (int64_t f = 0; f < frames; ++f)
                for (int c = 0; c < channels; ++c) samples[size_t(f * channels + c)] = sample(fed + f, c);
            // The count goes on across calls, so a tone fed in several pieces keeps its phase and
            // has no jump at the joins.
            fed += frames;
            input.events.samples(samples.data(), frames);
        }
    }
    // The rate is read at the time of the call, so a test must set the input's format first.
    void feedTone(double seconds) { feed(seconds, testing::sine(440, input.format.sampleRate)); }

    QStringList filesInFolder() const { return QDir(folderPath()).entryList(QDir::Files, QDir::Name); }

    static bool exists(const QString& path) { return QFile::exists(path); }
    static QString journalOf(const QString& path) { return PendingRecording::sidecarPath(path); }

    QTemporaryDir folder;
    FakeCaptureDevice::Controls input;
    StudioAudioRecorder recorder;
    int64_t fed = 0;
};

TEST_F(VoiceRecorder, StartPublishesTheRecordingAndWritesItsJournal)
{
    const QUuid songID = Text::newUuid();
    const QDateTime before = QDateTime::currentDateTime();
    recorder.startWithContextID(folderPath(), songID);

    ASSERT_TRUE(recorder.isRecording());
    EXPECT_EQ(recorder.elapsed(), 0);
    EXPECT_EQ(recorder.level(), 0);
    EXPECT_FALSE(recorder.lastError());
    EXPECT_FALSE(recorder.termination());
    EXPECT_EQ(recorder.recordingContext(), RecordingContext::song(songID));
    EXPECT_EQ(recorder.recordingContextID(), songID);

    // The folder is made with its missing parents; the file is named after the moment of the start.
    const QString file = *recorder.recordingPath();
    const QString name = QFileInfo(file).fileName();
    const QRegularExpression pattern(QStringLiteral(R"(^Voice Sketch (\d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d)\.m4a$)"));
    const auto match = pattern.match(name);
    // Fatal, because the timestamp below is read from the match.
    ASSERT_TRUE(match.hasMatch()) << name.toStdString();
    const QDateTime stamp = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    // The name holds whole seconds and the clock moves between the two readings, hence the
    // allowance of two seconds.
    EXPECT_LE(std::abs(stamp.secsTo(before)), 2);
    EXPECT_EQ(QFileInfo(file).path(), folderPath());

    const PendingRecording journal = PendingRecording::decode(testing::contents(journalOf(file)));
    EXPECT_EQ(journal.context, RecordingContext::song(songID));
    EXPECT_EQ(journal.audioFileName, name);
    EXPECT_LE(std::abs(journal.createdAt.secsTo(before)), 2);

    // Without an id there is no context, neither published nor in the journal.
    recorder.stop();
    recorder.startWithContextID(folderPath(), std::nullopt);
    EXPECT_FALSE(recorder.recordingContextID());
    EXPECT_FALSE(recorder.recordingContext());
    EXPECT_FALSE(testing::contents(journalOf(*recorder.recordingPath())).contains("context"));
}

TEST_F(VoiceRecorder, ThreeSecondsOfToneGiveAThreeSecondMonoFile)
{
    // The input's own rate and channels are mixed down to one channel at 44,100 frames per second.
    for (const AudioCaptureDevice::Format format : {AudioCaptureDevice::Format{44100, 1}, {48000, 2}}) {
        SCOPED_TRACE(format.sampleRate);
        input.format = format;
        // The second format starts its tone at phase zero again, with frames counted at its own
        // rate.
        fed = 0;
        recorder.start(folderPath(), RecordingContext::idea(Text::newUuid()));
        feedTone(3.0);
        // The meter is refreshed by hand because its timer needs an event loop, and none runs
        // here.
        recorder.refreshMeter();
        // Three seconds are fed in far less time, so this value can come only from the count of
        // frames.
        EXPECT_DOUBLE_EQ(recorder.elapsed(), 3.0);
        const QString file = *recorder.stop();

        const AudioAnalysis analysis = AudioFileStore::analyzeAudio(file, 256);
        EXPECT_NEAR(analysis.duration, 3.0, 0.1);
        EXPECT_EQ(analysis.channelCount, 1);
        EXPECT_EQ(analysis.sampleRate, 44100);
        // Eight values at each end are left out, where the start and end of the encoded tone may
        // be weaker. Between them the tone must hold its strength without gaps.
        EXPECT_GT(*std::min_element(analysis.waveform.begin() + 8, analysis.waveform.end() - 8), 0.8f);
        EXPECT_EQ(recorder.termination(), Termination::saved());
        EXPECT_DOUBLE_EQ(recorder.elapsed(), 3.0) << "elapsed keeps its last value";
        EXPECT_EQ(recorder.recordingPath(), file);
        EXPECT_TRUE(exists(file) && exists(journalOf(file)));
    }
}

TEST_F(VoiceRecorder, MeterFollowsTheAveragePowerOfTheFirstChannel)
{
    // These values fit 10^(dB / 40): -160 gives 10^-4 and -40 gives 10^-1. Power above 0 dB is
    // held at 1.
    EXPECT_FLOAT_EQ(StudioAudioRecorder::levelForPower(-160), 0.0001f);
    EXPECT_FLOAT_EQ(StudioAudioRecorder::levelForPower(-40), 0.1f);
    EXPECT_FLOAT_EQ(StudioAudioRecorder::levelForPower(0), 1);
    EXPECT_FLOAT_EQ(StudioAudioRecorder::levelForPower(6), 1);

    input.format = {44100, 2};
    recorder.start(folderPath(), std::nullopt);
    // The second channel is at full scale, so any share of it in the average would lift the level
    // above silence.
    feed(0.05, [](int64_t, int channel) { return channel == 0 ? 0.0f : 1.0f; });
    recorder.refreshMeter();
    EXPECT_FLOAT_EQ(recorder.level(), 0.0001f) << "silence is -160 dB";
    // Samples that alternate between -1 and 1 have a mean square of 1, which is 0 dB; a sine of
    // the same height would give about -3 dB. The silence fed before must not count in this
    // average.
    feed(0.05, [](int64_t frame, int) { return frame % 2 ? 1.0f : -1.0f; });
    recorder.refreshMeter();
    EXPECT_FLOAT_EQ(recorder.level(), 1) << "full scale is 0 dB";
    EXPECT_NEAR(recorder.elapsed(), 0.1, 1e-9);

    // The timer drives the meter on its own while recording.
    feed(0.05, [](int64_t, int) { return 0.0f; });
    QEventLoop loop;
    // Three intervals leave room for the timer to fire at least once before the loop ends.
    QTimer::singleShot(3 * StudioAudioRecorder::meterIntervalMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FLOAT_EQ(recorder.level(), 0.0001f);
    recorder.stop();
    EXPECT_EQ(recorder.level(), 0);
}

TEST_F(VoiceRecorder, StopAndCancel)
{
    // Before any recording, stop reports saved and has no file.
    EXPECT_EQ(recorder.stop(), std::nullopt);
    EXPECT_EQ(recorder.termination(), Termination::saved());

    recorder.start(folderPath(), std::nullopt);
    feedTone(0.5);
    const QString kept = *recorder.stop();
    EXPECT_EQ(recorder.stop(), kept) << "stop while idle returns the last file";
    EXPECT_FALSE(input.running);

    // Cancel while idle leaves the last file alone: it may by now be another part's.
    recorder.cancel();
    EXPECT_TRUE(exists(kept) && exists(journalOf(kept)));
    EXPECT_EQ(recorder.termination(), Termination::saved());
    EXPECT_EQ(recorder.recordingPath(), kept);

    recorder.start(folderPath(), RecordingContext::song(Text::newUuid()));
    feedTone(0.5);
    // The path is read before the cancel, which clears it together with the context.
    const QString thrownAway = *recorder.recordingPath();
    recorder.cancel();
    EXPECT_FALSE(exists(thrownAway) || exists(journalOf(thrownAway)));
    EXPECT_FALSE(recorder.recordingPath());
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(recorder.recordingContextID());
    EXPECT_EQ(recorder.termination(), Termination::cancelled());
    // A second cancel finds the recorder idle and must not reach back to the take that was kept
    // earlier.
    recorder.cancel();
    EXPECT_TRUE(exists(kept) && exists(journalOf(kept)));
}

TEST_F(VoiceRecorder, UnexpectedEndsKeepTheFileAndItsJournal)
{
    const QString inputStopped = QStringLiteral("The audio input stopped before the recording completed.");
    struct Row {
        const char* name;
        std::function<void(FakeCaptureDevice::Controls&)> event;
        // Empty where the event must not end the recording.
        std::optional<Termination> termination;
    };
    // In the first two rows the device has stopped by itself, so running is cleared before the
    // report: true reads as an interruption, false as a failure. In the other two the device still
    // runs, and the id decides: only the loss of the device in use ends the take.
    const Row rows[] = {
        {"interruption", [](auto& in) { in.running = false, in.events.finished(true); }, Termination::interrupted()},
        {"failure", [](auto& in) { in.running = false, in.events.finished(false); }, Termination::failed(inputStopped)},
        {"device in use lost", [](auto& in) { in.events.disconnected("fake-microphone"); }, Termination::deviceLost()},
        {"another device lost", [](auto& in) { in.events.disconnected("usb-headset"); }, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        recorder.start(folderPath(), RecordingContext::idea(Text::newUuid()));
        feedTone(1.2);
        recorder.refreshMeter();
        const QString file = *recorder.recordingPath();
        row.event(input);
        if (!row.termination) {
            EXPECT_TRUE(recorder.isRecording());
            // Ends the take that went on, so the next step starts from an idle recorder.
            recorder.stop();
            continue;
        }
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_FALSE(recorder.recordingContext());
        EXPECT_EQ(recorder.termination(), row.termination);
        // Of these endings only the failure sets an error text; an interruption or a lost device
        // is told by the termination alone.
        EXPECT_EQ(recorder.lastError(),
                  row.termination->kind == Termination::Kind::failed ? std::optional(inputStopped) : std::nullopt);
        EXPECT_EQ(recorder.recordingPath(), file);
        EXPECT_NEAR(recorder.elapsed(), 1.2, 1e-9);
        EXPECT_TRUE(exists(file) && exists(journalOf(file)));
        // The file is decoded without a call to stop, so the event itself must have finished it.
        EXPECT_NEAR(AudioFileStore::analyzeAudio(file, 256).duration, 1.2, 0.1);
        // This matters for the lost device, where the event leaves the input running and the
        // recorder has to stop it.
        EXPECT_FALSE(input.running);
    }

    // While idle, neither a finish report nor a lost device changes anything.
    recorder.stop();
    input.events.finished(false);
    input.events.disconnected("fake-microphone");
    EXPECT_EQ(recorder.termination(), Termination::saved());
}

TEST_F(VoiceRecorder, RefusedStartsChangeNothing)
{
    // Without an available input the start ends before the folder is made. The thrown message and
    // the published one are different texts.
    input.available = false;
    try {
        recorder.start(folderPath(), std::nullopt);
        FAIL() << "started without an input";
    } catch (const StudioAudioRecorder::RecorderError& error) {
        EXPECT_EQ(error.kind(), StudioAudioRecorder::RecorderError::Kind::permissionDenied);
        EXPECT_EQ(error.message(), QStringLiteral("Zazadu Vodoro does not have microphone access."));
    }
    EXPECT_EQ(recorder.lastError(),
              QStringLiteral("Microphone access is disabled. You can still import an audio file."));
    EXPECT_FALSE(QFile::exists(folderPath()));

    input.available = true;
    // Here the failure comes from the device's own start. No path stays published and no audio
    // file or journal may remain in the folder.
    input.startFails = true;
    try {
        recorder.start(folderPath(), std::nullopt);
        FAIL() << "started without a running input";
    } catch (const StudioAudioRecorder::RecorderError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The selected audio input could not start recording."));
    }
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(recorder.recordingPath());
    EXPECT_TRUE(filesInFolder().isEmpty());

    // A plain file stands where the parent folder should be, so the folder cannot be made. This
    // error is a FileError, not a RecorderError.
    const QString blocker = folder.filePath(QStringLiteral("file"));
    testing::writeFile(blocker, "x");
    input.startFails = false;
    EXPECT_THROW(recorder.start(blocker + QStringLiteral("/Incoming"), std::nullopt), FileError);
    EXPECT_FALSE(recorder.isRecording());
}

TEST_F(VoiceRecorder, NoRecordingIsLostToAnother)
{
    // Files of this second and the next two are there already: none is opened, let alone truncated.
    QDir().mkpath(folderPath());
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    // Three names are taken so that the clock may pass into the next second before the start
    // without missing them.
    for (int second = 0; second < 3; ++second) {
        const QString name =
            QStringLiteral("Voice Sketch %1.m4a").arg(StudioAudioRecorder::fileTimestamp(now.addSecs(second)));
        testing::writeFile(folderPath() + u'/' + name, "earlier take");
        taken.append(name);
    }
    recorder.start(folderPath(), std::nullopt);
    feedTone(1.0);
    const QString first = *recorder.recordingPath();
    const QString firstName = QFileInfo(first).fileName();
    EXPECT_FALSE(taken.contains(firstName));
    // A taken name gets a number before the extension, as in "Voice Sketch 2026-01-05 09.03.07
    // 2.m4a".
    EXPECT_TRUE(firstName.endsWith(QStringLiteral(" 2.m4a"))) << firstName.toStdString();
    for (const QString& name : taken) EXPECT_EQ(testing::contents(folderPath() + u'/' + name), "earlier take");

    // A second start while recording finishes the first recording properly before the next one begins.
    recorder.start(folderPath(), std::nullopt);
    const QString second = *recorder.recordingPath();
    EXPECT_NE(second, first);
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_TRUE(exists(journalOf(first)));
    // Decoding to the full second shows that the first file was closed, although stop was not
    // called for it.
    EXPECT_NEAR(AudioFileStore::analyzeAudio(first, 256).duration, 1.0, 0.1);
    recorder.stop();
}

TEST(VoiceRecorderNaming, TimestampOfTheStart)
{
    // Fields are padded to two digits and hours run to 23, so names sort as text in order of time.
    const QDateTime start(QDate(2026, 1, 5), QTime(9, 3, 7));
    EXPECT_EQ(StudioAudioRecorder::fileTimestamp(start), QStringLiteral("2026-01-05 09.03.07"));
    EXPECT_EQ(StudioAudioRecorder::fileTimestamp(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))),
              QStringLiteral("2026-12-31 23.59.59"));
}

TEST_F(VoiceRecorder, AFileCutShortDecodesUpToItsLastWholeSecond)
{
    recorder.start(folderPath(), std::nullopt);
    feedTone(3.5);
    const QString path = *recorder.recordingPath();

    // What a crash leaves on disk now, whole and cut in the middle of the last fragment.
    const QByteArray bytes = testing::contents(path);
    const QString copy = folder.filePath(QStringLiteral("copy.m4a")), cut = folder.filePath(QStringLiteral("cut.m4a"));
    testing::writeFile(copy, bytes);
    const double whole = AudioFileStore::analyzeAudio(copy, 256).duration;
    // Of the 3.5 s fed, up to about one second may not be on disk yet: 3.5 - 1 = 2.5, less 0.1 of
    // tolerance.
    EXPECT_GE(whole, 2.4);
    EXPECT_LE(whole, 3.6);
    testing::writeFile(cut, bytes.left(bytes.size() - 2000));
    const double shortened = AudioFileStore::analyzeAudio(cut, 256).duration;
    // Losing the last 2000 bytes may cost one more second, so at least 1.4 s must still decode.
    EXPECT_GE(shortened, 1.4);
    EXPECT_LE(shortened, whole);
    recorder.stop();
}

TEST_F(VoiceRecorder, AProcessKilledWhileRecordingLeavesAFileThatDecodes)
{
    recorder.start(folderPath(), RecordingContext::song(Text::newUuid()));
    const QString file = *recorder.recordingPath();
    // The child gets a copy of the stdio buffers, so text still waiting in them could be printed
    // by both processes.
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        feedTone(2.5);
        // SIGKILL cannot be caught: no destructor, stop or final write runs in the child. The file
        // holds just what had been written while the samples came in.
        kill(getpid(), SIGKILL);
        // Reached only if the signal could not be sent. It leaves at once, so the child does not
        // run the rest of the test, and the parent's check on the signal fails.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // The parent's copy of the recording is dropped unfinished; the file on disk is the killed process's.
    const QString survivor = folder.filePath(QStringLiteral("survivor.m4a"));
    // Copied and decoded before the parent's own stop, which works on the same path and could
    // change what the child left.
    ASSERT_TRUE(QFile::copy(file, survivor));
    const AudioAnalysis analysis = AudioFileStore::analyzeAudio(survivor, 256);
    // The child was fed 2.5 s. As above, up to about a second may be missing, and 0.1 s is allowed
    // either way.
    EXPECT_GE(analysis.duration, 1.4);
    EXPECT_LE(analysis.duration, 2.6);
    EXPECT_EQ(analysis.channelCount, 1);
    EXPECT_TRUE(exists(journalOf(file)));
    recorder.stop();
}

}  // namespace
}  // namespace zoduze
