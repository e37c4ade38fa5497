#pragma once

#include "Audio/ArchiveIntakeStore.h"
#include "Audio/AudioFileStore.h"
#include "Audio/StudioAudioRecorder.h"
#include "Audio/TakePlaybackController.h"
#include "Domain/Projects/PendingRecording.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/internal/GuardedOperation.h"
#include "Models/internal/HeldValue.h"
#include "Navigation/LiveProjectSessionRegistry.h"
#include "Persistence/LocalStudioRepository.h"
#include "Persistence/LocalWriterProfileStore.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Sync/StudioCloudConfiguration.h"
#include "Sync/StudioCloudServices.h"

#include <QTimer>

#include <atomic>
#include <memory>

namespace zoduze {

// What the application model holds: its published values, its stores and devices and its workers, kept out
// of the public header so that a change to any of them rebuilds only the model.
struct StudioAppModel::Private {
    explicit Private(Environment environment);

    std::shared_ptr<StudioCloudServiceFactory> m_cloudServices;
    SerialExecutor m_exportWorker{QStringLiteral("song exports")};
    // Moves packages to the Trash, which can take long on a slow disk, away from the main thread.
    SerialExecutor m_trashWorker{QStringLiteral("trash moves")};

    const internal::Held<const StudioAppModel::Environment> m_environment;

    // Published, in declaration order.
    std::optional<StudioSession> m_session;
    QList<SongListingRow> m_songs;
    QList<IdeaRecordV1> m_ideas;
    QStringList m_recoverableRecordings;
    QList<PendingRecording> m_pendingRecordings;
    bool m_includeArchivedIdeas = false;
    QSet<QUuid> m_pinnedSongIDs;
    QSet<QUuid> m_projectFileSongIDs;
    QSet<QUuid> m_unavailableProjectSongIDs;
    // Songs whose registered package was last found unreadable, by start-up's check or an opening.
    QSet<QUuid> m_unreadableProjectSongIDs;
    SongLibraryQuery m_query;
    bool m_isLoading = true;
    bool m_isReconcilingProjects = true;
    std::optional<QString> m_errorMessage;
    // The settings failure is told once a run; a message already shown makes it wait for that one's "OK".
    bool m_settingsFailureTold = false;
    std::optional<QString> m_settingsFailureWaiting;
    bool m_isSyncing = false;
    std::optional<QString> m_storageRecoveryMessage;
    bool m_storageIsBlocked = false;
    std::optional<LocalWriterProfileV1> m_localProfile;
    std::optional<QByteArray> m_localProfileAvatarData;
    bool m_shouldPresentProfileOnboarding = false;

    // Stores and devices, in declaration order.
    std::shared_ptr<LocalStudioRepository> m_repository;
    std::shared_ptr<AudioFileStore> m_audioStore;
    StudioAudioRecorder m_recorder;
    TakePlaybackController m_playback;
    std::shared_ptr<ZoduzeProjectPackageStore> m_projectStore;
    std::shared_ptr<ZoduzeIdeaPackageStore> m_ideaStore;
    std::shared_ptr<ArchiveIntakeStore> m_archiveIntakeStore;
    std::shared_ptr<LocalWriterProfileStore> m_profileStore;
    internal::HeldOptional<StudioCloudConfiguration> m_cloudConfiguration;
    std::shared_ptr<StudioAuthService> m_authService;
    std::shared_ptr<StudioSyncEngine> m_syncEngine;
    // The pending debounced library refresh: restarting it cancels the run it replaces.
    QTimer m_loadTask;
    // The number of the library listing started last. Shared with the catalogue's thread, which ends the
    // read of a listing that a later one has replaced.
    std::shared_ptr<std::atomic<quint64>> m_latestLibraryListing = std::make_shared<std::atomic<quint64>>(0);

    // The catalogue's reads of one library listing, queued together under its number with the queries of
    // their start: a page of songs, the ideas, the project marks, then every song while `wantsEverySong`.
    struct LibraryReads {
        quint64 number = 0;
        SongLibraryQuery query;
        bool includeArchivedIdeas = false;
        QFuture<QList<SongListingRow>> songs;
        QFuture<QList<IdeaRecordV1>> ideas;
        QFuture<ProjectFileMarks> marks;
        std::shared_ptr<std::atomic_bool> wantsEverySong;
        QFuture<SongListingPart> everySong;
    };
    // The songs of a listing's first read: enough to fill the window at once.
    static constexpr qsizetype firstSongPage = 120;
    LibraryReads startLibraryReads();
    // Whether `reads` is the latest listing and was started with the queries as they are now.
    bool stillAnswers(const LibraryReads& reads) const;
    // The first listing's reads, queued as the model is made so that the catalogue lists while the window is
    // built; the first listing takes them in while they still answer.
    std::optional<LibraryReads> m_earlyListing;
    int m_runningOperations = 0;
    // The locations the catalogue's rebuild recovered, until they are registered again.
    internal::Held<QList<LocalProjectLocation>> m_recoveredProjectLocations;
    // The staged archive session under review, if any, and whether a staging is under way.
    std::optional<QUuid> m_openArchiveIntakeID;
    bool m_isStagingArchiveIntake = false;
    bool m_didReconcileProjectIndex = false;
    bool m_didReconcileIdeaIndex = false;
    // Edits the last run kept when no disk took them, given back to their songs at start-up: the files that hold
    // them by song, and the song's workspace, held until those edits are on disk.
    QHash<QUuid, QStringList> m_keptEditsGivenBack;
    QHash<QUuid, std::shared_ptr<SongWorkspaceModel>> m_workspacesTakingBackEdits;
    // Declared last so that the workspaces go before the recorder and the stores they use.
    LiveProjectSessionRegistry<SongWorkspaceModel> m_workspaceModels;

    // The steps of the model's once-a-run reconciliation of the catalogue with the project packages, which runs
    // a batch of registered locations at a time: each package not open is checked, the packages read become
    // arrivals (the failures are told and the packages marked unreadable), and the arrivals are taken in
    // together. `adoptProjectArrivals` says whether the catalogue changed.
    struct ProjectArrivals {
        QList<PackageArrival> arrivals;
        // The mark of each arrival's package as it was read.
        QList<ZoduzeProjectPackageMark> marks;
    };
    static QCoro::Task<QList<ZoduzeProjectCheckResult>>
    checkProjectBatch(StudioAppModel* model, QList<LocalProjectLocation> batch, std::optional<QString> audioRoot);
    static ProjectArrivals sortProjectChecks(StudioAppModel* model, QList<ZoduzeProjectCheckResult> results,
                                             QStringList& failures);
    static QCoro::Task<bool> adoptProjectArrivals(StudioAppModel* model, ProjectArrivals arrivals,
                                                  QStringList& failures);
};

template <typename Body>
auto StudioAppModel::guarded(Body body)
{
    return internal::guarded(std::move(body), [this] { reportFailure(); });
}

}  // namespace zoduze
