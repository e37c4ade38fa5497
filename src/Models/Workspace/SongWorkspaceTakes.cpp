// Recording into the song and the takes that follow from it: each take is copied into the audio store, then
// written through to the package, then catalogued. Starting a recording, importing, saving and removing a take
// need the right to edit the song: without it they return at once and change nothing. Stopping this song's own
// recording needs no such right, so a running take is never stranded.
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/internal/SongWorkspaceModelPrivate.h"
#include "Models/internal/ErrorText.h"
#include "Persistence/LocalStudioRepository.h"

#include <qcoro/qcorofuture.h>

#include <utility>

namespace zoduze {

namespace {

QList<SongTake> withoutTake(QList<SongTake> takes, const QUuid& id)
{
    takes.removeIf([&](const SongTake& take) { return take.id == id; });
    return takes;
}

}  // namespace

// True when this song records once it ends, the take already running included.
QCoro::Task<bool> SongWorkspaceModel::startRecording()
{
    const RunningOperation running(*this);
    if (!canEdit()) co_return false;
    const RecordingContext context = RecordingContext::song(d->m_songID);
    if (d->m_recorder.isRecording()) {
        // The recorder would end the running recording to start a new one: another window's take, an
        // idea's sketch, or this song's own take that its window is still showing.
        if (d->m_recorder.recordingContext() != context) {
            setErrorMessage(QStringLiteral("Another song is already recording in a different window."));
            co_return false;
        }
        co_return true;
    }
    d->m_playback.stop();
    d->m_musicalSketch.stop();
    auto starting = guarded([&]() -> QCoro::Task<> {
        d->m_recorder.start(d->m_audioStore->incomingPath(), context);
        co_return;
    });
    co_return co_await starting;
}

// True once the recording is kept as a take.
QCoro::Task<bool> SongWorkspaceModel::stopRecording()
{
    const RunningOperation running(*this);
    if (d->m_recorder.recordingContext() != RecordingContext::song(d->m_songID)) {
        setErrorMessage(QStringLiteral("This recording belongs to another open song."));
        co_return false;
    }
    const std::optional<QString> recorded = d->m_recorder.stop();
    if (!recorded) co_return false;
    auto importing = importAudio(*recorded, TakeSource::recording);
    if (!co_await importing) co_return false;  // the file and its journal stay for recovery
    try {
        AudioFileStore::removePendingRecordingFiles(*recorded);
    } catch (...) {
        // The take is safe in the store; a leftover is offered for recovery later and can be discarded then.
    }
    co_return true;
}

QCoro::Task<bool> SongWorkspaceModel::importAudio(QString sourcePath, TakeSource source)
{
    const RunningOperation running(*this);
    if (!d->m_session || !canEdit()) co_return false;
    auto turn = enqueue([this, sourcePath, source] { return importAudioInTurn(sourcePath, source); });
    const bool imported = co_await turn;
    co_return imported;
}

QCoro::Task<bool> SongWorkspaceModel::importAudioInTurn(QString sourcePath, TakeSource source)
{
    if (!d->m_session) co_return false;
    SongTake take;
    auto importing = guarded([&]() -> QCoro::Task<> {
        auto copying = d->m_audioStore->importAudio(sourcePath, d->m_songID, d->m_session->userID, std::nullopt,
                                                    source);
        take = co_await copying;
    });
    if (!co_await importing) co_return false;

    QList<SongTake> updated = d->m_takes;
    updated.prepend(take);
    auto writing = guarded([&]() -> QCoro::Task<> {
        auto writingThrough = writeTakesThrough(std::move(updated));
        co_await writingThrough;
    });
    if (!co_await writing) {
        // No take refers to the copy now. A recording keeps its own file in "Incoming" for recovery.
        try {
            auto removing = d->m_audioStore->remove(take);
            co_await removing;
        } catch (...) {
            // Left over, it takes room and nothing else: no take, package or catalogue row names it.
        }
        co_return false;
    }

    auto cataloguing = guarded([&]() -> QCoro::Task<> {
        auto saving = d->m_repository->saveTake(take, queuesForSync());
        co_await saving;
        auto reloading = reloadTakes();
        co_await reloading;
    });
    if (!co_await cataloguing) co_return false;

    if (source == TakeSource::recording && d->m_song && d->m_song->activeSongwritingSession()) {
        QSet<QUuid> selected = d->m_selectedSessionTakeIDs;
        selected.insert(take.id);
        setSelectedSessionTakeIDs(std::move(selected));
    }
    scheduleSync();
    co_return true;
}

QCoro::Task<bool> SongWorkspaceModel::saveTake(SongTake take)
{
    if (!canEdit()) co_return false;
    auto turn = countedInTurn([this, take] { return saveTakeInTurn(take); });
    co_return co_await turn;
}

QCoro::Task<bool> SongWorkspaceModel::saveTakeInTurn(SongTake take)
{
    QList<SongTake> updated = withoutTake(d->m_takes, take.id);
    updated.append(take);
    auto saving = guarded([&]() -> QCoro::Task<> {
        auto writing = writeTakesThrough(std::move(updated));
        co_await writing;
        auto cataloguing = d->m_repository->saveTake(take, queuesForSync());
        co_await cataloguing;
        auto reloading = reloadTakes();
        co_await reloading;
        scheduleSync();
    });
    co_return co_await saving;
}

QCoro::Task<bool> SongWorkspaceModel::removeTake(SongTake take)
{
    if (!canEdit()) co_return false;
    auto turn = countedInTurn([this, take] { return removeTakeInTurn(take); });
    co_return co_await turn;
}

QCoro::Task<bool> SongWorkspaceModel::removeTakeInTurn(SongTake take)
{
    if (d->m_playback.activeTakeID() == take.id) d->m_playback.stop();
    QList<SongTake> remaining = withoutTake(d->m_takes, take.id);
    auto removing = guarded([&]() -> QCoro::Task<> {
        auto writing = writeTakesThrough(std::move(remaining));
        co_await writing;
        auto deleting = d->m_repository->deleteTake(take, queuesForSync());
        co_await deleting;
        auto removingAudio = d->m_audioStore->remove(take);
        co_await removingAudio;
        auto reloading = reloadTakes();
        co_await reloading;
        scheduleSync();
    });
    co_return co_await removing;
}

QCoro::Task<> SongWorkspaceModel::writeTakesThrough(QList<SongTake> takes)
{
    ProjectPackageChanges changes;
    changes.takes = takes;
    auto writing = writeProjectPackage(std::move(changes));
    co_await writing;
    publish(d->m_takes, std::move(takes), &SongWorkspaceModel::takesChanged);
}

QCoro::Task<> SongWorkspaceModel::reloadTakes()
{
    auto reading = d->m_repository->takes(d->m_songID);
    QList<SongTake> stored = co_await reading;
    publish(d->m_takes, std::move(stored), &SongWorkspaceModel::takesChanged);
}

static_assert(SongWorkspaceModel::playbackTickInterval == TakePlaybackController::tickIntervalMilliseconds);

SongWorkspaceModel::TakePlayback SongWorkspaceModel::takePlayback() const
{
    const TakePlaybackController& player = d->m_playback;
    return TakePlayback{player.activeSongID(), player.activeTakeID(), player.activeTakeLabel(), player.duration(),
                        player.currentTime(),  player.isPlaying(),    player.activeLoop(),      player.lastError()};
}

void SongWorkspaceModel::playOrPauseTake(const SongTake& take)
{
    d->m_playback.toggle(take, *d->m_audioStore);
}

void SongWorkspaceModel::pauseTake()
{
    d->m_playback.pause();
}

void SongWorkspaceModel::resumeTake()
{
    d->m_playback.resume();
}

void SongWorkspaceModel::stopTake()
{
    d->m_playback.stop();
}

void SongWorkspaceModel::stopThisSongsTake()
{
    if (d->m_playback.activeSongID() == d->m_songID) d->m_playback.stop();
}

void SongWorkspaceModel::seekTake(double seconds)
{
    d->m_playback.seek(seconds);
}

void SongWorkspaceModel::loopTake(const std::optional<TakeLoopRegion>& loop, QUuid takeID)
{
    d->m_playback.useLoop(loop, takeID);
}

void SongWorkspaceModel::advancePlayback()
{
    d->m_playback.tick();
}

void SongWorkspaceModel::clearPlaybackError()
{
    d->m_playback.clearError();
}

double SongWorkspaceModel::recordingElapsed() const
{
    return d->m_recorder.elapsed();
}

float SongWorkspaceModel::recordingLevel() const
{
    return d->m_recorder.level();
}

void SongWorkspaceModel::discardRecording()
{
    d->m_recorder.cancel();
}

}  // namespace zoduze
