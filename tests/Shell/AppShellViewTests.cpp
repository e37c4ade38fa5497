/*
 * Checks which content the shell view shows for each state of the app model, the navigation model
 * and the workspace model it holds, and which changes it passes on. The fixture supplies the app
 * model and the songs; the tests then change one of the models and look up the resulting widget by
 * object name or type. A song is shown when the route names it and the held model is that song's,
 * so several tests set these two apart on purpose. The navigation store lives in memory and counts
 * its saves, which shows whether a change reached the route.
 */
#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioPalette.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Navigation/AppNavigationModel.h"
#include "Shell/AppShellView.h"
#include "Views/Common/RecyclingList.h"
#include "Views/Library/LibraryView.h"
#include "Views/Library/SongLibraryRow.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "common/DarkAppearance.h"
#include "common/MemoryNavigationStore.h"
#include "common/ModelIdle.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <QToolBar>
#include <cstdlib>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// Sets up a shell for each test without building it at once, since some tests need the app model
// before start-up has ended, or blocked, and others need it loaded.
class AppShellViewTest : public testing::DarkAppearanceTest {
protected:
    // The program's look, so that the screenshots show the window as it is.

    // The shell over the fixture's model as it is now, at the primary window's size.
    AppShellView& makeShell()
    {
        // Call this after the model has been put in the wanted state. The store is the test's own,
        // so its save count covers what this shell's navigation writes.
        shell = std::make_unique<AppShellView>(fixture.appModel(), store);
        shell->resize(1180, 760);
        shell->show();
        return *shell;
    }

    // The widget that shows the content, by its object name; null when another is shown.
    template <typename T = QWidget>
    T* content(const char* name) const
    {
        // isVisibleTo() asks whether the widget would show if the shell did, so a page that exists
        // but is hidden inside the shell counts as not shown. A widget with the right name but
        // another type than T also gives null.
        auto* widget = shell->findChild<T*>(QString::fromLatin1(name));
        return widget && widget->isVisibleTo(shell.get()) ? widget : nullptr;
    }

    // The content's own unavailable state, not the library's empty list.
    ContentUnavailableView* unavailable() const
    {
        // The library's empty list uses the same widget class, so it is told apart by object name.
        // The first other match is returned, and its visibility is not looked at.
        for (auto* view : shell->findChildren<ContentUnavailableView*>()) {
            if (view->objectName() != u"library-empty-state") return view;
        }
        return nullptr;
    }

    StudioTestFixture fixture;
    std::shared_ptr<MemoryNavigationStore> store = std::make_shared<MemoryNavigationStore>();
    // Declared last and therefore destroyed first, so the view is gone before the store and the
    // fixture with its models.
    std::unique_ptr<AppShellView> shell;
};

// The shell is built while the model is still loading and has to follow the model from then on,
// without being rebuilt.
TEST_F(AppShellViewTest, ShowsTheLoadingScreenUntilStartUpEndsThenTheLibrary)
{
    makeShell();
    ASSERT_TRUE(fixture.appModel().isLoading());
    auto* loading = content("app-loading");
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->palette().color(QPalette::Window), StudioPalette::scoreBlack());
    EXPECT_NE(shell->findChild<QWidget*>("app-loading-label"), nullptr);
    EXPECT_TRUE(shell->toolbar()->isEnabled());
    saveScreenshot(shell.get(), QStringLiteral("loading"));

    // Brings start-up to its end; the loading screen must have gone by the time this returns.
    StudioAppModel& model = fixture.loadedAppModel();
    ASSERT_EQ(content("app-loading"), nullptr);
    const std::optional<QUuid> created = StudioTestFixture::run(model.createSong(
        QStringLiteral("Northern Lights"), fixture.home.filePath(QStringLiteral("Northern Lights.vtr"))));
    ASSERT_TRUE(created.has_value()) << model.errorMessage().value_or(QString()).toStdString();
    auto* library = shell->findChild<LibraryView*>();
    ASSERT_NE(library, nullptr);
    // The row can appear later than the song's creation ends, so it is waited for before its
    // content is read.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return library->songRow(*created) != nullptr; }));
    EXPECT_EQ(library->songList()->keys(), QList<QUuid>{*created});
    EXPECT_EQ(library->songRow(*created)->song().title, u"Northern Lights");
    saveScreenshot(shell.get(), QStringLiteral("library"));
    EXPECT_EQ(store->saves, 0) << "showing the library stores nothing";
}

TEST_F(AppShellViewTest, TheShellsStateIsAnnouncedOnlyWhenItChanges)
{
    makeShell();
    int announced = 0;
    QObject::connect(shell.get(), &AppShellView::stateChanged, [&] { ++announced; });
    shell->setSigningIn(true);
    shell->setSigningIn(true);
    EXPECT_EQ(announced, 1);
    // The copy holds the state just set, signing in included, so putting it back changes nothing
    // and the count stays at 1.
    ShellState same = shell->state();
    shell->setState(same);
    EXPECT_EQ(announced, 1);
    // Two members differ from the shell's state now, yet the count goes only from 1 to 2:
    // setState() compares and announces the state as a whole.
    same.showsBetaFeedback = true;
    same.isSigningIn = false;
    shell->setState(same);
    EXPECT_EQ(announced, 2) << "one change of several members is one announcement";
    EXPECT_TRUE(shell->showsBetaFeedback());
    EXPECT_FALSE(shell->isSigningIn());
    // The same request is set twice, identifier and all. Only the first is a change, which takes
    // the count to 3.
    const IdeaCaptureRequest request{QUuid::createUuid(), std::nullopt};
    shell->setCaptureRequest(request);
    shell->setCaptureRequest(request);
    EXPECT_EQ(announced, 3);
}

// Calls the actions the shell has given to its library view directly, without clicking through the
// library, and looks for the matching state on the shell.
TEST_F(AppShellViewTest, LibraryActionsRaiseTheShellsPresentations)
{
    fixture.loadedAppModel();
    makeShell();
    auto* library = shell->findChild<LibraryView*>();
    ASSERT_NE(library, nullptr);
    const LibraryActions& actions = library->actions();

    struct Row {
        const char* name;
        std::function<void()> act;
        std::function<bool()> raised;
    };
    // Lives outside the rows because their lambdas hold it by reference: one passes it on, the
    // other compares its identifier with the request's.
    IdeaRecordV1 idea;
    idea.id = QUuid::createUuid();
    const Row rows[] = {
        {"open project", actions.onOpenProject, [&] { return shell->isOpeningProject(); }},
        {"cloud account", actions.onRequestCloudAccount, [&] { return shell->isSigningIn(); }},
        {"import capture idea", actions.onImportCaptureIdea, [&] { return shell->isImportingCaptureIdea(); }},
        {"import archive", actions.onImportArchive, [&] { return shell->isSelectingArchive(); }},
        {"attach idea", [&] { actions.onAttachIdea(idea); },
         [&] { return shell->attachmentRequest() && shell->attachmentRequest()->idea.id == idea.id; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The flags are not lowered between rows, so this also shows that no earlier action raised
        // a later row's presentation.
        ASSERT_FALSE(row.raised());
        row.act();
        EXPECT_TRUE(row.raised());
    }
    // Attaching the same idea again is a new sheet item.
    const QUuid first = shell->attachmentRequest()->id;
    actions.onAttachIdea(idea);
    EXPECT_NE(shell->attachmentRequest()->id, first);
}

TEST_F(AppShellViewTest, BlockedStorageShowsItsScreenWithAQuitButtonThatEndsTheProgram)
{
    // A file where the application's data folder belongs.
    StudioTestFixture::placeFile(StudioTestFixture::applicationSupportPath(), "not a folder");
    // The file stands there before the fixture's app model is first asked for in this test, so the
    // model meets the obstacle as it sets up its storage.
    makeShell();
    ASSERT_TRUE(fixture.appModel().storageIsBlocked());
    auto* screen = content<ContentUnavailableView>("storage-blocked");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(content("app-loading"), nullptr);
    EXPECT_EQ(screen->title(), u"Local storage is unavailable");
    EXPECT_EQ(screen->symbol(), u"externaldrive.badge.exclamationmark");
    ASSERT_TRUE(fixture.appModel().storageRecoveryMessage().has_value());
    EXPECT_EQ(screen->description(), fixture.appModel().storageRecoveryMessage());
    // Unlike on the loading screen, where the toolbar stays enabled, nothing in it may be used
    // here.
    EXPECT_FALSE(shell->toolbar()->isEnabled());

    // Start-up neither loads nor leaves the screen.
    ASSERT_TRUE(waitForIdle(fixture.appModel()));
    EXPECT_NE(content("storage-blocked"), nullptr);
    saveScreenshot(shell.get(), QStringLiteral("storage-blocked"));

    // Without the model's message the screen still says why nothing can be opened.
    const std::optional<QString> message = fixture.appModel().storageRecoveryMessage();
    fixture.appModel().setStorageRecoveryMessage(std::nullopt);
    EXPECT_EQ(content<ContentUnavailableView>("storage-blocked")->description(),
              std::optional(QStringLiteral("Zazadu Vodoro cannot safely open its local storage.")));
    fixture.appModel().setStorageRecoveryMessage(message);

    auto* quit = shell->findChild<QPushButton*>("storage-blocked-quit");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->text(), u"Quit Zazadu Vodoro");
    EXPECT_TRUE(quit->isEnabled());
    // Ending the program's event loop ends it for the whole process, so the click happens in a child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the threadsafe style the child runs the test again from its beginning up to this
    // statement. The click is queued because quitting has no effect before the event loop runs. If
    // the button fails, the second timer ends the loop after five seconds with code 1, so the test
    // fails and does not hang. _Exit passes on the loop's result without running exit handlers or
    // static destructors.
    EXPECT_EXIT(
        {
            QTimer::singleShot(0, quit, [quit] { QTest::mouseClick(quit, Qt::LeftButton); });
            QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
            std::_Exit(QApplication::exec());
        },
        ::testing::ExitedWithCode(0), "")
        << "the quit button did not end the event loop";
}

// Walks one shell through the combinations of route and held model: no model, the matching one, a
// stale one, and the matching one again for a second song.
TEST_F(AppShellViewTest, AProjectRouteShowsOnlyTheModelOfItsSong)
{
    const SongRecord shown = fixture.addSong(QStringLiteral("Harbour"));
    const SongRecord other = fixture.addSong(QStringLiteral("Meadow"));
    makeShell();
    AppNavigationModel& navigation = shell->navigation();

    // The route names a song before any model is held.
    navigation.completeOpeningProject(shown.id);
    // A route without a model must say that the project is unavailable, not leave the page empty.
    ASSERT_NE(unavailable(), nullptr);
    EXPECT_EQ(unavailable()->title(), u"Project unavailable");
    EXPECT_EQ(unavailable()->symbol(), u"music.note");

    shell->setWorkspaceModel(fixture.workspaceModel(shown.id));
    auto* workspace = content<SongWorkspaceView>("song-workspace-content");
    ASSERT_NE(workspace, nullptr);
    EXPECT_FALSE(workspace->includesToolbar());
    // Compared by address: the view has to work on the very model the shell holds, not on another
    // one for the same song.
    EXPECT_EQ(&workspace->model(), shell->workspaceModel().get());
    // The song can arrive in the model after the view exists, so the title is read only once it is
    // there.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return workspace->model().song().has_value(); }));
    EXPECT_EQ(workspace->title(), shown.title);
    saveScreenshot(shell.get(), QStringLiteral("song"));

    // The rail preferences reach the same view: it keeps its editing session.
    navigation.setProjectSidebarVisible(false);
    navigation.setProjectInspectorVisible(false);
    // The same pointer as before. A rebuilt view would show the same song but lose the state of
    // the editing in progress.
    EXPECT_EQ(content<SongWorkspaceView>("song-workspace-content"), workspace);
    EXPECT_FALSE(workspace->showsSidebar());
    EXPECT_FALSE(workspace->showsInspector());

    // The library and back to the same song: the model is the same, so is what shows it.
    navigation.returnToLibrary();
    EXPECT_NE(content("library"), nullptr);
    navigation.completeOpeningProject(shown.id);
    ASSERT_NE(content("song-workspace-content"), nullptr);

    // The route moves to another song while the shell still holds the first one's model.
    navigation.completeOpeningProject(other.id);
    // The held model is still the first song's. Showing it under the second song's route would let
    // edits go to the wrong song.
    EXPECT_EQ(content("song-workspace-content"), nullptr);
    ASSERT_NE(unavailable(), nullptr);
    EXPECT_EQ(unavailable()->title(), u"Project unavailable");

    // Entering that song shows a new view over its own model.
    shell->setWorkspaceModel(fixture.workspaceModel(other.id));
    auto* otherWorkspace = content<SongWorkspaceView>("song-workspace-content");
    ASSERT_NE(otherWorkspace, nullptr);
    EXPECT_EQ(&otherWorkspace->model(), shell->workspaceModel().get());
    EXPECT_EQ(otherWorkspace->model().songID(), other.id);
}

TEST_F(AppShellViewTest, TheOpeningOverlayCoversTheLibraryAndASong)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Lantern"));
    makeShell();
    AppNavigationModel& navigation = shell->navigation();
    auto* overlay = shell->findChild<QWidget*>("project-open-loading");
    ASSERT_NE(overlay, nullptr);
    // isVisible() is used here and not content(), since the overlay lies over the content and does
    // not replace it.
    EXPECT_FALSE(overlay->isVisible());

    navigation.beginOpeningProject();
    EXPECT_TRUE(overlay->isVisible());
    // Equal sizes mean that the overlay covers the whole content area, which keeps the library
    // beneath it out of reach.
    EXPECT_EQ(overlay->size(), shell->findChild<QWidget*>("shell-content")->size());
    saveScreenshot(shell.get(), QStringLiteral("overlay-library"));

    // The model is set before the route names the song, so the song can show as soon as the
    // opening completes.
    shell->setWorkspaceModel(fixture.workspaceModel(song.id));
    navigation.completeOpeningProject(song.id);
    EXPECT_FALSE(overlay->isVisible());
    navigation.beginOpeningProject();
    EXPECT_TRUE(overlay->isVisible());
    saveScreenshot(shell.get(), QStringLiteral("overlay-song"));
    // A failed opening must take the overlay away just as a completed one does, and leave the song
    // that was shown before.
    navigation.failOpeningProject(QStringLiteral("The project could not be opened."));
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_NE(content("song-workspace-content"), nullptr);
}

TEST_F(AppShellViewTest, AModeChangeOnTheSongReachesTheRouteUnlessItAlreadyAgrees)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Tidewater"));
    makeShell();
    // The test keeps its own share of the model the shell holds, so it can change the mode behind
    // the shell's back.
    std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
    shell->setWorkspaceModel(workspace);
    AppNavigationModel& navigation = shell->navigation();
    navigation.completeOpeningProject(song.id);

    // The shell's own switch: the route first, then the model, which comes back as the route's mode.
    navigation.selectProjectRoute(ProjectRoute::takes);
    // Read after the route's own change has been stored, so only what setMode() causes is counted
    // from here.
    const int afterSwitch = store->saves;
    // The route is takes already, so the mode's announcement must not be written a second time or
    // start the two answering each other.
    workspace->setMode(WorkspaceMode::takes);
    EXPECT_EQ(store->saves, afterSwitch);

    // A change made elsewhere, as in a song window.
    workspace->setMode(WorkspaceMode::review);
    // One store, no more: the mode moves the route to review once, and the route does not send a
    // further change back.
    EXPECT_EQ(store->saves, afterSwitch + 1);
    EXPECT_EQ(navigation.activeProjectRoute(), ProjectRoute::review);
    EXPECT_EQ(navigation.lastProjectRoute(song.id), ProjectRoute::review);

    // Once the library shows, the song's changes no longer move the route.
    navigation.returnToLibrary();
    const int inLibrary = store->saves;
    workspace->setMode(WorkspaceMode::credits);
    EXPECT_EQ(store->saves, inLibrary);
    // Still review, not credits: with the library shown, the mode no longer alters what is
    // remembered for the song's next opening.
    EXPECT_EQ(navigation.lastProjectRoute(song.id), ProjectRoute::review);
}

}  // namespace
}  // namespace zoduze::testing
