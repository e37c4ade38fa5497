#pragma once

#include "Audio/ToneOutput.h"
#include "Domain/Music/MusicalSketchLogic.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace zoduze {

// The sounds of the sketch player, rendered whole at 44,100 Hz.
namespace ToneSynthesis {

// 440 Hz at note 69, twelve equal steps per octave.
double frequency(int midiNote);

// A summed-sine chord of `duration` seconds: an 18 ms rise, a gentle decay and a 220 ms fall at the end; the
// amplitude is shared among the notes so the sum stays within it. No notes give silence.
QList<float> chordTone(const QList<int>& midiNotes, double duration, float amplitude);

// A 45 ms (1,984-frame) decaying sine.
QList<float> click(double frequency, float amplitude);

}  // namespace ToneSynthesis

// The songwriting workspace's tone player: auditions a chord, plays a metronome pulse (or only a count-in),
// or loops a section's chords one bar each with a click on every beat; one of them at a time. Beats are
// placed by counting the output's samples, so every click falls on its beat whatever else sounds. Lives on
// the main thread; views follow `changed()`.
class MusicalSketchPlayer final : public QObject {
    Q_OBJECT

public:
    // Plays through the default audio device.
    explicit MusicalSketchPlayer(QObject* parent = nullptr);
    explicit MusicalSketchPlayer(std::unique_ptr<ToneOutput> output, QObject* parent = nullptr);
    ~MusicalSketchPlayer() override;

    bool isPulsePlaying() const { return m_isPulsePlaying; }
    // The beat of the bar last clicked, 1 to beats per bar; 0 when stopped or before the first click.
    int pulseBeat() const { return m_pulseBeat; }
    bool isChordLoopPlaying() const { return m_isChordLoopPlaying; }
    std::optional<int> currentChordIndex() const { return m_currentChordIndex; }
    // Why the audio output last failed to start.
    std::optional<QString> lastError() const { return m_lastError; }

    // Plays the voicing once (0.9 s), ending whatever ran.
    void audition(const ChordVoicing& voicing);
    // Clicks every beat, accenting the first of each bar; with a count-in of one bar or more, clicks only the
    // count-in and stops. Tempo is held to 20…400 BPM and beats per bar to 1…12.
    void startPulse(double bpm, int beatsPerBar, int countInBars);
    // Loops the chords one bar each; an empty list changes nothing.
    void startChordLoop(const QList<ChordVoicing>& chords, double bpm, int beatsPerBar);
    // Ends whatever runs and cuts every sound off.
    void stop();
    void clearError();

signals:
    void changed();

private:
    // Starts the output when it is not running; on failure records why, after `failurePrefix`, and says no.
    bool ensureOutput(const QString& failurePrefix);
    void schedule(const QList<int>& notes, double duration, float amplitude);
    void scheduleClick(double frequency, float amplitude);
    void startBeats(double bpm);
    void onClock();
    void tickPulse(bool isCountIn);
    void tickChordLoop();
    void playCurrentChord();
    void resetState();

    std::unique_ptr<ToneOutput> m_output;

    bool m_isPulsePlaying = false;
    int m_pulseBeat = 0;
    bool m_isChordLoopPlaying = false;
    std::optional<int> m_currentChordIndex;
    std::optional<QString> m_lastError;

    QList<ChordVoicing> m_chordLoop;
    double m_bpm = 120;
    int m_beatsPerBar = 4;
    int m_chordBeatsRemaining = 0;
    int m_countInBeatsRemaining = 0;
    bool m_hasCountIn = false;

    // Beat k of the running pulse or loop sounds at m_firstBeatFrame + k × 60 / bpm seconds of output frames.
    long long m_firstBeatFrame = 0;
    long long m_nextBeat = 0;
    // Where the sounds of the step being run are placed.
    long long m_stepFrame = 0;
};

}  // namespace zoduze
