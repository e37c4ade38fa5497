#include "Domain/Review/ReviewFeedbackExchange.h"
#include "Foundation/StudioError.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/StudioContentTypes.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Navigation/AppNavigationModel.h"
#include "Shell/ShellController.h"

#include <QFileInfo>
#include <QPointer>

#include <qcoro/qcorosignal.h>

// What comes into the primary window from files: the importers' choices and the files and URLs handed to the
// program. As with the project actions, every wait may outlive the controller, which each coroutine checks
// afterwards.

namespace zoduze {

QCoro::Task<> ShellController::importIdeaPackage(QString packagePath)
{
    QPointer<ShellController> self(this);
    QCoro::Task<std::optional<ZoduzeIdeaImportResult>> importing = m_appModel.importPortableIdea(packagePath);
    const std::optional<ZoduzeIdeaImportResult> result = co_await importing;
    if (!self || !result) co_return;
    m_navigation.selectLibrary(LibraryRoute::ideas());
    openIdea(result->idea);
}

QCoro::Task<> ShellController::stageArchive(QStringList paths)
{
    QPointer<ShellController> self(this);
    QCoro::Task<std::optional<ArchiveIntakeSession>> staging = m_appModel.stageArchiveIntake(paths);
    std::optional<ArchiveIntakeSession> session = co_await staging;
    if (!self) co_return;
    if (session || !m_state.archiveIntakeSession) setArchiveIntakeSession(std::move(session));
}

void ShellController::setArchiveIntakeSession(std::optional<ArchiveIntakeSession> value)
{
    // An imported session's copies are gone already; discarding them again finds nothing.
    const std::optional<ArchiveIntakeSession>& current = m_state.archiveIntakeSession;
    if (current && (!value || value->id != current->id)) m_appModel.discardArchiveIntake(*current);
    change(&ShellState::archiveIntakeSession, std::move(value));
}

ShellController::OpenedURLKind ShellController::openedURLKind(const QUrl& url)
{
    if (!url.isLocalFile()) {
        // Any program of the user can hand the running program a URL; only sign-in redirects are taken.
        return StudioAppModel::isSignInRedirect(url) ? OpenedURLKind::signInRedirect : OpenedURLKind::ignored;
    }
    const QString extension = QFileInfo(url.toLocalFile()).suffix().toLower();
    if (StudioContentTypes::projectPackageExtensions().contains(extension)) return OpenedURLKind::project;
    if (extension == StudioContentTypes::ideaPackageExtension()) return OpenedURLKind::idea;
    if (extension == StudioContentTypes::reviewFeedbackExtension()) return OpenedURLKind::reviewFeedback;
    // A ChordPro file or a song package is imported as a new song, as the song importer does.
    if (StudioContentTypes::chordProExtensions().contains(extension)
        || extension == StudioContentTypes::songPackageExtension())
        return OpenedURLKind::songImport;
    return OpenedURLKind::ignored;
}

QCoro::Task<> ShellController::openURL(QUrl url)
{
    QPointer<ShellController> self(this);
    StudioAppModel& appModel = m_appModel;
    // A launch argument arrives before the catalogue is open, and only then is it known whether storage is
    // blocked.
    while (appModel.isLoading()) {
        co_await qCoro(&appModel, &StudioAppModel::isLoadingChanged);
        if (!self) co_return;
    }
    if (appModel.storageIsBlocked()) co_return;

    switch (openedURLKind(url)) {
    case OpenedURLKind::project: {
        QCoro::Task<> opening = openProjectURL(url);
        co_await opening;
        break;
    }
    case OpenedURLKind::idea: {
        QCoro::Task<> importing = importIdeaPackage(url.toLocalFile());
        co_await importing;
        break;
    }
    case OpenedURLKind::reviewFeedback: {
        QCoro::Task<> importing = importOpenedReviewFeedback(url);
        co_await importing;
        break;
    }
    case OpenedURLKind::songImport: handleSongImportResult(QStringList{url.toLocalFile()}); break;
    case OpenedURLKind::signInRedirect: {
        QCoro::Task<bool> consuming = appModel.consumeAuthCallback(url);
        co_await consuming;
        break;
    }
    case OpenedURLKind::ignored: break;
    }
}

QCoro::Task<> ShellController::importOpenedReviewFeedback(QUrl url)
{
    QPointer<ShellController> self(this);
    StudioAppModel& appModel = m_appModel;
    const QString path = url.toLocalFile();
    try {
        // Bounded read: a file over the limit is refused unread.
        const ReviewFeedbackExchangeV1 exchange = ReviewFeedbackExchangeLogic::decode(
            ReviewFeedbackExchangeLogic::readFile(path));
        const AppRoute& route = m_navigation.route();
        const bool shown = m_workspaceModel && m_workspaceModel->songID() == exchange.songID && route.isProject()
            && route.songID == exchange.songID;
        // A workspace kept from a song the library now hides is entered again, so the imported comments
        // show.
        if (!shown) {
            QCoro::Task<> opening = openIndexedSong(exchange.songID);
            co_await opening;
            if (!self) co_return;
        }
        const std::shared_ptr<SongWorkspaceModel> workspace = m_workspaceModel;
        if (!workspace || workspace->songID() != exchange.songID)
            throw ReviewFeedbackExchangeError(ReviewFeedbackExchangeError::Kind::wrongSong);
        // The same guard as every other change of mode: a song that records stays in Takes, and its
        // feedback waits until the writer opens the file again.
        selectProjectRoute(ProjectRoute::review);
        if (workspace->mode() != WorkspaceMode::review) co_return;
        // Reports its own failures in the workspace's error message.
        QCoro::Task<std::optional<int>> importing = workspace->importReviewFeedback(path);
        co_await importing;
    } catch (const StudioError& error) {
        appModel.setErrorMessage(error.message());
    }
}

QCoro::Task<> ShellController::openFirstSong()
{
    QPointer<ShellController> self(this);
    StudioAppModel& appModel = m_appModel;
    QCoro::Task<bool> refreshing = appModel.refreshLibrary();
    co_await refreshing;
    if (!self || appModel.songs().isEmpty()) co_return;
    QCoro::Task<> opening = openIndexedSong(appModel.songs().first().id);
    co_await opening;
}

}  // namespace zoduze
