/*
 * Tests the tone formulas and the player that schedules them as a metronome pulse, a count-in, a
 * chord loop or a single chord. The player runs on a fake output whose clock the tests move by
 * hand, so each scheduled sound can be compared by exact frame and samples without any waiting. At
 * 44,100 frames per second and 120 beats per minute a beat is 22,050 frames, the unit used in most
 * of the timing checks. Taking the sounds empties the fake's list, so later checks see just what
 * was scheduled since.
 */
#include "Audio/MusicalSketchPlayer.h"

#include "common/FakeToneOutput.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zoduze {
namespace {

using testing::FakeToneOutput;
using Scheduled = testing::ScheduledSound;

// The player owns the output, and the fixture keeps a plain pointer to it for moving the clock and
// reading the sounds. That pointer is valid as long as m_player lives.
class SketchPlayerTest : public ::testing::Test {
protected:
    SketchPlayerTest()
    {
        auto output = std::make_unique<FakeToneOutput>();
        // The pointer must be taken before the move, which leaves the local unique_ptr null.
        m_output = output.get();
        m_player = std::make_unique<MusicalSketchPlayer>(std::move(output));
    }

    // The sounds scheduled so far, taken away.
    QList<Scheduled> takeSounds() { return std::exchange(m_output->sounds, {}); }

    FakeToneOutput* m_output;
    std::unique_ptr<MusicalSketchPlayer> m_player;
};

// A fatal assertion cannot be used in a function that returns a value, so an unknown symbol is
// recorded as a failure and an empty voicing is returned in its place.
ChordVoicing piano(const char* symbol)
{
    const auto voicing = MusicalSketchLogic::voicing(QString::fromLatin1(symbol), ChordVoicingStyle::piano);
    EXPECT_TRUE(voicing);
    return voicing.value_or(ChordVoicing{});
}

TEST(ToneSynthesis, ShapesOfChordTonesAndClicks)
{
    // Note 69 is the A at 440 Hz, and each semitone is a factor of 2^(1/12). Note 60 lies nine
    // semitones lower: 440 * 2^(-9/12) = 261.6256.
    EXPECT_DOUBLE_EQ(ToneSynthesis::frequency(69), 440.0);
    EXPECT_NEAR(ToneSynthesis::frequency(60), 261.6256, 1e-4);

    const QList<float> click = ToneSynthesis::click(1320, 0.18f);
    // 1984 samples at 44,100 per second are just under 45 ms.
    ASSERT_EQ(click.size(), 1984);
    EXPECT_EQ(click[0], 0.0f);
    // Sample 5 lies 5/44100 s after the start. The expected value is a sine at the click's pitch
    // under a decay of exp(-70 t), scaled by the amplitude.
    const double t = 5.0 / 44100;
    EXPECT_FLOAT_EQ(click[5], 0.18f * float(std::sin(2 * M_PI * 1320 * t) * std::exp(-70 * t)));

    // The amplitude is shared among the notes: the sum never passes it, one note at its loudest comes near.
    const QList<float> single = ToneSynthesis::chordTone({69}, 0.9, 0.12f);
    // 0.9 s * 44,100 = 39,690 samples. The triad has the same duration, which is why one index can
    // run over both lists below.
    ASSERT_EQ(single.size(), 39690);
    EXPECT_EQ(single[0], 0.0f);
    const QList<float> triad = ToneSynthesis::chordTone({60, 64, 67}, 0.9, 0.12f);
    float singlePeak = 0, triadPeak = 0;
    for (qsizetype i = 0; i < single.size(); ++i) {
        singlePeak = std::max(singlePeak, std::abs(single[i]));
        triadPeak = std::max(triadPeak, std::abs(triad[i]));
    }
    // The expected peak is 0.12 * exp(-0.0117), about 0.1186: the decay has already taken a little
    // by the time the note is at its loudest.
    EXPECT_NEAR(singlePeak, 0.12f * std::exp(-0.65 * 0.018), 0.002);
    EXPECT_LE(triadPeak, 0.12f);
    EXPECT_NEAR(single.last(), 0.0f, 0.001f);  // the 220 ms fall ends in silence
    // A chord without notes gives silence. The fatal assertion ends the test at the first wrong
    // sample instead of reporting thousands.
    for (const float sample : ToneSynthesis::chordTone({}, 0.9, 0.12f)) ASSERT_EQ(sample, 0.0f);
}

TEST_F(SketchPlayerTest, PulseClicksLandOnTheirSampleOffsets)
{
    // Frames are counted from the moment of the start, so the expected clicks lie at 1000, 23050,
    // 45100 and so on, not at multiples of a beat from zero.
    m_output->clock = 1000;  // the clock has run before the pulse starts
    m_player->startPulse(120, 4, 0);
    EXPECT_TRUE(m_player->isPulsePlaying());
    EXPECT_EQ(m_player->pulseBeat(), 1);

    // Beats are numbered from 1 and wrap after the bar; after a stop the number is 0.
    QList<int> beats{m_player->pulseBeat()};
    for (int beat = 1; beat <= 4; ++beat) {
        m_output->advanceTo(1000 + beat * 22050);
        beats.append(m_player->pulseBeat());
    }
    EXPECT_EQ(beats, (QList<int>{1, 2, 3, 4, 1}));
    const QList<Scheduled> sounds = takeSounds();
    // One bar and the next downbeat; sounds are handed over a little ahead of their beat.
    ASSERT_GE(sounds.size(), 5);
    // The higher click marks the first beat of the bar. An endless pulse uses amplitude 0.11, a
    // count-in 0.18.
    const double frequencies[] = {1320, 880, 880, 880, 1320};
    for (int beat = 0; beat < 5; ++beat) {
        SCOPED_TRACE(beat);
        EXPECT_EQ(sounds[beat].frame, 1000 + beat * 22050);
        EXPECT_EQ(sounds[beat].samples, ToneSynthesis::click(frequencies[beat], 0.11f));
    }
    EXPECT_TRUE(m_player->isPulsePlaying());
    m_player->stop();
    EXPECT_FALSE(m_player->isPulsePlaying());
    EXPECT_EQ(m_player->pulseBeat(), 0);
    // The clock moves on by several beats after the stop; a player that was still scheduling would
    // add sounds here.
    m_output->advanceTo(10 * 22050);
    EXPECT_TRUE(takeSounds().isEmpty());
}

TEST_F(SketchPlayerTest, CountInClicksItsBeatsThenStops)
{
    struct Row {
        int beatsPerBar;
        int bars;
        QList<double> clicks;
    };
    const Row rows[] = {
        {4, 1, {1320, 880, 880, 880}},
        {1, 1, {1320}},
        {3, 2, {1320, 880, 880, 1320, 880, 880}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bars * row.beatsPerBar);
        m_player->startPulse(120, row.beatsPerBar, row.bars);
        // Read after the start, so silencing done by the start itself is not counted.
        const int silencedAtStart = m_output->silenced;
        // Twenty beats are well past the longest row, which has 3 * 2 = 6.
        m_output->advanceTo(m_output->clock + 20 * 22050);
        EXPECT_FALSE(m_player->isPulsePlaying());
        EXPECT_EQ(m_player->pulseBeat(), 0);
        // Ending by itself leaves the last click to sound.
        EXPECT_EQ(m_output->silenced, silencedAtStart);
        const QList<Scheduled> sounds = takeSounds();
        ASSERT_EQ(sounds.size(), row.clicks.size());
        for (qsizetype i = 0; i < sounds.size(); ++i) {
            // The clock runs on from row to row, so frames are measured from the row's first
            // click.
            EXPECT_EQ(sounds[i].frame - sounds[0].frame, i * 22050);
            EXPECT_EQ(sounds[i].samples, ToneSynthesis::click(row.clicks[i], 0.18f));
        }
    }
}

TEST_F(SketchPlayerTest, TempoBeatsAndCountInAreClamped)
{
    struct Row {
        double bpm;
        int beatsPerBar;
        long long framesPerBeat;
        int beatsUntilAccent;
    };
    // Tempo is held between 20 and 400: 44100 * 60 / 20 = 132300 and 44100 * 60 / 400 = 6615. A
    // NaN tempo falls to the slow end. Beats per bar are held between 1 and 12, so 0 gives an
    // accent on every beat and 13 gives one after twelve.
    const Row rows[] = {
        {10, 4, 132300, 4}, {std::nan(""), 4, 132300, 4}, {1000, 4, 6615, 4}, {120, 0, 22050, 1}, {120, 13, 22050, 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bpm);
        m_player->startPulse(row.bpm, row.beatsPerBar, -2);  // a negative count-in counts as none
        const long long start = m_output->clock;
        // Drops the downbeat scheduled by the start. Index 0 is then the second click, and the
        // next accent is at beatsUntilAccent - 1.
        takeSounds();
        m_output->advanceTo(start + row.framesPerBeat * row.beatsUntilAccent);
        const QList<Scheduled> sounds = takeSounds();
        ASSERT_GE(sounds.size(), row.beatsUntilAccent);
        EXPECT_EQ(sounds[0].frame, start + row.framesPerBeat);
        EXPECT_EQ(sounds[row.beatsUntilAccent - 1].samples, ToneSynthesis::click(1320, 0.11f));
        EXPECT_TRUE(m_player->isPulsePlaying());
    }
}

TEST_F(SketchPlayerTest, ChordLoopPlaysEachVoicingForABar)
{
    const ChordVoicing c = piano("C");
    const ChordVoicing g = piano("G7");
    ASSERT_FALSE(c.midiNotes.isEmpty());
    m_player->startChordLoop({c, g}, 120, 4);
    EXPECT_TRUE(m_player->isChordLoopPlaying());
    EXPECT_EQ(m_player->currentChordIndex(), 0);

    QList<int> chordIndexes{*m_player->currentChordIndex()};
    for (int beat = 1; beat <= 8; ++beat) {
        m_output->advanceTo(beat * 22050);
        // A bar is four beats, so the index is read at frames 88200 and 176400: it moves to the
        // second chord and then wraps to the first.
        if (beat % 4 == 0) chordIndexes.append(m_player->currentChordIndex().value_or(-1));
    }
    EXPECT_EQ(chordIndexes, (QList<int>{0, 1, 0}));

    const QList<Scheduled> sounds = takeSounds();
    const auto chord = [](const ChordVoicing& v) { return ToneSynthesis::chordTone(v.midiNotes, 1.8, 0.085f); };
    const auto click = [](double f) { return ToneSynthesis::click(f, 0.07f); };
    // The loop opens with the chord alone. At later bar lines the click comes before the chord in
    // the list although both share a frame, so this order matters to the comparison. Each chord
    // lasts 1.8 s, a little less than the 2 s bar.
    const QList<std::pair<long long, QList<float>>> expected{
        {0, chord(c)},        {22050, click(1100)}, {44100, click(760)},   {66150, click(760)},
        {88200, click(760)},  {88200, chord(g)},    {110250, click(1100)}, {132300, click(760)},
        {154350, click(760)}, {176400, click(760)}, {176400, chord(c)},
    };
    ASSERT_GE(sounds.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sounds[i].frame, expected[i].first);
        EXPECT_EQ(sounds[i].samples, expected[i].second);
    }
}

TEST_F(SketchPlayerTest, SlowLoopsCapTheChordTone)
{
    m_player->startChordLoop({piano("Am")}, 60, 4);
    // A bar at 60 beats per minute lasts 4 s, but the tone stops growing at 2.4 s.
    EXPECT_EQ(takeSounds()[0].samples.size(), qsizetype(2.4 * 44100));
}

TEST_F(SketchPlayerTest, StartingOneSoundEndsTheOther)
{
    m_player->startPulse(120, 4, 0);
    m_player->startChordLoop({}, 90, 3);  // an empty loop leaves the pulse alone
    EXPECT_TRUE(m_player->isPulsePlaying());

    m_player->startChordLoop({piano("C")}, 120, 4);
    EXPECT_FALSE(m_player->isPulsePlaying());
    EXPECT_TRUE(m_player->isChordLoopPlaying());

    // The count is taken and the loop's sounds dropped first, so what follows belongs to the
    // audition alone.
    const int silenced = m_output->silenced;
    takeSounds();
    const ChordVoicing d = piano("D");
    m_player->audition(d);
    EXPECT_GT(m_output->silenced, silenced);
    EXPECT_FALSE(m_player->isPulsePlaying() || m_player->isChordLoopPlaying());
    EXPECT_EQ(m_player->currentChordIndex(), std::nullopt);
    // Five more beats would bring further clicks if the loop were still running; the one chord
    // must be all there is.
    m_output->advanceTo(m_output->clock + 5 * 22050);
    const QList<Scheduled> sounds = takeSounds();
    ASSERT_EQ(sounds.size(), 1);
    EXPECT_EQ(sounds[0].samples, ToneSynthesis::chordTone(d.midiNotes, 0.9, 0.12f));

    m_player->audition(ChordVoicing{});
    // An empty voicing is still scheduled, as 0.9 s of silence.
    EXPECT_EQ(takeSounds()[0].samples, QList<float>(39690, 0.0f));
}

TEST_F(SketchPlayerTest, AnOutputThatCannotStartIsReported)
{
    // The failure stays set until it is reset, so all three ways to start meet it. Each puts its
    // own opening before the output's reason and leaves nothing playing.
    m_output->failure = QStringLiteral("No audio output device is available.");
    m_player->startPulse(120, 4, 0);
    EXPECT_FALSE(m_player->isPulsePlaying());
    EXPECT_EQ(m_player->lastError(),
              QStringLiteral("Zoduze could not start the reference pulse: No audio output device is available."));
    m_player->startChordLoop({piano("C")}, 120, 4);
    EXPECT_FALSE(m_player->isChordLoopPlaying());
    EXPECT_EQ(m_player->lastError(),
              QStringLiteral("Zoduze could not loop this section: No audio output device is available."));
    m_player->audition(piano("C"));
    EXPECT_EQ(m_player->lastError(),
              QStringLiteral("Zoduze could not audition this chord: No audio output device is available."));
    EXPECT_TRUE(takeSounds().isEmpty());

    m_player->clearError();
    EXPECT_EQ(m_player->lastError(), std::nullopt);
    // The error returns while the output still fails; after that, a start that succeeds clears it
    // without a call to clearError.
    m_player->startPulse(120, 4, 0);
    EXPECT_TRUE(m_player->lastError());
    m_output->failure.reset();
    m_player->startPulse(120, 4, 0);
    EXPECT_TRUE(m_player->isPulsePlaying());
    EXPECT_EQ(m_player->lastError(), std::nullopt);
}

}  // namespace
}  // namespace zoduze
