// Loading a song: the registered package re-seeds the catalogue, then the catalogue's records are published.
#include "Domain/Song/SongRecordMerger.h"
#include "Domain/Writing/ProfessionalSessionLogic.h"
#include "Models/Workspace/LocalProjectAccessError.h"
#include "Models/Workspace/SongWorkspaceModel.h"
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
    ++m_pendingLoads;
    setIsLoading(true);
    if (const std::shared_ptr<OneShotGate> waiting = m_waitingLoad) {
        // A load that has not begun yet will read everything after this request: share its result.
        co_await waiting->opened();
    } else {
        const auto gate = std::make_shared<OneShotGate>();
        m_waitingLoad = gate;
        auto turn = enqueue([this, gate]() -> QCoro::Task<> {
            if (m_waitingLoad == gate) m_waitingLoad.reset();
            co_await loadInTurn();
        });
        co_await turn;
        gate->open();
    }
    if (--m_pendingLoads == 0) setIsLoading(false);
}

QCoro::Task<> SongWorkspaceModel::loadInTurn()
{
    if (m_ended) co_return;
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

            // All nine reads are asked for at once; the catalogue serves them in this order.
            auto song = m_repository->song(m_songID);
            auto takes = m_repository->takes(m_songID);
            auto versions = m_repository->versions(m_songID);
            auto contributors = m_repository->contributors(m_songID);
            auto members = m_repository->members(m_songID);
            auto splitProposals = m_repository->splitProposals(m_songID);
            auto reviewLinks = m_repository->reviewLinks(m_songID);
            auto feedback = m_repository->feedback(m_songID);
            auto conflicts = m_repository->conflicts(m_songID);

            std::optional<SongRecord> loaded = co_await song;
            // Another copy of the package came in and was taken in through the one decision against this window's
            // song (unwritten edits included), or against the catalogue's when the window had none yet: the song is
            // what the decision kept, and what the package lacks of it is saved there. Edits typed while the decision
            // was made go on from the song it was made against.
            bool keepsSong = false;
            if (intake && intake->adoption) {
                const SongAdoption& adoption = *intake->adoption;
                m_baseSong = adoption.arriving().song;
                SongRecord kept = adoption.song();
                const bool editedMeanwhile = intake->held && m_song && m_editCount != intake->editsWhenHeld;
                if (editedMeanwhile) kept = SongRecordMerger::rebase(*intake->held, *m_song, kept).song;
                setSong(std::move(kept));
                if (adoption.writesBack() || editedMeanwhile) {
                    keepsSong = true;
                    // A save that failed stays shown as failed until one gets through.
                    if (m_saveState.kind != LocalSaveState::Kind::failed) setSaveState(LocalSaveState::unsaved());
                    scheduleSave();
                }
            } else if (m_saveState.kind == LocalSaveState::Kind::saved || !m_song) {
                m_baseSong = loaded;
                setSong(std::move(loaded));
            } else {
                // A song whose last save failed, or that was edited while this load ran, holds edits the catalogue
                // lacks: they stay, carried onto whatever else changed the catalogue's song meanwhile.
                keepsSong = true;
                if (loaded && m_baseSong && *loaded != *m_baseSong) {
                    SongRecord carried = SongRecordMerger::rebase(*m_baseSong, *m_song, *loaded).song;
                    carried.revision = std::max(loaded->revision, m_song->revision);
                    m_baseSong = std::move(loaded);
                    setSong(std::move(carried));
                }
            }
            const quint64 editsAtPublish = m_editCount;
            publish(m_takes, co_await takes, &SongWorkspaceModel::takesChanged);
            publish(m_versions, co_await versions, &SongWorkspaceModel::versionsChanged);
            publish(m_contributors, co_await contributors, &SongWorkspaceModel::contributorsChanged);
            publish(m_members, co_await members, &SongWorkspaceModel::membersChanged);
            publish(m_splitProposals, co_await splitProposals, &SongWorkspaceModel::splitProposalsChanged);
            publish(m_reviewLinks, co_await reviewLinks, &SongWorkspaceModel::reviewLinksChanged);
            publish(m_feedback, co_await feedback, &SongWorkspaceModel::feedbackChanged);
            // What is typed after a draft was made is carried onto the document the writer chooses from it.
            if (intake && intake->adoption && intake->adoption->draft())
                m_conflictBases.insert(intake->adoption->draft()->id, intake->adoption->song().document);
            publishConflicts(co_await conflicts);
            if (keepsSong) co_return;

            const QList<SongSection> sections = m_song ? m_song->document.sections() : QList<SongSection>{};
            const bool selectionGone = m_song
                && std::none_of(sections.cbegin(), sections.cend(),
                                [&](const SongSection& s) { return s.id == m_activeSectionID; });
            if (!m_activeSectionID || selectionGone)
                setActiveSectionID(sections.isEmpty() ? std::nullopt : std::optional(sections.first().id));

            // An edit made during the reads is not in the catalogue yet: its own save reports it.
            if (m_song && m_editCount == editsAtPublish) setSaveState(LocalSaveState::saved(m_song->revision));

            if (const auto session = m_song ? m_song->activeSongwritingSession() : std::nullopt) {
                const SongwritingSessionSummary summary = ProfessionalSessionLogic::summary(
                    *session, *m_song, m_takes, m_versions, m_contributors, {}, SessionHandoffIntent::undecided);
                setSelectedSessionTakeIDs(
                    QSet<QUuid>(summary.recordedTakeIDs.cbegin(), summary.recordedTakeIDs.cend()));
            }

            if (m_cloudConfiguration && queuesForSync()) {
                const auto reviews = m_cloudServices->makeReviewService(*m_cloudConfiguration);
                const QList<ReviewFeedback> remote = co_await reviews->feedback(m_songID);
                for (const ReviewFeedback& item : remote) co_await m_repository->saveFeedback(item);
                publish(m_feedback, co_await m_repository->feedback(m_songID), &SongWorkspaceModel::feedbackChanged);
            }
        },
        std::move(onFailure));
    co_await reading;
}

QCoro::Task<bool> SongWorkspaceModel::rewriteInTurn(std::function<QCoro::Task<SongRecordChange>()> rewrite,
                                                    bool savesEditsFirst)
{
    auto turn = countedInTurn([this, rewrite = std::move(rewrite), savesEditsFirst]() -> QCoro::Task<bool> {
        if (m_ended) co_return false;
        const std::optional<SongRecord> lastRead = m_baseSong;
        const std::optional<ZoduzeProjectPackageMark> markRead = m_packageMark.get();
        co_await saveInTurn();
        if (savesEditsFirst && m_saveState.kind == LocalSaveState::Kind::failed) co_return false;
        if (!savesEditsFirst && m_baseSong != lastRead) {
            // The package is being replaced: what was just written to it is carried onto its replacement as
            // well, like an edit not written yet, whatever that save left (an edit typed while it wrote
            // leaves the song unsaved, and that edit goes on from the same base). The replacement is told from
            // the save the window had read, which that edit went on from.
            m_baseSong = lastRead;
            m_packageMark = markRead;
            if (m_saveState.kind == LocalSaveState::Kind::saved) setSaveState(LocalSaveState::unsaved());
        }
        // Edits not written yet go on like edits made during the rewrite: onto the song it leaves.
        const bool keepsUnwrittenEdits = m_saveState.kind != LocalSaveState::Kind::saved;
        const quint64 editsBefore = m_editCount;
        std::exception_ptr failure;
        SongRecordChange change;
        try {
            QCoro::Task<SongRecordChange> rewriting = rewrite();
            change = co_await rewriting;
        } catch (...) {
            failure = std::current_exception();
        }
        if ((m_editCount == editsBefore && !keepsUnwrittenEdits) || !m_song) {
            co_await readInTurn();
        } else {
            // The writer typed while the rewrite ran, on the song as it was before it. The edits stay, the
            // rewrite's change is made on them as well, and both are saved together with the lists the
            // rewrite left in the catalogue (a save with the lists of before would drop what it added).
            if (change && !failure) {
                SongRecord song = *m_song;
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
    m_ended = true;
    m_saveTimer.stop();
    m_syncTimer.stop();
    if (m_realtimeWatch) m_realtimeWatch->cancel();
    auto turn = enqueue([]() -> QCoro::Task<> { co_return; });
    co_await turn;
    emit ended();
}

QCoro::Task<> SongWorkspaceModel::refreshCacheFromProjectIfPresent(std::optional<PackageIntake>& intake)
{
    const std::optional<LocalProjectLocation> location = co_await m_repository->projectLocation(m_songID);
    const std::optional<QString> path = location ? std::optional(location->packagePath) : std::nullopt;
    m_loadedPackagePath = path;
    m_hasReadPackageLocation = true;
    if (!path) {
        m_packageMark.reset();
        m_markedPackagePath.reset();
        co_return;
    }
    if (!QFileInfo::exists(*path)) throw LocalProjectAccessError::projectFileUnavailable(*path);

    // A package still as the catalogue took it in (opening the song did so a moment ago) is not read again:
    // only its mark is.
    ZoduzeOpenedProject opened;
    try {
        opened = co_await m_projectStore->readForOpening(*path, m_songID, location->packageStamp,
                                                         m_audioStore->rootPath());
    } catch (const ZoduzeProjectPackageError& error) {
        // Another song's package where this one's should be is not this song's file: caching it would let
        // the next save write over that other song.
        if (error.kind() != ZoduzeProjectPackageError::Kind::unexpectedSongID) throw;
        throw LocalProjectAccessError::projectFileUnavailable(*path);
    }
    if (opened.project) {
        ZoduzeProjectV1& project = *opened.project;
        // The writer owns every song kept in a package on this machine, whatever role the package recorded.
        project.song.currentRole = SongRole::owner;
        QList<SongTake> takes = co_await m_audioStore->restoreProjectOriginals(*path, project.takes);
        // Decided against this window's song as it stands now, with the save it last read or wrote; a window
        // without a song yet leaves the decision to the catalogue's copy.
        intake = PackageIntake{};
        std::optional<WindowHeldSong> window;
        if (m_song) {
            intake->held = m_song;
            intake->editsWhenHeld = m_editCount;
            window = WindowHeldSong{*m_song, m_packageMark ? internal::saveMarkOf(*m_packageMark) : SongSaveMark{}};
        }
        // None of it queued for the cloud: the package is only cached here. Records the package does not
        // carry stay in the catalogue.
        PackageArrival arrival{std::move(project), std::move(takes), internal::saveMarkOf(opened.mark), *path,
                               opened.stamp};
        QFuture<std::optional<SongAdoption>> adopting = m_repository->adoptPackage(std::move(arrival),
                                                                                   std::move(window));
        intake->adoption = co_await adopting;
    }
    m_packageMark = opened.mark;
    m_markedPackagePath = path;
}

void SongWorkspaceModel::startRealtimeInvalidation()
{
    if (!m_cloudConfiguration || !queuesForSync()) return;
    try {
        m_realtimeService = m_cloudServices->makeInvalidationService(*m_cloudConfiguration);
    } catch (...) {
        return;  // the workspace works on without the listener
    }
    if (m_realtimeWatch) m_realtimeWatch->cancel();
    // The service may call back on its own thread; the reload runs on the workspace's.
    m_realtimeWatch = m_realtimeService->watch(m_songID, [workspace = QPointer(this)] {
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
    if (m_syncEngine && !m_releasing) {
        co_await m_syncEngine->synchronize();
        co_await load();
    }
    done->finish();
}

}  // namespace zoduze
