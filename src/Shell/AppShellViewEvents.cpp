#include "Shell/AppShellView.h"

#include "Domain/Coding/JsonCoding.h"
#include "Domain/Review/ReviewFeedbackExchange.h"
#include "Exports/LocalReviewPack.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/StudioError.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Navigation/AppNavigationModel.h"
#include "ProjectFiles/ZoduzeIdeaPackageStore.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Shell/ShellToolbar.h"
#include "Shell/internal/FirstShowWatcher.h"
#include "Sync/StudioCloudConfiguration.h"
#include "Views/Common/CommandRegistry.h"
#include "Views/Common/StudioCommandTable.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace zoduze {

namespace {

constexpr auto seedSongArgument = "--open-seed-song";

}  // namespace

void AppShellView::setUpEventHandling()
{
    m_launchArguments = QCoreApplication::arguments();
    m_pendingRecordingCount = m_appModel.pendingRecordings().size();
    m_profileOnboardingDue = m_appModel.shouldPresentProfileOnboarding();
    m_wasLoading = m_appModel.isLoading();

    registerCommands();
    // What the models and the settings window announce to the program.
    const auto receive = [this](const char* name, std::function<void()> handler) {
        NotificationCenter::defaultCenter().observe(QString::fromLatin1(name), this,
                                                    [this, handler = std::move(handler)](const QVariant&) {
                                                        if (m_appModel.storageIsBlocked()) return;
                                                        handler();
                                                    });
    };
    receive(NotificationName::studioRequestCloudAccount, [this] { setSigningIn(true); });
    receive(NotificationName::studioBetaFeedback, [this] { setShowsBetaFeedback(true); });

    connect(&m_appModel, &StudioAppModel::isLoadingChanged, this, [this] {
        // Start-up finds the interrupted recordings while it still loads: they are offered once it has ended.
        if (m_wasLoading && !m_appModel.isLoading()) offerRecordingRecoveryIfDue();
        m_wasLoading = m_appModel.isLoading();
        runSeedSongTask();
    });
    connect(&m_appModel, &StudioAppModel::pendingRecordingsChanged, this, &AppShellView::pendingRecordingCountChanged);
    connect(&m_appModel, &StudioAppModel::shouldPresentProfileOnboardingChanged, this,
            &AppShellView::profileOnboardingChanged);
    new internal::FirstShowWatcher(this, [this] { shownFirst(); });
}

void AppShellView::registerCommands()
{
    CommandRegistry& commands = CommandRegistry::of(*this);
    // Behind the blocked-storage screen the stores are a throw-away sandbox whose catalogue is lost at quit:
    // nothing may be created, opened or imported there.
    const auto unblocked = [this] { return !m_appModel.storageIsBlocked(); };
    const auto onSong = [this] { return !m_appModel.storageIsBlocked() && m_navigation->route().isProject(); };
    const auto handle = [this, &commands](const char* id, std::function<void()> run, std::function<bool()> canRun) {
        commands.handle(QString::fromLatin1(id), this, std::move(run), std::move(canRun));
    };
    handle(
        CommandID::newSong, [this] { createSong(); }, unblocked);
    handle(
        CommandID::quickCapture, [this] { openQuickCapture(); }, unblocked);
    handle(
        CommandID::openProject, [this] { setOpeningProject(true); }, unblocked);
    handle(
        CommandID::importSong, [this] { setImporting(true); }, unblocked);
    handle(
        CommandID::importCaptureIdea, [this] { setImportingCaptureIdea(true); }, unblocked);
    handle(
        CommandID::importArchive, [this] { setSelectingArchive(true); }, unblocked);
    handle(
        CommandID::betaFeedback, [this] { setShowsBetaFeedback(true); }, unblocked);
    handle(
        CommandID::backToLibrary, [this] { requestReturnToLibrary(); }, onSong);
    for (std::size_t position = 0; position < EnumTexts<WorkspaceMode>::names.size(); ++position) {
        const auto mode = static_cast<WorkspaceMode>(position);
        commands.handle(
            CommandID::mode(WorkspaceModeTexts::id(mode)), this,
            [this, route = WorkspaceModeTexts::route(mode)] { selectProjectRoute(route); }, onSong);
    }
    handle(
        CommandID::toggleFocus,
        [this] {
            if (m_shellToolbar) m_shellToolbar->toggleFocusMode();
        },
        [this, onSong] { return onSong() && workspaceModel(); });

    const auto refresh = [&commands] { commands.refresh(); };
    connect(&m_appModel, &StudioAppModel::storageIsBlockedChanged, &commands, refresh);
    connect(m_navigation, &AppNavigationModel::routeChanged, &commands, refresh);
    connect(this, &AppShellView::workspaceModelChanged, &commands, refresh);
}

void AppShellView::shownFirst()
{
    offerRecordingRecoveryIfDue();
    runSeedSongTask();
}

void AppShellView::offerRecordingRecoveryIfDue()
{
    if (!m_appModel.isLoading() && !m_appModel.shouldPresentProfileOnboarding() && m_pendingRecordingCount >= 1)
        setShowsRecordingRecovery(true);
}

void AppShellView::pendingRecordingCountChanged()
{
    const qsizetype count = m_appModel.pendingRecordings().size();
    if (count == m_pendingRecordingCount) return;
    m_pendingRecordingCount = count;
    offerRecordingRecoveryIfDue();
}

void AppShellView::profileOnboardingChanged()
{
    const bool due = m_appModel.shouldPresentProfileOnboarding();
    if (due == m_profileOnboardingDue) return;
    m_profileOnboardingDue = due;
    // The recovery waits for the onboarding to finish, however long start-up takes.
    if (!due && !m_appModel.pendingRecordings().isEmpty()) setShowsRecordingRecovery(true);
}

QCoro::Task<> AppShellView::runSeedSongTask()
{
    if (m_appModel.isLoading() || m_appModel.storageIsBlocked()) co_return;
    if (!m_launchArguments.contains(QString::fromLatin1(seedSongArgument))) co_return;
    if (state().didAutoOpenSeedSong) co_return;
    // Set before any wait: the seed song opens at most once per shell, even from an empty library.
    setDidAutoOpenSeedSong(true);

    QPointer<AppShellView> self(this);
    StudioAppModel& appModel = m_appModel;
    QCoro::Task<> refreshing = appModel.refreshLibrary();
    co_await refreshing;
    if (!self || appModel.songs().isEmpty()) co_return;
    QCoro::Task<> opening = openIndexedSong(appModel.songs().first().id);
    co_await opening;
}

AppShellView::OpenedURLKind AppShellView::openedURLKind(const QUrl& url)
{
    if (!url.isLocalFile()) {
        // Any program of the user can hand the running program a URL; only sign-in redirects are taken.
        return url.scheme() == StudioCloudConfiguration::signInRedirectURL().scheme() ? OpenedURLKind::signInRedirect
                                                                                      : OpenedURLKind::ignored;
    }
    const QString extension = QFileInfo(url.toLocalFile()).suffix().toLower();
    if (ZoduzeProjectPackageStore::supportedFileExtensions().contains(extension)) return OpenedURLKind::project;
    if (extension == ZoduzeIdeaPackageStore::fileExtension) return OpenedURLKind::idea;
    if (extension == LocalReviewPack::feedbackFileExtension) return OpenedURLKind::reviewFeedback;
    return OpenedURLKind::ignored;
}

void AppShellView::handleOpenedURL(QUrl url)
{
    // Runs on by itself; several opened together interleave at their waits.
    dispatchOpenedURL(std::move(url));
}

QCoro::Task<> AppShellView::dispatchOpenedURL(QUrl url)
{
    QPointer<AppShellView> self(this);
    StudioAppModel& appModel = m_appModel;
    // A launch argument arrives before the catalogue is open, and only then is it known whether storage is
    // blocked.
    while (appModel.isLoading()) {
        co_await qCoro(&appModel, &StudioAppModel::isLoadingChanged);
        if (!self) co_return;
    }
    if (appModel.storageIsBlocked()) co_return;

    const QString path = url.toLocalFile();
    switch (openedURLKind(url)) {
    case OpenedURLKind::project: {
        QCoro::Task<> opening = openProjectURL(url);
        co_await opening;
        break;
    }
    case OpenedURLKind::idea: {
        QCoro::Task<std::optional<ZoduzeIdeaImportResult>> importing = appModel.importPortableIdea(path);
        const std::optional<ZoduzeIdeaImportResult> result = co_await importing;
        // Without a result the model has already put the failure into its error message.
        if (!result || !self) co_return;
        m_navigation->selectLibrary(LibraryRoute::ideas());
        openIdea(result->idea);
        break;
    }
    case OpenedURLKind::reviewFeedback: {
        QCoro::Task<> importing = importOpenedReviewFeedback(url);
        co_await importing;
        break;
    }
    case OpenedURLKind::signInRedirect: {
        QCoro::Task<> consuming = appModel.consumeAuthCallback(url);
        co_await consuming;
        break;
    }
    case OpenedURLKind::ignored: break;
    }
}

QCoro::Task<> AppShellView::importOpenedReviewFeedback(QUrl url)
{
    QPointer<AppShellView> self(this);
    StudioAppModel& appModel = m_appModel;
    const QString path = url.toLocalFile();
    try {
        // Bounded read: a file over the limit is refused unread.
        const ReviewFeedbackExchangeV1 exchange = ReviewFeedbackExchangeLogic::decode(
            ReviewFeedbackExchangeLogic::readFile(path));
        const AppRoute& route = m_navigation->route();
        const bool shown = workspaceModel() && workspaceModel()->songID() == exchange.songID && route.isProject()
            && route.songID == exchange.songID;
        // A workspace kept from a song the library now hides is entered again, so the imported comments
        // show.
        if (!shown) {
            QCoro::Task<> opening = openIndexedSong(exchange.songID);
            co_await opening;
            if (!self) co_return;
        }
        const std::shared_ptr<SongWorkspaceModel> workspace = workspaceModel();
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

}  // namespace zoduze
