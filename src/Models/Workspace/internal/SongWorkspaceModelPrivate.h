#pragma once

#include "Audio/AudioFileStore.h"
#include "Audio/MusicalSketchPlayer.h"
#include "Audio/StudioAudioRecorder.h"
#include "Audio/TakePlaybackController.h"
#include "Audio/ToneOutput.h"
#include "Foundation/SerialExecutor.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/internal/WorkspaceOperationQueue.h"
#include "Models/internal/GuardedOperation.h"
#include "Models/internal/HeldValue.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Sync/StudioCloudConfiguration.h"
#include "Sync/StudioCloudServices.h"
#include "Sync/StudioSyncEngine.h"

#include <QEventLoop>
#include <QFuture>
#include <QHash>
#include <QTimer>

#include <memory>
#include <optional>
#include <type_traits>

namespace zoduze {

// What one open song's model holds: its published values, its stores and devices, its queue and the state of
// its saves, kept out of the public header so that a change to any of them rebuilds only the model.
struct SongWorkspaceModel::Private {
    Private(QUuid songID, std::shared_ptr<LocalStudioRepository> repository, std::shared_ptr<AudioFileStore> audioStore,
            StudioAudioRecorder& recorder, TakePlaybackController& playback,
            std::shared_ptr<ZoduzeProjectPackageStore> projectStore, std::optional<StudioSession> session,
            std::optional<QUuid> localProfileID, QString localCreditName, QString localCreditRole,
            std::optional<StudioCloudConfiguration> cloudConfiguration, std::shared_ptr<StudioSyncEngine> syncEngine,
            const ToneOutputFactory& makeToneOutput);

    struct WritingAidCacheEntry {
        // The section as analysed; it shares its lines with the song's until an edit changes them.
        SongSection section;
        SectionWritingAidAnalysis analysis;
        // Its lines' readings, so that an edit of one line reads only that line's words again.
        WritingAidReadings readings;
    };

    std::optional<SongRecord> m_song;
    QList<SongTake> m_takes;
    QList<SongVersion> m_versions;
    QList<Contributor> m_contributors;
    QList<StudioMember> m_members;
    QList<SplitProposal> m_splitProposals;
    QList<ReviewLink> m_reviewLinks;
    QList<ReviewFeedback> m_feedback;
    QList<ConflictDraft> m_conflicts;
    // The drafts resolved lately, newest first, and the one whose resolution is being saved: the song's package
    // carries them to another machine.
    QList<QUuid> m_resolvedConflicts;
    std::optional<QUuid> m_resolvingConflict;
    // The working document as each conflict draft found it: what was typed after that is carried onto the
    // document the writer chooses.
    QHash<QUuid, ZoduzeSongDocumentV1> m_conflictBases;
    WorkspaceMode m_mode = WorkspaceMode::write;
    std::optional<QUuid> m_activeSectionID;
    std::optional<QUuid> m_focusedLineID;
    LocalSaveState m_saveState = LocalSaveState::saved(1);
    bool m_isFocusMode = false;
    bool m_isLoading = true;
    std::optional<QString> m_errorMessage;
    QSet<QUuid> m_selectedSessionTakeIDs;

    const QUuid m_songID;
    const std::shared_ptr<LocalStudioRepository> m_repository;
    const std::shared_ptr<AudioFileStore> m_audioStore;
    StudioAudioRecorder& m_recorder;
    TakePlaybackController& m_playback;
    MusicalSketchPlayer m_musicalSketch;
    const std::shared_ptr<ZoduzeProjectPackageStore> m_projectStore;
    const std::optional<StudioSession> m_session;
    std::optional<QUuid> m_localProfileID;
    QString m_localCreditName;
    QString m_localCreditRole;
    const internal::HeldOptional<StudioCloudConfiguration> m_cloudConfiguration;
    const std::shared_ptr<StudioSyncEngine> m_syncEngine;

    // The deferred save and sync: each a single-shot timer, so a new request cancels the pending run.
    QTimer m_saveTimer;
    QTimer m_syncTimer;
    // The realtime listener's watch, cancelled through its future.
    std::optional<QFuture<void>> m_realtimeWatch;
    std::shared_ptr<StudioInvalidationService> m_realtimeService;
    // Where the cloud services come from; tests may hand the workspace their own.
    std::shared_ptr<StudioCloudServiceFactory> m_cloudServices;
    // The last writing-aid analysis of each section, with the section it was made for. Never pruned.
    QHash<QUuid, WritingAidCacheEntry> m_writingAidCache;

    WorkspaceOperationQueue m_operations;
    // Edits so far; a save compares it before and after writing to learn whether it was overtaken.
    quint64 m_editCount = 0;
    // The edit count when a save that could not reach the package kept the song in the catalogue; absent while
    // the catalogue holds no song beyond the package.
    std::optional<quint64> m_editsKeptInCatalogue;
    int m_deferredSaveHolds = 0;
    // The deferred save came due while held.
    bool m_deferredSaveWaits = false;
    // Loads asked for and not yet ended; `isLoading` is true while there are any.
    int m_pendingLoads = 0;
    // The load waiting for its turn, which later requests join; absent once it has begun.
    std::shared_ptr<OneShotGate> m_waitingLoad;
    // Opened once the load begun when the workspace was made has ended, and its realtime invalidation started.
    std::shared_ptr<OneShotGate> m_firstLoad = std::make_shared<OneShotGate>();
    // Coroutines of this workspace that have not ended, and the loop that waits for them on release.
    int m_runningOperations = 0;
    QEventLoop* m_releaseLoop = nullptr;
    bool m_releasing = false;
    // The song was deleted: no edit is taken and nothing is written any more.
    bool m_ended = false;
    // The package location the song was last read from; a save finding another one there reads that first.
    std::optional<QString> m_loadedPackagePath;
    bool m_hasReadPackageLocation = false;
    // The song as it was last read or written: what the in-memory song's unwritten edits are edits of.
    std::optional<SongRecord> m_baseSong;
    // What the package at `m_markedPackagePath` held when this window last read or wrote it; a song save
    // writes only over that.
    internal::HeldOptional<ZoduzeProjectPackageMark> m_packageMark;
    std::optional<QString> m_markedPackagePath;
    SerialExecutor* m_exportWorker = nullptr;
    std::unique_ptr<SerialExecutor> m_ownExportWorker;
};

// The catalogue's reads of a load, in the order it serves them.
struct SongWorkspaceModel::CatalogueReads {
    QFuture<std::optional<SongRecord>> song;
    QFuture<QList<SongTake>> takes;
    QFuture<QList<SongVersion>> versions;
    QFuture<QList<Contributor>> contributors;
    QFuture<QList<StudioMember>> members;
    QFuture<QList<SplitProposal>> splitProposals;
    QFuture<QList<ReviewLink>> reviewLinks;
    QFuture<QList<ReviewFeedback>> feedback;
    QFuture<SongConflicts> conflicts;
};

// One save of the in-memory song, as its steps take it on.
struct SongWorkspaceModel::SongSave {
    // The song as written, at its new revision.
    SongRecord song;
    // The edits it covers.
    quint64 edits = 0;
    // The package's place as the catalogue gave it just now, when nothing was read since.
    std::optional<std::optional<QString>> place;
    // The stamp to remember for the package written, and whether the catalogue took it with the song.
    std::optional<QString> stamp;
    bool stampKept = false;
    // What stopped it, as the writer reads it.
    std::optional<QString> failure;
};

template <typename Operation>
auto SongWorkspaceModel::enqueue(Operation operation)
{
    return d->m_operations.run(std::move(operation));
}

template <typename Body>
auto SongWorkspaceModel::guarded(Body body)
{
    return internal::guarded(std::move(body), [this] { reportFailure(); });
}

template <typename Operation>
auto SongWorkspaceModel::countedInTurn(Operation operation) -> std::invoke_result_t<Operation&>
{
    const RunningOperation running(*this);
    auto turn = enqueue(std::move(operation));
    if constexpr (std::is_same_v<std::invoke_result_t<Operation&>, QCoro::Task<>>) co_await turn;
    else co_return co_await turn;
}

template <typename Body>
auto SongWorkspaceModel::guardedInTurn(Body body)
{
    return countedInTurn([this, body = std::move(body)] { return guarded(body); });
}

}  // namespace zoduze
