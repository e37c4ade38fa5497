/*
 * Plays one take at a time and mirrors the player's state in published fields. toggle() pauses or
 * continues the loaded take, or asks the store for another take's file and passes the path to
 * load(), which swaps the player; failures end in refuse(), which unloads everything. Methods set
 * fields through publish() and then call notify(), which adjusts the loop timer and emits
 * changed() at most once for the batch.
 */
#include "Audio/TakePlaybackController.h"

#include "Audio/AudioFileStore.h"

#include <QFuture>

namespace zoduze {

TakePlaybackController::TakePlaybackController(QObject* parent)
    : TakePlaybackController(openDeviceTakePlayer, parent)
{
}

TakePlaybackController::TakePlaybackController(TakePlayerFactory openPlayer, QObject* parent)
    : QObject(parent)
    , m_openPlayer(std::move(openPlayer))
{
    m_loopTimer.setInterval(tickIntervalMilliseconds);
    connect(&m_loopTimer, &QTimer::timeout, this, &TakePlaybackController::tick);
}

TakePlaybackController::~TakePlaybackController() = default;

// An equal value leaves the change flag alone, so repeated ticks on a paused take send no signal.
// Both parameters deduce the same T, which is why callers wrap plain values in std::optional.
template <typename T>
void TakePlaybackController::publish(T& field, const T& value)
{
    if (field == value) return;
    field = value;
    m_hasChanged = true;
}

void TakePlaybackController::notify()
{
    // Runs even when no field changed, because the timer depends on the player too.
    keepLoopTimer();
    // The flag is cleared before the signal, so a slot that calls back into the controller starts
    // a batch of its own.
    if (!std::exchange(m_hasChanged, false)) return;
    emit changed();
}

QFuture<void> TakePlaybackController::toggle(const SongTake& take, AudioFileStore& store)
{
    if (m_player && m_activeTakeID == take.id) {
        // The position stays where it is, so a paused take goes on where it stopped.
        if (m_player->isPlaying()) {
            m_player->pause();
        } else {
            m_player->play();
        }
        // Read back from the player, since play() can leave it paused.
        publish(m_isPlaying, m_player->isPlaying());
        publish(m_lastError, std::optional<QString>());
        notify();
        return QtFuture::makeReadyFuture();
    }
    // Whichever load finishes last owns the player: each applies its own result when it arrives. The store
    // answers in order, but a continuation of a future that has already finished can run before one that
    // was queued earlier, so a result older than the one applied last is dropped.
    const quint64 request = ++m_loadsAsked;
    // With this as context, the continuation runs on the controller's thread. It takes the future
    // rather than the path, so that a failed lookup arrives here too and is rethrown by result().
    return store.localPath(take).then(this, [this, take, request](QFuture<QString> located) {
        // If request 2 has been applied when request 1 arrives, 1 < 2 drops the older one.
        if (request < m_loadApplied) return;
        m_loadApplied = request;
        QString filePath;
        try {
            filePath = located.result();
        } catch (const StudioError& error) {
            refuse(error.message());
            return;
        }
        load(take, filePath);
    });
}

void TakePlaybackController::load(const SongTake& take, const QString& filePath)
{
    std::unique_ptr<TakePlayer> player;
    try {
        player = m_openPlayer(filePath);
    } catch (const StudioError& error) {
        refuse(error.message());
        return;
    }
    player->play();
    // Replacing the player releases the one before, which ends its playback.
    m_player = std::move(player);
    publish(m_activeSongID, std::optional(take.songID));
    publish(m_activeTakeID, std::optional(take.id));
    publish(m_activeTakeLabel, std::optional(take.label));
    // The length stored with the take wins; the file's own is used only when the take has none.
    publish(m_duration, take.durationSeconds.value_or(m_player->duration()));
    publish(m_currentTime, 0.0);
    publish(m_isPlaying, true);
    // A loop belongs to the take it was set on, so it does not carry over.
    publish(m_activeLoop, std::optional<TakeLoopRegion>());
    publish(m_lastError, std::optional<QString>());
    notify();
}

void TakePlaybackController::refuse(const QString& reason)
{
    // stop() leaves the last error alone and sends its own signal, so the reason is published
    // after it.
    stop();
    publish(m_lastError, std::optional(QStringLiteral("Zoduze could not play this original: ") + reason));
    notify();
}

void TakePlaybackController::stop()
{
    if (m_player) m_player->stop();
    m_player.reset();
    publish(m_activeSongID, std::optional<QUuid>());
    publish(m_activeTakeID, std::optional<QUuid>());
    publish(m_activeTakeLabel, std::optional<QString>());
    publish(m_duration, 0.0);
    publish(m_currentTime, 0.0);
    publish(m_isPlaying, false);
    publish(m_activeLoop, std::optional<TakeLoopRegion>());
    notify();
}

void TakePlaybackController::seek(double seconds)
{
    if (m_player) m_player->setCurrentTime(seconds);
    publish(m_currentTime, seconds);
    notify();
}

void TakePlaybackController::tick()
{
    if (!m_player) return;
    // With a loop from 8 to 12 seconds, a tick that finds 12.05 jumps back to 8. The end is only
    // checked on ticks, so playback can run slightly past it.
    if (m_activeLoop && m_player->currentTime() >= m_activeLoop->endSeconds) {
        m_player->setCurrentTime(m_activeLoop->startSeconds);
        if (!m_player->isPlaying()) m_player->play();
    }
    publish(m_currentTime, m_player->currentTime());
    // The player stops by itself at the end of the file, and this is how views learn of it.
    publish(m_isPlaying, m_player->isPlaying());
    notify();
}

void TakePlaybackController::pause()
{
    if (m_player) m_player->pause();
    publish(m_isPlaying, false);
    notify();
}

void TakePlaybackController::resume()
{
    if (m_player) m_player->play();
    publish(m_isPlaying, m_player && m_player->isPlaying());
    notify();
}

void TakePlaybackController::useLoop(const std::optional<TakeLoopRegion>& loop, const QUuid& takeID)
{
    // With no take loaded the stored ID is empty and equals no take's, so the call is ignored.
    if (m_activeTakeID != takeID) return;
    publish(m_activeLoop, loop);
    if (loop) {
        // Choosing a loop plays it from its start, also on a paused take.
        if (m_player) {
            m_player->setCurrentTime(loop->startSeconds);
            m_player->play();
        }
        publish(m_currentTime, loop->startSeconds);
        publish(m_isPlaying, m_player && m_player->isPlaying());
    }
    notify();
}

void TakePlaybackController::clearError()
{
    publish(m_lastError, std::optional<QString>());
    notify();
}

void TakePlaybackController::keepLoopTimer()
{
    if (m_player && m_activeLoop) {
        // Starting an active QTimer restarts its interval. As notify() comes here each time,
        // frequent calls could otherwise keep putting off the next tick.
        if (!m_loopTimer.isActive()) m_loopTimer.start();
    } else {
        m_loopTimer.stop();
    }
}

}  // namespace zoduze
