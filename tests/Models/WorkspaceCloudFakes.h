/*
 * Opens a song workspace for a chosen kind of session on top of a WorkspaceFixture, with fake
 * cloud services, and hands it over once loading has ended.
 */
#pragma once

#include "Models/WorkspaceTestSupport.h"
#include "Sync/StudioCloudConfiguration.h"

#include "common/FakeCloudServices.h"

#include <memory>
#include <optional>
#include <utility>

namespace zoduze::testing {

enum class SessionKind { none, local, cloud };

// A workspace of `fixture`'s song with the given session and configuration, its cloud services `cloud`,
// once its first load has ended.
inline std::unique_ptr<SongWorkspaceModel> openWorkspace(WorkspaceFixture& fixture, SessionKind session,
                                                         std::optional<StudioCloudConfiguration> configuration,
                                                         const std::shared_ptr<FakeCloudServices>& cloud)
{
    // Stays empty for `none`. A local session has no email and its last flag set; a cloud session
    // has an email and the flag cleared.
    std::optional<StudioSession> made;
    if (session != SessionKind::none)
        made = StudioSession{QUuid::createUuid(),
                             session == SessionKind::cloud ? QStringLiteral("writer@example.com") : QString(),
                             QStringLiteral("Writer"), session == SessionKind::local};
    auto model = std::make_unique<SongWorkspaceModel>(
        fixture.songID, fixture.repository, fixture.audioStore, fixture.recorder, fixture.playback,
        fixture.projectStore, made, std::nullopt, QStringLiteral("Writer"), QStringLiteral("Songwriter"),
        std::move(configuration), nullptr, [] { return std::make_unique<FakeToneOutput>(); }, cloud);
    // Waits up to five seconds. EXPECT records a failure without stopping, so after a timeout the
    // caller still receives the model, possibly still loading.
    EXPECT_TRUE(waitUntil([&] { return !model->isLoading(); }));
    return model;
}

}  // namespace zoduze::testing
