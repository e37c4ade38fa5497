// The signals that ask the program to end go through the Quit command's path, which saves the open songs.
#include "Models/AppModel/StudioAppModel.h"
#include "Shell/QuitSignals.h"
#include "Shell/ZazaduVodoroApp.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "common/MemoryNavigationStore.h"
#include "common/StudioTestFixture.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace zoduze::testing {
namespace {

TEST(QuitSignals, ASignalToEndSavesTheOpenSongsEditAndQuitsNormally)
{
    StudioTestFixture fixture;
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    const QString path = *fixture.appModel().repository()->projectPath(song.id).result();
    ZazaduVodoroApp app(fixture.loadedAppModel(), QVariantMap{}, std::make_shared<MemoryNavigationStore>());
    auto* window = qobject_cast<SongWindowRoot*>(app.openSongWindow(ProjectWindowRequest{Text::newUuid(), song.id}));
    ASSERT_TRUE(window && StudioTestFixture::waitFor([&] { return window->model()->song().has_value(); }));
    QuitSignals ending([&app] { app.quit(); });
    ASSERT_TRUE(ending.isInstalled());

    // Typed just before the session ends, well inside the save delay.
    window->model()->updateSongTitle(QStringLiteral("Typed before logout"));
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    QTimer::singleShot(30000, [] { QCoreApplication::exit(1); });  // a hung quit fails the test, not the run
    EXPECT_EQ(QApplication::exec(), 0);

    EXPECT_EQ(fixture.appModel().projectStore()->read(path).result().song.title, QStringLiteral("Typed before logout"));
    EXPECT_FALSE(fixture.appModel().errorMessage());
}

}  // namespace
}  // namespace zoduze::testing
