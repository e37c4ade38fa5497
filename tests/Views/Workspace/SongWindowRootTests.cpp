#include "DesignSystem/StudioAppearance.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "common/DarkAppearance.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

class SongWindowRootTest : public testing::DarkAppearanceTest {
protected:
    // The song's window once the song is loaded.
    SongWindowRoot* openLoaded(const SongRecord& song)
    {
        SongWindowRoot* window = fixture.openSong(song.id);
        EXPECT_TRUE(fixture.waitFor([&] { return window->model()->song() && !window->model()->isLoading(); }));
        return window;
    }

    long long packageRevision(const QString& path)
    {
        return fixture.appModel().projectStore()->read(path).result().song.revision;
    }

    StudioTestFixture fixture;
};

TEST_F(SongWindowRootTest, IsTitledAfterItsSongAndKeepsItsMinimumSize)
{
    const SongRecord song = fixture.makeSong(QStringLiteral("Copper Wire"));
    fixture.writeSongPackage(song);
    SongWindowRoot* window = fixture.openSong(song.id);
    EXPECT_EQ(window->windowTitle(), u"Song");
    ASSERT_TRUE(fixture.waitFor([&] { return window->model()->song().has_value(); }));
    EXPECT_EQ(window->windowTitle(), u"Copper Wire");
    // Its menu bar and toolbar included, small enough for a laptop screen at a large scale.
    EXPECT_EQ(window->minimumSize(), QSize(980, 560));
    window->resize(600, 400);
    EXPECT_TRUE(fixture.waitFor([&] { return window->size() == QSize(980, 560); }))
        << window->width() << " x " << window->height();
    EXPECT_TRUE(StudioAppearance::isDark(window->palette()));
    EXPECT_TRUE(window->workspace()->includesToolbar());
    EXPECT_TRUE(window->workspace()->showsSidebar());
    EXPECT_TRUE(window->workspace()->showsInspector());
    EXPECT_TRUE(waitForIdle(*window->model()));
}

TEST_F(SongWindowRootTest, ClosingWithAnUnsavedEditWritesItBeforeTheWindowGoes)
{
    const SongRecord song = fixture.makeSong(QStringLiteral("Harbour"));
    const QString path = fixture.writeSongPackage(song);
    SongWindowRoot* window = openLoaded(song);
    ASSERT_TRUE(waitForIdle(*window->model()));
    const long long revision = packageRevision(path);

    window->model()->updateSongTitle(QStringLiteral("Harbour at Night"));
    ASSERT_EQ(window->model()->saveState().kind, LocalSaveState::Kind::unsaved);
    window->model()->musicalSketch().startPulse(96, 4, 0);
    EXPECT_FALSE(window->close()) << "the window waits for the save";
    EXPECT_FALSE(window->model()->musicalSketch().isPulsePlaying()) << "closing silences the song's sketch";
    EXPECT_TRUE(window->isVisible());

    ASSERT_TRUE(fixture.waitFor([&] { return !window->isVisible(); }));
    EXPECT_EQ(packageRevision(path), revision + 1);
    EXPECT_EQ(fixture.appModel().projectStore()->read(path).result().song.title, u"Harbour at Night");

    // Saved: the next window of the song closes at once.
    SongWindowRoot* again = openLoaded(song);
    EXPECT_TRUE(again->close());
    EXPECT_TRUE(waitForIdle(*again->model()));
    EXPECT_EQ(packageRevision(path), revision + 1);
}

TEST_F(SongWindowRootTest, AFailedSaveOnCloseKeepsTheWindowAndShowsWhy)
{
    const SongRecord song = fixture.makeSong(QStringLiteral("Harbour"));
    const QString path = fixture.writeSongPackage(song);
    SongWindowRoot* window = openLoaded(song);
    ASSERT_TRUE(waitForIdle(*window->model()));

    // The folder that holds the package becomes a plain file.
    const QString folder = QFileInfo(path).path();
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral("-moved")));
    fixture.placeFile(folder, "not a folder");

    window->model()->updateSongTitle(QStringLiteral("Harbour at Night"));
    window->close();
    ASSERT_TRUE(fixture.waitFor([&] { return window->model()->saveState().kind == LocalSaveState::Kind::failed; }));
    ASSERT_TRUE(fixture.waitFor([&] { return presented<QMessageBox>(window) != nullptr; }));
    EXPECT_TRUE(window->isVisible());
    QMessageBox* alert = presented<QMessageBox>(window);
    EXPECT_EQ(alert->windowTitle(), u"Zazadu Vodoro");
    EXPECT_EQ(alert->text(), window->model()->saveState().message);
    EXPECT_FALSE(alert->text().isEmpty());
    saveScreenshot(window, QStringLiteral("save-failed"));

    QTest::mouseClick(control<QPushButton>(alert, QStringLiteral("error-alert-ok")), Qt::LeftButton);
    EXPECT_FALSE(window->model()->errorMessage());
    EXPECT_EQ(window->model()->song()->title, u"Harbour at Night") << "the edit stays in the window";
    EXPECT_TRUE(waitForIdle(*window->model()));
}

TEST_F(SongWindowRootTest, AnErrorShowsInEveryWindowOfTheSongAndOKInEitherClearsIt)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    SongWindowRoot* first = openLoaded(song);
    SongWindowRoot* second = openLoaded(song);
    ASSERT_EQ(first->model(), second->model());

    first->model()->setErrorMessage(QStringLiteral("The disk is full."));
    for (SongWindowRoot* window : {first, second}) {
        auto* alert = presented<QMessageBox>(window);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->text(), u"The disk is full.");
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    }
    // A new message while the alert shows replaces its text.
    first->model()->setErrorMessage(QStringLiteral("The package is locked."));
    EXPECT_EQ(presented<QMessageBox>(second)->text(), u"The package is locked.");

    QTest::mouseClick(control<QPushButton>(presented(second), QStringLiteral("error-alert-ok")), Qt::LeftButton);
    EXPECT_FALSE(first->model()->errorMessage());
    EXPECT_TRUE(fixture.waitFor([&] { return !presented(first) && !presented(second); }));
    EXPECT_TRUE(waitForIdle(*first->model()));
}

}  // namespace
}  // namespace zoduze::testing
