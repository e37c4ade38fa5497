#pragma once

#include "DesignSystem/StudioAppearance.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Navigation/AppNavigationModel.h"
#include "ProjectFiles/ZoduzeProjectPackageError.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Shell/AppShellView.h"
#include "common/AudioFixtures.h"
#include "common/DarkAppearance.h"
#include "common/MemoryNavigationStore.h"
#include "common/ModelIdle.h"
#include "common/ScriptedFilePanel.h"
#include "common/StudioTestFixture.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace zoduze::testing {

// The primary window's shell over the fixture's real models, with scripted file panels, the song windows it
// asks for recorded, and package writes that a test can make fail.
class ProjectActionsTest : public testing::DarkAppearanceTest {
protected:
    ProjectActionsTest()
    {
        fixture.adjustEnvironment = [this](StudioAppModel::Environment& environment) {
            environment.projectWriteCheckpoint = [this](ZoduzeProjectWriteCheckpoint) {
                if (failWrites)
                    throw ZoduzeProjectPackageError::coordinationFailed(QStringLiteral("The disk is full."));
            };
        };
    }

    // The program's look, so that the screenshots show the window as it is.
    void TearDown() override
    {
        TestAccess::recorder(model()).cancel();
        // A return ends with a library refresh that nothing waits for; it ends before the model goes.
        StudioTestFixture::run(model().refreshLibrary());
        EXPECT_TRUE(waitForIdle(model()));
        shell.reset();
        DarkAppearanceTest::TearDown();
    }

    AppShellView& makeShell()
    {
        shell = std::make_unique<AppShellView>(model(), store);
        shell->setOpenWindow([this](const ProjectWindowRequest& request) { windows.append(request); });
        QObject::connect(&shell->navigation(), &AppNavigationModel::isOpeningProjectChanged, shell.get(), [this] {
            if (shell->navigation().isOpeningProject()) ++progressShown;
        });
        shell->resize(1180, 760);
        shell->show();
        return *shell;
    }

    StudioAppModel& model() { return fixture.loadedAppModel(); }
    AppNavigationModel& navigation() const { return shell->navigation(); }

    // Waits until no opening is in progress and the route names the song.
    bool waitUntilShown(QUuid songID)
    {
        return StudioTestFixture::waitFor([&] {
            const AppRoute& route = navigation().route();
            return !navigation().isOpeningProject() && route.isProject() && route.songID == songID
                && shell->workspaceModel() && shell->workspaceModel()->songID() == songID;
        });
    }

    // Waits for an open error, then for the end of any opening.
    bool waitForOpenError()
    {
        return StudioTestFixture::waitFor([&] { return navigation().openError() && !navigation().isOpeningProject(); });
    }

    // The application model's failures leave no message, as an operation that merely returns nothing.
    void silenceFailures()
    {
        QObject::connect(&model(), &StudioAppModel::errorMessageChanged, shell.get(), [this] {
            if (model().errorMessage()) model().setErrorMessage(std::nullopt);
        });
    }

    // Enters a listed song as the library does, to the end of the opening.
    void enter(QUuid songID)
    {
        StudioTestFixture::run(shell->openIndexedSong(songID));
        ASSERT_TRUE(waitUntilShown(songID)) << navigation().openError().value_or(QString()).toStdString();
    }

    // A recording through the one recorder, as a song window, an idea or the recovery would start it.
    void startRecording(std::optional<RecordingContext> context)
    {
        TestAccess::recorder(model()).start(TestAccess::audioStore(model())->incomingPath(), context);
        ASSERT_TRUE(TestAccess::recorder(model()).isRecording());
    }

    // Hands the fake microphone `seconds` of a tone in blocks of 10 ms, as a device would.
    void feedTone(double seconds) { fixture.feedMicrophone(seconds); }

    // "<home>/Projects/<name>", its folder made.
    QString projectPath(const QString& name)
    {
        QDir().mkpath(fixture.home.filePath(QStringLiteral("Projects")));
        return fixture.home.filePath(QStringLiteral("Projects/") + name);
    }

    // Read on the package store's thread.
    std::atomic<bool> failWrites = false;
    StudioTestFixture fixture;
    ScriptedFilePanel panel;
    std::shared_ptr<MemoryNavigationStore> store = std::make_shared<MemoryNavigationStore>();
    QList<ProjectWindowRequest> windows;
    int progressShown = 0;
    std::unique_ptr<AppShellView> shell;
};

}  // namespace zoduze::testing
