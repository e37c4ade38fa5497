/*
 * Fills a window with a toolbar and one content area, and swaps the screen in that area as the app
 * model, the route and the workspace model change. Their signals lead to refreshContent, which
 * asks wantedContent what should show and replaces the current widget only when the kind of
 * content or the song's model differs. A song's view can be made ahead, hidden and in parts, by
 * prepareSongWorkspace; makeSongWorkspace then takes it over. The shown song view refers to a
 * model held through the controller, so the view has to go before the model does.
 */
#include "Shell/AppShellView.h"

#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioPalette.h"
#include "Domain/Coding/JsonCoding.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Navigation/AppNavigationModel.h"
#include "Shell/internal/ProjectOpeningOverlay.h"
#include "Views/Common/BusyMessage.h"
#include "Views/Common/CommandRegistry.h"
#include "Views/Common/FocusRegions.h"
#include "Views/Common/ProjectDestination.h"
#include "Views/Common/ShellPresentation.h"
#include "Views/Common/StudioCommandTable.h"
#include "Views/Common/ViewBinding.h"
#include "Views/Library/LibraryView.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/SongWorkspaceView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <utility>

namespace zoduze {

// The controller takes the navigation model by reference, and the content layout and the overlay
// take the content area, so those two members must be initialised before the ones that use them.
AppShellView::AppShellView(StudioAppModel& appModel, std::shared_ptr<AppNavigationStateStoring> store, QWidget* parent)
    : QWidget(parent)
    , m_appModel(appModel)
    , m_navigation(new AppNavigationModel(std::move(store), this))
    , m_controller(new ShellController(appModel, *m_navigation, this))
    , m_toolbar(new QToolBar(this))
    , m_contentArea(new QWidget(this))
    , m_contentLayout(new QVBoxLayout(m_contentArea))
    , m_overlay(new internal::ProjectOpeningOverlay(m_contentArea))
{
    setObjectName(QStringLiteral("app-shell"));
    m_toolbar->setObjectName(QStringLiteral("shell-toolbar"));
    m_toolbar->setMovable(false);
    m_contentArea->setObjectName(QStringLiteral("shell-content"));
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    // The overlay is in no layout, so it learns of a new size only through the resize events that
    // eventFilter sees here.
    m_contentArea->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_contentArea, 1);

    m_controller->setChooseDestination(
        [this](const QString& suggestedTitle) { return chooseProjectDestination(this, suggestedTitle); });
    connect(m_controller, &ShellController::stateChanged, this, &AppShellView::stateChanged);
    connect(m_controller, &ShellController::workspaceModelChanged, this, &AppShellView::workspaceModelChanged);
    // The order matters: a view made ahead for an earlier model is dropped first, and then the
    // content is chosen for the new one.
    connect(this, &AppShellView::workspaceModelChanged, this, [this] {
        prepareSongWorkspace();
        refreshContent();
    });
    // Answers false when no view made ahead belongs to the current model; otherwise the answer is
    // that of prepareNextPart. The content area's size is passed because the view is hidden and
    // not yet in the layout.
    m_controller->setPrepareWorkspacePart([this] {
        return m_preparedWorkspace && &m_preparedWorkspace->model() == workspaceModel().get()
            && m_preparedWorkspace->prepareNextPart(m_contentArea->size());
    });
    connect(m_controller, &ShellController::convertedSongEntered, this, &AppShellView::placeCaretInFirstLine);

    const auto showContent = [this] { refreshContent(); };
    // These signals can come several at a time: a repeated call keeps the widget on screen when
    // neither the content nor the song has changed.
    bind(&m_appModel, {&StudioAppModel::storageIsBlockedChanged, &StudioAppModel::isLoadingChanged}, this, showContent);
    bind(m_navigation,
         {&AppNavigationModel::routeChanged, &AppNavigationModel::projectSidebarVisibleChanged,
          &AppNavigationModel::projectInspectorVisibleChanged},
         this, showContent);
    // Updated in place, since refreshContent leaves the blocked screen as it is while storage
    // stays blocked.
    bind(&m_appModel, &StudioAppModel::storageRecoveryMessageChanged, this, [this] {
        if (m_storageBlocked) m_storageBlocked->setDescription(storageBlockedDescription());
    });
    bind(m_navigation, &AppNavigationModel::isOpeningProjectChanged, this, [this] {
        refreshOverlay();
        // The song is read on other threads meanwhile: once this turn has handed that work out.
        if (m_navigation->isOpeningProject()) QTimer::singleShot(0, this, &SongWorkspaceView::loadTypefaces);
    });
    FocusInView::follow();
    LateKeys::follow();
    setUpToolbarAndImporters();
    setUpPresentations();
    setUpEventHandling();
}

// Done in the destructor's body, where the members still exist: QWidget's destructor deletes the
// child widgets only after this class's members are gone.
AppShellView::~AppShellView()
{
    releaseWorkspaceModel();
}

void AppShellView::releaseWorkspaceModel()
{
    // The song view refers to the workspace model this view holds: it goes first. Nothing asks it anything
    // while it is taken apart (a toolbar control it disables on its way out hands the keyboard on).
    m_workspace = nullptr;
    delete m_current;
    m_current = nullptr;
    // Letting go of the last hold on a song's model waits for its save to end, and events run meanwhile: that
    // has to happen while the window is still whole, not once Qt has begun to take its widgets apart.
    const QSignalBlocker quiet(m_controller);
    // Keeps the model alive after the controller lets go of it, until the sheet below has closed.
    // Locals are destroyed in reverse order, so this hold ends before `quiet` does, and the
    // controller's signals stay blocked through any wait for the save.
    const std::shared_ptr<SongWorkspaceModel> last = workspaceModel();
    // With the signals blocked, this does not reach refreshContent, which would put new content
    // into a window that is being taken down.
    m_controller->setWorkspaceModel(nullptr);
    // The window's collaborators sheet shows the model too: it closes before the model is let go of.
    m_controller->change(&ShellState::showsCollaborators, false);
    // The blocked controller announces no change of state, so the sheet is refreshed by hand.
    if (m_collaboratorsPresentation) m_collaboratorsPresentation->refresh();
}

// Changes no content itself: that follows from the controller's workspaceModelChanged signal.
void AppShellView::setWorkspaceModel(std::shared_ptr<SongWorkspaceModel> model)
{
    m_controller->setWorkspaceModel(std::move(model));
}

// Kept as well as passed on, because each library made later gets it from makeLibrary.
void AppShellView::setShowSettings(std::function<void()> showSettings)
{
    m_showSettings = std::move(showSettings);
    if (m_library) m_library->setShowSettings(m_showSettings);
}

bool AppShellView::allowsClose() const
{
    return !m_appModel.isRecording();
}

// The order of the tests is their precedence: blocked storage hides even the loading screen, and
// both hide whatever the route names. A route to song A while the model held is that of song B
// gives projectUnavailable until the right model arrives. Nothing is changed here, so
// prepareSongWorkspace can ask as well.
AppShellView::Content AppShellView::wantedContent() const
{
    if (m_appModel.storageIsBlocked()) return Content::storageBlocked;
    if (m_appModel.isLoading()) return Content::loading;
    const AppRoute& route = m_navigation->route();
    if (route.isLibrary()) return Content::library;
    if (workspaceModel() && workspaceModel()->songID() == route.songID) return Content::song;
    return Content::projectUnavailable;
}

void AppShellView::refreshContent()
{
    // Stands before the early return, so the toolbar follows the storage even when the content
    // stays.
    m_toolbar->setEnabled(!m_appModel.storageIsBlocked());

    const Content content = wantedContent();
    // Models are compared by address, not by song id: a new model for the same song needs a new
    // view, since the old view refers to the old model. For content other than a song this is
    // simply true.
    const bool sameSong = content != Content::song || (m_workspace && &m_workspace->model() == workspaceModel().get());
    if (content == m_content && sameSong) {
        // The song's view keeps its editing session: only the rail preferences reach it.
        if (m_workspace) {
            m_workspace->setShowsSidebar(m_navigation->projectSidebarVisible());
            m_workspace->setShowsInspector(m_navigation->projectInspectorVisible());
        }
        return;
    }

    // Leaving a song puts the keyboard on its card in the library that comes, wherever it was: in the page, on the
    // toolbar (whose song controls go with the song) or nowhere.
    const bool keyboardLeft = m_content == Content::song;
    // Cleared before the deletion, so that a handler run while the view is taken apart finds no
    // workspace and returns, as workspaceModeChanged does.
    m_workspace = nullptr;
    delete m_current;
    // The library that follows start-up's loading shows the listing start-up ended with.
    const bool listedJustNow = m_content == Content::loading;
    m_content = content;
    m_current = makeContent(content);
    // makeContent has just set m_library through makeLibrary, so it names the new library here and
    // below.
    if (content == Content::library && listedJustNow) m_library->setListedJustNow();
    m_contentLayout->addWidget(m_current);
    // A layout would show it only from the event loop; the new content shows at once.
    m_current->show();
    // A widget made later is stacked above its older siblings, so the overlay has to be brought
    // back to the front after each change of content.
    m_overlay->raise();
    if (content == Content::library && keyboardLeft) m_library->takeKeyboard();
}

// The widget returned is a child of the content area but is neither in its layout nor shown:
// refreshContent does both. The value none, which wantedContent never gives, ends in the
// unavailable screen too.
QWidget* AppShellView::makeContent(Content content)
{
    switch (content) {
    case Content::storageBlocked: return makeStorageBlockedScreen();
    case Content::loading: return makeLoadingScreen();
    case Content::library: return makeLibrary();
    case Content::song: return makeSongWorkspace();
    case Content::projectUnavailable:
    case Content::none: break;
    }
    auto* unavailable = new ContentUnavailableView(QStringLiteral("music.note"), QStringLiteral("Project unavailable"),
                                                   std::nullopt, m_contentArea);
    unavailable->setObjectName(QStringLiteral("project-unavailable"));
    return unavailable;
}

// Used when the screen is made and again when the message changes, so both show the same fallback
// where the model has no message.
QString AppShellView::storageBlockedDescription() const
{
    return m_appModel.storageRecoveryMessage().value_or(
        QStringLiteral("Zazadu Vodoro cannot safely open its local storage."));
}

QWidget* AppShellView::makeStorageBlockedScreen()
{
    auto* screen = new ContentUnavailableView(QStringLiteral("externaldrive.badge.exclamationmark"),
                                              QStringLiteral("Local storage is unavailable"),
                                              storageBlockedDescription(), m_contentArea);
    screen->setObjectName(QStringLiteral("storage-blocked"));
    QPushButton* quit = screen->addAction(QStringLiteral("Quit Zazadu Vodoro"));
    quit->setObjectName(QStringLiteral("storage-blocked-quit"));
    connect(quit, &QPushButton::clicked, this, [] { QCoreApplication::quit(); });
    // Remembered so that a later change of the recovery message can reach this screen.
    m_storageBlocked = screen;
    return screen;
}

QWidget* AppShellView::makeLoadingScreen()
{
    auto* screen = new QWidget(m_contentArea);
    screen->setObjectName(QStringLiteral("app-loading"));
    QPalette palette = screen->palette();
    palette.setColor(QPalette::Window, StudioPalette::scoreBlack());
    screen->setPalette(palette);
    // A plain child widget paints no background of its own, so the palette's colour shows only
    // with this on.
    screen->setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(screen);
    layout->setSpacing(12);
    // Equal stretches above and below keep the message in the middle at any height.
    layout->addStretch(1);
    addBusyMessage(*layout, screen, QStringLiteral("Opening the writing room…"), QStringLiteral("app-loading-label"),
                   220);
    layout->addStretch(1);
    return screen;
}

QWidget* AppShellView::makeLibrary()
{
    // The library's own buttons for what the menus also offer run the window's commands.
    const auto command = [this](const QString& id) { return [this, id] { CommandRegistry::of(*this).run(id); }; };
    // Designated initialisers must follow the order in which LibraryActions declares its members,
    // so a new action goes in at its declared place.
    LibraryActions actions{
        .onOpenSong = [this](const SongListingRow& song) { openIndexedSong(song.id); },
        .onOpenSongID = [this](QUuid songID) { openIndexedSong(songID); },
        .onOpenSongInNewWindow = [this](const SongListingRow& song) { openSongInNewWindow(song.id); },
        .onCreateSong = command(CommandID::newSong),
        .onQuickCapture = command(CommandID::quickCapture),
        .onOpenProject = command(CommandID::openProject),
        .onCreateDemoSong = [this] { createDemoSong(); },
        .onRequestCloudAccount = [this] { setSigningIn(true); },
        .onOpenIdea = [this](const IdeaRecordV1& idea) { openIdea(idea); },
        .onAttachIdea =
            [this](const IdeaRecordV1& idea) {
                // Each request gets a fresh id, so asking twice for the same idea gives two
                // distinct requests.
                setAttachmentRequest(IdeaAttachmentRequest{QUuid::createUuid(), idea});
            },
        .onImportCaptureIdea = command(CommandID::importCaptureIdea),
        .onImportArchive = command(CommandID::importArchive),
    };
    auto* library = new LibraryView(m_appModel, *m_navigation, std::move(actions), m_contentArea);
    library->setShowSettings(m_showSettings);
    m_library = library;
    return library;
}

// Makes the view of the held song while other content is on screen. A view already made for this
// model is kept, one for another model is deleted even if no model follows, and nothing is made
// when the song is to be shown right away, as makeSongWorkspace then builds it whole.
void AppShellView::prepareSongWorkspace()
{
    if (m_preparedWorkspace && &m_preparedWorkspace->model() == workspaceModel().get()) return;
    delete m_preparedWorkspace;
    // Made with the content when the route names the song already.
    if (!workspaceModel() || wantedContent() == Content::song) return;
    m_preparedWorkspace = new SongWorkspaceView(*workspaceModel(), false, m_navigation->projectSidebarVisible(),
                                                m_navigation->projectInspectorVisible(), m_contentArea,
                                                SongWorkspaceView::Making::inParts);
    // Hidden explicitly, because a child that is not would appear along with its parent when the
    // content area is first shown.
    m_preparedWorkspace->hide();
}

// Needs a workspace model, which it dereferences unchecked: wantedContent answers song only when
// there is one for the route.
QWidget* AppShellView::makeSongWorkspace()
{
    SongWorkspaceView* workspace = nullptr;
    if (m_preparedWorkspace && &m_preparedWorkspace->model() == workspaceModel().get()) {
        // Taken out of the member, so that the next prepareSongWorkspace does not delete the view
        // now on screen.
        workspace = std::exchange(m_preparedWorkspace, nullptr);
        // The rails may have been switched since the view was made ahead, and refreshContent
        // passes such changes only to the view on screen.
        workspace->setShowsSidebar(m_navigation->projectSidebarVisible());
        workspace->setShowsInspector(m_navigation->projectInspectorVisible());
    } else {
        workspace = new SongWorkspaceView(*workspaceModel(), false, m_navigation->projectSidebarVisible(),
                                          m_navigation->projectInspectorVisible(), m_contentArea);
    }
    workspace->setObjectName(QStringLiteral("song-workspace-content"));
    // Tied to the view: a model shown no longer changes the route.
    bindEvent(workspaceModel().get(), &SongWorkspaceModel::modeChanged, workspace, [this] { workspaceModeChanged(); });
    m_workspace = workspace;
    return workspace;
}

// Mode and route are matched by their raw text. When they already agree nothing is selected, which
// keeps a mode that was set from the route from selecting that route again; a mode with no route
// of the same text leaves the route alone.
void AppShellView::workspaceModeChanged()
{
    if (!m_workspace) return;
    const QString mode = rawValue(m_workspace->model().mode());
    const std::optional<ProjectRoute> active = m_navigation->activeProjectRoute();
    if (active && rawValue(*active) == mode) return;
    if (const std::optional<ProjectRoute> route = enumFromRaw<ProjectRoute>(mode))
        m_navigation->selectProjectRoute(*route);
}

// By the time this is called another song may be on screen, or none, so the id is compared first.
// A song without lines has no place for a caret; otherwise the first line gets an empty selection
// at its start.
void AppShellView::placeCaretInFirstLine(QUuid songID)
{
    if (!m_workspace || m_workspace->model().songID() != songID) return;
    LyricEditingSession& session = m_workspace->editingSession();
    if (session.lineOrder().isEmpty()) return;
    session.focus(session.lineOrder().constFirst().lineID, LyricTextSelection{0, 0});
}

// The size is set even while hiding, and raising puts the overlay above content made since it was
// last shown.
void AppShellView::refreshOverlay()
{
    m_overlay->setVisible(m_navigation->isOpeningProject());
    m_overlay->setGeometry(m_contentArea->rect());
    m_overlay->raise();
}

bool AppShellView::eventFilter(QObject* watched, QEvent* event)
{
    // Only watches: the event still goes on to the content area, whose layout needs it.
    if (watched == m_contentArea && event->type() == QEvent::Resize) m_overlay->setGeometry(m_contentArea->rect());
    return QWidget::eventFilter(watched, event);
}

}  // namespace zoduze
