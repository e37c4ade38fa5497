// The signals that ask the program to end go through the Quit command's path, which saves the open songs.
#include "Models/AppModel/StudioAppModel.h"
#include "Shell/QuitSignals.h"
#include "Shell/ZazaduVodoroApp.h"
#include "Views/Capture/QuickCaptureView.h"
#include "Views/Common/CommandRegistry.h"
#include "Views/Common/StudioCommandTable.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "common/MemoryNavigationStore.h"
#include "common/StudioTestFixture.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <stdexcept>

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

// Nobody is there to answer Quick Capture's question when the session ends: the typed idea is saved to Ideas
// and the program ends normally. When that save fails, the program keeps running with the sheet as it was.
TEST(QuitSignals, ASignalToEndSavesTheIdeaTypedInQuickCapture)
{
    StudioTestFixture fixture;
    // Shared with the stores, which may still write as the fixture ends.
    auto failWrites = std::make_shared<std::atomic<bool>>(false);
    fixture.adjustEnvironment = [failWrites](StudioAppModel::Environment& environment) {
        environment.ideaWriteCheckpoint = [failWrites](ZoduzeIdeaWriteCheckpoint) {
            if (*failWrites) throw std::runtime_error("The disk is full.");
        };
    };
    StudioAppModel& model = fixture.loadedAppModel();
    ZazaduVodoroApp app(model, QVariantMap{}, std::make_shared<MemoryNavigationStore>());
    CommandRegistry::of(app.primaryWindow()).run(CommandID::quickCapture);
    QuickCaptureView* capture = nullptr;
    ASSERT_TRUE(StudioTestFixture::waitFor([&] {
        capture = app.primaryWindow().findChild<QuickCaptureView*>(QStringLiteral("quick-capture-sheet"));
        return capture && capture->isVisible();
    }));
    auto* text = capture->findChild<QPlainTextEdit*>(QStringLiteral("quick-capture-text"));
    ASSERT_NE(text, nullptr);
    const QString idea = QStringLiteral("a hook hummed at logout");
    QTest::keyClicks(text, idea);
    QuitSignals ending([&app] { app.quit(); });
    ASSERT_TRUE(ending.isInstalled());

    *failWrites = true;
    ::raise(SIGTERM);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return model.errorMessage().has_value(); }));
    EXPECT_TRUE(capture->isVisible()) << "the program keeps running with the sheet";
    EXPECT_EQ(text->toPlainText(), idea);
    EXPECT_TRUE(model.ideas().isEmpty());
    model.setErrorMessage(std::nullopt);
    *failWrites = false;

    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    QTimer::singleShot(30000, [] { QCoreApplication::exit(1); });  // a hung quit fails the test, not the run
    EXPECT_EQ(QApplication::exec(), 0);

    EXPECT_FALSE(model.errorMessage());
    StudioTestFixture::run(model.refreshLibrary());
    ASSERT_EQ(model.ideas().size(), 1);
    EXPECT_EQ(model.ideas().first().text, idea);
}

}  // namespace
}  // namespace zoduze::testing
