#include "Models/Workspace/SongWorkspaceModel.h"

#include "Models/WorkspaceTestSupport.h"
#include "common/BackendStandIn/SignedInStandIn.h"
#include "common/InMemoryStudioRemoteAPI.h"

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// A workspace in a cloud session watches its song on the service: a change there brings a sync pass and a
// fresh load.
TEST(SongWorkspaceRealtime, AChangeOnTheServiceReloadsTheOpenSong)
{
    SignedInStandIn standIn;
    WorkspaceFixture fixture;
    SongRecord song = fixture.song();
    song.ownerID = standIn.writer;
    fixture.store(song);
    standIn.backend->seedSong(song, song.revision);

    const auto engine = std::make_shared<StudioSyncEngine>(
        fixture.repository, std::make_shared<InMemoryStudioRemoteAPI>(), fixture.audioRoot());
    auto model = std::make_unique<SongWorkspaceModel>(
        fixture.songID, fixture.repository, fixture.audioStore, fixture.recorder, fixture.playback,
        fixture.projectStore, StudioSession{standIn.writer, standIn.email, QStringLiteral("Writer"), false},
        std::nullopt, QStringLiteral("Writer"), QStringLiteral("Songwriter"), standIn.configuration, engine,
        [] { return std::make_unique<FakeToneOutput>(); });
    SongWorkspaceModelTestAccess::setCloudServices(*model, makeCloudServiceFactory(standIn.environment()));
    ASSERT_TRUE(waitUntil([&] { return !model->isLoading() && model->song(); }));
    ASSERT_TRUE(waitUntil([&] {
        const auto frames = standIn.backend->receivedFrames();
        return std::any_of(frames.begin(), frames.end(),
                           [](const Json::Value& frame) { return frame.asArray()[3].asString() == u"phx_join"; });
    }));
    EXPECT_EQ(model->errorMessage(), std::nullopt);

    // The catalogue holds the newer song already, as the sync pass would bring it in; only the change
    // notice makes the workspace look again.
    SongRecord changed = song;
    changed.title = QStringLiteral("Blue Hour (bridge rewritten)");
    changed.revision = 2;
    fixture.store(changed);
    runFor(50);
    EXPECT_EQ(model->song()->title, song.title);
    standIn.backend->seedSong(changed, 2);
    EXPECT_TRUE(waitUntil([&] { return model->song()->title == changed.title; }));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}

}  // namespace
}  // namespace zoduze::testing
