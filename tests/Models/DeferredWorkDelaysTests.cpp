// The delays of the deferred work are part of how the program feels: each is pinned to its value and to
// the timer that waits for it, so that neither can drift alone.
#include "Models/AppModel/StudioAppModel.h"
#include "Models/AppModelTestAccess.h"
#include "Models/WorkspaceTestSupport.h"
#include "Sync/StudioSyncEngine.h"
#include "common/InMemoryStudioRemoteAPI.h"

#include <gtest/gtest.h>

#include <chrono>

namespace zoduze {
namespace {

using namespace std::chrono_literals;
using testing::WorkspaceFixture;

TEST(DeferredWorkDelays, AnEditIsSavedAfterItsDelayAndTheSaveAsksForASyncAfterItsOwn)
{
    EXPECT_EQ(SongWorkspaceModel::saveDelay, 75ms);
    EXPECT_EQ(SongWorkspaceModel::syncDelay, 650ms);

    WorkspaceFixture fixture;
    fixture.store(fixture.song());
    const auto engine = std::make_shared<StudioSyncEngine>(
        fixture.repository, std::make_shared<zoduze::testing::InMemoryStudioRemoteAPI>(), fixture.audioRoot());
    const auto model = fixture.open(engine);
    EXPECT_EQ(SongWorkspaceModelTestAccess::saveTimerInterval(*model), SongWorkspaceModel::saveDelay);
    EXPECT_EQ(SongWorkspaceModelTestAccess::syncTimerInterval(*model), SongWorkspaceModel::syncDelay);

    // The edit waits on that timer, and the save it brings waits on the other one for its sync.
    model->updateSongTitle(QStringLiteral("Blue Hour, edited"));
    EXPECT_TRUE(SongWorkspaceModelTestAccess::isSaveScheduled(*model));
    EXPECT_FALSE(SongWorkspaceModelTestAccess::isSyncScheduled(*model));
    ASSERT_TRUE(zoduze::testing::waitUntil([&] { return model->saveState().kind == LocalSaveState::Kind::saved; }));
    EXPECT_TRUE(SongWorkspaceModelTestAccess::isSyncScheduled(*model));
}

TEST(DeferredWorkDelays, TheLibraryRefreshesAfterItsDelay)
{
    EXPECT_EQ(StudioAppModel::libraryRefreshDelay, 180ms);
    zoduze::testing::TestHome home;
    StudioAppModel model;
    EXPECT_EQ(StudioAppModelTestAccess::libraryRefreshInterval(model), StudioAppModel::libraryRefreshDelay);
    model.scheduleLibraryRefresh();
    EXPECT_TRUE(StudioAppModelTestAccess::isLibraryRefreshScheduled(model));
}

}  // namespace
}  // namespace zoduze
