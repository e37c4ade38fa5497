// Quitting writes what the open songs still hold, or keeps it in the catalogue when the package cannot take it.
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageError.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Shell/ZazaduVodoroApp.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "common/MemoryNavigationStore.h"
#include "common/StudioTestFixture.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <atomic>

namespace zoduze::testing {
namespace {

struct QuittingApp {
    StudioTestFixture fixture;
    std::atomic<bool> failWrites = false;
    std::unique_ptr<ZazaduVodoroApp> app;
    SongRecord song;
    QString path;
    SongWindowRoot* window = nullptr;

    QuittingApp()
    {
        fixture.adjustEnvironment = [this](StudioAppModel::Environment& environment) {
            environment.projectWriteCheckpoint = [this](ZoduzeProjectWriteCheckpoint) {
                if (failWrites) throw ZoduzeProjectPackageError::coordinationFailed(QStringLiteral("disk full"));
            };
        };
        song = fixture.addSong(QStringLiteral("Harbour"));
        path = *TestAccess::repository(fixture.appModel())->projectPath(song.id).result();
        app = std::make_unique<ZazaduVodoroApp>(fixture.loadedAppModel(), QVariantMap{},
                                                std::make_shared<MemoryNavigationStore>());
        window = qobject_cast<SongWindowRoot*>(app->openSongWindow(ProjectWindowRequest{Text::newUuid(), song.id}));
        EXPECT_TRUE(window && StudioTestFixture::waitFor([&] { return window->model()->song().has_value(); }));
    }

    QString packageTitle() { return TestAccess::projectStore(fixture.appModel())->read(path).result().song.title; }
};

TEST(QuitSaves, QuittingFirstWritesTheEditAnOpenSongStillHolds)
{
    QuittingApp quitting;
    quitting.window->model()->updateSongTitle(QStringLiteral("Typed before quitting"));

    EXPECT_TRUE(quitting.app->saveBeforeQuitting());

    EXPECT_EQ(quitting.packageTitle(), QStringLiteral("Typed before quitting"));
    EXPECT_EQ(quitting.window->model()->saveState().kind, LocalSaveState::Kind::saved);
    EXPECT_FALSE(quitting.fixture.appModel().errorMessage());
}

// A save that cannot reach the package does not hold the program: the text waits in the catalogue, and the next
// successful save writes it to the package.
TEST(QuitSaves, ASaveThatCannotReachThePackageKeepsTheTextAndLetsTheProgramEnd)
{
    QuittingApp quitting;
    quitting.app->primaryWindow().hide();  // the windows were closed on the way to quitting
    quitting.failWrites = true;
    quitting.window->model()->updateSongTitle(QStringLiteral("Typed before quitting"));

    EXPECT_TRUE(quitting.app->saveBeforeQuitting()) << "the program may end";
    EXPECT_FALSE(quitting.fixture.appModel().errorMessage());
    EXPECT_EQ(quitting.window->model()->saveState().kind, LocalSaveState::Kind::failed);
    EXPECT_EQ(quitting.packageTitle(), QStringLiteral("Harbour"));
    EXPECT_EQ(TestAccess::repository(quitting.fixture.appModel())->song(quitting.song.id).result()->title,
              QStringLiteral("Typed before quitting"))
        << "the catalogue keeps the text for the next start";
    // Nothing is lost with the window either: it closes when asked.
    const QPointer<SongWindowRoot> window = quitting.window;
    window->close();
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return !window || !window->isVisible(); }));

    quitting.failWrites = false;
    EXPECT_TRUE(quitting.app->saveBeforeQuitting());
    EXPECT_EQ(quitting.packageTitle(), QStringLiteral("Typed before quitting"));
}

}  // namespace
}  // namespace zoduze::testing
