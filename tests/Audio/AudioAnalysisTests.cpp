/*
 * Writes short generated recordings and checks what AudioFileStore::analyzeAudio reports for them:
 * duration, sample rate, channel count and a waveform of peaks. Signals are chosen so that
 * expected values can be worked out by hand, from the frames in a bucket and from scaling by the
 * file's loudest peak. Other tests cover the cases where that scaling would go wrong, the formats
 * that must decode, and input that must be refused.
 */
#include "Audio/AudioErrors.h"
#include "Audio/AudioFileStore.h"
#include "common/AudioFixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace zoduze {
namespace {

using testing::writeAudioFile;

class AudioAnalysisTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return m_folder.filePath(name); }

    // A mono 16-bit WAV whose frame g holds `sample(g)`.
    QString wav(const QString& name, int64_t frames, const std::function<float(int64_t)>& sample, int channels = 1)
    {
        // Channels after the first are silent, so a stereo file made here has the same loudest
        // level as its mono twin.
        writeAudioFile(file(name), testing::wav16, 44100, channels, frames,
                       [&](int64_t g, int channel) { return channel == 0 ? sample(g) : 0.0f; });
        return file(name);
    }

    QTemporaryDir m_folder;
};

// Frames are bucketed by their index in the whole file; a ramp makes each bucket's peak its last frame, so an
// off-by-one at any bucket boundary changes the value.
TEST_F(AudioAnalysisTest, BucketsFramesByTheirIndexInTheFile)
{
    {
        SCOPED_TRACE("1,000 frames: 3 per bucket, the last bucket takes the remaining 235");
        const auto result = AudioFileStore::analyzeAudio(
            wav("ramp1000.wav", 1000, [](int64_t g) { return float(g + 1) / 1000; }), 256);
        ASSERT_EQ(result.waveform.size(), 256);
        // Bucket k covers frames 3k to 3k + 2, and its last frame holds (3k + 3) / 1000: bucket 0
        // peaks at 0.003, bucket 254 at 0.765. The tolerance allows for 16-bit rounding.
        for (int k = 0; k < 255; ++k) EXPECT_NEAR(result.waveform[k], (3.0 * k + 3) / 1000, 1e-4) << "bucket " << k;
        // Exact, because the loudest peak is divided by itself.
        EXPECT_EQ(result.waveform[255], 1.0f);
        EXPECT_DOUBLE_EQ(result.duration, 1000.0 / 44100);
        EXPECT_EQ(result.sampleRate, 44100);
        EXPECT_EQ(result.channelCount, 1);
    }
    {
        SCOPED_TRACE("100 frames: one frame per bucket, the rest stay 0");
        const auto result = AudioFileStore::analyzeAudio(
            wav("ramp100.wav", 100, [](int64_t g) { return float(g + 1) / 100; }), 256);
        // 100 / 256 is 0 in whole numbers, so the bucket size must not fall below one frame.
        ASSERT_EQ(result.waveform.size(), 256);
        for (int k = 0; k < 100; ++k) EXPECT_NEAR(result.waveform[k], (k + 1) / 100.0, 1e-4) << "bucket " << k;
        for (int k = 100; k < 256; ++k) EXPECT_EQ(result.waveform[k], 0.0f) << "bucket " << k;
    }
    {
        SCOPED_TRACE("a long file spans many decoder blocks; a spike lands in its own bucket");
        const int64_t frames = 44100 * 20;
        // 882000 frames give 3445 per bucket. Bucket 200 starts at frame 689000, and adding 1722
        // puts the spike at 690722, in the middle of it.
        const int64_t spike = frames / 256 * 200 + frames / 512;
        const auto result = AudioFileStore::analyzeAudio(
            wav("spike.wav", frames, [&](int64_t g) { return g == spike ? -0.8f : 0.1f; }), 256);
        ASSERT_EQ(result.waveform.size(), 256);
        // The spike is negative, so peaks must be taken by magnitude. The rest of the file becomes
        // 0.1 / 0.8 = 0.125.
        EXPECT_EQ(result.waveform[200], 1.0f);
        EXPECT_NEAR(result.waveform[0], 0.125, 1e-3);
        EXPECT_NEAR(result.waveform[255], 0.125, 1e-3);
    }
}

TEST_F(AudioAnalysisTest, QuietAndEmptyFilesAreNotScaledUp)
{
    const auto silent = AudioFileStore::analyzeAudio(wav("silent.wav", 5000, [](int64_t) { return 0.0f; }), 256);
    // The peak is 0 here, and dividing by it would give NaN.
    EXPECT_EQ(silent.waveform, QList<float>(256, 0.0f));

    // Below the 0.0001 floor a whisper keeps its true, tiny level instead of filling the view.
    writeAudioFile(file("whisper.wav"), testing::wavFloat, 8000, 1, 512, [](int64_t, int) { return 0.00005f; });
    const auto whisper = AudioFileStore::analyzeAudio(file("whisper.wav"), 256);
    // The peak of 0.00005 is divided by the floor of 0.0001, not by itself, which gives 0.5
    // instead of 1. Float samples are needed because a 16-bit step, about 0.00003, is too coarse
    // for this level.
    for (const float value : whisper.waveform) EXPECT_NEAR(value, 0.5, 1e-6);

    writeAudioFile(file("empty.wav"), testing::wav16, 48000, 2, 0, testing::sine(440, 48000));
    const auto empty = AudioFileStore::analyzeAudio(file("empty.wav"), 256);
    EXPECT_EQ(empty.duration, 0);
    // With no frames the waveform is an empty list, not 256 zeros, while rate and channels are
    // still reported.
    EXPECT_TRUE(empty.waveform.isEmpty());
    EXPECT_EQ(empty.sampleRate, 48000);
    EXPECT_EQ(empty.channelCount, 2);

    // Zero buckets must not become a divisor; the duration is measured all the same.
    const auto noBuckets = AudioFileStore::analyzeAudio(wav("nobuckets.wav", 1000, [](int64_t) { return 0.5f; }), 0);
    EXPECT_TRUE(noBuckets.waveform.isEmpty());
    EXPECT_DOUBLE_EQ(noBuckets.duration, 1000.0 / 44100);
}

TEST_F(AudioAnalysisTest, TheLevelIsTheLoudestChannel)
{
    const auto ramp = [](int64_t g) { return std::sin(float(g) / 50) * float(g) / 3000; };
    const auto mono = AudioFileStore::analyzeAudio(wav("mono.wav", 3000, ramp), 256);
    const auto stereo = AudioFileStore::analyzeAudio(wav("stereo.wav", 3000, ramp, 2), 256);
    EXPECT_EQ(stereo.channelCount, 2);
    EXPECT_EQ(stereo.waveform, mono.waveform);

    // The louder channel changes at frame 256, which is bucket 128 at two frames each. Reading the
    // first channel alone would give 0.5 from there on.
    writeAudioFile(file("swap.wav"), testing::wav16, 44100, 2, 512,
                   [](int64_t g, int channel) { return (g < 256) == (channel == 0) ? 0.5f : 0.25f; });
    EXPECT_EQ(AudioFileStore::analyzeAudio(file("swap.wav"), 256).waveform, QList<float>(256, 1.0f));
}

TEST_F(AudioAnalysisTest, InfiniteSamplesGiveNoNaN)
{
    writeAudioFile(file("damaged.wav"), testing::wavFloat, 8000, 1, 2560,
                   [](int64_t g, int) { return g == 40 ? INFINITY : 0.5f; });
    const auto result = AudioFileStore::analyzeAudio(file("damaged.wav"), 256);
    ASSERT_EQ(result.waveform.size(), 256);
    // Ten frames make a bucket, so frame 40 opens bucket 4. Infinity divided by infinity is NaN,
    // yet 1 is expected here.
    EXPECT_EQ(result.waveform[4], 1.0f);
    for (const float value : result.waveform) EXPECT_TRUE(std::isfinite(value));
}

TEST_F(AudioAnalysisTest, EveryImportableFormatDecodes)
{
    struct Row {
        testing::AudioFormat format;
        int sampleRate;
        int channels;
    };
    const Row rows[] = {
        {testing::wav16, 44100, 2},
        {testing::m4a, 44100, 2},
        {{"aac", "adts", "aac"}, 48000, 1},
        {{"aiff", "aiff", "pcm_s16be"}, 22050, 1},
        {{"mp3", "mp3", "libmp3lame"}, 44100, 2},
        {{"flac", "flac", "flac"}, 96000, 2},
        {{"ogg", "ogg", "libvorbis"}, 44100, 2},
        {{"opus", "ogg", "libopus"}, 48000, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format.encoder);
        const QString path = file(QStringLiteral("sine-%1.%2").arg(row.format.encoder, row.format.extension));
        // As many frames as the sample rate make one second. At 441 Hz a bucket spans more than a
        // full cycle at all these rates, for example 172 frames against 100 at 44100 Hz, so its
        // peak comes close to the sine's height.
        writeAudioFile(path, row.format, row.sampleRate, row.channels, row.sampleRate,
                       testing::sine(441, row.sampleRate));
        const auto result = AudioFileStore::analyzeAudio(path, 256);
        // Lossy encoders may pad the sound to whole frames; an MP3 frame of 1152 samples lasts 26
        // ms at 44100 Hz.
        EXPECT_NEAR(result.duration, 1.0, 0.03);
        EXPECT_EQ(result.sampleRate, row.sampleRate);
        EXPECT_EQ(result.channelCount, row.channels);
        ASSERT_EQ(result.waveform.size(), 256);
        EXPECT_EQ(*std::max_element(result.waveform.begin(), result.waveform.end()), 1.0f);
        // A steady sine is about equally loud everywhere; a decoder that lost or shifted audio would leave gaps.
        EXPECT_GT(*std::min_element(result.waveform.begin() + 64, result.waveform.end() - 64), 0.7f);
    }
}

TEST_F(AudioAnalysisTest, RefusesWhatIsNotAudio)
{
    // The name has an audio extension but the content is text, so the refusal has to come from
    // reading the file.
    QFile text(m_folder.filePath(QStringLiteral(".wav")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("These are lyrics, not a recording.\n");
    text.close();
    EXPECT_THROW(AudioFileStore::analyzeAudio(file(QStringLiteral(".wav")), 256), AudioDecodingError);
    // A file that does not exist is reported with the same error type as one that cannot be
    // decoded.
    EXPECT_THROW(AudioFileStore::analyzeAudio(file(QStringLiteral("missing.m4a")), 256), AudioDecodingError);
}

}  // namespace
}  // namespace zoduze
