#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioAppearance.h"
#include "Foundation/AppInfo.h"
#include "Shell/AppShellView.h"
#include "Shell/StudioAppDelegate.h"
#include "Shell/ZazaduVodoroApp.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

class MemoryStore final : public AppNavigationStateStoring {
public:
    std::optional<QByteArray> load() override { return std::nullopt; }
    void save(const QByteArray&) override {}
};

class ZazaduVodoroAppTest : public ::testing::Test {
protected:
    ZazaduVodoroApp& makeApp(QVariantMap bundleValues = {})
    {
        app = std::make_unique<ZazaduVodoroApp>(fixture.loadedAppModel(), std::move(bundleValues),
                                                std::make_shared<MemoryStore>());
        return *app;
    }

    StudioTestFixture fixture;
    std::unique_ptr<ZazaduVodoroApp> app;
};

TEST_F(ZazaduVodoroAppTest, ShowsThePrimaryWindowAtLaunch)
{
    makeApp({{QString::fromLatin1(AppInfo::updateSigningKeyKey), QStringLiteral("c2lnbmluZw==")}});
    QCoreApplication::processEvents();

    PrimaryWindow& primary = app->primaryWindow();
    EXPECT_TRUE(primary.isVisible());
    EXPECT_EQ(primary.windowTitle(), u"Zazadu Vodoro");
    EXPECT_EQ(primary.size(), PrimaryWindow::defaultSize);
    EXPECT_EQ(primary.size(), QSize(1180, 760));
    EXPECT_EQ(primary.shell().minimumSize(), QSize(980, 650));
    EXPECT_EQ(&primary.shell().appModel(), &fixture.appModel());

    primary.close();
    EXPECT_FALSE(primary.isVisible());
    EXPECT_EQ(&app->showPrimaryWindow(), &primary);
    EXPECT_TRUE(primary.isVisible());
}

TEST_F(ZazaduVodoroAppTest, ThePrimaryWindowRefusesToCloseWhileATakeRecords)
{
    makeApp();
    PrimaryWindow& primary = app->primaryWindow();
    StudioAudioRecorder& recorder = fixture.appModel().recorder();
    recorder.startWithContextID(fixture.home.filePath(QStringLiteral("Incoming")), std::nullopt);
    ASSERT_TRUE(recorder.isRecording());
    EXPECT_FALSE(primary.close());
    EXPECT_TRUE(primary.isVisible());

    recorder.cancel();
    EXPECT_TRUE(primary.close());
    EXPECT_FALSE(primary.isVisible());
}

TEST_F(ZazaduVodoroAppTest, SongWindowsOfOneSongShareItsModelBeyondTheirLives)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Copper Wire"));
    makeApp();
    const ProjectWindowRequest first{QUuid::createUuid(), song.id};
    const ProjectWindowRequest second{QUuid::createUuid(), song.id};

    auto* firstWindow = qobject_cast<SongWindowRoot*>(app->openSongWindow(first));
    auto* secondWindow = qobject_cast<SongWindowRoot*>(app->openSongWindow(second));
    ASSERT_TRUE(firstWindow && secondWindow);
    EXPECT_NE(firstWindow, secondWindow);
    EXPECT_EQ(app->openSongWindow(first), firstWindow) << "a request already open is brought forward";
    EXPECT_EQ(firstWindow->windowTitle(), u"Song");
    EXPECT_EQ(firstWindow->size(), QSize(1440, 900));
    const std::shared_ptr<SongWorkspaceModel> model = firstWindow->model();
    EXPECT_EQ(secondWindow->model(), model);
    SongWorkspaceView* workspace = firstWindow->workspace();
    EXPECT_TRUE(workspace->includesToolbar() && workspace->showsSidebar() && workspace->showsInspector());

    // Closing both leaves the model in the registry: the next window gets it again.
    const std::weak_ptr<SongWorkspaceModel> kept = model;
    firstWindow->close();
    secondWindow->close();
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return app->openSongWindowRequests().isEmpty(); }));
    auto* again = qobject_cast<SongWindowRoot*>(
        app->openSongWindow(ProjectWindowRequest{QUuid::createUuid(), song.id}));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->model(), kept.lock());
    EXPECT_EQ(again->model(), fixture.appModel().makeWorkspaceModel(song.id));
}

TEST_F(ZazaduVodoroAppTest, AWindowWithoutRequestSaysTheSongIsUnavailableInTheSystemsLook)
{
    const QPalette before = QApplication::palette();
    StudioAppearance::applyDark();
    makeApp();
    QMainWindow* window = app->openSongWindow(std::nullopt);
    auto* placeholder = window->findChild<ContentUnavailableView*>("song-unavailable");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->title(), u"Song unavailable");
    EXPECT_EQ(placeholder->symbol(), u"music.note");
    EXPECT_FALSE(placeholder->description().has_value());
    EXPECT_EQ(placeholder->palette().color(QPalette::Window),
              StudioAppearance::systemPalette().color(QPalette::Window));
    EXPECT_TRUE(StudioAppearance::isDark(app->primaryWindow().palette()));
    EXPECT_TRUE(app->openSongWindowRequests().isEmpty());
    saveScreenshot(window, QStringLiteral("song-unavailable"));
    QApplication::setPalette(before);
}

TEST_F(ZazaduVodoroAppTest, TheSettingsWindowHasOneFixedSize)
{
    makeApp();
    QWidget& settings = app->showSettings();
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(settings.size(), QSize(620, 560));
    EXPECT_EQ(settings.minimumSize(), settings.maximumSize());
    EXPECT_EQ(&app->showSettings(), &settings);
}

}  // namespace
}  // namespace zoduze::testing
