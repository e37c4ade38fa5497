#include "Models/AppModel/StudioAppModel.h"

#include "Audio/AudioFileStore.h"
#include "Domain/Coding/Text.h"
#include "common/AudioFixtures.h"
#include "common/FakeCaptureDevice.h"
#include "common/FakeTakePlayer.h"
#include "common/FakeToneOutput.h"
#include "common/RecordingFileManagerService.h"
#include "common/TestHome.h"

#include <QDir>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

namespace zoduze {
namespace {

// What the application gets: it passes nothing.
TEST(StudioAppModelEnvironment, ByDefaultTheModelRunsOnTheSystemsDevices)
{
    testing::TestHome home;
    StudioAppModel model;

    EXPECT_FALSE(model.recorder().isRecording());
    EXPECT_FALSE(model.playback().isPlaying());
    EXPECT_NE(model.environment().fileManager, nullptr);
    EXPECT_NE(model.environment().makeToneOutput(), nullptr);
    // The device player reads the file before it opens any output, so a missing one is refused on any machine.
    EXPECT_THROW(model.environment().makeTakePlayer(home.filePath(QStringLiteral("missing.m4a"))), StudioError);
    EXPECT_FALSE(model.environment().projectWriteCheckpoint);
    EXPECT_FALSE(model.environment().ideaWriteCheckpoint);
    EXPECT_FALSE(model.isCloudConfigured());
    EXPECT_FALSE(model.environment().sessionReplacement);
}

// What a test gets: every device and service is its fake.
TEST(StudioAppModelEnvironment, ATestBuildsTheModelOnFakes)
{
    testing::TestHome home;
    testing::FakeCaptureDevice::Controls microphone;
    microphone.available = false;
    testing::FakeTakePlayers players;
    QList<testing::FakeToneOutput*> toneOutputs;
    auto fileManager = std::make_shared<testing::RecordingFileManagerService>();
    QList<ZoduzeProjectWriteCheckpoint> projectCheckpoints;

    StudioAppModel model({
        .makeCaptureDevice = [&] { return std::make_unique<testing::FakeCaptureDevice>(microphone); },
        .makeTakePlayer = players.factory(),
        .makeToneOutput =
            [&] {
                auto output = std::make_unique<testing::FakeToneOutput>();
                toneOutputs.append(output.get());
                return output;
            },
        .fileManager = fileManager,
        .projectWriteCheckpoint = [&](ZoduzeProjectWriteCheckpoint point) { projectCheckpoints.append(point); },
    });

    EXPECT_FALSE(model.recorder().requestPermission());
    microphone.available = true;
    EXPECT_TRUE(model.recorder().requestPermission());

    // The process's take player plays through the fake players.
    QTemporaryDir audio;
    AudioFileStore store(audio.path());
    SongTake take;
    take.id = Text::newUuid();
    take.songID = Text::newUuid();
    take.label = QStringLiteral("Verse");
    take.fileName = QStringLiteral("Verse.m4a");
    take.relativeLocalPath = Text::uuidText(take.songID) + u'/' + Text::uuidText(take.id) + u'-' + take.fileName;
    ASSERT_TRUE(QDir().mkpath(audio.filePath(Text::uuidText(take.songID))));
    testing::writeFile(audio.filePath(take.relativeLocalPath), "audio");
    const QFuture<void> toggled = model.playback().toggle(take, store);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toggled.isFinished(); }));
    ASSERT_EQ(players.players.size(), 1);
    EXPECT_TRUE(players.players[0]->playing);
    EXPECT_TRUE(model.playback().isPlaying());

    const auto toneOutput = model.environment().makeToneOutput();
    EXPECT_EQ(toneOutputs, QList<testing::FakeToneOutput*>{static_cast<testing::FakeToneOutput*>(toneOutput.get())});

    model.environment().fileManager->reveal(home.filePath(QStringLiteral("Song.vtr")));
    EXPECT_EQ(fileManager->revealed, QStringList{home.filePath(QStringLiteral("Song.vtr"))});

    model.environment().projectWriteCheckpoint(ZoduzeProjectWriteCheckpoint::committed);
    EXPECT_EQ(projectCheckpoints, QList{ZoduzeProjectWriteCheckpoint::committed});
}

TEST(StudioAppModelEnvironment, ATestStartsWithACloudStateAndReplacesTheSessionWhileTheModelRuns)
{
    testing::TestHome home;
    const StudioSession local{Text::newUuid(), QString(), QStringLiteral("Local Writer"), true};
    const StudioSession cloud{Text::newUuid(), QStringLiteral("writer@example.com"), QStringLiteral("Ada"), false};
    auto replacement = std::make_shared<StudioSessionReplacement>();
    StudioAppModel model({
        .cloudConfiguration = StudioCloudConfiguration{QUrl(QStringLiteral("https://backend.example.com")),
                                                       QStringLiteral("publishable"),
                                                       QUrl(QStringLiteral("zoduze-studio://auth/callback")),
                                                       QUrl(QStringLiteral("https://review.example.com/review"))},
        .session = local,
        .sessionReplacement = replacement,
    });
    EXPECT_TRUE(model.isCloudConfigured());
    EXPECT_EQ(model.session(), local);

    int changes = 0;
    QObject::connect(&model, &StudioAppModel::sessionChanged, [&] { ++changes; });
    replacement->replace(cloud);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model.session(), cloud);
}

}  // namespace
}  // namespace zoduze
