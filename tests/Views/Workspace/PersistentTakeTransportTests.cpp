/*
 * Checks the transport bar's time text, its visibility and ticking across song windows, and its
 * controls' effect on playback. One plain test covers the time formatter. The fixture tests open
 * songs through StudioTestFixture, import a generated take, start it through the playback
 * controller reached by TestAccess, and then read the bar's child widgets by name. Order matters:
 * a window must have its song and take before load can toggle that take, and the bar shows only
 * once a take is active.
 */
#include "Audio/TakePlaybackController.h"
#include "DesignSystem/StudioAppearance.h"
#include "Domain/Coding/Text.h"
#include "Views/Workspace/PersistentTakeTransport.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "common/AudioFixtures.h"
#include "common/DarkAppearance.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QApplication>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <limits>

namespace zoduze::testing {
namespace {

TEST(PersistentTakeTransport, ShowsWholeSecondsAsMinutesAndSeconds)
{
    // Minutes are never folded into hours, so 3725 is 62 * 60 + 5 and reads 62:05. Fractions are
    // cut, not rounded: 59.99 stays 0:59. Negative and NaN input reads as zero. The 1e300 row
    // shows an upper limit, since 16666666 * 60 + 40 is exactly 1000000000 seconds.
    const struct {
        double seconds;
        const char* text;
    } rows[] = {
        {0, "0:00"},
        {59.99, "0:59"},
        {60, "1:00"},
        {3725, "62:05"},
        {-1, "0:00"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00"},
        {1e300, "16666666:40"},
    };
    for (const auto& row : rows) {
        // Names the input in a failure message, since the rows share one expectation.
        SCOPED_TRACE(row.seconds);
        EXPECT_EQ(PersistentTakeTransport::transportTime(row.seconds), QString::fromLatin1(row.text));
    }
}

class PersistentTakeTransportTest : public testing::DarkAppearanceTest {
protected:
    // A shown window over a loaded song with one imported take.
    SongWindowRoot* openWithTake(const QString& title)
    {
        const SongRecord song = fixture.addSong(title);
        SongWindowRoot* window = fixture.openSong(song.id);
        SongWorkspaceModel& model = *window->model();
        // The import below needs a model that has its song and has stopped loading.
        EXPECT_TRUE(fixture.waitFor([&] { return model.song() && !model.isLoading(); }));
        // The title doubles as the file name, so songs within one test need different titles to
        // get separate files.
        const QString audio = fixture.home.filePath(title + QStringLiteral(".wav"));
        // Long enough for a drag across its first minute.
        writeAudioFile(audio, wav16, 8000, 1, 8000 * 90, sine(440, 8000));
        EXPECT_TRUE(StudioTestFixture::run(model.importAudio(audio, TakeSource::imported)));
        return window;
    }

    // Returns void because ASSERT macros require it. It waits for the toggle's future, so callers
    // can check the bar straight afterwards.
    void load(SongWindowRoot* window)
    {
        SongWorkspaceModel& model = *window->model();
        const QFuture<void> loaded = TestAccess::playback(model).toggle(model.takes().constFirst(),
                                                                        TestAccess::audioStore(model));
        ASSERT_TRUE(fixture.waitFor([&] { return loaded.isFinished(); }));
        ASSERT_TRUE(TestAccess::playback(model).activeTakeID());
    }

    static PersistentTakeTransport* bar(SongWindowRoot* window)
    {
        // The lookup also finds a hidden bar, which lets tests ask an idle window's bar whether it
        // is visible.
        return control<PersistentTakeTransport>(window, QStringLiteral("take-transport"));
    }

    StudioTestFixture fixture;
};

TEST_F(PersistentTakeTransportTest, TheBarFollowsTheLoadedTakeBetweenWindowsAndTicksOnlyWhileShown)
{
    SongWindowRoot* first = openWithTake(QStringLiteral("First"));
    SongWindowRoot* second = openWithTake(QStringLiteral("Second"));
    EXPECT_FALSE(bar(first)->isVisible());
    EXPECT_FALSE(bar(first)->isTicking());

    load(first);
    EXPECT_TRUE(bar(first)->isVisible());
    EXPECT_TRUE(bar(first)->isTicking());
    EXPECT_FALSE(bar(second)->isVisible());
    EXPECT_FALSE(bar(second)->isTicking()) << "no tick from a hidden bar";
    // In every mode, not only in takes.
    first->model()->setMode(WorkspaceMode::credits);
    EXPECT_TRUE(bar(first)->isVisible());

    // Starting a take in the second window moves the bar there: the first one must both hide and
    // stop ticking.
    load(second);
    EXPECT_FALSE(bar(first)->isVisible());
    EXPECT_FALSE(bar(first)->isTicking());
    EXPECT_TRUE(bar(second)->isVisible());

    TakePlaybackController& playback = TestAccess::playback(*second->model());
    const QString label = second->model()->takes().constFirst().label;
    EXPECT_EQ(control<QLabel>(bar(second), QStringLiteral("take-transport-name"))->text(),
              label.isEmpty() ? QStringLiteral("Take") : label);
    // The region spans 0 to 50 seconds, so the 40 second drag target further down lies inside it.
    playback.useLoop(TakeLoopRegion{Text::newUuid(), 0, 50, QStringLiteral("Hook")}, *playback.activeTakeID());
    auto* loop = control<QLabel>(bar(second), QStringLiteral("take-transport-loop"));
    EXPECT_TRUE(loop->isVisible());
    EXPECT_EQ(loop->text(), u"Looping Hook");
    saveScreenshot(bar(second), QStringLiteral("looping"));

    // Dragging while paused moves the take and the readout and keeps it paused.
    QTest::mouseClick(control<QToolButton>(bar(second), QStringLiteral("take-transport-play")), Qt::LeftButton);
    ASSERT_FALSE(playback.isPlaying());
    EXPECT_EQ(control<QToolButton>(bar(second), QStringLiteral("take-transport-play"))->toolTip(), u"Play take");
    auto* slider = control<QSlider>(bar(second), QStringLiteral("take-transport-position"));
    EXPECT_EQ(slider->accessibleName(), u"Take position");
    // Taken after the pause, so that the difference counts only the seeks made by the drag.
    const int seeksBefore = fixture.players.players.constLast()->seeks;
    // While the slider is held down, each new position counts as a user move. Positions are
    // milliseconds, so 40000 becomes 40 seconds. The two moves give two seeks, and the release
    // adds none.
    slider->setSliderDown(true);
    slider->setSliderPosition(20000);
    slider->setSliderPosition(40000);
    slider->setSliderDown(false);
    EXPECT_DOUBLE_EQ(playback.currentTime(), 40);
    EXPECT_FALSE(playback.isPlaying());
    EXPECT_EQ(fixture.players.players.constLast()->seeks, seeksBefore + 2) << "every step of the drag seeks";
    EXPECT_EQ(bar(second)->readout(),
              QStringLiteral("0:40 / ") + PersistentTakeTransport::transportTime(playback.duration()));
    // Guards the drag's premise: a take of at least 60 seconds has room for position 40000.
    EXPECT_GE(playback.duration(), 60);

    QTest::mouseClick(control<QToolButton>(bar(second), QStringLiteral("take-transport-stop")), Qt::LeftButton);
    EXPECT_FALSE(playback.activeTakeID());
    EXPECT_EQ(control(second, QStringLiteral("take-transport"))->isVisible(), false);
    EXPECT_TRUE(waitForIdle(*first->model()));
    EXPECT_TRUE(waitForIdle(*second->model()));
}

TEST_F(PersistentTakeTransportTest, WithNothingLoadedItReadsTakeAndZeroOverTheShortestRange)
{
    // Declared before the transport, which takes the model by reference, so the model is destroyed
    // after it.
    const std::shared_ptr<SongWorkspaceModel> model = fixture.workspaceModel(
        fixture.addSong(QStringLiteral("Idle")).id);
    PersistentTakeTransport transport(*model);
    EXPECT_EQ(control<QLabel>(&transport, QStringLiteral("take-transport-name"))->text(), u"Take");
    EXPECT_EQ(transport.readout(), u"0:00 / 0:00");
    // With no duration the range still ends at 10, not 0, which is a hundredth of a second on the
    // slider's millisecond scale.
    EXPECT_EQ(control<QSlider>(&transport, QStringLiteral("take-transport-position"))->maximum(), 10);
    EXPECT_EQ(control<QSlider>(&transport, QStringLiteral("take-transport-position"))->accessibleDescription(),
              u"0:00 of 0:00");
    // The transport itself is never shown, so isVisible would be false for any child. isVisibleTo
    // instead tells whether the label would appear if its parent did.
    EXPECT_FALSE(control<QLabel>(&transport, QStringLiteral("take-transport-loop"))->isVisibleTo(&transport));
}

}  // namespace
}  // namespace zoduze::testing
