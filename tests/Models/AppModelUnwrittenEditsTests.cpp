// Edits that no disk took when the program last ended come back to their song at the next start: carried onto
// what the song gained elsewhere meanwhile, saved as any edit, and kept again at the next ending while their disk
// still takes nothing. Nothing kept is given up before what carries it on is kept.
#include "Models/AppModel/StudioAppModel.h"
#include "Models/AppModel/internal/UnwrittenSongs.h"
#include "Models/WorkspaceTestSupport.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "common/StudioTestFixture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace zoduze {
namespace {

using testing::documentWithLyric;
using testing::firstLyric;
using testing::StudioTestFixture;

QList<SongRecord> keptSongs()
{
    QList<SongRecord> songs;
    for (const UnwrittenSongs::Kept& kept : UnwrittenSongs::kept()) songs.append(kept.edits.song);
    return songs;
}

TEST(AppModelUnwrittenEdits, KeptEditsGoBackToTheirSongOntoWhatItGainedElsewhere)
{
    StudioTestFixture fixture;
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    StudioAppModel& model = fixture.loadedAppModel();
    const QString path = *TestAccess::repository(model)->projectPath(song.id).result();
    ZoduzeProjectV1 project = TestAccess::projectStore(model)->read(path).result();
    // What the last run kept when no disk would take it: a line typed on the song as its package had it.
    SongRecord typed = project.song;
    typed.document = documentWithLyric(project.song, QStringLiteral("kept line"));
    UnwrittenSongs::keep({typed, project.song});
    // Kept as well, for a song the library does not know: nothing takes it, so it stays kept.
    const SongRecord stray = StudioTestFixture::makeSong(QStringLiteral("Stray"));
    UnwrittenSongs::keep({stray, std::nullopt});
    // Meanwhile another machine renamed the song in its package.
    project.song.title = QStringLiteral("Harbour Lights");
    project.song.revision += 1;
    TestAccess::projectStore(model)->write(project, std::nullopt, path).waitForFinished();

    StudioAppModel& next = fixture.restartAppModel();
    const auto packaged = [&] { return TestAccess::projectStore(next)->read(path).result().song; };
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return firstLyric(packaged()) == u"kept line"; }))
        << "the kept line did not reach the package";
    EXPECT_EQ(packaged().title, QStringLiteral("Harbour Lights")) << "the other machine's change was lost";
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return keptSongs().size() == 1; }));
    EXPECT_EQ(keptSongs().value(0).id, stray.id);
    const QString told = next.errorMessage().value_or(QString());
    EXPECT_TRUE(told.contains(u"“Harbour Lights”")) << told.toStdString();
    EXPECT_TRUE(told.contains(u"“Stray”")) << told.toStdString();
}

// The next start finds the song's disk still not answering: the song holds the kept line, the file stays, and the
// next ending keeps the song's text once, in place of what it carried on.
TEST(AppModelUnwrittenEdits, KeptEditsStayKeptUntilWhatCarriesThemOnIsKept)
{
    struct Disk {
        std::mutex mutex;
        std::condition_variable answered;
        bool stuck = false;
    };
    auto disk = std::make_shared<Disk>();
    StudioTestFixture fixture;
    fixture.adjustEnvironment = [disk](StudioAppModel::Environment& environment) {
        environment.projectWriteCheckpoint = [disk](ZoduzeProjectWriteCheckpoint) {
            std::unique_lock lock(disk->mutex);
            disk->answered.wait_for(lock, std::chrono::seconds(60), [&] { return !disk->stuck; });
        };
    };
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    StudioAppModel& model = fixture.loadedAppModel();
    const QString path = *TestAccess::repository(model)->projectPath(song.id).result();
    const SongRecord base = TestAccess::projectStore(model)->read(path).result().song;
    SongRecord typed = base;
    typed.document = documentWithLyric(base, QStringLiteral("kept line"));
    UnwrittenSongs::keep({typed, base});

    {
        const std::lock_guard lock(disk->mutex);
        disk->stuck = true;
    }
    StudioAppModel& next = fixture.restartAppModel();
    QList<std::shared_ptr<SongWorkspaceModel>> unwritten;
    EXPECT_TRUE(StudioTestFixture::waitFor([&] {
        unwritten = next.workspacesWithUnwrittenEdits();
        return unwritten.size() == 1 && unwritten.first()->saveState().kind == LocalSaveState::Kind::saving;
    }));
    ASSERT_EQ(unwritten.size(), 1);
    EXPECT_EQ(firstLyric(*unwritten.first()->song()), QStringLiteral("kept line"));
    EXPECT_EQ(keptSongs().size(), 1) << "given up before its text was on disk";

    EXPECT_EQ(next.keepUnwrittenEditsUntilNextStart(), std::nullopt);
    const QList<SongRecord> kept = keptSongs();
    ASSERT_EQ(kept.size(), 1) << "kept twice, or not at all";
    EXPECT_EQ(firstLyric(kept.first()), QStringLiteral("kept line"));

    {
        const std::lock_guard lock(disk->mutex);
        disk->stuck = false;
    }
    disk->answered.notify_all();
}

}  // namespace
}  // namespace zoduze
