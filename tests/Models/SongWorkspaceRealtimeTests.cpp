#include "Models/Workspace/SongWorkspaceModel.h"

#include "Models/WorkspaceTestSupport.h"
#include "Sync/StudioSyncEngine.h"
#include "common/BackendStandIn/SignedInStandIn.h"
#include "common/InMemoryStudioRemoteAPI.h"

#include "Sync/SupabaseStudioRemoteAPI.h"

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// The fixture's song open for the stand-in's signed-in writer, with the real cloud services over the stand-in.
std::unique_ptr<SongWorkspaceModel> openInCloudSession(WorkspaceFixture& fixture, const SignedInStandIn& standIn)
{
    const auto engine = std::make_shared<StudioSyncEngine>(
        fixture.repository, std::make_shared<InMemoryStudioRemoteAPI>(), fixture.audioRoot());
    auto model = std::make_unique<SongWorkspaceModel>(
        fixture.songID, fixture.repository, fixture.audioStore, fixture.recorder, fixture.playback,
        fixture.projectStore, StudioSession{standIn.writer, standIn.email, QStringLiteral("Writer"), false},
        std::nullopt, QStringLiteral("Writer"), QStringLiteral("Songwriter"), standIn.configuration, engine,
        [] { return std::make_unique<FakeToneOutput>(); }, makeCloudServiceFactory(standIn.environment()));
    return model;
}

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

    const auto model = openInCloudSession(fixture, standIn);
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

// A workspace in a cloud session reaches the service itself: a review link made there and a collaborator
// invited there come back into the catalogue and the published lists.
TEST(SongWorkspaceCloud, AReviewLinkAndAnInvitationGoThroughTheService)
{
    SignedInStandIn standIn;
    const QUuid coWriter = standIn.backend->addAccount(QStringLiteral("co@stand-in.test"), QStringLiteral("secret34"),
                                                       QStringLiteral("Co"));
    WorkspaceFixture fixture;
    SongRecord song = fixture.song();
    song.ownerID = standIn.writer;
    fixture.store(song);
    standIn.backend->seedSong(song, song.revision);
    const SongVersion version{QUuid::createUuid(),
                              fixture.songID,
                              QStringLiteral("Demo"),
                              std::nullopt,
                              song.revision,
                              song.document,
                              {},
                              standIn.writer,
                              QDateTime::currentDateTimeUtc()};
    SupabaseStudioRemoteAPI remote(std::make_shared<BackendClient>(standIn.configuration, standIn.environment()));
    await(remote.createVersion(version, QUuid::createUuid()));
    fixture.repository->saveVersion(version, false).waitForFinished();

    const auto model = openInCloudSession(fixture, standIn);
    ASSERT_TRUE(waitUntil([&] { return !model->isLoading() && model->song(); }));
    ASSERT_TRUE(model->isCloudAvailable());

    QCoro::waitFor(model->createLocalReviewLink(version.id, 7, true));
    ASSERT_EQ(model->errorMessage(), std::nullopt);
    ASSERT_EQ(model->reviewLinks().size(), 1);
    EXPECT_EQ(model->reviewLinks().first().versionID, version.id);
    EXPECT_TRUE(standIn.backend->state().reviewLinks.contains(model->reviewLinks().first().id));

    QCoro::waitFor(model->inviteCollaborator(QStringLiteral("  Co@Stand-In.test "), SongRole::editor));
    ASSERT_EQ(model->errorMessage(), std::nullopt);
    const auto invited = std::find_if(model->members().cbegin(), model->members().cend(),
                                      [&](const StudioMember& member) { return member.userID == coWriter; });
    ASSERT_NE(invited, model->members().cend());
    EXPECT_EQ(invited->role, SongRole::editor);
    EXPECT_EQ(fixture.repository->members(fixture.songID).result(), model->members());
}

}  // namespace
}  // namespace zoduze::testing
