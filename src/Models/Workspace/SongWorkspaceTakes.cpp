// Recording into the song and the takes that follow from it: each take is copied into the audio store, then
// written through to the package, then catalogued. Starting a recording, importing, saving and removing a take
// need the right to edit the song: without it they return at once and change nothing. Stopping this song's own
// recording needs no such right, so a running take is never stranded.
#include "Models/Workspace/SongWorkspaceModel.h"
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
    const RecordingContext context = RecordingContext::song(m_songID);
    if (m_recorder.isRecording()) {
        // The recorder would end the running recording to start a new one: another window's take, an
        // idea's sketch, or this song's own take that its window is still showing.
        if (m_recorder.recordingContext() != context) {
            setErrorMessage(QStringLiteral("Another song is already recording in a different window."));
            co_return false;
        }
        co_return true;
    }
    m_playback.stop();
    m_musicalSketch.stop();
    auto starting = guarded([&]() -> QCoro::Task<> {
        m_recorder.start(m_audioStore->incomingPath(), context);
        co_return;
    });
    co_return co_await starting;
}

// True once the recording is kept as a take.
QCoro::Task<bool> SongWorkspaceModel::stopRecording()
{
    const RunningOperation running(*this);
    if (m_recorder.recordingContext() != RecordingContext::song(m_songID)) {
        setErrorMessage(QStringLiteral("This recording belongs to another open song."));
        co_return false;
    }
    const std::optional<QString> recorded = m_recorder.stop();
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
    if (!m_session || !canEdit()) co_return false;
    auto turn = enqueue([this, sourcePath, source] { return importAudioInTurn(sourcePath, source); });
    const bool imported = co_await turn;
    co_return imported;
}

QCoro::Task<bool> SongWorkspaceModel::importAudioInTurn(QString sourcePath, TakeSource source)
{
    if (!m_session) co_return false;
    SongTake take;
    auto importing = guarded([&]() -> QCoro::Task<> {
        auto copying = m_audioStore->importAudio(sourcePath, m_songID, m_session->userID, std::nullopt, source);
        take = co_await copying;
    });
    if (!co_await importing) co_return false;

    QList<SongTake> updated = m_takes;
    updated.prepend(take);
    auto writing = guarded([&]() -> QCoro::Task<> {
        auto writingThrough = writeTakesThrough(std::move(updated));
        co_await writingThrough;
    });
    if (!co_await writing) {
        // No take refers to the copy now. A recording keeps its own file in "Incoming" for recovery.
        try {
            auto removing = m_audioStore->remove(take);
            co_await removing;
        } catch (...) {
            // Left over, it takes room and nothing else: no take, package or catalogue row names it.
        }
        co_return false;
    }

    auto cataloguing = guarded([&]() -> QCoro::Task<> {
        auto saving = m_repository->saveTake(take, queuesForSync());
        co_await saving;
        auto reloading = reloadTakes();
        co_await reloading;
    });
    if (!co_await cataloguing) co_return false;

    if (source == TakeSource::recording && m_song && m_song->activeSongwritingSession()) {
        QSet<QUuid> selected = m_selectedSessionTakeIDs;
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
    QList<SongTake> updated = withoutTake(m_takes, take.id);
    updated.append(take);
    auto saving = guarded([&]() -> QCoro::Task<> {
        auto writing = writeTakesThrough(std::move(updated));
        co_await writing;
        auto cataloguing = m_repository->saveTake(take, queuesForSync());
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
    if (m_playback.activeTakeID() == take.id) m_playback.stop();
    QList<SongTake> remaining = withoutTake(m_takes, take.id);
    auto removing = guarded([&]() -> QCoro::Task<> {
        auto writing = writeTakesThrough(std::move(remaining));
        co_await writing;
        auto deleting = m_repository->deleteTake(take, queuesForSync());
        co_await deleting;
        auto removingAudio = m_audioStore->remove(take);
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
    publish(m_takes, std::move(takes), &SongWorkspaceModel::takesChanged);
}

QCoro::Task<> SongWorkspaceModel::reloadTakes()
{
    auto reading = m_repository->takes(m_songID);
    QList<SongTake> stored = co_await reading;
    publish(m_takes, std::move(stored), &SongWorkspaceModel::takesChanged);
}

}  // namespace zoduze
