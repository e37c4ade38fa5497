// A song lives in its project package, the source of truth, and in the catalogue, which caches it for the
// library and the open song. These move a song between the two and hand out the one workspace of a song.
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/AppModel/internal/ContextAwait.h"
#include "Models/AppModel/internal/TaskCompletion.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Sync/StudioCloudConfiguration.h"
#include "Sync/StudioCloudServices.h"
#include "Sync/StudioSyncEngine.h"

namespace zoduze {

QCoro::Task<ZoduzeProjectV1> StudioAppModel::projectSnapshot(SongRecord song)
{
    const QUuid songID = song.id;
    // One after the other, each in the catalogue's own order.
    QList<SongVersion> versions = co_await internal::awaitWhileAlive(this, m_repository->versions(songID));
    QList<SongTake> takes = co_await internal::awaitWhileAlive(this, m_repository->takes(songID));
    QList<Contributor> contributors = co_await internal::awaitWhileAlive(this, m_repository->contributors(songID));
    QList<SplitProposal> proposals = co_await internal::awaitWhileAlive(this, m_repository->splitProposals(songID));
    QList<ReviewFeedback> feedback = co_await internal::awaitWhileAlive(this, m_repository->feedback(songID));
    co_return ZoduzeProjectV1::make(zoduzeProjectSchemaVersion, songID, std::move(song), std::move(versions),
                                    std::move(takes), std::move(contributors), std::move(proposals),
                                    std::move(feedback));
}

QCoro::Task<> StudioAppModel::writeProjectSnapshot(SongRecord song)
{
    if (!m_repository) co_return;
    const std::optional<QString> packagePath = co_await internal::awaitWhileAlive(this,
                                                                                  m_repository->projectPath(song.id));
    // A song that only the catalogue holds has no package to bring up to date.
    if (!packagePath) co_return;
    ZoduzeProjectV1 snapshot = co_await projectSnapshot(std::move(song));
    co_await internal::awaitWhileAlive(
        this, m_projectStore->write(std::move(snapshot), m_audioStore->rootPath(), *packagePath));
}

QCoro::Task<> StudioAppModel::cacheProject(ZoduzeProjectV1 project, std::optional<QList<SongTake>> restoredTakes)
{
    // One call that the catalogue serves in one turn: the song saved once before the rows that hang off it
    // (when it is new) and once after them, so that it ends as the package has it. The package's own take
    // list points at originals inside the package; only takes whose audio the store now holds belong in the
    // catalogue.
    if (!m_repository) co_return;
    co_await internal::awaitWhileAlive(this, m_repository->cacheProject(std::move(project), std::move(restoredTakes)));
}

std::shared_ptr<SongWorkspaceModel> StudioAppModel::makeWorkspaceModel(QUuid songID)
{
    if (!m_repository) return nullptr;
    return m_workspaceModels.session(songID, [&] {
        // Copies, taken once: a later profile change or sign-in does not reach a workspace that exists.
        auto workspace = std::make_shared<SongWorkspaceModel>(
            songID, m_repository, m_audioStore, m_recorder, m_playback, m_projectStore, m_session,
            m_localProfile ? std::optional<QUuid>(m_localProfile->id) : std::nullopt, localWriterCreditName(),
            localWriterRole(), m_cloudConfiguration, m_syncEngine, m_environment->makeToneOutput, m_cloudServices);
        workspace->useExportWorker(m_exportWorker);
        connect(workspace.get(), &SongWorkspaceModel::cloudAccountRequested, this,
                &StudioAppModel::cloudAccountRequested);
        return workspace;
    });
}

QCoro::Task<std::optional<QString>> StudioAppModel::saveOpenWorkspaces()
{
    std::optional<QString> failure;
    for (const std::shared_ptr<SongWorkspaceModel>& workspace : m_workspaceModels.liveSessions()) {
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
        const QString title = workspace->song() ? workspace->song()->title : QStringLiteral("Untitled song");
        failure = QStringLiteral("“%1” could not be saved: %2").arg(title, workspace->saveState().message);
    }
    co_return failure;
}

QCoro::Task<bool> StudioAppModel::keepOpenWorkspacesInCatalogue()
{
    bool everyEditKept = true;
    for (const std::shared_ptr<SongWorkspaceModel>& workspace : m_workspaceModels.liveSessions()) {
        if (workspace->keepsEveryEdit()) continue;
        QCoro::Task<bool> keeping = workspace->keepInCatalogue();
        QFuture<bool> kept = internal::completionOf(std::move(keeping));
        everyEditKept = co_await internal::awaitWhileAlive(this, kept) && everyEditKept;
    }
    co_return everyEditKept;
}

}  // namespace zoduze
