// A song lives in its project package, the source of truth, and in the catalogue, which caches it for the
// library and the open song. These move a song between the two and hand out the one workspace of a song.
#include "Domain/Song/SongTitle.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/AppModel/internal/ContextAwait.h"
#include "Models/AppModel/internal/StudioAppModelPrivate.h"
#include "Models/AppModel/internal/TaskCompletion.h"
#include "Models/internal/PackageSaves.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageError.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Sync/StudioCloudConfiguration.h"
#include "Sync/StudioCloudServices.h"
#include "Sync/StudioSyncEngine.h"

#include <QDateTime>

#include <limits>

namespace zoduze {

QCoro::Task<ZoduzeProjectV1> StudioAppModel::projectSnapshot(SongRecord song)
{
    const QUuid songID = song.id;
    // One after the other, each in the catalogue's own order.
    QList<SongVersion> versions = co_await internal::awaitWhileAlive(this, d->m_repository->versions(songID));
    QList<SongTake> takes = co_await internal::awaitWhileAlive(this, d->m_repository->takes(songID));
    QList<Contributor> contributors = co_await internal::awaitWhileAlive(this, d->m_repository->contributors(songID));
    QList<SplitProposal> proposals = co_await internal::awaitWhileAlive(this, d->m_repository->splitProposals(songID));
    QList<ReviewFeedback> feedback = co_await internal::awaitWhileAlive(this, d->m_repository->feedback(songID));
    SongConflicts conflicts = co_await internal::awaitWhileAlive(this, d->m_repository->songConflicts(songID));
    co_return ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, songID, std::move(song), std::move(versions),
                                    std::move(takes), std::move(contributors), std::move(proposals),
                                    std::move(feedback), {}, std::nullopt, std::move(conflicts));
}

QCoro::Task<> StudioAppModel::writeProjectSnapshot(SongRecord song)
{
    if (!d->m_repository) co_return;
    const std::optional<QString> packagePath = co_await internal::awaitWhileAlive(
        this, d->m_repository->projectPath(song.id));
    // A song that only the catalogue holds has no package to bring up to date.
    if (!packagePath) co_return;
    ZoduzeProjectV1 snapshot = co_await projectSnapshot(std::move(song));
    co_await internal::awaitWhileAlive(
        this, d->m_projectStore->write(std::move(snapshot), d->m_audioStore->rootPath(), *packagePath));
}

QCoro::Task<std::optional<SongAdoption>>
StudioAppModel::takeIn(PackageArrival arrival, std::optional<ZoduzeProjectPackageMark> mark, bool packageHoldsCopy)
{
    // One call that the catalogue serves in one turn: the song saved once before the rows that hang off it (when it
    // is new) and once after them, the package's location registered and its stamp remembered unless it is to be
    // written again.
    if (!d->m_repository) co_return std::nullopt;
    const QUuid songID = arrival.project.song.id;
    const QString packagePath = arrival.packagePath;
    QFuture<std::optional<SongAdoption>> adopting = d->m_repository->adoptPackage(std::move(arrival));
    std::optional<SongAdoption> adoption = co_await internal::awaitWhileAlive(this, adopting);
    // The catalogue kept text the package lacks (a save that could not reach it, this machine's side of a copy
    // written apart, or a revision it had reached): the package is written again with it.
    if (adoption && (adoption->writesBack() || !packageHoldsCopy)) {
        QCoro::Task<> writing = writeAdoptedSongBack(songID, packagePath, mark);
        co_await writing;
    }
    co_return adoption;
}

QCoro::Task<QList<SongTake>> StudioAppModel::writeAndTakeIn(ZoduzeProjectV1 project,
                                                            std::optional<QList<SongTake>> takes,
                                                            std::optional<QString> audioRoot, QString packagePath)
{
    QFuture<ZoduzeWrittenSong> writing = d->m_projectStore->writeMarkedSong(project, std::move(audioRoot), packagePath,
                                                                            std::nullopt);
    ZoduzeWrittenSong written = co_await internal::awaitWhileAlive(this, writing);
    if (!takes) {
        // In the new package the originals lie under its own take folders; its read-back takes say where, and
        // restoring from those puts the originals into the audio store for its song.
        const ZoduzeProjectV1 read = co_await internal::awaitWhileAlive(this, d->m_projectStore->read(packagePath));
        takes = co_await internal::awaitWhileAlive(this,
                                                   d->m_audioStore->restoreProjectOriginals(packagePath, read.takes));
    }
    PackageArrival arrival{std::move(project), takes, internal::saveMarkOf(written.mark), packagePath,
                           std::move(written.stamp)};
    arrival.registersLocation = true;
    QCoro::Task<std::optional<SongAdoption>> takingIn = takeIn(std::move(arrival), std::move(written.mark));
    co_await takingIn;
    co_return std::move(*takes);
}

QCoro::Task<> StudioAppModel::writeAdoptedSongBack(QUuid songID, QString packagePath,
                                                   std::optional<ZoduzeProjectPackageMark> expected)
{
    std::optional<SongRecord> song = co_await internal::awaitWhileAlive(this, d->m_repository->song(songID));
    // A song at the highest revision cannot be saved again; the catalogue keeps it, and opening it says so.
    if (!song || song->revision == std::numeric_limits<long long>::max()) co_return;
    song->revision += 1;
    song->updatedAt = QDateTime::currentDateTimeUtc();
    ZoduzeProjectV1 snapshot = co_await projectSnapshot(*song);
    ZoduzeWrittenSong written;
    try {
        QFuture<ZoduzeWrittenSong> writing = d->m_projectStore->writeMarkedSong(
            std::move(snapshot), d->m_audioStore->rootPath(), packagePath, std::move(expected));
        written = co_await internal::awaitWhileAlive(this, writing);
    } catch (const ZoduzeProjectPackageError& error) {
        // Another copy took the package's place, or it left: the catalogue keeps the song, and the package is read
        // again (its stamp was not remembered) when the song is next opened or the program next starts.
        if (error.kind() == ZoduzeProjectPackageError::Kind::packageChanged
            || error.kind() == ZoduzeProjectPackageError::Kind::packageMissing)
            co_return;
        throw;
    }
    QFuture<void> keeping = d->m_repository->savePackagedSong(*song, false, written.compactSong,
                                                              internal::saveMarkOf(written.mark));
    co_await internal::awaitWhileAlive(this, keeping);
    co_await internal::awaitWhileAlive(this, d->m_repository->rememberPackageStamp(songID, packagePath, written.stamp));
}

std::shared_ptr<SongWorkspaceModel> StudioAppModel::makeWorkspaceModel(QUuid songID)
{
    if (!d->m_repository) return nullptr;
    return d->m_workspaceModels.session(songID, [&] {
        // Copies, taken once: a later profile change or sign-in does not reach a workspace that exists.
        auto workspace = std::make_shared<SongWorkspaceModel>(
            songID, d->m_repository, d->m_audioStore, d->m_recorder, d->m_playback, d->m_projectStore, d->m_session,
            d->m_localProfile ? std::optional<QUuid>(d->m_localProfile->id) : std::nullopt, localWriterCreditName(),
            localWriterRole(), d->m_cloudConfiguration, d->m_syncEngine, d->m_environment->makeToneOutput,
            d->m_cloudServices);
        workspace->useExportWorker(d->m_exportWorker);
        connect(workspace.get(), &SongWorkspaceModel::cloudAccountRequested, this,
                &StudioAppModel::cloudAccountRequested);
        return workspace;
    });
}

bool StudioAppModel::hasWorkspaceModel(QUuid songID) const
{
    return d->m_workspaceModels.existingSession(songID) != nullptr;
}

QCoro::Task<std::optional<QString>> StudioAppModel::saveOpenWorkspaces()
{
    std::optional<QString> failure;
    for (const std::shared_ptr<SongWorkspaceModel>& workspace : d->m_workspaceModels.liveSessions()) {
        if (workspace->hasEnded()) continue;
        QCoro::Task<bool> saving = workspace->saveImmediately();
        QFuture<bool> saved = internal::completionOf(std::move(saving));
        const bool written = co_await internal::awaitWhileAlive(this, saved);
        // A save that could not reach the package has kept the text in the catalogue; one that failed before it
        // could (the catalogue would not say where the package is) keeps it now.
        if (written || workspace->keepsEveryEdit()) continue;
        QCoro::Task<bool> keeping = workspace->keepInCatalogue();
        QFuture<bool> kept = internal::completionOf(std::move(keeping));
        if (co_await internal::awaitWhileAlive(this, kept) || failure) continue;
        const QString title = workspace->song() ? SongTitle::shown(workspace->song()->title) : SongTitle::untitled;
        failure = QStringLiteral("“%1” could not be saved: %2").arg(title, workspace->saveState().message);
    }
    co_return failure;
}

QCoro::Task<bool> StudioAppModel::keepOpenWorkspacesInCatalogue()
{
    bool everyEditKept = true;
    for (const std::shared_ptr<SongWorkspaceModel>& workspace : d->m_workspaceModels.liveSessions()) {
        if (workspace->keepsEveryEdit()) continue;
        QCoro::Task<bool> keeping = workspace->keepInCatalogue();
        QFuture<bool> kept = internal::completionOf(std::move(keeping));
        everyEditKept = co_await internal::awaitWhileAlive(this, kept) && everyEditKept;
    }
    co_return everyEditKept;
}

}  // namespace zoduze
