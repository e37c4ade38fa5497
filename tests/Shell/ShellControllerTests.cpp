#include "Models/AppModel/StudioAppModel.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Navigation/AppNavigationModel.h"
#include "Shell/MemoryNavigationStore.h"
#include "Shell/ShellController.h"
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

}  // namespace
}  // namespace zoduze::testing
