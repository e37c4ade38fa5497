// A song window stays open while its song records, and the song's commands act once, in the window they were
// given in, also when the primary window shows the same song.
#include "DesignSystem/StudioAppearance.h"
#include "Domain/Coding/Text.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Navigation/AppNavigationModel.h"
#include "Shell/AppShellView.h"
#include "Shell/ZazaduVodoroApp.h"
#include "Views/Common/CommandRegistry.h"
#include "Views/Common/StudioCommandTable.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "common/DarkAppearance.h"
#include "common/MemoryNavigationStore.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// Runs the whole program over a test fixture and checks when a song window may close and where a
// song's command acts. The tests add songs to the fixture, call makeApp, and only then open
// windows, since openWindow goes through the app. Closing is checked both through the window
// itself and through the close action in its own command registry, and the two must agree. The
// fixture is declared before the app, so the app is destroyed first, while the fixture that
// supplied its model still exists.
class SongWindowCloseTest : public testing::DarkAppearanceTest {
protected:
    void makeApp()
    {
        app = std::make_unique<ZazaduVodoroApp>(fixture.loadedAppModel(), QVariantMap{},
                                                std::make_shared<MemoryNavigationStore>());
    }

    SongWindowRoot* openWindow(const SongRecord& song)
    {
        auto* window = qobject_cast<SongWindowRoot*>(
            app->openSongWindow(ProjectWindowRequest{Text::newUuid(), song.id}));
        // The song arrives after the window does, so this waits until the model holds it. A failed
        // cast skips the wait, fails the test and still returns null.
        EXPECT_TRUE(window && fixture.waitFor([&] { return window->model()->song().has_value(); }));
        return window;
    }

    static QAction* closeWindow(QWidget& window) { return CommandRegistry::of(window).action(CommandID::closeWindow); }

    StudioTestFixture fixture;
    std::unique_ptr<ZazaduVodoroApp> app;
};

TEST_F(SongWindowCloseTest, TheWindowStaysOpenOnlyWhileItsOwnSongRecords)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    const SongRecord other = fixture.addSong(QStringLiteral("Meadow"));
    makeApp();
    // Both windows' songs are checked against this one recorder, so a running take has to be
    // matched to its song.
    StudioAudioRecorder& recorder = TestAccess::recorder(fixture.appModel());
    SongWindowRoot* window = openWindow(song);
    SongWindowRoot* otherWindow = openWindow(other);
    EXPECT_TRUE(closeWindow(*window)->isEnabled());

    fixture.run(window->model()->startRecording());
    ASSERT_TRUE(recorder.isRecording());
    EXPECT_FALSE(window->canClose());
    EXPECT_FALSE(closeWindow(*window)->isEnabled());
    EXPECT_TRUE(closeWindow(*otherWindow)->isEnabled()) << "another song's window closes as ever";
    // QWidget::close returns false when the window refuses the close event.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    // Triggering a disabled QAction does nothing, so the window must survive this too.
    closeWindow(*window)->trigger();
    EXPECT_TRUE(window->isVisible());
    // Leaving Takes is refused while the take runs.
    window->model()->setMode(WorkspaceMode::review);
    EXPECT_EQ(window->model()->mode(), WorkspaceMode::takes);
    EXPECT_EQ(window->model()->errorMessage(),
              QStringLiteral("Stop or discard the active recording before leaving Takes."));
    window->model()->setErrorMessage(std::nullopt);

    // The take ends on the recorder itself, not through the window's model, yet the close action
    // must be enabled again without a menu being opened.
    recorder.cancel();
    EXPECT_TRUE(window->canClose());
    EXPECT_TRUE(closeWindow(*window)->isEnabled());

    // An idea's sketch keeps no song window open.
    recorder.start(fixture.home.filePath(QStringLiteral("sketches")), RecordingContext::idea(song.id));
    ASSERT_TRUE(recorder.isRecording());
    EXPECT_TRUE(closeWindow(*window)->isEnabled());
    // The pointer turns null once the window is deleted, so window must not be used after the
    // trigger.
    const QPointer<SongWindowRoot> closing(window);
    closeWindow(*window)->trigger();
    EXPECT_TRUE(fixture.waitFor([&] { return closing.isNull(); }));
    recorder.cancel();
    EXPECT_TRUE(waitForIdle(*otherWindow->model()));
}

TEST_F(SongWindowCloseTest, ASongInASongWindowAndThePrimaryWindowIsDuplicatedOncePerCommand)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    makeApp();
    AppShellView& shell = app->primaryWindow().shell();
    shell.setWorkspaceModel(fixture.workspaceModel(song.id));
    shell.navigation().completeOpeningProject(song.id);
    SongWindowRoot* window = openWindow(song);
    // Both windows must share one model, or a command handled twice would not show up in a single
    // section count.
    ASSERT_EQ(window->model(), shell.workspaceModel());
    const std::shared_ptr<SongWorkspaceModel> model = window->model();
    const QUuid verse = model->song()->document.sections().first().id;
    model->setActiveSectionID(verse);

    for (QWidget* active : {static_cast<QWidget*>(window), static_cast<QWidget*>(&app->primaryWindow())}) {
        SCOPED_TRACE(active->objectName().toStdString());
        // Counted anew on each pass, because the first pass leaves its copy behind: from 3
        // sections the passes end at 4 and 5, while a command handled by both windows would give 5
        // on the first.
        const qsizetype before = model->song()->document.sections().size();
        active->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(active));
        model->setActiveSectionID(verse);
        // The Song menu's item, as the window in front offers it.
        CommandRegistry::of(*active).action(CommandID::duplicateSection)->trigger();
        EXPECT_EQ(model->song()->document.sections().size(), before + 1);
    }
    EXPECT_TRUE(waitForIdle(*model));
}

}  // namespace
}  // namespace zoduze::testing
