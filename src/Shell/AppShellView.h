#pragma once

#include "Domain/Ideas/ArchiveIntake.h"
#include "Domain/Ideas/IdeaConversion.h"
#include "Domain/Ideas/IdeaRecord.h"
#include "Navigation/AppRoute.h"
#include "Navigation/NavigationStateStore.h"
#include "Shell/ShellController.h"
#include "Shell/ShellRequests.h"
#include "Shell/ShellState.h"

#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QToolBar;
class QVBoxLayout;

namespace zoduze {

class AppNavigationModel;
class ContentUnavailableView;
class LibraryView;
class SongWorkspaceModel;
class SongWorkspaceView;
class StudioAppModel;
class ShellPresentation;
class ShellToolbar;

namespace internal {
class ProjectOpeningOverlay;
}

// The root of the primary window: the library or one song, or the blocked-storage or loading screen while
// those hold, with the shell's toolbar above and the opening overlay over it all. It owns the window's
// navigation model, and holds the state that presents the window's importers, sheets and dialogs; changing
// it is how any part of the shell asks for a presentation.
class AppShellView final : public QWidget {
    Q_OBJECT
public:
    // Opens a song in a window of its own.
    using OpenWindow = ShellController::OpenWindow;

    // `store` keeps the navigation state; the primary window's is the user's settings under its key.
    explicit AppShellView(
        StudioAppModel& appModel,
        std::shared_ptr<AppNavigationStateStoring> store = UserDefaultsNavigationStateStore::primaryWindow(),
        QWidget* parent = nullptr);
    ~AppShellView() override;

    // ---- State ----
    StudioAppModel& appModel() const { return m_appModel; }
    const OpenWindow& openWindow() const { return m_controller->openWindow(); }
    void setOpenWindow(OpenWindow openWindow) { m_controller->setOpenWindow(std::move(openWindow)); }
    AppNavigationModel& navigation() const { return *m_navigation; }
    // The model of the song the window shows or last showed; the application model's registry owns it.
    const std::shared_ptr<SongWorkspaceModel>& workspaceModel() const { return m_controller->workspaceModel(); }
    void setWorkspaceModel(std::shared_ptr<SongWorkspaceModel> model);
    // Lets go of the song's model and its view; a window that holds this view calls it before it comes apart.
    void releaseWorkspaceModel();
    // The window's decisions that need no widget.
    ShellController& controller() const { return *m_controller; }
    // What the shell has been asked to present. setState() announces stateChanged() only when the value
    // differs; the setters below change one member of it.
    const ShellState& state() const { return m_controller->state(); }
    void setState(ShellState state) { m_controller->setState(std::move(state)); }
    // Presents the project importer; not the navigation model's flag of the same name.
    bool isOpeningProject() const { return m_controller->state().isOpeningProject; }
    void setOpeningProject(bool value) { change(&ShellState::isOpeningProject, value); }
    bool isImporting() const { return m_controller->state().isImporting; }
    void setImporting(bool value) { change(&ShellState::isImporting, value); }
    bool isImportingCaptureIdea() const { return m_controller->state().isImportingCaptureIdea; }
    void setImportingCaptureIdea(bool value) { change(&ShellState::isImportingCaptureIdea, value); }
    bool isSelectingArchive() const { return m_controller->state().isSelectingArchive; }
    void setSelectingArchive(bool value) { change(&ShellState::isSelectingArchive, value); }
    bool isSigningIn() const { return m_controller->state().isSigningIn; }
    void setSigningIn(bool value) { change(&ShellState::isSigningIn, value); }
    bool showsBetaFeedback() const { return m_controller->state().showsBetaFeedback; }
    void setShowsBetaFeedback(bool value) { change(&ShellState::showsBetaFeedback, value); }
    bool showsCollaborators() const { return m_controller->state().showsCollaborators; }
    void setShowsCollaborators(bool value) { change(&ShellState::showsCollaborators, value); }
    bool showsRecordingDecision() const { return m_controller->state().showsRecordingDecision; }
    void setShowsRecordingDecision(bool value) { change(&ShellState::showsRecordingDecision, value); }
    const std::optional<IdeaCaptureRequest>& captureRequest() const { return m_controller->state().captureRequest; }
    void setCaptureRequest(std::optional<IdeaCaptureRequest> value)
    {
        change(&ShellState::captureRequest, std::move(value));
    }
    const std::optional<IdeaConversionRequest>& conversionRequest() const
    {
        return m_controller->state().conversionRequest;
    }
    void setConversionRequest(std::optional<IdeaConversionRequest> value)
    {
        change(&ShellState::conversionRequest, std::move(value));
    }
    const std::optional<IdeaAttachmentRequest>& attachmentRequest() const
    {
        return m_controller->state().attachmentRequest;
    }
    void setAttachmentRequest(std::optional<IdeaAttachmentRequest> value)
    {
        change(&ShellState::attachmentRequest, std::move(value));
    }
    const std::optional<ArchiveIntakeSession>& archiveIntakeSession() const
    {
        return m_controller->state().archiveIntakeSession;
    }
    // A session that leaves (its review closed, or another one in its place) takes its staged copies along.
    void setArchiveIntakeSession(std::optional<ArchiveIntakeSession> value);
    bool showsRecordingRecovery() const { return m_controller->state().showsRecordingRecovery; }
    void setShowsRecordingRecovery(bool value) { change(&ShellState::showsRecordingRecovery, value); }
    bool didAutoOpenSeedSong() const { return m_controller->state().didAutoOpenSeedSong; }
    void setDidAutoOpenSeedSong(bool value) { change(&ShellState::didAutoOpenSeedSong, value); }

    // Opens the settings window; handed on to the library's account controls.
    void setShowSettings(std::function<void()> showSettings);

    // ---- Sheets and alerts ----
    // The error alert's text: the application model's message, else the navigation model's open error, else
    // the message of the song's workspace model the window holds; nothing while all three are clear.
    std::optional<QString> errorAlertMessage() const;
    // The catalogue-recovered notice and the profile onboarding wait for the end of start-up and never show
    // over blocked storage.
    bool storageRecoveryBinding() const;
    bool profileOnboardingBinding() const;

private:
    // Attaches the two alerts and the recording decision, then the nine sheets; each follows its state.
    void setUpPresentations();
    void alertShell();
    void presentationShell();
    // The sheets of the writer's profile, account and song's collaborators, then those of ideas and recordings,
    // each a row that `presentSheet` attaches.
    struct SheetRow;
    void presentAccountSheets();
    void presentIdeaSheets();
    void presentSheet(const SheetRow& row);
    // "OK" on the error alert: clears the two window-wide sources, and the song's message when it is the text
    // that was shown, so that no message is shown twice.
    void acknowledgeError(const QString& shown);

public:
    // ---- Window behaviour ----
    // The window may not close while a take records.
    bool allowsClose() const;
    // The shell's toolbar; its controls are disabled while storage is blocked.
    QToolBar* toolbar() const { return m_toolbar; }

    // ---- Project actions ----
    // From the library to a song or an idea. Each refuses with a fixed sentence while a take records (the idea
    // conversion never does), and reports a failure through the navigation model's open
    // error. The coroutines run in their caller's task; the others start a task of their own. No task is kept.
    // The controller carries them out; new projects are placed through this window's panel.
    // A capture sheet holding the writer's work comes forward instead of being replaced.
    void openQuickCapture();
    // Asked to end with no one to ask: the capture sheet's typed or staged work is saved to Ideas. True when
    // nothing of it is left unsaved, false when its save failed (the reason in the alert).
    QCoro::Task<bool> keepCaptureWork();
    void createSong() { m_controller->createSong(); }
    void createDemoSong() { m_controller->createDemoSong(); }
    // The song importer's result: the chosen files, or nothing when the importer failed.
    void handleSongImportResult(const std::optional<QStringList>& paths)
    {
        m_controller->handleSongImportResult(paths);
    }
    void beginIdeaConversion(const IdeaRecordV1& idea, const IdeaConversionOptions& options)
    {
        m_controller->beginIdeaConversion(idea, options);
    }
    QCoro::Task<> openProjectURL(QUrl url) { return m_controller->openProjectURL(std::move(url)); }
    QCoro::Task<> openIndexedSong(QUuid songID) { return m_controller->openIndexedSong(songID); }
    QCoro::Task<> openSongInNewWindow(QUuid songID) { return m_controller->openSongInNewWindow(songID); }
    void openIdea(const IdeaRecordV1& idea) { m_controller->openIdea(idea); }

    // ---- Leaving a song ----
    // Back to the library, unless a take records: for this song the recording decision is asked for, for any
    // other the return is refused.
    void requestReturnToLibrary() { m_controller->requestReturnToLibrary(); }
    QCoro::Task<> finishReturnToLibrary() { return m_controller->finishReturnToLibrary(); }
    // The recording decision's answers.
    void stopSaveAndReturn() { m_controller->stopSaveAndReturn(); }
    void discardAndReturn() { m_controller->discardAndReturn(); }
    // Changes the song's mode; a song may not leave Takes while it records.
    void selectProjectRoute(ProjectRoute route) { m_controller->selectProjectRoute(route); }

    // ---- Toolbar and file importers ----
    // The workspace picker's selection: the active project route, Write when there is none. Setting it asks
    // selectProjectRoute(), and it stores nothing itself, so after a refused change it reads the route still
    // active.
    struct ProjectRouteBinding {
        std::function<ProjectRoute()> get;
        std::function<void(ProjectRoute)> set;
    };
    ProjectRouteBinding projectRouteBinding();
    ShellToolbar& shellToolbar() const { return *m_shellToolbar; }

private:
    void setUpToolbarAndImporters();
    // Presents the panel of the first raised importer flag, once the caller has returned; closing it clears
    // the flag and hands the choice on.
    void scheduleImporter();
    void presentRaisedImporter();
    void presentProjectImporter();
    void presentSongImporter();
    void presentIdeaImporter();
    void presentArchiveImporter();

    ShellToolbar* m_shellToolbar = nullptr;
    bool m_importerScheduled = false;
    bool m_presentsImporter = false;

public:
    // ---- Outside events ----
    // A file or URL handed to the program (a launch argument, or a later launch's through the running
    // program), as the controller's openURL() takes it. Each runs as a task of its own; several opened
    // together interleave at their waits.
    void handleOpenedURL(QUrl url) { m_controller->openURL(std::move(url)); }
    using OpenedURLKind = ShellController::OpenedURLKind;
    static OpenedURLKind openedURLKind(const QUrl& url) { return ShellController::openedURLKind(url); }
    QCoro::Task<> importOpenedReviewFeedback(QUrl url)
    {
        return m_controller->importOpenedReviewFeedback(std::move(url));
    }
    // The program's launch arguments, read for "--open-seed-song"; the process's own unless set.
    void setLaunchArguments(QStringList arguments) { m_launchArguments = std::move(arguments); }

signals:
    void workspaceModelChanged();
    void stateChanged();

private:
    enum class Content { none, storageBlocked, loading, library, song, projectUnavailable };

    template <typename T, typename U>
    void change(T ShellState::*member, U&& value)
    {
        m_controller->change(member, std::forward<U>(value));
    }

    // Picks the content for the current state, keeping the shown widget when it still fits.
    void refreshContent();
    Content wantedContent() const;
    QWidget* makeContent(Content content);
    QWidget* makeStorageBlockedScreen();
    QWidget* makeLoadingScreen();
    QWidget* makeLibrary();
    QWidget* makeSongWorkspace();
    // A song's model comes in turns before the route that shows it: its view is made then, hidden, a part a
    // turn, and the route's turn only shows it, so that no turn holds the window for the whole view.
    void prepareSongWorkspace();
    QString storageBlockedDescription() const;
    void refreshOverlay();
    // Remembers a mode chosen on the shown song as the route's, unless the route already names it.
    void workspaceModeChanged();
    // Puts the caret at the start of the shown song's first lyric line, when the song is `songID`.
    void placeCaretInFirstLine(QUuid songID);

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab reads the window as it stands: the toolbar first, then the library or the song's regions.
    bool focusNextPrevChild(bool next) override;

    StudioAppModel& m_appModel;
    AppNavigationModel* m_navigation;
    ShellController* m_controller;

    std::function<void()> m_showSettings;
    QToolBar* m_toolbar;  // objectName "shell-toolbar"
    QWidget* m_contentArea;
    QVBoxLayout* m_contentLayout;
    Content m_content = Content::none;
    QWidget* m_current = nullptr;
    // Set while the current content is one of these.
    QPointer<ContentUnavailableView> m_storageBlocked;
    QPointer<LibraryView> m_library;
    QPointer<SongWorkspaceView> m_workspace;
    QPointer<SongWorkspaceView> m_preparedWorkspace;
    internal::ProjectOpeningOverlay* m_overlay;  // objectName "project-open-loading"
    QPointer<ShellPresentation> m_capturePresentation;
    QPointer<ShellPresentation> m_collaboratorsPresentation;

    // ---- Outside events ----
    void setUpEventHandling();
    // The window's commands this shell carries out, each while storage is open (and a song shows, for the
    // song's commands).
    void registerCommands();
    void shownFirst();
    void offerRecordingRecoveryIfDue();
    // Opens Quick Capture with the draft it kept when the program last ended, once nothing else stands first.
    void offerKeptCaptureIfDue();
    // Opens the library's first song once per shell, when the program was launched with "--open-seed-song".
    void openSeedSongIfAsked();
    void pendingRecordingCountChanged();
    void profileOnboardingChanged();
    QStringList m_launchArguments;
    qsizetype m_pendingRecordingCount = 0;
    bool m_profileOnboardingDue = false;
    // A kept capture draft too long to show is being saved to Ideas.
    bool m_savesOversizedDraft = false;
    bool m_wasLoading = false;
};

}  // namespace zoduze
