// Quitting with a catalogue that does not answer: neither the save nor the keep of the song in the catalogue ends in
// time, so the edit is on no disk and is kept in memory for the next start, not taken for kept.
#include "Models/AppModel/StudioAppModel.h"
#include "Models/AppModel/internal/UnwrittenSongs.h"
#include "Persistence/CatalogueTestSupport.h"
#include "Persistence/LocalStudioRepository.h"
#include "Shell/ZazaduVodoroApp.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "common/MemoryNavigationStore.h"
#include "common/StudioTestFixture.h"

#include <QSemaphore>

#include <gtest/gtest.h>

namespace zoduze::testing {

TEST(QuitKeepTimeout, AKeepThatDoesNotEndInTimeIsNotCountedAsKept)
{
    StudioTestFixture fixture;
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    ZazaduVodoroApp app(fixture.loadedAppModel(), QVariantMap{}, std::make_shared<MemoryNavigationStore>());
    auto* window = qobject_cast<SongWindowRoot*>(app.openSongWindow(ProjectWindowRequest{Text::newUuid(), song.id}));
    ASSERT_TRUE(window && StudioTestFixture::waitFor([&] { return window->model()->song().has_value(); }));
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return window->model()->isIdle(); }));

    // The catalogue's thread is held until the test lets it go.
    QSemaphore release;
    LocalStudioRepositoryTestAccess::holdUntil(*TestAccess::repository(fixture.appModel()), release);
    window->model()->updateSongTitle(QStringLiteral("Typed before quitting"));

    // The session ends, so nobody is asked before the edit is left to memory.
    EXPECT_TRUE(app.saveBeforeQuitting(ZazaduVodoroApp::EndAskedBy::system));
    QStringList keptTitles;
    for (const UnwrittenSongs::Kept& kept : UnwrittenSongs::kept()) {
        if (kept.edits.song.id == song.id) keptTitles.append(kept.edits.song.title);
    }
    EXPECT_EQ(keptTitles, QStringList{QStringLiteral("Typed before quitting")})
        << "a keep that did not end in time was taken for kept";

    release.release();
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return window->model()->isIdle(); }));
}

}  // namespace zoduze::testing
