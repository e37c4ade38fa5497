#include "Models/AppModel/StudioAppModel.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Navigation/AppNavigationModel.h"
#include "Shell/ShellController.h"
#include "common/MemoryNavigationStore.h"
#include "common/StudioTestFixture.h"

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// The shell's decisions with no window at all: a controller over the fixture's model and a navigation model.
class ShellControllerTest : public ::testing::Test {
protected:
    StudioAppModel& model() { return fixture.loadedAppModel(); }

    void showSong(const SongRecord& song)
    {
        std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
        ASSERT_TRUE(StudioTestFixture::waitFor([&] { return workspace->song().has_value(); }));
        controller.setWorkspaceModel(workspace);
        navigation.completeOpeningProject(song.id);
    }

    void startRecording(std::optional<RecordingContext> context)
    {
        model().recorder().start(model().audioStore()->incomingPath(), context);
        ASSERT_TRUE(model().recorder().isRecording());
    }

    StudioTestFixture fixture;
    AppNavigationModel navigation{std::make_shared<MemoryNavigationStore>()};
    ShellController controller{fixture.loadedAppModel(), navigation};
};

TEST_F(ShellControllerTest, TheReturnToTheLibraryFollowsWhatIsRecordingAndForWhom)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    const SongRecord other = fixture.addSong(QStringLiteral("Meadow"));
    int announced = 0;
    QObject::connect(&controller, &ShellController::stateChanged, [&] { ++announced; });

    controller.requestReturnToLibrary();
    EXPECT_TRUE(navigation.route().isLibrary()) << "nothing to leave";

    showSong(song);
    startRecording(RecordingContext::song(other.id));
    controller.requestReturnToLibrary();
    EXPECT_TRUE(navigation.route().isProject());
    EXPECT_EQ(navigation.openError(),
              u"Another song is recording in an additional window. Stop it before changing projects.");
    model().recorder().cancel();
    navigation.clearOpenError();

    startRecording(RecordingContext::song(song.id));
    controller.requestReturnToLibrary();
    EXPECT_TRUE(controller.state().showsRecordingDecision);
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(navigation.route().isProject());
    controller.change(&ShellState::showsRecordingDecision, false);

    // Discarding deletes the take at once and leaves once the song is saved.
    controller.discardAndReturn();
    EXPECT_FALSE(model().recorder().isRecording());
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return navigation.route().isLibrary(); }));
    EXPECT_EQ(navigation.openError(), std::nullopt);
}

TEST_F(ShellControllerTest, ARecordingSongStaysInTakes)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Lantern"));
    showSong(song);
    controller.selectProjectRoute(ProjectRoute::takes);
    EXPECT_EQ(controller.workspaceModel()->mode(), WorkspaceMode::takes);
    startRecording(RecordingContext::song(song.id));

    controller.selectProjectRoute(ProjectRoute::write);
    EXPECT_EQ(navigation.activeProjectRoute(), ProjectRoute::takes);
    EXPECT_EQ(navigation.openError(), u"Stop or discard the active recording before leaving Takes.");
    model().recorder().cancel();
    controller.selectProjectRoute(ProjectRoute::credits);
    EXPECT_EQ(navigation.activeProjectRoute(), ProjectRoute::credits);
    EXPECT_EQ(controller.workspaceModel()->mode(), WorkspaceMode::credits);
}

TEST_F(ShellControllerTest, ProjectActionsEnterTheSongOrRefuseWhileATakeRecords)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Copper Wire"));
    QStringList asked;
    std::optional<QString> chosen;
    controller.setChooseDestination([&](const QString& title) {
        asked.append(title);
        return chosen;
    });

    // No place chosen: nothing is created and nothing is said.
    controller.createSong();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Untitled Song")});
    EXPECT_FALSE(navigation.isOpeningProject());
    EXPECT_EQ(navigation.openError(), std::nullopt);

    StudioTestFixture::run(controller.openIndexedSong(song.id));
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return navigation.route().isProject(); }));
    EXPECT_EQ(navigation.route().songID, song.id);
    ASSERT_NE(controller.workspaceModel(), nullptr);
    EXPECT_EQ(controller.workspaceModel()->songID(), song.id);

    startRecording(RecordingContext::song(song.id));
    controller.openQuickCapture();
    EXPECT_FALSE(controller.state().captureRequest.has_value());
    EXPECT_EQ(navigation.openError(), u"Stop or save the active recording before starting Quick Capture.");
    model().recorder().cancel();
    navigation.clearOpenError();
    controller.openQuickCapture();
    ASSERT_TRUE(controller.state().captureRequest.has_value());
    EXPECT_FALSE(controller.state().captureRequest->idea.has_value());

    // A place chosen: the new song is entered.
    chosen = fixture.home.filePath(QStringLiteral("Fresh.vtr"));
    controller.createSong();
    ASSERT_TRUE(StudioTestFixture::waitFor(
        [&] { return navigation.route().isProject() && navigation.route().songID != song.id; }));
    EXPECT_EQ(controller.workspaceModel()->songID(), navigation.route().songID);
}

}  // namespace
}  // namespace zoduze::testing
