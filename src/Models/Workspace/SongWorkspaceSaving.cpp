// Edits and saves: an edit changes the in-memory song at once; a save writes the whole package, then the
// catalogue, at the next revision.
#include "Domain/Song/SongTitle.h"
#include "Models/Workspace/LocalProjectAccessError.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/internal/SongWorkspaceModelPrivate.h"
#include "Models/internal/ErrorText.h"
#include "Models/internal/PackageSaves.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageError.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Sync/StudioSyncEngine.h"

#include <QDateTime>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <limits>

namespace zoduze {

namespace {

bool isSaved(const LocalSaveState& state)
{
    return state.kind == LocalSaveState::Kind::saved;
}

// A list of records an operation changed from `base` to `local`, carried onto `remote`, the list as read again
// from a package that another copy replaced: the items it added or changed put in place (or appended), the
// ones it removed taken out, and every other item as `remote` has it.
template <typename Item>
QList<Item> changesCarriedOnto(const QList<Item>& base, const QList<Item>& local, const QList<Item>& remote)
{
    QList<Item> carried = remote;
    for (const Item& item : local) {
        const auto before = std::find_if(base.cbegin(), base.cend(), [&](const Item& b) { return b.id == item.id; });
        if (before != base.cend() && *before == item) continue;
        const auto there = std::find_if(carried.begin(), carried.end(), [&](const Item& c) { return c.id == item.id; });
        if (there != carried.end()) *there = item;
        else carried.append(item);
    }
    for (const Item& item : base) {
        if (std::none_of(local.cbegin(), local.cend(), [&](const Item& l) { return l.id == item.id; }))
            carried.removeIf([&](const Item& c) { return c.id == item.id; });
    }
    return carried;
}

template <typename Item>
void carryChange(std::optional<QList<Item>>& change, const QList<Item>& base, const QList<Item>& reread)
{
    if (change) change = changesCarriedOnto(base, *change, reread);
}

}  // namespace

void SongWorkspaceModel::updateDocument(const ZoduzeSongDocumentV1& document)
{
    if (!d->m_song || !canEdit() || d->m_ended) return;
    SongRecord song = *d->m_song;
    song.document = document;
    applySongEdit(std::move(song));
}

void SongWorkspaceModel::updateSongTitle(const QString& title)
{
    if (!d->m_song || !canEdit() || d->m_ended) return;
    SongRecord song = *d->m_song;
    // The cut keeps the title within what the catalogue stores; a text whose first character alone is too
    // long for it leaves nothing, and the song needs a title all the same. A title of white space alone is
    // no title either: no sheet could show it.
    song.title = SongTitle::orUntitled(SongTitle::fitted(title));
    applySongEdit(std::move(song));
}

void SongWorkspaceModel::applySongEdit(SongRecord song)
{
    if (d->m_ended) return;
    song.updatedAt = QDateTime::currentDateTimeUtc();
    ++d->m_editCount;
    setSong(std::move(song));
    setSaveState(LocalSaveState::unsaved());
    scheduleSave();
}

void SongWorkspaceModel::scheduleSave()
{
    if (!d->m_releasing && !d->m_ended) d->m_saveTimer.start();
}

void SongWorkspaceModel::holdDeferredSaves()
{
    ++d->m_deferredSaveHolds;
}

void SongWorkspaceModel::releaseDeferredSaves()
{
    if (d->m_deferredSaveHolds == 0 || --d->m_deferredSaveHolds > 0 || !d->m_deferredSaveWaits) return;
    d->m_deferredSaveWaits = false;
    if (!isSaved(d->m_saveState)) {
        scheduleSave();
    } else if (isIdle()) {
        emit idle();
    }
}

SongWorkspaceModel::DeferredSaveHold::DeferredSaveHold(const QList<std::shared_ptr<SongWorkspaceModel>>& workspaces)
{
    for (const std::shared_ptr<SongWorkspaceModel>& workspace : workspaces) {
        workspace->holdDeferredSaves();
        m_workspaces.append(workspace);
    }
}

SongWorkspaceModel::DeferredSaveHold::~DeferredSaveHold()
{
    for (const std::weak_ptr<SongWorkspaceModel>& held : std::as_const(m_workspaces))
        if (const std::shared_ptr<SongWorkspaceModel> workspace = held.lock()) workspace->releaseDeferredSaves();
}

QCoro::Task<> SongWorkspaceModel::saveFromTimer()
{
    if (d->m_deferredSaveHolds > 0) {
        d->m_deferredSaveWaits = true;
        co_return;
    }
    auto turn = countedInTurn([this] { return saveInTurn(); });
    co_await turn;
}

// False when the save failed, its reason in `saveState`.
QCoro::Task<bool> SongWorkspaceModel::saveImmediately()
{
    const RunningOperation running(*this);
    // A saved song may still have a write of another record waiting in the queue (a take's new name, a
    // contributor): the turn comes after it, so a caller that ends the program next does not cut it short.
    if (!isSaved(d->m_saveState)) d->m_saveTimer.stop();
    // Read in the turn: a save that starts after it may fail or succeed on its own.
    auto turn = enqueue([this]() -> QCoro::Task<bool> {
        co_await saveInTurn();
        co_return d->m_saveState.kind != LocalSaveState::Kind::failed;
    });
    co_return co_await turn;
}

QCoro::Task<> SongWorkspaceModel::saveInTurn()
{
    // A save that ran earlier in the queue may already have written everything; a deleted song keeps nothing.
    if (!d->m_song || isSaved(d->m_saveState) || d->m_ended) co_return;
    // This save covers every edit made so far; a debounced one still waiting would only repeat it.
    d->m_saveTimer.stop();
    co_await persistCurrentSong();
}

QCoro::Task<> SongWorkspaceModel::persistCurrentSong()
{
    if (!d->m_song) co_return;
    setSaveState(LocalSaveState::saving());
    // Revisions come from outside files too, so the next one may not exist.
    if (d->m_song->revision == std::numeric_limits<long long>::max()) {
        setSaveState(LocalSaveState::failed(
            QStringLiteral("This song has reached the highest revision number and cannot be saved.")));
        co_return;
    }
    // A package that another copy replaced since this window read it is read again and the edits carried onto it,
    // as when the song moved to another package; a copy that keeps changing under the save ends it as a failure
    // after a few rounds.
    constexpr int replacedPackageRounds = 3;
    SongSave save;
    for (int round = 1;; ++round) {
        QCoro::Task<bool> finding = findPackagePlace(save);
        if (!co_await finding) co_return;
        QCoro::Task<SaveOutcome> writing = writeSave(save);
        const SaveOutcome outcome = co_await writing;
        if (outcome == SaveOutcome::written) break;
        if (outcome != SaveOutcome::replacedMeanwhile || round == replacedPackageRounds) {
            QCoro::Task<> ending = endUnwritten(save, outcome);
            co_await ending;
            co_return;
        }
        QCoro::Task<bool> reading = readAgainForSave(save);
        if (!co_await reading) co_return;
    }
    QCoro::Task<> settling = settleSaved(save);
    co_await settling;
}

QCoro::Task<bool> SongWorkspaceModel::findPackagePlace(SongSave& save)
{
    save.place.reset();
    if (!d->m_hasReadPackageLocation) co_return true;
    const auto saveFailed = [&save] { save.failure = internal::currentErrorText(); };
    std::optional<QString> registered;
    auto asking = internal::guarded(
        [&]() -> QCoro::Task<> { registered = co_await d->m_repository->projectPath(d->m_songID); }, saveFailed);
    if (!co_await asking) {
        setSaveState(LocalSaveState::failed(*save.failure));
        co_return false;
    }
    // The song now lives in another package than the one it was read from: that one is read first, so that this
    // save goes on from it instead of writing an older song over it.
    if (registered == d->m_loadedPackagePath) {
        save.place = registered;
        co_return true;
    }
    QCoro::Task<bool> reading = readAgainForSave(save);
    co_return co_await reading;
}

QCoro::Task<bool> SongWorkspaceModel::readAgainForSave(SongSave& save)
{
    // The edits made so far are carried onto the song as the package holds it now.
    auto reading = readInTurn([&save] { save.failure = internal::currentErrorText(); });
    co_await reading;
    if (!d->m_song || d->m_ended) co_return false;
    if (!save.failure) co_return true;
    QCoro::Task<> ending = endUnwritten(save, SaveOutcome::notWritten);
    co_await ending;
    co_return false;
}

QCoro::Task<SongWorkspaceModel::SaveOutcome> SongWorkspaceModel::writeSave(SongSave& save)
{
    save.edits = d->m_editCount;
    save.song = *d->m_song;
    save.song.revision += 1;
    save.song.updatedAt = QDateTime::currentDateTimeUtc();
    SaveOutcome outcome = SaveOutcome::notWritten;
    auto writing = internal::guarded(
        [&]() -> QCoro::Task<> {
            // The catalogue keeps the song as the package coded it rather than coding it once more.
            ZoduzeWrittenSong written;
            auto writingPackage = writeSongPackage(save.song, save.place, written);
            outcome = co_await writingPackage;
            if (outcome != SaveOutcome::written) co_return;
            outcome = SaveOutcome::notKept;
            save.stamp = std::move(written.stamp);
            // A save that reached the package is kept as the one the catalogue's song comes from, with the song it
            // held: the base of a merge with a copy written apart from it, in this run or a later one.
            if (!written.compactSong.isEmpty() && d->m_packageMark) {
                // The package's stamp goes with the song, in one transaction, as settleSaved would remember it.
                std::optional<PackageStampAt> stamp;
                if (d->m_markedPackagePath && save.stamp) stamp = PackageStampAt{*d->m_markedPackagePath, save.stamp};
                co_await d->m_repository->savePackagedSong(save.song, queuesForSync(), std::move(written.compactSong),
                                                           internal::saveMarkOf(*d->m_packageMark), stamp);
                save.stampKept = stamp.has_value();
            } else {
                co_await d->m_repository->saveCodedSong(save.song, queuesForSync(), std::move(written.compactSong));
            }
            outcome = SaveOutcome::written;
        },
        [&] { save.failure = internal::currentErrorText(); });
    co_await writing;
    co_return outcome;
}

QCoro::Task<> SongWorkspaceModel::endUnwritten(SongSave& save, SaveOutcome outcome)
{
    // The package holds the new revision when only the catalogue failed: the text is on disk.
    if (outcome == SaveOutcome::notKept) {
        setSaveState(LocalSaveState::failed(*save.failure));
        co_return;
    }
    // A save that cannot reach the package (gone, replaced again and again, unreadable, refused by the disk)
    // keeps the song in the catalogue, so that the next start brings the text back; the writer is told what
    // happened to the package. Nothing is made again where a package left: the window keeps the text, and the
    // catalogue keeps it too (at the revision last written) until the package is found again.
    QString reason = outcome == SaveOutcome::gone
        ? LocalProjectAccessError::projectFileUnavailable(d->m_loadedPackagePath.value_or(QString())).message()
        : outcome == SaveOutcome::replacedMeanwhile ? ZoduzeProjectPackageError::packageChanged().message()
                                                    : save.failure.value_or(QString());
    auto keeping = keepInCatalogue();
    if (co_await keeping && outcome != SaveOutcome::gone)
        reason += QStringLiteral(" Your latest text is kept in the library until it can be saved there.");
    setSaveState(LocalSaveState::failed(std::move(reason)));
}

QCoro::Task<> SongWorkspaceModel::settleSaved(SongSave& save)
{
    // The catalogue now holds what the package does: the package's stamp, taken by the write, goes with it, so that
    // the next load of the song, or the next start, reads only the package's mark. Without it they read the package
    // once more.
    if (d->m_markedPackagePath && d->m_packageMark && save.stamp && !save.stampKept) {
        const QString path = *d->m_markedPackagePath;
        auto remembering = internal::guarded(
            [&]() -> QCoro::Task<> { co_await d->m_repository->rememberPackageStamp(d->m_songID, path, save.stamp); },
            [] {});
        co_await remembering;
    }
    // What the package now holds is what later edits are carried onto should it move on.
    d->m_editsKeptInCatalogue.reset();
    d->m_baseSong = save.song;
    if (d->m_editCount == save.edits) {
        setSong(std::move(save.song));
        setSaveState(LocalSaveState::saved(d->m_song->revision));
    } else {
        // Edited while this save wrote: the newer song keeps its edits and takes the revision just written, so
        // its own save writes the one after it.
        SongRecord current = *d->m_song;
        current.revision = save.song.revision;
        setSong(std::move(current));
        setSaveState(LocalSaveState::unsaved());
        scheduleSave();
    }
    scheduleSync();
}

ZoduzeProjectV1 SongWorkspaceModel::packageProject(const SongRecord& song, const ProjectPackageChanges& changes) const
{
    return ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, song.id, song, changes.versions.value_or(d->m_versions),
                                 changes.takes.value_or(d->m_takes), changes.contributors.value_or(d->m_contributors),
                                 changes.splitProposals.value_or(d->m_splitProposals),
                                 changes.feedback.value_or(d->m_feedback), {}, std::nullopt, packagedConflicts());
}

QCoro::Task<> SongWorkspaceModel::writeThrough(ProjectPackageChanges changes, std::function<void()> show,
                                               std::function<QCoro::Task<>()> store,
                                               std::function<QCoro::Task<>()> showStored)
{
    auto writing = writeProjectPackage(std::move(changes));
    co_await writing;
    show();
    QCoro::Task<> storing = store();
    co_await storing;
    QCoro::Task<> showing = showStored();
    co_await showing;
}

QCoro::Task<> SongWorkspaceModel::writeProjectPackage(ProjectPackageChanges changes)
{
    // Like a song save, the write goes only over the package this window last read or wrote there. One that
    // another copy replaced meanwhile (a folder sync, a copy put in its place) is read again and the change
    // carried onto what it holds; one that keeps changing under the write fails it after a few rounds.
    constexpr int replacedPackageRounds = 3;
    for (int round = 1;; ++round) {
        const std::optional<QString> path = co_await d->m_repository->projectPath(d->m_songID);
        if (!path) co_return;
        const std::optional<SongRecord> song = changes.song ? changes.song : d->m_song;
        if (!song) co_return;
        const std::optional<ZoduzeProjectPackageMark> expected = d->m_markedPackagePath == path ? d->m_packageMark.get()
                                                                                                : std::nullopt;
        bool replaced = false;
        try {
            auto writing = d->m_projectStore->writeMarked(packageProject(*song, changes), d->m_audioStore->rootPath(),
                                                          *path, expected);
            d->m_packageMark = co_await writing;
            d->m_markedPackagePath = path;
        } catch (const ZoduzeProjectPackageError& error) {
            if (error.kind() != ZoduzeProjectPackageError::Kind::packageChanged || round == replacedPackageRounds)
                throw;
            replaced = true;
        }
        if (!replaced) co_return;
        const QList<SongVersion> versions = d->m_versions;
        const QList<SongTake> takes = d->m_takes;
        const QList<Contributor> contributors = d->m_contributors;
        const QList<SplitProposal> splitProposals = d->m_splitProposals;
        const QList<ReviewFeedback> feedback = d->m_feedback;
        co_await readInTurn();
        if (!d->m_song || d->m_ended) throw ZoduzeProjectPackageError::packageChanged();
        carryChange(changes.versions, versions, d->m_versions);
        carryChange(changes.takes, takes, d->m_takes);
        carryChange(changes.contributors, contributors, d->m_contributors);
        carryChange(changes.splitProposals, splitProposals, d->m_splitProposals);
        carryChange(changes.feedback, feedback, d->m_feedback);
        // The song goes as the package now holds it; its own edits are carried there by its save.
        if (changes.song) changes.song = d->m_baseSong;
    }
}

QCoro::Task<SongWorkspaceModel::SaveOutcome>
SongWorkspaceModel::writeSongPackage(SongRecord song, std::optional<std::optional<QString>> registered,
                                     ZoduzeWrittenSong& written)
{
    std::optional<QString> path;
    if (registered) path = std::move(*registered);
    else path = co_await d->m_repository->projectPath(d->m_songID);
    if (!path) co_return SaveOutcome::written;
    // A package this window never read or wrote at this place (a first save) is written without a mark.
    const std::optional<ZoduzeProjectPackageMark> expected = d->m_markedPackagePath == path ? d->m_packageMark.get()
                                                                                            : std::nullopt;
    try {
        auto writing = d->m_projectStore->writeMarkedSong(packageProject(song, {}), d->m_audioStore->rootPath(), *path,
                                                          expected);
        written = co_await writing;
        d->m_packageMark = written.mark;
        d->m_markedPackagePath = path;
    } catch (const ZoduzeProjectPackageError& error) {
        if (error.kind() == ZoduzeProjectPackageError::Kind::packageMissing) co_return SaveOutcome::gone;
        if (error.kind() != ZoduzeProjectPackageError::Kind::packageChanged) throw;
        co_return SaveOutcome::replacedMeanwhile;
    }
    co_return SaveOutcome::written;
}

bool SongWorkspaceModel::keepsEveryEdit() const
{
    return isSaved(d->m_saveState) || d->m_ended || !d->m_song || d->m_editsKeptInCatalogue == d->m_editCount;
}

QCoro::Task<bool> SongWorkspaceModel::keepInCatalogue()
{
    const RunningOperation running(*this);
    if (!d->m_song || d->m_ended) co_return false;
    const SongRecord song = *d->m_song;
    const quint64 edits = d->m_editCount;
    const QString path = d->m_loadedPackagePath.value_or(QString());
    auto keeping = internal::guarded(
        [&]() -> QCoro::Task<> {
            co_await d->m_repository->saveSong(song, false);
            // The catalogue's text went on from the package's last save, which it still names as the save it
            // comes from: a copy found later that was made from that save is merged with it rather than taken.
            // The package is read again whenever it is found.
            co_await d->m_repository->rememberPackageStamp(d->m_songID, path, std::nullopt);
        },
        [] {});
    const bool kept = co_await keeping;
    if (kept && !(d->m_editsKeptInCatalogue && *d->m_editsKeptInCatalogue > edits)) d->m_editsKeptInCatalogue = edits;
    co_return kept;
}

void SongWorkspaceModel::scheduleSync()
{
    if (!d->m_syncEngine || d->m_releasing) return;
    d->m_syncTimer.start();
}

QCoro::Task<> SongWorkspaceModel::synchronizeFromTimer()
{
    const RunningOperation running(*this);
    // The report is for the sync screens; nothing here is reloaded after a pass.
    if (d->m_syncEngine) co_await d->m_syncEngine->synchronize();
}

}  // namespace zoduze
