// The library lists: the songs and ideas of the current queries, which songs have a project package, the
// interrupted recordings, and the two once-per-run reconciliations of the catalogue with the packages on
// disk, which are the source of truth.
#include "Models/AppModel/StudioAppModel.h"
#include "Models/AppModel/internal/ContextAwait.h"
#include "Models/internal/ErrorText.h"

#include <QFileInfo>

#include <exception>

namespace zoduze {

QCoro::Task<> StudioAppModel::refreshLibrary()
{
    // Its end is announced by `idle()` even when every read was at hand at once.
    const RunningOperation running(*this);
    if (!m_repository) co_return;
    // Both reads start now, with the queries as they are now.
    QFuture<QList<SongRecord>> songsRead = m_repository->listSongs(m_query);
    QFuture<QList<IdeaRecordV1>> ideasRead = m_repository->listIdeas(
        IdeaLibraryQuery{m_query.search, m_includeArchivedIdeas});
    try {
        std::exception_ptr songsFailure;
        QList<SongRecord> songs;
        try {
            songs = co_await internal::awaitWhileAlive(this, songsRead);
        } catch (...) {
            songsFailure = std::current_exception();
        }
        if (songsFailure) {
            // The ideas read is already queued on the catalogue and cannot be called back: let it end, and
            // drop what it found.
            try {
                co_await internal::awaitWhileAlive(this, ideasRead);
            } catch (...) {
            }
            std::rethrow_exception(songsFailure);
        }
        // The songs go on screen before the ideas are in.
        assign(m_songs, std::move(songs), &StudioAppModel::songsChanged);
        assign(m_ideas, co_await internal::awaitWhileAlive(this, ideasRead), &StudioAppModel::ideasChanged);

        const QList<LocalProjectLocation> locations = co_await internal::awaitWhileAlive(
            this, m_repository->projectLocations());
        QSet<QUuid> pinned;
        QSet<QUuid> withFiles;
        QSet<QUuid> unavailable;
        for (const LocalProjectLocation& location : locations) {
            withFiles.insert(location.songID);
            if (location.isPinned) pinned.insert(location.songID);
            if (!QFileInfo::exists(location.packagePath)) unavailable.insert(location.songID);
        }
        assign(m_pinnedSongIDs, std::move(pinned), &StudioAppModel::pinnedSongIDsChanged);
        assign(m_projectFileSongIDs, std::move(withFiles), &StudioAppModel::projectFileSongIDsChanged);
        assign(m_unavailableProjectSongIDs, std::move(unavailable), &StudioAppModel::unavailableProjectSongIDsChanged);
    } catch (...) {
        reportFailure();
    }
}

void StudioAppModel::scheduleLibraryRefresh()
{
    // Restarting the single-shot timer drops the refresh it had pending. It belongs to the model, so a
    // pending refresh never outlives it.
    m_loadTask.start();
}

QCoro::Task<> StudioAppModel::reconcileProjectIndex()
{
    if (m_didReconcileProjectIndex || !m_repository) co_return;
    m_didReconcileProjectIndex = true;
    try {
        const QList<LocalProjectLocation> locations = co_await internal::awaitWhileAlive(
            this, m_repository->projectLocations());
        for (const LocalProjectLocation& location : locations) {
            // A missing package stays registered; the library shows it as unavailable.
            if (!QFileInfo::exists(location.packagePath)) continue;
            ZoduzeProjectV1 project = co_await internal::awaitWhileAlive(this,
                                                                         m_projectStore->read(location.packagePath));
            co_await cacheProject(std::move(project), std::nullopt);
        }
    } catch (...) {
        setErrorMessage(QStringLiteral("Some indexed projects could not be refreshed: ")
                        + internal::currentErrorText());
    }
}

QCoro::Task<> StudioAppModel::reconcileIdeaIndex()
{
    if (m_didReconcileIdeaIndex || !m_repository || !m_ideaStore) co_return;
    m_didReconcileIdeaIndex = true;
    try {
        const ZoduzeIdeaListing listing = co_await internal::awaitWhileAlive(this, m_ideaStore->allIdeas());
        QSet<QUuid> packageIDs;
        for (const IdeaRecordV1& idea : listing.ideas) {
            packageIDs.insert(idea.id);
            co_await internal::awaitWhileAlive(this, m_repository->saveIdea(idea));
        }
        const QList<IdeaRecordV1> indexed = co_await internal::awaitWhileAlive(
            this, m_repository->listIdeas(IdeaLibraryQuery{QString(), true}));
        for (const IdeaRecordV1& idea : indexed) {
            // A package that did not read is damaged, not gone: its row stays so that the idea does not
            // vanish from the inbox while its package is still there to be mended.
            if (packageIDs.contains(idea.id) || QFileInfo::exists(m_ideaStore->packagePath(idea.id))) continue;
            co_await internal::awaitWhileAlive(this, m_repository->deleteIdea(idea.id));
        }
        if (!listing.damagedPackages.isEmpty())
            setErrorMessage(QStringLiteral("Some Ideas could not be refreshed: ")
                            + listing.damagedPackages.first().message);
    } catch (...) {
        setErrorMessage(QStringLiteral("Some Ideas could not be refreshed: ") + internal::currentErrorText());
    }
}

void StudioAppModel::refreshRecoveryCandidates()
{
    if (!m_audioStore) return;
    const QString incoming = m_audioStore->incomingPath();
    // The recording still running lies in the same folder; it is in use, not interrupted. The recorder keeps
    // the path of its last recording after it stops, and that file is a finished sketch like any other.
    const std::optional<QString> live = m_recorder.isRecording() ? m_recorder.recordingPath() : std::nullopt;
    try {
        assign(m_recoverableRecordings, AudioFileStore::recoverableRecordings(incoming, live),
               &StudioAppModel::recoverableRecordingsChanged);
        assign(m_pendingRecordings, AudioFileStore::pendingRecordings(incoming, live),
               &StudioAppModel::pendingRecordingsChanged);
    } catch (...) {
        setErrorMessage(QStringLiteral("Zoduze could not inspect interrupted recordings: ")
                        + internal::currentErrorText());
    }
}

}  // namespace zoduze
