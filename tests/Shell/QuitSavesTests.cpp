// Quitting writes what the open songs still hold, and stays when that fails.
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
        path = *fixture.appModel().repository()->projectPath(song.id).result();
        app = std::make_unique<ZazaduVodoroApp>(fixture.loadedAppModel(), QVariantMap{},
                                                std::make_shared<MemoryNavigationStore>());
        window = qobject_cast<SongWindowRoot*>(app->openSongWindow(ProjectWindowRequest{Text::newUuid(), song.id}));
        EXPECT_TRUE(window && StudioTestFixture::waitFor([&] { return window->model()->song().has_value(); }));
    }

    QString packageTitle() { return fixture.appModel().projectStore()->read(path).result().song.title; }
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

TEST(QuitSaves, AFailedSaveHoldsTheQuitAndIsShown)
{
    QuittingApp quitting;
    quitting.app->primaryWindow().hide();  // the windows were closed on the way to quitting
    quitting.failWrites = true;
    quitting.window->model()->updateSongTitle(QStringLiteral("Typed before quitting"));

    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);

    EXPECT_FALSE(quit.isAccepted()) << "the program keeps running";
    EXPECT_TRUE(quitting.window->isVisible());
    EXPECT_TRUE(quitting.app->primaryWindow().isVisible()) << "the failure is shown over the primary window";
    const std::optional<QString> shown = quitting.fixture.appModel().errorMessage();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->startsWith(QStringLiteral("“Typed before quitting” could not be saved: ")))
        << shown->toStdString();
    EXPECT_EQ(quitting.packageTitle(), QStringLiteral("Harbour"));
    EXPECT_EQ(quitting.window->model()->song()->title, QStringLiteral("Typed before quitting"))
        << "the edit stays, to be saved once that works again";

    quitting.failWrites = false;
    EXPECT_TRUE(quitting.app->saveBeforeQuitting());
    EXPECT_EQ(quitting.packageTitle(), QStringLiteral("Typed before quitting"));
}

}  // namespace
}  // namespace zoduze::testing
