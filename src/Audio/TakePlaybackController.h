#pragma once

#include "Audio/TakePlayer.h"
#include "Domain/Song/SongTake.h"

#include <QFuture>
#include <QObject>
#include <QTimer>
#include <QUuid>

#include <memory>
#include <optional>

namespace zoduze {

class AudioFileStore;

// Plays the original of one take at a time for the whole application, with an optional loop region of the
// loaded take, and publishes the transport state that the take views show. Views call `tick()` while a
// transport is shown to refresh the position; a loop in force keeps wrapping through the controller's own
// timer whether or not a view ticks. Lives on the main thread; `changed()` follows every change of a
// published value.
class TakePlaybackController final : public QObject {
    Q_OBJECT

public:
    // How often views tick and a loop in force is kept.
    static constexpr int tickIntervalMilliseconds = 80;

    // Plays on the default audio output.
    explicit TakePlaybackController(QObject* parent = nullptr);
    explicit TakePlaybackController(TakePlayerFactory openPlayer, QObject* parent = nullptr);
    ~TakePlaybackController() override;

    std::optional<QUuid> activeSongID() const { return m_activeSongID; }
    std::optional<QUuid> activeTakeID() const { return m_activeTakeID; }
    std::optional<QString> activeTakeLabel() const { return m_activeTakeLabel; }
    double duration() const { return m_duration; }
    double currentTime() const { return m_currentTime; }
    bool isPlaying() const { return m_isPlaying; }
    std::optional<TakeLoopRegion> activeLoop() const { return m_activeLoop; }
    // The last playback failure, shown until cleared.
    std::optional<QString> lastError() const { return m_lastError; }

    // Pauses or continues the loaded take; loads any other take from its start (without a loop) once the
    // store has located its original. A file that cannot be played unloads everything and sets `lastError`.
    // The returned future finishes when the take has been played, paused or refused.
    QFuture<void> toggle(const SongTake& take, AudioFileStore& store);
    // Ends playback and unloads the take; `lastError` stays.
    void stop();
    // Moves the play position, unclamped.
    void seek(double seconds);
    // Wraps a loop whose end has been reached and publishes the player's position and state.
    void tick();
    void pause();
    void resume();
    // Sets or clears the loop of the loaded take; does nothing for any other take. A loop starts playing at
    // its start; clearing one changes neither position nor play state.
    void useLoop(const std::optional<TakeLoopRegion>& loop, const QUuid& takeID);
    void clearError();

signals:
    void changed();

private:
    void load(const SongTake& take, const QString& filePath);
    void refuse(const QString& reason);
    // Runs the loop timer exactly while a loaded take has a loop in force.
    void keepLoopTimer();
    // Sets a published value; `notify()` then tells the views once for everything that changed.
    template <typename T>
    void publish(T& field, const T& value);
    void notify();

    TakePlayerFactory m_openPlayer;
    std::unique_ptr<TakePlayer> m_player;
    // Loads are numbered as they are asked for; a result older than the one applied last is dropped.
    quint64 m_loadsAsked = 0;
    quint64 m_loadApplied = 0;
    QTimer m_loopTimer;
    bool m_hasChanged = false;

    std::optional<QUuid> m_activeSongID;
    std::optional<QUuid> m_activeTakeID;
    std::optional<QString> m_activeTakeLabel;
    double m_duration = 0;
    double m_currentTime = 0;
    bool m_isPlaying = false;
    std::optional<TakeLoopRegion> m_activeLoop;
    std::optional<QString> m_lastError;
};

}  // namespace zoduze
