// The library lists: the songs and ideas of the current queries, which songs have a project package, the
// interrupted recordings, and the two once-per-run reconciliations of the catalogue with the packages on
// disk, which are the source of truth.
#include "Domain/Ideas/IdeaLogic.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/AppModel/internal/ContextAwait.h"
#include "Models/AppModel/internal/StudioAppModelPrivate.h"
#include "Models/internal/ErrorText.h"
#include "Models/internal/PackageSaves.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>

namespace zoduze {

namespace {

// The reads queued on the catalogue behind one that failed cannot be called back: they are let end, and what
// they found is dropped.
template <typename First, typename Second>
QCoro::Task<> letReadsEnd(StudioAppModel* model, QFuture<First> first, QFuture<Second> second)
{
    try {
        co_await internal::awaitWhileAlive(model, first);
    } catch (...) {
    }
    try {
        co_await internal::awaitWhileAlive(model, second);
    } catch (...) {
    }
}

}  // namespace

QCoro::Task<bool> StudioAppModel::refreshLibrary()
{
    // Its end is announced by `idle()` even when every read was at hand at once.
    const RunningOperation running(*this);
    const bool listed = co_await listLibrary();
    if (listed) co_await lookForProjectPackages();
    co_return listed;
}

StudioAppModel::Private::LibraryReads StudioAppModel::Private::startLibraryReads()
{
    // A listing lands only while no later one has started, so an older query's answer never replaces a newer
    // one's on screen; the catalogue ends a replaced listing's reads early.
    LibraryReads reads;
    reads.number = ++*m_latestLibraryListing;
    reads.query = m_query;
    reads.includeArchivedIdeas = m_includeArchivedIdeas;
    reads.wantsEverySong = std::make_shared<std::atomic_bool>(true);
    const std::function<bool()> isLatest = [latest = m_latestLibraryListing, number = reads.number] {
        return latest->load() == number;
    };
    reads.songs = m_repository->listSongRows(reads.query, firstSongPage, isLatest);
    reads.ideas = m_repository->listIdeas(IdeaLibraryQuery{reads.query.search, reads.includeArchivedIdeas});
    reads.marks = m_repository->projectFileMarks();
    // Every song is read right behind them and comes in slices while it is read; a page that was not full
    // already holds every song, and the read ends.
    reads.everySong = m_repository->listSongRowsInParts(
        reads.query, songSlice,
        [isLatest, wantsEverySong = reads.wantsEverySong] { return wantsEverySong->load() && isLatest(); });
    return reads;
}

bool StudioAppModel::Private::stillAnswers(const LibraryReads& reads) const
{
    return reads.number == m_latestLibraryListing->load() && reads.query == m_query
        && reads.includeArchivedIdeas == m_includeArchivedIdeas;
}

QCoro::Task<bool> StudioAppModel::listLibrary()
{
    if (!d->m_repository) co_return false;
    // The songs come in two reads: a page that fills the window at once, then every song (only when the page
    // was full). The reads start now, with the queries as they are now, unless those queued as the model was
    // made still answer them.
    std::optional<Private::LibraryReads> early = std::exchange(d->m_earlyListing, std::nullopt);
    const Private::LibraryReads reads = early && d->stillAnswers(*early) ? std::move(*early) : d->startLibraryReads();
    const std::function<bool()> isLatest = [latest = d->m_latestLibraryListing, listingNumber = reads.number] {
        return latest->load() == listingNumber;
    };
    const QFuture<QList<SongListingRow>>& songsRead = reads.songs;
    const QFuture<QList<IdeaRecordV1>>& ideasRead = reads.ideas;
    const QFuture<ProjectFileMarks>& marksRead = reads.marks;
    const QFuture<SongListingPart>& everySongRead = reads.everySong;
    const std::shared_ptr<std::atomic_bool>& wantsEverySong = reads.wantsEverySong;
    bool replaced = false;
    auto listing = guarded([&]() -> QCoro::Task<> {
        std::exception_ptr songsFailure;
        QList<SongListingRow> songs;
        try {
            songs = co_await internal::awaitWhileAlive(this, songsRead);
        } catch (...) {
            songsFailure = std::current_exception();
        }
        if (songsFailure) {
            co_await letReadsEnd(this, ideasRead, marksRead);
            if (!isLatest()) {
                replaced = true;
                co_return;
            }
            std::rethrow_exception(songsFailure);
        }
        if (!isLatest()) {
            replaced = true;
            co_return;
        }
        const bool hasMoreSongs = songs.size() >= Private::firstSongPage;
        if (!hasMoreSongs) wantsEverySong->store(false);
        // The songs go on screen before the ideas are in; a longer list shown that begins with them stays
        // whole until every song is in, rather than shrinking to a page and growing back.
        const bool shownBeginsWithPage = hasMoreSongs && d->m_songs.size() > songs.size()
            && std::equal(songs.cbegin(), songs.cend(), d->m_songs.cbegin());
        if (!shownBeginsWithPage) assign(d->m_songs, std::move(songs), &StudioAppModel::songsChanged);
        QList<IdeaRecordV1> ideas = co_await internal::awaitWhileAlive(this, ideasRead);
        if (!isLatest()) {
            replaced = true;
            co_return;
        }
        assign(d->m_ideas, std::move(ideas), &StudioAppModel::ideasChanged);
        ProjectFileMarks marks = co_await internal::awaitWhileAlive(this, marksRead);
        if (!isLatest()) {
            replaced = true;
            co_return;
        }
        // What was missing when the disk was last asked stays so until it is asked again.
        QSet<QUuid> unavailable = d->m_unavailableProjectSongIDs;
        unavailable.intersect(marks.withPackages);
        publishProjectSets(std::move(marks), std::move(unavailable));
        if (!hasMoreSongs) co_return;
        replaced = !co_await publishEverySong(everySongRead, isLatest);
    });
    const bool listed = co_await listing;
    // A replaced listing leaves the rest of the refresh to the listing that replaced it.
    co_return listed && !replaced;
}

QCoro::Task<bool> StudioAppModel::publishEverySong(QFuture<SongListingPart> parts, std::function<bool()> isLatest)
{
    // The songs shown are the new list's first `listed` songs, followed, until `extending`, by songs the new
    // list may still part from.
    qsizetype listed = 0;
    bool extending = false;
    int taken = 0;
    for (;;) {
        co_await internal::moreResultsWhileAlive(this, parts, taken);
        if (!isLatest()) co_return false;
        if (parts.resultCount() <= taken) {
            if (parts.isFinished()) break;
            continue;
        }
        const SongListingPart part = parts.resultAt(taken++);
        if (part.failure) std::rethrow_exception(part.failure);
        if (part.restarts) {
            listed = 0;
            extending = false;
        }
        // Room for the whole list at once: a long list outgrowing its room would be moved whole within one
        // turn of the event loop.
        if (d->m_songs.capacity() < part.listAtMost) d->m_songs.reserve(part.listAtMost);
        // A slice per turn of the event loop, whether it is compared with the songs shown or added to them.
        for (qsizetype index = 0; index < part.rows.size();) {
            const qsizetype end = std::min(index + songSlice, part.rows.size());
            bool parted = false;
            if (!extending) {
                while (index < end && listed < d->m_songs.size() && d->m_songs.at(listed) == part.rows.at(index)) {
                    ++index;
                    ++listed;
                }
                // Where the new list parts from the songs shown, they end and its songs follow.
                parted = index < end && listed < d->m_songs.size();
                if (parted) d->m_songs.resize(listed);
                extending = listed == d->m_songs.size();
            }
            if (extending && index < end) {
                for (; index < end; ++index, ++listed) d->m_songs.append(part.rows.at(index));
                if (parted) emit songsChanged();
                else emit songsExtended();
            }
            co_await internal::nextTurnWhileAlive(this);
            if (!isLatest()) co_return false;
        }
    }
    // A new list shorter than the songs shown, which began with it.
    if (listed < d->m_songs.size()) {
        d->m_songs.resize(listed);
        emit songsChanged();
    }
    co_return true;
}

QCoro::Task<> StudioAppModel::lookForProjectPackages()
{
    if (!d->m_repository) co_return;
    auto looking = guarded([&]() -> QCoro::Task<> {
        // The catalogue's thread looks for the packages: a slow or hung disk must not stall the window.
        const QList<LocalProjectLocation> locations = co_await internal::awaitWhileAlive(
            this, d->m_repository->projectLocationsLookingForPackages());
        ProjectFileMarks marks;
        QSet<QUuid> unavailable;
        for (const LocalProjectLocation& location : locations) {
            marks.withPackages.insert(location.songID);
            if (location.isPinned) marks.pinned.insert(location.songID);
            if (location.packageIsMissing) unavailable.insert(location.songID);
        }
        publishProjectSets(std::move(marks), std::move(unavailable));
    });
    co_await looking;
}

void StudioAppModel::publishProjectSets(ProjectFileMarks marks, QSet<QUuid> unavailable)
{
    for (const QUuid& songID : std::as_const(d->m_unreadableProjectSongIDs))
        if (marks.withPackages.contains(songID)) unavailable.insert(songID);
    assign(d->m_pinnedSongIDs, std::move(marks.pinned), &StudioAppModel::pinnedSongIDsChanged);
    assign(d->m_projectFileSongIDs, std::move(marks.withPackages), &StudioAppModel::projectFileSongIDsChanged);
    assign(d->m_unavailableProjectSongIDs, std::move(unavailable), &StudioAppModel::unavailableProjectSongIDsChanged);
}

void StudioAppModel::noteUnreadablePackage(QUuid songID, bool unreadable)
{
    if (unreadable == d->m_unreadableProjectSongIDs.contains(songID)) return;
    if (unreadable) d->m_unreadableProjectSongIDs.insert(songID);
    else d->m_unreadableProjectSongIDs.remove(songID);
    QSet<QUuid> unavailable = d->m_unavailableProjectSongIDs;
    if (unreadable && d->m_projectFileSongIDs.contains(songID)) unavailable.insert(songID);
    // One that was unreadable and is read now may still be missing for the catalogue: the next look decides.
    if (!unreadable) unavailable.remove(songID);
    assign(d->m_unavailableProjectSongIDs, std::move(unavailable), &StudioAppModel::unavailableProjectSongIDsChanged);
}

void StudioAppModel::scheduleLibraryRefresh()
{
    // Restarting the single-shot timer drops the refresh it had pending. It belongs to the model, so a
    // pending refresh never outlives it.
    d->m_loadTask.start();
}

QCoro::Task<bool> StudioAppModel::refreshLibraryAtOnce()
{
    d->m_loadTask.stop();
    return refreshLibrary();
}

QCoro::Task<> StudioAppModel::reconcileProjectIndex()
{
    if (d->m_didReconcileProjectIndex || !d->m_repository || !d->m_projectStore) co_return;
    d->m_didReconcileProjectIndex = true;
    // Small enough that a save of an open song waits for no more than one batch of reads.
    constexpr qsizetype batchSize = 32;
    const QString failurePrefix = QStringLiteral("Some indexed projects could not be refreshed: ");
    QStringList failures;
    try {
        const QList<LocalProjectLocation> locations = co_await internal::awaitWhileAlive(
            this, d->m_repository->projectLocations());
        QElapsedTimer sinceRefresh;
        sinceRefresh.start();
        bool pendingRefresh = false;
        const std::optional<QString> audioRoot = d->m_audioStore ? std::optional(d->m_audioStore->rootPath())
                                                                 : std::nullopt;
        for (qsizetype start = 0; start < locations.size(); start += batchSize) {
            QList<ZoduzeProjectCheckResult> results = co_await Private::checkProjectBatch(
                this, locations.mid(start, batchSize), audioRoot);
            Private::ProjectArrivals arrivals = Private::sortProjectChecks(this, std::move(results), failures);
            const bool changed = co_await Private::adoptProjectArrivals(this, std::move(arrivals), failures);
            // Often enough that the list follows, seldom enough that listing does not outweigh reading.
            pendingRefresh = pendingRefresh || changed;
            if (pendingRefresh && sinceRefresh.hasExpired(1000)) {
                pendingRefresh = false;
                sinceRefresh.restart();
                co_await refreshLibrary();
            }
        }
        if (pendingRefresh) co_await refreshLibrary();
    } catch (...) {
        failures.append(internal::currentErrorText());
    }
    if (failures.size() == 1) {
        setErrorMessage(failurePrefix + failures.first());
    } else if (!failures.isEmpty()) {
        setErrorMessage(failurePrefix + failures.first()
                        + QStringLiteral(" (and %1 more packages)").arg(failures.size() - 1));
    }
}

QCoro::Task<QList<ZoduzeProjectCheckResult>>
StudioAppModel::Private::checkProjectBatch(StudioAppModel* model, QList<LocalProjectLocation> batch,
                                           std::optional<QString> audioRoot)
{
    // One package at a time, so that a song opened meanwhile has its own package read right after the one
    // under way, not after the whole batch. A song already open has read its package itself.
    QList<ZoduzeProjectCheckResult> results;
    for (const LocalProjectLocation& location : std::as_const(batch)) {
        if (model->d->m_workspaceModels.existingSession(location.songID)) continue;
        QList<ZoduzeProjectCheck> check;
        check.append(ZoduzeProjectCheck{location.songID, location.packagePath, location.packageStamp});
        QList<ZoduzeProjectCheckResult> checked = co_await internal::awaitWhileAlive(
            model, model->d->m_projectStore->checkPackages(std::move(check), audioRoot));
        results.append(std::move(checked));
    }
    co_return results;
}

StudioAppModel::Private::ProjectArrivals
StudioAppModel::Private::sortProjectChecks(StudioAppModel* model, QList<ZoduzeProjectCheckResult> results,
                                           QStringList& failures)
{
    Private& d = *model->d;
    ProjectArrivals arrivals;
    for (ZoduzeProjectCheckResult& result : results) {
        using Outcome = ZoduzeProjectCheckResult::Outcome;
        // A missing package stays registered; the library shows it as unavailable. A damaged one, or one that
        // holds another song, is reported (the sentence names it) and leaves the catalogue's song as it is; the
        // library offers to put that song somewhere else.
        if (result.outcome == Outcome::failed) {
            failures.append(result.failure);
            model->noteUnreadablePackage(result.songID, true);
            continue;
        }
        model->noteUnreadablePackage(result.songID, false);
        if (result.outcome == Outcome::unchanged && result.stamp && !d.m_workspaceModels.existingSession(result.songID))
            d.m_repository->rememberPackageStamp(result.songID, result.packagePath, result.stamp);
        // A package that changed while it was read has no mark of what was read: it is read again when the song
        // is opened, or at the next start.
        if (result.outcome != Outcome::read || !result.project || !result.mark) continue;
        // An open song's workspace saves the package and the catalogue itself; what was read a moment ago may
        // already be older than what it holds.
        if (d.m_workspaceModels.existingSession(result.songID)) continue;
        arrivals.arrivals.append(PackageArrival{std::move(*result.project), std::nullopt,
                                                internal::saveMarkOf(*result.mark), result.packagePath, result.stamp,
                                                true});
        arrivals.marks.append(*result.mark);
    }
    return arrivals;
}

QCoro::Task<bool> StudioAppModel::Private::adoptProjectArrivals(StudioAppModel* model, ProjectArrivals arrivals,
                                                                QStringList& failures)
{
    if (arrivals.arrivals.isEmpty()) co_return false;
    Private& d = *model->d;
    QStringList names;
    QList<std::pair<QUuid, QString>> places;
    for (const PackageArrival& arrival : std::as_const(arrivals.arrivals)) {
        names.append(QFileInfo(arrival.packagePath).fileName());
        places.append({arrival.project.song.id, arrival.packagePath});
    }
    // The whole batch is taken in on the catalogue's thread, each package's song through the one decision
    // against the catalogue's; this thread waits once for it.
    QFuture<QList<PackageAdoptionResult>> adopting = d.m_repository->adoptPackages(std::move(arrivals.arrivals));
    const QList<PackageAdoptionResult> outcomes = co_await internal::awaitWhileAlive(model, adopting);
    bool changed = false;
    for (qsizetype index = 0; index < outcomes.size(); ++index) {
        const PackageAdoptionResult& outcome = outcomes[index];
        try {
            if (outcome.failure) std::rethrow_exception(outcome.failure);
            changed = changed || outcome.adoption.has_value();
            // What the catalogue kept beyond the package goes back into it, as after any copy taken in, unless
            // the song's window opened meanwhile: it then reads the package itself.
            if (outcome.adoption && outcome.adoption->writesBack()
                && !d.m_workspaceModels.existingSession(places[index].first))
                co_await model->writeAdoptedSongBack(places[index].first, places[index].second, arrivals.marks[index]);
        } catch (...) {
            failures.append(names.value(index) + QStringLiteral(": ") + internal::currentErrorText());
        }
    }
    co_return changed;
}

QCoro::Task<> StudioAppModel::reconcileIdeaIndex()
{
    if (d->m_didReconcileIdeaIndex || !d->m_repository || !d->m_ideaStore) co_return;
    d->m_didReconcileIdeaIndex = true;
    try {
        const ZoduzeIdeaListing listing = co_await internal::awaitWhileAlive(this, d->m_ideaStore->allIdeas());
        const QList<IdeaRecordV1> indexed = co_await internal::awaitWhileAlive(
            this, d->m_repository->listIdeas(IdeaLibraryQuery{QString(), true}));
        QHash<QUuid, qsizetype> rowOf;
        for (qsizetype row = 0; row < indexed.size(); ++row) rowOf.insert(indexed[row].id, row);
        bool changed = false;
        QSet<QUuid> packageIDs;
        for (const IdeaRecordV1& idea : listing.ideas) {
            packageIDs.insert(idea.id);
            // Only what differs from its row is written: an unchanged inbox costs no write at all.
            const auto row = rowOf.constFind(idea.id);
            if (row != rowOf.cend() && indexed[*row] == idea) continue;
            QCoro::Task<> takingIn = takeInIdea(idea,
                                                row != rowOf.cend() ? std::optional(indexed[*row]) : std::nullopt);
            co_await takingIn;
            changed = true;
        }
        for (const IdeaRecordV1& idea : indexed) {
            // A package that did not read is damaged, not gone: its row stays so that the idea does not
            // vanish from the inbox while its package is still there to be mended.
            if (packageIDs.contains(idea.id) || QFileInfo::exists(d->m_ideaStore->packagePath(idea.id))) continue;
            co_await internal::awaitWhileAlive(this, d->m_repository->deleteIdea(idea.id));
            changed = true;
        }
        // The library was listed before the packages were read: its ideas follow in place.
        if (changed)
            assign(
                d->m_ideas,
                co_await internal::awaitWhileAlive(
                    this, d->m_repository->listIdeas(IdeaLibraryQuery{d->m_query.search, d->m_includeArchivedIdeas})),
                &StudioAppModel::ideasChanged);
        if (!listing.damagedPackages.isEmpty())
            setErrorMessage(QStringLiteral("Some Ideas could not be refreshed: The idea package at %1 could not be "
                                           "read. %2")
                                .arg(listing.damagedPackages.first().path, listing.damagedPackages.first().message));
    } catch (...) {
        setErrorMessage(QStringLiteral("Some Ideas could not be refreshed: ") + internal::currentErrorText());
    }
}

void StudioAppModel::refreshRecoveryCandidates()
{
    if (!d->m_audioStore) return;
    const QString incoming = d->m_audioStore->incomingPath();
    // The recording still running lies in the same folder; it is in use, not interrupted. The recorder keeps
    // the path of its last recording after it stops, and that file is a finished sketch like any other.
    const std::optional<QString> live = d->m_recorder.isRecording() ? d->m_recorder.recordingPath() : std::nullopt;
    try {
        assign(d->m_recoverableRecordings, AudioFileStore::recoverableRecordings(incoming, live),
               &StudioAppModel::recoverableRecordingsChanged);
        assign(d->m_pendingRecordings, AudioFileStore::pendingRecordings(incoming, live),
               &StudioAppModel::pendingRecordingsChanged);
    } catch (...) {
        setErrorMessage(QStringLiteral("Zoduze could not inspect interrupted recordings: ")
                        + internal::currentErrorText());
    }
}

}  // namespace zoduze
