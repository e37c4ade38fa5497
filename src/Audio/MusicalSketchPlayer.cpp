/*
 * Synthesises chords and metronome clicks as float samples and queues them on a tone output at
 * exact frame positions. Auditioning a chord, starting a pulse or starting a chord loop first
 * stops what was playing, then makes sure the output runs, and sounds its first step at the
 * current position. For the pulse and the loop, the output's clock callback then schedules the
 * later beats shortly before they are due. Each sound goes to the shared step frame, which
 * therefore has to be set before anything is scheduled.
 */
#include "Audio/MusicalSketchPlayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zoduze {

namespace {

// Beats are handed to the output this far ahead of the clock, so a step is never late for its sound.
constexpr long long lookaheadFrames = ToneOutput::sampleRate / 10;

// NaN is caught first because std::clamp would pass it through. Zero and negative tempos become
// 20, which keeps the beat length in onClock finite and positive.
double clampedTempo(double bpm)
{
    return std::isnan(bpm) ? 20.0 : std::clamp(bpm, 20.0, 400.0);
}

// The lower bound of 1 also protects the modulo by m_beatsPerBar in the tick methods.
int clampedBeatsPerBar(int beats)
{
    return std::clamp(beats, 1, 12);
}

}  // namespace

double ToneSynthesis::frequency(int midiNote)
{
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

// The amplitude is shared among the notes, so their sum cannot exceed it: 0.12 over three notes
// gives 0.04 each. No notes give silence of the full length, and a negative duration gives no
// samples.
QList<float> ToneSynthesis::chordTone(const QList<int>& midiNotes, double duration, float amplitude)
{
    const auto frames = qsizetype(duration * ToneOutput::sampleRate);
    QList<float> samples(std::max<qsizetype>(frames, 0), 0.0f);
    QList<double> frequencies;
    for (const int note : midiNotes) frequencies.append(frequency(note));
    const float gain = amplitude / float(std::max<qsizetype>(midiNotes.size(), 1));
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const double t = double(i) / ToneOutput::sampleRate;
        // The 18 ms rise and the fall over the last 220 ms keep the tone from starting or ending
        // with a jump. A 0.9 s chord begins its release at 0.68 s.
        const double attack = std::min(t / 0.018, 1.0);
        const double release = std::clamp((duration - t) / 0.22, 0.0, 1.0);
        const double envelope = std::exp(-0.65 * t) * release * attack;
        float sample = 0.0f;
        for (const double f : frequencies) sample += gain * float(envelope * std::sin(2.0 * std::numbers::pi * f * t));
        samples[i] = sample;
    }
    return samples;
}

QList<float> ToneSynthesis::click(double frequency, float amplitude)
{
    QList<float> samples(qsizetype(ToneOutput::sampleRate * 0.045));
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const double t = double(i) / ToneOutput::sampleRate;
        samples[i] = amplitude * float(std::sin(2.0 * std::numbers::pi * frequency * t) * std::exp(-70.0 * t));
    }
    return samples;
}

MusicalSketchPlayer::MusicalSketchPlayer(QObject* parent)
    : MusicalSketchPlayer(makeDeviceToneOutput(), parent)
{
}

MusicalSketchPlayer::MusicalSketchPlayer(std::unique_ptr<ToneOutput> output, QObject* parent)
    : QObject(parent)
    , m_output(std::move(output))
{
    m_output->setClockHandler([this] { onClock(); });
}

MusicalSketchPlayer::~MusicalSketchPlayer()
{
    // The handler captures this player, and the output outlives the destructor body, so the link
    // is cut first.
    m_output->setClockHandler(nullptr);
}

bool MusicalSketchPlayer::ensureOutput(const QString& failurePrefix)
{
    try {
        if (!m_output->isRunning()) m_output->start();
    } catch (const StudioError& error) {
        m_lastError = failurePrefix + error.message();
        emit changed();
        return false;
    }
    m_lastError.reset();
    return true;
}

void MusicalSketchPlayer::audition(const ChordVoicing& voicing)
{
    stop();
    if (!ensureOutput(QStringLiteral("Zoduze could not audition this chord: "))) return;
    m_stepFrame = m_output->position();
    schedule(voicing.midiNotes, 0.9, 0.12f);
    emit changed();
}

// The first click sounds here and the clock supplies the rest. One bar of four beats leaves 3
// remaining; onClock plays those and then ends the pulse. Without a count-in the pulse runs until
// stopped.
void MusicalSketchPlayer::startPulse(double bpm, int beatsPerBar, int countInBars)
{
    stop();
    if (!ensureOutput(QStringLiteral("Zoduze could not start the reference pulse: "))) return;
    m_beatsPerBar = clampedBeatsPerBar(beatsPerBar);
    m_pulseBeat = 0;
    m_isPulsePlaying = true;
    const int countInBeats = std::max(countInBars, 0) * m_beatsPerBar;
    m_hasCountIn = countInBeats > 0;
    m_countInBeatsRemaining = std::max(countInBeats - 1, 0);
    startBeats(bpm);
    tickPulse(m_hasCountIn);
    emit changed();
}

void MusicalSketchPlayer::startChordLoop(const QList<ChordVoicing>& chords, double bpm, int beatsPerBar)
{
    // Returns before stop(), so an empty list leaves current playback untouched.
    if (chords.isEmpty()) return;
    stop();
    if (!ensureOutput(QStringLiteral("Zoduze could not loop this section: "))) return;
    m_chordLoop = chords;
    m_beatsPerBar = clampedBeatsPerBar(beatsPerBar);
    m_isChordLoopPlaying = true;
    m_currentChordIndex = 0;
    m_chordBeatsRemaining = m_beatsPerBar;
    startBeats(bpm);
    playCurrentChord();
    emit changed();
}

void MusicalSketchPlayer::stop()
{
    m_output->silence();
    resetState();
    emit changed();
}

void MusicalSketchPlayer::clearError()
{
    m_lastError.reset();
    emit changed();
}

// Does not silence the output, so sounds already scheduled ring out. The end of a count-in relies
// on this.
void MusicalSketchPlayer::resetState()
{
    m_isPulsePlaying = false;
    m_isChordLoopPlaying = false;
    m_pulseBeat = 0;
    m_currentChordIndex.reset();
    m_chordLoop.clear();
    m_countInBeatsRemaining = 0;
}

void MusicalSketchPlayer::startBeats(double bpm)
{
    m_bpm = clampedTempo(bpm);
    m_firstBeatFrame = m_output->position();
    m_stepFrame = m_firstBeatFrame;
    // Beat 0 is sounded by the caller right after this, so the clock continues with beat 1.
    m_nextBeat = 1;
}

void MusicalSketchPlayer::onClock()
{
    const double framesPerBeat = 60.0 / m_bpm * ToneOutput::sampleRate;
    bool stepped = false;
    while (m_isPulsePlaying || m_isChordLoopPlaying) {
        // Counted from the first beat rather than from the previous one, so rounding to whole
        // frames does not add up to drift.
        const long long frame = m_firstBeatFrame + std::llround(double(m_nextBeat) * framesPerBeat);
        if (frame > m_output->position() + lookaheadFrames) break;
        m_stepFrame = frame;
        ++m_nextBeat;
        stepped = true;
        if (m_isChordLoopPlaying) {
            tickChordLoop();
        } else if (!m_hasCountIn) {
            tickPulse(false);
        } else if (m_countInBeatsRemaining < 1) {
            // Reached when the count-in was a single beat, whose only click startPulse has already
            // played.
            resetState();
        } else {
            tickPulse(true);
            // The count-in ends with its last click, which is left to sound.
            if (--m_countInBeatsRemaining == 0) resetState();
        }
    }
    if (stepped) emit changed();
}

void MusicalSketchPlayer::tickPulse(bool isCountIn)
{
    m_pulseBeat = m_pulseBeat % m_beatsPerBar + 1;
    scheduleClick(m_pulseBeat == 1 ? 1320.0 : 880.0, isCountIn ? 0.18f : 0.11f);
}

void MusicalSketchPlayer::tickChordLoop()
{
    m_pulseBeat = m_pulseBeat % m_beatsPerBar + 1;
    scheduleClick(m_pulseBeat == 1 ? 1100.0 : 760.0, 0.07f);
    // With four beats per bar, three ticks only count down and the fourth moves to the next chord.
    // After the last chord the index wraps to 0.
    if (--m_chordBeatsRemaining > 0 || m_chordLoop.isEmpty()) return;
    m_currentChordIndex = (m_currentChordIndex.value_or(-1) + 1) % int(m_chordLoop.size());
    m_chordBeatsRemaining = m_beatsPerBar;
    playCurrentChord();
}

void MusicalSketchPlayer::playCurrentChord()
{
    if (!m_currentChordIndex || *m_currentChordIndex < 0 || *m_currentChordIndex >= m_chordLoop.size()) return;
    // 54 instead of 60 holds the chord for nine tenths of the bar, at most 2.4 s: four beats at
    // 120 bpm give 1.8 s of a 2 s bar, while 60 bpm would give 3.6 s and is cut to 2.4 s.
    schedule(m_chordLoop[*m_currentChordIndex].midiNotes, std::min(54.0 / m_bpm * m_beatsPerBar, 2.4), 0.085f);
}

void MusicalSketchPlayer::schedule(const QList<int>& notes, double duration, float amplitude)
{
    m_output->schedule(ToneSynthesis::chordTone(notes, duration, amplitude), m_stepFrame);
}

void MusicalSketchPlayer::scheduleClick(double frequency, float amplitude)
{
    m_output->schedule(ToneSynthesis::click(frequency, amplitude), m_stepFrame);
}

}  // namespace zoduze
