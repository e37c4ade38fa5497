#include "Shell/AppShellView.h"

#include "Domain/Coding/JsonCoding.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Navigation/AppNavigationModel.h"
#include "Shell/ShellToolbar.h"
#include "Shell/internal/FirstShowWatcher.h"
#include "Views/Capture/QuickCaptureView.h"
#include "Views/Common/CommandRegistry.h"
#include "Views/Common/StudioCommandTable.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Common/ViewOperation.h"

#include <QCoreApplication>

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
    // A song's workspace, in this window or a song window, asks for a cloud account.
    bindEvent(&m_appModel, &StudioAppModel::cloudAccountRequested, this, [this] {
        if (!m_appModel.storageIsBlocked()) setSigningIn(true);
    });

    // The end of the start-up's loading, not its state: the first show handles a program that starts loaded.
    bindEvent(&m_appModel, &StudioAppModel::isLoadingChanged, this, [this] {
        // Start-up finds the interrupted recordings while it still loads: they are offered once it has ended.
        if (m_wasLoading && !m_appModel.isLoading()) {
            offerRecordingRecoveryIfDue();
            offerKeptCaptureIfDue();
        }
        m_wasLoading = m_appModel.isLoading();
        openSeedSongIfAsked();
    });
    bindEvent(&m_appModel, &StudioAppModel::pendingRecordingsChanged, this,
              [this] { emit pendingRecordingCountChanged(); });
    bindEvent(&m_appModel, &StudioAppModel::shouldPresentProfileOnboardingChanged, this,
              [this] { emit profileOnboardingChanged(); });
    new internal::FirstShowWatcher(this, [this] { shownFirst(); });
}

void AppShellView::registerCommands()
{
    CommandRegistry& commands = CommandRegistry::of(*this);
    // Behind the blocked-storage screen the stores are a throw-away sandbox whose catalogue is lost at quit:
    // nothing may be created, opened or imported there.
    const auto unblocked = [this] { return !m_appModel.storageIsBlocked(); };
    const auto onSong = [this] { return !m_appModel.storageIsBlocked() && m_navigation->route().isProject(); };
    const auto handle = [this, &commands](const QString& id, std::function<void()> run, std::function<bool()> canRun) {
        commands.handle(id, this, std::move(run), std::move(canRun));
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
    // The song the window shows, else the library's selected one.
    const auto songForNewWindow = [this]() -> std::optional<QUuid> {
        if (m_appModel.storageIsBlocked() || !m_navigation->toolbarCapabilities().canOpenInNewWindow) return {};
        const AppRoute& route = m_navigation->route();
        if (route.isProject()) return route.songID;
        return m_navigation->selectedSongID();
    };
    handle(
        CommandID::openInNewWindow,
        [this, songForNewWindow] {
            if (const std::optional<QUuid> songID = songForNewWindow()) openSongInNewWindow(*songID);
        },
        [songForNewWindow] { return songForNewWindow().has_value(); });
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
    bind(&m_appModel, &StudioAppModel::storageIsBlockedChanged, &commands, refresh);
    bind(m_navigation, {&AppNavigationModel::routeChanged, &AppNavigationModel::selectedSongIDChanged}, &commands,
         refresh);
    connect(this, &AppShellView::workspaceModelChanged, &commands, refresh);
}

void AppShellView::shownFirst()
{
    offerRecordingRecoveryIfDue();
    offerKeptCaptureIfDue();
    openSeedSongIfAsked();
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
    offerKeptCaptureIfDue();
}

void AppShellView::offerKeptCaptureIfDue()
{
    if (m_appModel.isLoading() || m_appModel.storageIsBlocked() || m_appModel.shouldPresentProfileOnboarding()) return;
    // The recovered recordings come first; the draft also waits in the next capture the writer opens.
    if (state().showsRecordingRecovery || state().captureRequest || !QuickCaptureView::hasKeptDraft()) return;
    if (!QuickCaptureView::keptDraftIsTooLongToShow()) {
        openQuickCapture();
        return;
    }
    if (m_savesOversizedDraft) return;
    m_savesOversizedDraft = true;
    runViewOperation(this, QuickCaptureView::saveKeptDraftToIdeas(m_appModel), nullptr,
                     [this](bool busy) { m_savesOversizedDraft = busy; });
}

void AppShellView::openSeedSongIfAsked()
{
    if (m_appModel.isLoading() || m_appModel.storageIsBlocked()) return;
    // An option only before "--": after it, a file of that name.
    const QStringList options = m_launchArguments.mid(0, m_launchArguments.indexOf(QStringLiteral("--")));
    if (!options.contains(QString::fromLatin1(seedSongArgument))) return;
    if (state().didAutoOpenSeedSong) return;
    // Set before any wait: the seed song opens at most once per shell, even from an empty library.
    setDidAutoOpenSeedSong(true);
    m_controller->openFirstSong();
}

}  // namespace zoduze
