// Loading a song: the registered package re-seeds the catalogue, then the catalogue's records are published.
#include "Domain/Song/SongRecordMerger.h"
#include "Domain/Writing/ProfessionalSessionLogic.h"
#include "Models/Workspace/LocalProjectAccessError.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/internal/SongWorkspaceModelPrivate.h"
#include "Models/internal/ErrorText.h"
#include "Models/internal/PackageSaves.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageError.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Sync/StudioCloudConfiguration.h"
#include "Sync/StudioCloudServices.h"
#include "Sync/StudioSyncEngine.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <exception>

namespace zoduze {

QCoro::Task<> SongWorkspaceModel::load()
{
    const RunningOperation running(*this);
    ++d->m_pendingLoads;
    setIsLoading(true);
    if (const std::shared_ptr<OneShotGate> waiting = d->m_waitingLoad) {
        // A load that has not begun yet will read everything after this request: share its result.
        co_await waiting->opened();
    } else {
        const auto gate = std::make_shared<OneShotGate>();
        d->m_waitingLoad = gate;
        auto turn = enqueue([this, gate]() -> QCoro::Task<> {
            if (d->m_waitingLoad == gate) d->m_waitingLoad.reset();
            co_await loadInTurn();
        });
        co_await turn;
        gate->open();
    }
    if (--d->m_pendingLoads == 0) setIsLoading(false);
}

QCoro::Task<> SongWorkspaceModel::loadInTurn()
{
    if (d->m_ended) co_return;
    // Edits not yet written go first, so that the catalogue's copy of the song cannot replace them.
    co_await saveInTurn();
    co_await readInTurn();
}

QCoro::Task<> SongWorkspaceModel::readInTurn(std::function<void()> onFailure)
{
    if (!onFailure) onFailure = [this] { reportFailure(); };
    auto reading = internal::guarded(
        [this]() -> QCoro::Task<> {
            std::optional<PackageIntake> intake;
            co_await refreshCacheFromProjectIfPresent(intake);
            CatalogueReads reads = readCatalogue();
            std::optional<SongRecord> loaded = co_await reads.song;
            const bool keepsSong = takeInReadSong(intake, std::move(loaded));
            const quint64 editsAtPublish = d->m_editCount;
            QCoro::Task<> publishing = publishReadLists(reads, intake);
            co_await publishing;
            if (keepsSong) co_return;
            settleAfterRead(editsAtPublish);
            QCoro::Task<> merging = mergeRemoteFeedback();
            co_await merging;
        },
        std::move(onFailure));
    co_await reading;
}

SongWorkspaceModel::CatalogueReads SongWorkspaceModel::readCatalogue() const
{
    // All nine reads are asked for at once; the catalogue serves them in this order.
    LocalStudioRepository& repository = *d->m_repository;
    return CatalogueReads{
        repository.song(d->m_songID),         repository.takes(d->m_songID),    repository.versions(d->m_songID),
        repository.contributors(d->m_songID), repository.members(d->m_songID),  repository.splitProposals(d->m_songID),
        repository.reviewLinks(d->m_songID),  repository.feedback(d->m_songID), repository.songConflicts(d->m_songID)};
}

bool SongWorkspaceModel::takeInReadSong(const std::optional<PackageIntake>& intake, std::optional<SongRecord> loaded)
{
    // Another copy of the package came in and was taken in through the one decision against this window's
    // song (unwritten edits included), or against the catalogue's when the window had none yet: the song is
    // what the decision kept, and what the package lacks of it is saved there. Edits typed while the decision
    // was made go on from the song it was made against.
    if (intake && intake->adoption) {
        const SongAdoption& adoption = *intake->adoption;
        d->m_baseSong = adoption.arriving().song;
        SongRecord kept = adoption.song();
        const bool editedMeanwhile = intake->held && d->m_song && d->m_editCount != intake->editsWhenHeld;
        if (editedMeanwhile) kept = SongRecordMerger::rebase(*intake->held, *d->m_song, kept).song;
        setSong(std::move(kept));
        if (!adoption.writesBack() && !editedMeanwhile) return false;
        // A save that failed stays shown as failed until one gets through.
        if (d->m_saveState.kind != LocalSaveState::Kind::failed) setSaveState(LocalSaveState::unsaved());
        scheduleSave();
        return true;
    }
    if (d->m_saveState.kind == LocalSaveState::Kind::saved || !d->m_song) {
        d->m_baseSong = loaded;
        setSong(std::move(loaded));
        return false;
    }
    // A song whose last save failed, or that was edited while this load ran, holds edits the catalogue
    // lacks: they stay, carried onto whatever else changed the catalogue's song meanwhile.
    if (loaded && d->m_baseSong && *loaded != *d->m_baseSong) {
        SongRecord carried = SongRecordMerger::rebase(*d->m_baseSong, *d->m_song, *loaded).song;
        carried.revision = std::max(loaded->revision, d->m_song->revision);
        d->m_baseSong = std::move(loaded);
        setSong(std::move(carried));
    }
    return true;
}

QCoro::Task<> SongWorkspaceModel::publishReadLists(CatalogueReads& reads, const std::optional<PackageIntake>& intake)
{
    publish(d->m_takes, co_await reads.takes, &SongWorkspaceModel::takesChanged);
    publish(d->m_versions, co_await reads.versions, &SongWorkspaceModel::versionsChanged);
    publish(d->m_contributors, co_await reads.contributors, &SongWorkspaceModel::contributorsChanged);
    publish(d->m_members, co_await reads.members, &SongWorkspaceModel::membersChanged);
    publish(d->m_splitProposals, co_await reads.splitProposals, &SongWorkspaceModel::splitProposalsChanged);
    publish(d->m_reviewLinks, co_await reads.reviewLinks, &SongWorkspaceModel::reviewLinksChanged);
    publish(d->m_feedback, co_await reads.feedback, &SongWorkspaceModel::feedbackChanged);
    // What is typed after a draft was made is carried onto the document the writer chooses from it.
    if (intake && intake->adoption && intake->adoption->draft())
        d->m_conflictBases.insert(intake->adoption->draft()->id, intake->adoption->song().document);
    publishConflicts(co_await reads.conflicts);
}

void SongWorkspaceModel::settleAfterRead(quint64 editsAtPublish)
{
    const QList<SongSection> sections = d->m_song ? d->m_song->document.sections() : QList<SongSection>{};
    const bool selectionGone = d->m_song && std::none_of(sections.cbegin(), sections.cend(), [&](const SongSection& s) {
                                   return s.id == d->m_activeSectionID;
                               });
    if (!d->m_activeSectionID || selectionGone)
        setActiveSectionID(sections.isEmpty() ? std::nullopt : std::optional(sections.first().id));

    // An edit made during the reads is not in the catalogue yet: its own save reports it.
    if (d->m_song && d->m_editCount == editsAtPublish) setSaveState(LocalSaveState::saved(d->m_song->revision));

    if (const auto session = d->m_song ? d->m_song->activeSongwritingSession() : std::nullopt) {
        const SongwritingSessionSummary summary = ProfessionalSessionLogic::summary(
            *session, *d->m_song, d->m_takes, d->m_versions, d->m_contributors, {}, SessionHandoffIntent::undecided);
        setSelectedSessionTakeIDs(QSet<QUuid>(summary.recordedTakeIDs.cbegin(), summary.recordedTakeIDs.cend()));
    }
}

QCoro::Task<> SongWorkspaceModel::mergeRemoteFeedback()
{
    if (!d->m_cloudConfiguration || !queuesForSync()) co_return;
    const auto reviews = d->m_cloudServices->makeReviewService(*d->m_cloudConfiguration);
    const QList<ReviewFeedback> remote = co_await reviews->feedback(d->m_songID);
    for (const ReviewFeedback& item : remote) co_await d->m_repository->saveFeedback(item);
    publish(d->m_feedback, co_await d->m_repository->feedback(d->m_songID), &SongWorkspaceModel::feedbackChanged);
}

QCoro::Task<bool> SongWorkspaceModel::rewriteInTurn(std::function<QCoro::Task<SongRecordChange>()> rewrite,
                                                    bool savesEditsFirst)
{
    auto turn = countedInTurn([this, rewrite = std::move(rewrite), savesEditsFirst]() -> QCoro::Task<bool> {
        if (d->m_ended) co_return false;
        const std::optional<SongRecord> lastRead = d->m_baseSong;
        const std::optional<ZoduzeProjectPackageMark> markRead = d->m_packageMark.get();
        co_await saveInTurn();
        if (savesEditsFirst && d->m_saveState.kind == LocalSaveState::Kind::failed) co_return false;
        if (!savesEditsFirst && d->m_baseSong != lastRead) {
            // The package is being replaced: what was just written to it is carried onto its replacement as
            // well, like an edit not written yet, whatever that save left (an edit typed while it wrote
            // leaves the song unsaved, and that edit goes on from the same base). The replacement is told from
            // the save the window had read, which that edit went on from.
            d->m_baseSong = lastRead;
            d->m_packageMark = markRead;
            if (d->m_saveState.kind == LocalSaveState::Kind::saved) setSaveState(LocalSaveState::unsaved());
        }
        // Edits not written yet go on like edits made during the rewrite: onto the song it leaves.
        const bool keepsUnwrittenEdits = d->m_saveState.kind != LocalSaveState::Kind::saved;
        const quint64 editsBefore = d->m_editCount;
        std::exception_ptr failure;
        SongRecordChange change;
        try {
            QCoro::Task<SongRecordChange> rewriting = rewrite();
            change = co_await rewriting;
        } catch (...) {
            failure = std::current_exception();
        }
        if ((d->m_editCount == editsBefore && !keepsUnwrittenEdits) || !d->m_song) {
            co_await readInTurn();
        } else {
            // The writer typed while the rewrite ran, on the song as it was before it. The edits stay, the
            // rewrite's change is made on them as well, and both are saved together with the lists the
            // rewrite left in the catalogue (a save with the lists of before would drop what it added).
            if (change && !failure) {
                SongRecord song = *d->m_song;
                change(song);
                setSong(std::move(song));
            }
            co_await readInTurn();
            co_await saveInTurn();
        }
        if (failure) std::rethrow_exception(failure);
        co_return true;
    });
    co_return co_await turn;
}

QCoro::Task<> SongWorkspaceModel::endForDeletedSong()
{
    const RunningOperation running(*this);
    // From here on no edit is taken and no save starts; a save already under way ends before the song goes,
    // so nothing of it arrives after the deletion.
    d->m_ended = true;
    d->m_saveTimer.stop();
    d->m_syncTimer.stop();
    if (d->m_realtimeWatch) d->m_realtimeWatch->cancel();
    auto turn = enqueue([]() -> QCoro::Task<> { co_return; });
    co_await turn;
    emit ended();
}

QCoro::Task<> SongWorkspaceModel::refreshCacheFromProjectIfPresent(std::optional<PackageIntake>& intake)
{
    const std::optional<LocalProjectLocation> location = co_await d->m_repository->projectLocation(d->m_songID);
    const std::optional<QString> path = location ? std::optional(location->packagePath) : std::nullopt;
    d->m_loadedPackagePath = path;
    d->m_hasReadPackageLocation = true;
    if (!path) {
        d->m_packageMark.reset();
        d->m_markedPackagePath.reset();
        co_return;
    }
    if (!QFileInfo::exists(*path)) throw LocalProjectAccessError::projectFileUnavailable(*path);

    // A package still as the catalogue took it in (opening the song did so a moment ago) is not read again:
    // only its mark is.
    ZoduzeOpenedProject opened;
    try {
        opened = co_await d->m_projectStore->readForOpening(*path, d->m_songID, location->packageStamp,
                                                            d->m_audioStore->rootPath());
    } catch (const ZoduzeProjectPackageError& error) {
        // Another song's package where this one's should be is not this song's file: caching it would let
        // the next save write over that other song.
        if (error.kind() != ZoduzeProjectPackageError::Kind::unexpectedSongID) throw;
        throw LocalProjectAccessError::projectFileUnavailable(*path);
    }
    if (opened.project) {
        ZoduzeProjectV1& project = *opened.project;
        QList<SongTake> takes = co_await d->m_audioStore->restoreProjectOriginals(*path, project.takes);
        // Decided against this window's song as it stands now, with the save it last read or wrote; a window
        // without a song yet leaves the decision to the catalogue's copy.
        intake = PackageIntake{};
        std::optional<WindowHeldSong> window;
        if (d->m_song) {
            intake->held = d->m_song;
            intake->editsWhenHeld = d->m_editCount;
            window = WindowHeldSong{*d->m_song,
                                    d->m_packageMark ? internal::saveMarkOf(*d->m_packageMark) : SongSaveMark{}};
        }
        // None of it queued for the cloud: the package is only cached here. Records the package does not
        // carry stay in the catalogue.
        PackageArrival arrival{std::move(project), std::move(takes), internal::saveMarkOf(opened.mark), *path,
                               opened.stamp};
        QFuture<std::optional<SongAdoption>> adopting = d->m_repository->adoptPackage(std::move(arrival),
                                                                                      std::move(window));
        intake->adoption = co_await adopting;
    } else if (opened.stamp && opened.stamp != location->packageStamp) {
        // The stamp remembered right after a save is traded for a plainer one once that save has settled, so that
        // the next look at the package need not read the files that save wrote.
        d->m_repository->rememberPackageStamp(d->m_songID, *path, opened.stamp);
    }
    d->m_packageMark = opened.mark;
    d->m_markedPackagePath = path;
}

void SongWorkspaceModel::startRealtimeInvalidation()
{
    if (!d->m_cloudConfiguration || !queuesForSync()) return;
    try {
        d->m_realtimeService = d->m_cloudServices->makeInvalidationService(*d->m_cloudConfiguration);
    } catch (...) {
        return;  // the workspace works on without the listener
    }
    if (d->m_realtimeWatch) d->m_realtimeWatch->cancel();
    // The service may call back on its own thread; the reload runs on the workspace's.
    d->m_realtimeWatch = d->m_realtimeService->watch(d->m_songID, [workspace = QPointer(this)] {
        auto done = std::make_shared<QPromise<void>>();
        done->start();
        QFuture<void> future = done->future();
        if (!workspace) {
            done->finish();
            return future;
        }
        QMetaObject::invokeMethod(
            workspace.data(), [workspace, done] { workspace->synchronizeAndReload(done); }, Qt::QueuedConnection);
        return future;
    });
}

QCoro::Task<> SongWorkspaceModel::synchronizeAndReload(std::shared_ptr<QPromise<void>> done)
{
    const RunningOperation running(*this);
    if (d->m_syncEngine && !d->m_releasing) {
        co_await d->m_syncEngine->synchronize();
        co_await load();
    }
    done->finish();
}

}  // namespace zoduze
