#pragma once

#include "Foundation/UserDefaults.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Navigation/AppNavigationModel.h"
#include "Shell/AppShellView.h"
#include "Shell/ZazaduVodoroApp.h"
#include "common/DarkAppearance.h"
#include "common/MemoryNavigationStore.h"
#include "common/StudioTestFixture.h"

#include <QMainWindow>
#include <QTest>

#include <memory>

namespace zoduze::testing {

// The program with a song window or two, for the cases on its menus and keys.
class StudioCommandsAppTest : public DarkAppearanceTest {
protected:
    // The program's look, so that the screenshots show the menus as they are.
    // A returning writer's program: the profile onboarding is not due, so no sheet holds the primary window.
    void SetUp() override
    {
        DarkAppearanceTest::SetUp();
        UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, true);
    }

    ZazaduVodoroApp& makeApp()
    {
        app = std::make_unique<ZazaduVodoroApp>(fixture.loadedAppModel(), QVariantMap{}, store);
        return *app;
    }

    // A song window of `song` opened from the library's open song and made the active window; null when the
    // window never became active.
    QMainWindow* openActiveSongWindow(const SongRecord& song)
    {
        AppShellView& shell = app->primaryWindow().shell();
        shell.setWorkspaceModel(fixture.workspaceModel(song.id));
        shell.navigation().completeOpeningProject(song.id);
        QMainWindow* songWindow = app->openSongWindow(ProjectWindowRequest{QUuid::createUuid(), song.id});
        songWindow->activateWindow();
        return QTest::qWaitForWindowActive(songWindow) ? songWindow : nullptr;
    }

    StudioTestFixture fixture;
    std::shared_ptr<MemoryNavigationStore> store = std::make_shared<MemoryNavigationStore>();
    std::unique_ptr<ZazaduVodoroApp> app;
};

}  // namespace zoduze::testing
