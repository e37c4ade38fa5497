/*
 * Checks the song window as a whole: its title and minimum size, saving on close, a failed save,
 * and an error shared by two windows. The tests act on the window or its SongWorkspaceModel and
 * then look at what was stored, through the project store for the package and through the
 * repository for the catalogue. Saving runs on after the call that starts it, so most steps wait
 * for a state of the model before the next one relies on it.
 */
#include "DesignSystem/StudioAppearance.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "common/DarkAppearance.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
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
        // The window is returned even when the wait fails; the failure is only recorded, as a
        // function with a return value cannot use ASSERT.
        EXPECT_TRUE(fixture.waitFor([&] { return window->model()->song() && !window->model()->isLoading(); }));
        return window;
    }

    long long packageRevision(const QString& path)
    {
        // Reads the package by its path, not the window's model, so the number is that of the last
        // write and not of an edit still waiting.
        return TestAccess::projectStore(fixture.appModel())->read(path).result().song.revision;
    }

    StudioTestFixture fixture;
};

TEST_F(SongWindowRootTest, IsTitledAfterItsSongAndKeepsItsMinimumSize)
{
    const SongRecord song = fixture.makeSong(QStringLiteral("Copper Wire"));
    fixture.writeSongPackage(song);
    SongWindowRoot* window = fixture.openSong(song.id);
    // The title before the song has loaded; it changes to the song's own once the model holds it.
    EXPECT_EQ(window->windowTitle(), u"Song");
    ASSERT_TRUE(fixture.waitFor([&] { return window->model()->song().has_value(); }));
    EXPECT_EQ(window->windowTitle(), u"Copper Wire");
    // Its menu bar and toolbar included, small enough for a laptop screen at a large scale.
    EXPECT_EQ(window->minimumSize(), QSize(980, 560));
    // Smaller than the minimum both ways, so the window has to settle at 980 by 560.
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
    // The revision is read only once the model is idle, so that work left from opening the song
    // cannot be counted in the "+ 1" below.
    ASSERT_TRUE(waitForIdle(*window->model()));
    const long long revision = packageRevision(path);

    window->model()->updateSongTitle(QStringLiteral("Harbour at Night"));
    // Without an edit still unsaved here, close() would have nothing to wait for and the next
    // checks would prove nothing.
    ASSERT_EQ(window->model()->saveState().kind, LocalSaveState::Kind::unsaved);
    TestAccess::musicalSketch(*window->model()).startPulse(96, 4, 0);
    // close() returns false when the window refuses the close event. The window hides later
    // without a second call, once the edit is written.
    EXPECT_FALSE(window->close()) << "the window waits for the save";
    EXPECT_FALSE(TestAccess::musicalSketch(*window->model()).isPulsePlaying()) << "closing silences the song's sketch";
    EXPECT_TRUE(window->isVisible());

    ASSERT_TRUE(fixture.waitFor([&] { return !window->isVisible(); }));
    // Exactly one revision more: closing writes the pending edit once.
    EXPECT_EQ(packageRevision(path), revision + 1);
    EXPECT_EQ(TestAccess::projectStore(fixture.appModel())->read(path).result().song.title, u"Harbour at Night");

    // Saved: the next window of the song closes at once.
    SongWindowRoot* again = openLoaded(song);
    EXPECT_TRUE(again->close());
    EXPECT_TRUE(waitForIdle(*again->model()));
    // Still one more than at the start, so closing with nothing to save writes nothing.
    EXPECT_EQ(packageRevision(path), revision + 1);
}

// A save that fails while the writer types shows why in a banner over the song, never in an alert: every key
// lands in the line, before the failure and after it. The text waits in the catalogue, so the window closes when
// asked and nothing goes with it.
TEST_F(SongWindowRootTest, ASaveThatFailsWhileTypingIsShownInTheWindowAndTakesNoKey)
{
    const SongRecord song = fixture.makeSong(QStringLiteral("Harbour"));
    const QString path = fixture.writeSongPackage(song);
    SongWindowRoot* window = openLoaded(song);
    ASSERT_TRUE(waitForIdle(*window->model()));
    const QList<LyricLineTextView*> lines = window->findChildren<LyricLineTextView*>();
    ASSERT_FALSE(lines.isEmpty());
    ZoduzeLyricTextView* line = lines.first()->textView();
    // The click goes to the viewport, the part of a Qt text area that receives mouse events; it
    // gives the line the focus before any key is sent.
    QTest::mouseClick(line->viewport(), Qt::LeftButton, {}, QPoint(8, 8));
    ASSERT_TRUE(fixture.waitFor([&] { return QApplication::focusWidget() == line; }));
    // Reads the model afresh at each call, so it shows which keys have reached the document and
    // not just the editor.
    const auto typed = [&] {
        const QList<SongSection> sections = window->model()->song()->document.sections();
        return sections.first().lines.first().inlineChordText();
    };
    QTest::keyClicks(line, QStringLiteral("c00"));
    // Both conditions are needed: the state may already be "saved" from before the typing, so the
    // text must have arrived as well.
    ASSERT_TRUE(fixture.waitFor(
        [&] { return window->model()->saveState().kind == LocalSaveState::Kind::saved && typed() == u"c00"; }));
    // The banner is there from the start, only hidden, so this pointer serves for the checks after
    // the failure too.
    auto* banner = control<QWidget>(window, QStringLiteral("save-failure-banner"));
    EXPECT_FALSE(banner->isVisible());

    // The folder that holds the package becomes a plain file.
    const QString folder = QFileInfo(path).path();
    // With the folder moved away and a plain file under its name, nothing can be written at the
    // package's path, so the next save has to fail.
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral("-moved")));
    fixture.placeFile(folder, "not a folder");
    QTest::keyClicks(line, QStringLiteral(" c01"));
    ASSERT_TRUE(fixture.waitFor([&] { return window->model()->saveState().kind == LocalSaveState::Kind::failed; }));
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(control<QLabel>(banner, QStringLiteral("save-failure-message"))->text(),
              window->model()->saveState().message);
    // Sent to whatever holds the focus, not to the line by name, so a banner or alert that took
    // the keyboard would leave " c02" out of the text.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" c02"));
    EXPECT_EQ(QApplication::focusWidget(), line) << "the keyboard stays in the line";
    EXPECT_EQ(presented<QMessageBox>(window), nullptr);
    EXPECT_EQ(typed(), u"c00 c01 c02");
    // Closing comes only after the model reports that it keeps every edit; that is the state in
    // which the window may go although the package was not written.
    ASSERT_TRUE(fixture.waitFor([&] { return window->model()->isIdle() && window->model()->keepsEveryEdit(); }));
    saveScreenshot(window, QStringLiteral("save-failed"));

    // The window may be deleted as it closes, so it is watched through a QPointer, and either gone
    // or hidden counts as closed.
    const QPointer<SongWindowRoot> closing = window;
    closing->close();
    ASSERT_TRUE(fixture.waitFor([&] { return !closing || !closing->isVisible(); }));
    // Read from the repository, as the package cannot be reached any more. All three pieces typed
    // must be there, including the two from after the folder was moved.
    const std::optional<SongRecord> kept = TestAccess::repository(fixture.appModel())->song(song.id).result();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->document.sections().first().lines.first().inlineChordText(), u"c00 c01 c02");
}

TEST_F(SongWindowRootTest, AnErrorShowsInEveryWindowOfTheSongAndOKInEitherClearsIt)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    SongWindowRoot* first = openLoaded(song);
    SongWindowRoot* second = openLoaded(song);
    // Two windows of one song share a single model, which is why a message set through the first
    // also appears in the second.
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

    // Pressed in the second window, while the message was set through the first. The model's
    // message is cleared at once; the alerts are given time to close.
    QTest::mouseClick(control<QPushButton>(presented(second), QStringLiteral("error-alert-ok")), Qt::LeftButton);
    EXPECT_FALSE(first->model()->errorMessage());
    EXPECT_TRUE(fixture.waitFor([&] { return !presented(first) && !presented(second); }));
    EXPECT_TRUE(waitForIdle(*first->model()));
}

}  // namespace
}  // namespace zoduze::testing
