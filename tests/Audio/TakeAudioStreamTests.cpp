/*
 * Exercises TakeAudioStream on audio that each test writes into its own temporary folder, where
 * the samples themselves tell which part of the file was read. A test opens a stream on a path,
 * moves it with seek, pulls frames with read and compares samples, position and atEnd. The helpers
 * that measure loudness and remaining length consume the stream, so where a test calls them
 * decides what is left to read.
 */
#include "Audio/internal/TakeAudioStream.h"

#include "Audio/AudioErrors.h"
#include "common/AudioFixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace zoduze {
namespace {

using internal::TakeAudioStream;

constexpr int rate = 44100;

// Two seconds in which every sample tells its own frame number.
QString rampFile(const QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("ramp.wav"));
    // The last of the 88200 frames holds 88199 / 100000 = 0.88199, so the ramp stays below full
    // scale.
    testing::writeAudioFile(path, testing::wavFloat, rate, 1, 2 * rate,
                            [](int64_t frame, int) { return float(frame) / 100000.0f; });
    return path;
}

// The largest magnitude among the next `frames` frames.
float peakOfNext(TakeAudioStream& stream, int64_t frames)
{
    std::vector<float> samples(size_t(frames * stream.outputChannelCount()));
    // read counts frames while the vector counts samples, hence the factor. Shrinking to what was
    // delivered makes a read at the end give a peak of 0.
    samples.resize(size_t(stream.read(samples.data(), frames) * stream.outputChannelCount()));
    float peak = 0;
    for (const float sample : samples) peak = std::max(peak, std::abs(sample));
    return peak;
}

int64_t framesToEnd(TakeAudioStream& stream)
{
    // The buffer takes its channel count from the current output format, so that format has to be
    // set before this call.
    std::vector<float> buffer(size_t(4096 * stream.outputChannelCount()));
    int64_t total = 0;
    while (const int64_t read = stream.read(buffer.data(), 4096)) total += read;
    return total;
}

TEST(TakeAudioStream, SeeksToTheExactFrameOfUncompressedAudio)
{
    QTemporaryDir folder;
    TakeAudioStream stream(rampFile(folder));
    EXPECT_DOUBLE_EQ(stream.duration(), 2.0);

    std::vector<float> frames(4);
    ASSERT_EQ(stream.read(frames.data(), 4), 4);
    EXPECT_EQ(frames, (std::vector<float>{0.0f, 0.00001f, 0.00002f, 0.00003f}));
    EXPECT_DOUBLE_EQ(stream.position(), 4.0 / rate);

    stream.seek(1.5);
    EXPECT_DOUBLE_EQ(stream.position(), 1.5);
    ASSERT_EQ(stream.read(frames.data(), 1), 1);
    EXPECT_EQ(frames[0], 66150.0f / 100000.0f);
    // 1.5 s is frame 66150; with that one read, 88200 - 66151 = 22049 frames remain.
    EXPECT_EQ(framesToEnd(stream), rate / 2 - 1);
    EXPECT_TRUE(stream.atEnd());
    EXPECT_DOUBLE_EQ(stream.position(), 2.0);

    // Back to the start after the end, and nothing beyond the end.
    stream.seek(-3);
    // A negative time lands on frame 0 and takes back the end state.
    EXPECT_FALSE(stream.atEnd());
    ASSERT_EQ(stream.read(frames.data(), 1), 1);
    EXPECT_EQ(frames[0], 0.0f);
    // Ending early hands out nothing more and keeps the position where it was.
    stream.endHere();
    EXPECT_TRUE(stream.atEnd());
    EXPECT_EQ(stream.read(frames.data(), 4), 0);
    EXPECT_DOUBLE_EQ(stream.position(), 1.0 / rate);
    stream.seek(7.5);
    EXPECT_EQ(stream.read(frames.data(), 4), 0);
    EXPECT_TRUE(stream.atEnd());
    // A time past the end is kept as asked, not cut to the duration of 2.0.
    EXPECT_DOUBLE_EQ(stream.position(), 7.5);
}

TEST(TakeAudioStream, ConvertsToTheOutputsFormat)
{
    QTemporaryDir folder;
    TakeAudioStream stream(rampFile(folder));
    stream.seek(1.0);
    stream.setOutputFormat(48000, 2);
    EXPECT_DOUBLE_EQ(stream.position(), 1.0);
    std::vector<float> frame(2);
    ASSERT_EQ(stream.read(frame.data(), 1), 1);
    EXPECT_EQ(frame[0], frame[1]);  // one channel heard on both sides
    // The second that is left becomes 48000 frames at the new rate, less the one just read;
    // resampling may shift the count slightly.
    EXPECT_NEAR(framesToEnd(stream), 48000 - 1, 64);
    EXPECT_NEAR(stream.position(), 2.0, 0.002);
}

TEST(TakeAudioStream, SeeksIntoCompressedAudio)
{
    // Half-second stretches growing louder: 0.1, 0.2, 0.3 and 0.4 of full scale.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("steps.m4a"));
    testing::writeAudioFile(path, testing::m4a, rate, 1, 2 * rate, [](int64_t frame, int) {
        // The integer division gives the step: frame 55125, at 1.25 s, gives 2 and so a level of
        // 0.3.
        const float level = 0.1f * float(frame / (rate / 2) + 1);
        return level * float(std::sin(2 * std::numbers::pi * 441 * double(frame) / rate));
    });
    TakeAudioStream stream(path);
    EXPECT_NEAR(stream.duration(), 2.0, 0.01);
    for (const double seconds : {1.25, 0.25, 0.75, 1.8}) {
        SCOPED_TRACE(seconds);
        stream.seek(seconds);
        EXPECT_DOUBLE_EQ(stream.position(), seconds);
        // For 1.25 s this expects 0.1 * floor(3.5) = 0.3. The tenth of a second read stays inside
        // one step, and the tolerance is too small for a neighbouring step to pass.
        EXPECT_NEAR(peakOfNext(stream, rate / 10), 0.1 * std::floor(seconds * 2 + 1), 0.03);
    }
    stream.seek(9);
    EXPECT_EQ(peakOfNext(stream, rate / 10), 0);
    EXPECT_TRUE(stream.atEnd());
}

TEST(TakeAudioStream, RefusesWhatIsNotAudio)
{
    QTemporaryDir folder;
    const QString text = testing::writeFile(folder.filePath(QStringLiteral("notes.m4a")), "not audio");
    // The file name promises audio, so the refusal has to come from the content.
    EXPECT_THROW(TakeAudioStream{text}, AudioDecodingError);
    EXPECT_THROW(TakeAudioStream{folder.filePath(QStringLiteral("gone.m4a"))}, AudioDecodingError);
}

}  // namespace
}  // namespace zoduze
