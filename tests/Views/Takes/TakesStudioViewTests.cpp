#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioAppearance.h"
#include "Domain/Coding/Text.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Persistence/LocalStudioRepository.h"
#include "Views/Takes/RecordingStrip.h"
#include "Views/Takes/TakeCard.h"
#include "Views/Takes/TakesStudioView.h"
#include "Views/Takes/WaveformView.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "common/DarkAppearance.h"
#include "common/ModelIdle.h"
#include "common/PageChecks.h"
#include "common/Screenshot.h"
#include "common/ScriptedFilePanel.h"
#include "common/StudioTestFixture.h"
#include "common/TakeAudio.h"
#include "common/ViewTesting.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace zoduze::testing {
namespace {

// Hands the fake microphone `seconds` of a tone in blocks of 10 ms, as a device would, then lets the meter read it.
void feedTone(StudioTestFixture& fixture, StudioAudioRecorder& recorder, double seconds)
{
    // The loop below runs only while this device does, so a test that records from the button must
    // wait for isRecording() first, or nothing would be fed.
    FakeCaptureDevice::Controls& microphone = fixture.microphone;
    const int rate = microphone.format.sampleRate;
    const int channels = microphone.format.channelCount;
    // The tone is asked for by absolute frame, start + f, so the wave runs on across block borders
    // without a jump.
    const auto tone = sine(440, rate);
    const int64_t total = std::llround(seconds * rate);
    std::vector<float> block;
    for (int64_t start = 0; start < total && microphone.running; start += rate / 100) {
        // The last block is cut to what is left, so exactly `total` frames go in even when the
        // length is no multiple of 10 ms. At 48000 Hz a block is 480 frames, and 1.1 seconds make
        // 110 of them.
        const int64_t frames = std::min<int64_t>(rate / 100, total - start);
        // Samples are interleaved: frame f of channel c sits at f * channels + c, so the block
        // holds frames times channels values while the device event is told only the frames.
        block.resize(size_t(frames * channels));
        for (int64_t f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c) block[size_t(f * channels + c)] = tone(start + f, c);
        microphone.events.samples(block.data(), frames);
    }
    // Reads the meter now, so the strip and the button show the new time without waiting for a
    // timer.
    recorder.refreshMeter();
}

// The bars a take card's waveform shows across its middle row: runs of lit pixels on a black ground, as drawn.
int drawnWaveformBars(WaveformView* waveform)
{
    // Bars are centred on the middle, so a quiet one crosses this row as well as a loud one. Two
    // bars that touch count as one run, which makes smearing show up as too low a count.
    const qreal ratio = waveform->devicePixelRatioF();
    QImage image((QSizeF(waveform->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    // Leaving out DrawWindowBackground keeps the black ground between the bars; a painted
    // background could light the gaps and join the row into a single run.
    waveform->render(&image, {}, {}, QWidget::DrawChildren);
    const int y = image.height() / 2;
    int runs = 0;
    bool lit = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool on = qGray(image.pixel(x, y)) > 0;
        if (on && !lit) ++runs;
        lit = on;
    }
    return runs;
}

// Gives each test a song without takes, its loaded workspace and a visible takes view. The view
// keeps to the workspace it was built on, so it is made last and taken down first. Tests that need
// the page inside a song window reset the view themselves.
class TakesStudioViewTest : public testing::DarkAppearanceTest {
protected:
    void SetUp() override
    {
        DarkAppearanceTest::SetUp();
        song = fixture.addChordProSong(QStringLiteral("Harbour Lights"),
                                       QStringLiteral("{start_of_verse}\n[C]Salt on the window\n{end_of_verse}\n"));
        workspace = fixture.workspaceModel(song.id);
        // The view is built only once the song is loaded, so tests start from a settled page and
        // not from a loading one.
        ASSERT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
        view = std::make_unique<TakesStudioView>(*workspace);
        view->resize(1100, 900);
        view->show();
    }
    void TearDown() override
    {
        // A test may end while recording, on purpose or through a failed assertion. Cancelling
        // stops the recorder while the workspace and the view are still there.
        if (TestAccess::recorder(*workspace).isRecording()) TestAccess::recorder(*workspace).cancel();
        view.reset();
        DarkAppearanceTest::TearDown();
    }

    QPushButton* record() { return control<QPushButton>(view.get(), QStringLiteral("takes-record")); }
    RecordingStrip* strip() { return control<RecordingStrip>(view.get(), QStringLiteral("recording-strip")); }

    // Members are destroyed in reverse order, so the view goes before the workspace and the
    // workspace before the fixture it came from. Keep this order when adding members.
    StudioTestFixture fixture;
    SongRecord song;
    std::shared_ptr<SongWorkspaceModel> workspace;
    std::unique_ptr<TakesStudioView> view;
};

// Goes through the dialog three times: nothing chosen, a text file chosen, then a two second tone.
// Only the last may leave a take, and the empty state must then give way to its card.
TEST_F(TakesStudioViewTest, TheEmptyStateGivesWayToACardAfterAnImportThroughTheDialog)
{
    auto* empty = control<ContentUnavailableView>(view.get(), QStringLiteral("takes-empty"));
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->title(), u"No takes yet");
    EXPECT_EQ(empty->symbol(), u"waveform");
    EXPECT_EQ(empty->description(), u"Record one high-quality M4A sketch or import an original audio file.");
    EXPECT_EQ(control<QPushButton>(view.get(), QStringLiteral("takes-import"))->text(), u"Import Audio");
    EXPECT_EQ(record()->text(), u"Record a Sketch");
    EXPECT_EQ(record()->property("symbol").toString(), u"mic");
    saveScreenshot(view.get(), QStringLiteral("empty"));

    ScriptedFilePanel panels;
    // Cancelling, or a file that is not audio, imports nothing.
    control<QPushButton>(view.get(), QStringLiteral("takes-import"))->click();
    const QString notes = fixture.placeFile(fixture.home.filePath(QStringLiteral("Sources/notes.txt")), "lyrics");
    // The scripted panel hands the file over although the request's own filter refuses it, so the
    // import has to turn it down by itself.
    panels.choose({notes});
    control<QPushButton>(view.get(), QStringLiteral("takes-import"))->click();
    // A wrong import would arrive late, so the list is called empty only after the model has come
    // to rest.
    EXPECT_TRUE(waitForIdle(*workspace));
    EXPECT_TRUE(workspace->takes().isEmpty());
    // Two requests show that the first click opened the dialog too and that it was the cancelling
    // that led to nothing.
    ASSERT_EQ(panels.openRequests.size(), 2);
    // A reference into the list of requests. It is used only before the next click on import,
    // which adds a request and may move the list's storage.
    const OpenPanelRequest& request = panels.openRequests.constFirst();
    EXPECT_FALSE(request.allowsMultiple);
    EXPECT_EQ(request.kind, OpenPanelRequest::Kind::files);
    EXPECT_FALSE(request.accepts(notes));

    const QString original = writeToneWav(fixture.home.filePath(QStringLiteral("Sources/Porch take.wav")), 2);
    EXPECT_TRUE(request.accepts(original));
    panels.choose({original});
    control<QPushButton>(view.get(), QStringLiteral("takes-import"))->click();
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->takes().size() == 1; }));
    EXPECT_TRUE(waitForIdle(*workspace));
    const SongTake take = workspace->takes().constFirst();
    EXPECT_EQ(take.source, TakeSource::imported);
    EXPECT_FALSE(empty->isVisible());
    ASSERT_NE(view->card(take.id), nullptr);
    EXPECT_TRUE(view->card(take.id)->isVisible());
    // The two second tone reads 0:02. Only the start of the line is compared, so what follows the
    // last dot is left open.
    EXPECT_TRUE(TakeCard::metaLine(take).startsWith(u"IMPORTED \u00B7 0:02 \u00B7 "));
}

// The one button both starts and stops, so its text and symbol are checked in each state. The
// strip must come and go with the recorder, whether the recording is kept or cancelled.
TEST_F(TakesStudioViewTest, RecordingShowsTheStripAndTheRunningTimeThenTheNewTake)
{
    record()->click();
    StudioAudioRecorder& recorder = TestAccess::recorder(*workspace);
    ASSERT_TRUE(fixture.waitFor([&] { return recorder.isRecording(); }));
    // 2.2 seconds read 0:02 whether the running time is cut or rounded, so the expected text does
    // not hang on a border case.
    feedTone(fixture, recorder, 2.2);
    EXPECT_TRUE(strip()->isVisible());
    EXPECT_EQ(record()->text(), u"Stop 0:02");
    EXPECT_EQ(record()->property("symbol").toString(), u"stop.fill");
    EXPECT_EQ(control<QLabel>(strip(), QStringLiteral("recording-time"))->text(), u"0:02");
    EXPECT_TRUE(control(strip(), QStringLiteral("recording-cancel"))->isVisible());
    saveScreenshot(view.get(), QStringLiteral("recording"));

    record()->click();
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->takes().size() == 1; }));
    EXPECT_TRUE(waitForIdle(*workspace));
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(strip()->isVisible());
    EXPECT_EQ(record()->text(), u"Record a Sketch");
    EXPECT_EQ(workspace->takes().constFirst().source, TakeSource::recording);
    EXPECT_NE(view->card(workspace->takes().constFirst().id), nullptr);

    // This song's own recording can be thrown away from the strip.
    record()->click();
    ASSERT_TRUE(fixture.waitFor([&] { return recorder.isRecording(); }));
    control<QPushButton>(strip(), QStringLiteral("recording-cancel"))->click();
    // Checked without a wait: cancelling must have stopped the recorder and hidden the strip by
    // the time the click returns.
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(strip()->isVisible());
}

// The recorder can be busy with something other than this song. The strip still shows that, but
// offers no Cancel, and a press on the record button must end in an error message instead of
// stopping a recording the song does not own.
TEST_F(TakesStudioViewTest, AnIdeasRecordingShowsWithoutCancelAndTheRecordButtonLeavesItRunning)
{
    StudioAudioRecorder& recorder = TestAccess::recorder(*workspace);
    // Started on the recorder itself with an idea as its context, because the page's button would
    // start one for the song.
    recorder.start(TestAccess::audioStore(*workspace).incomingPath(), RecordingContext::idea(Text::newUuid()));
    feedTone(fixture, recorder, 1.1);
    EXPECT_TRUE(strip()->isVisible());
    EXPECT_FALSE(control(strip(), QStringLiteral("recording-cancel"))->isVisible());
    EXPECT_EQ(record()->text(), u"Stop 0:01");

    record()->click();
    EXPECT_TRUE(waitForIdle(*workspace));
    // The recording is still running when the test ends; TearDown cancels it.
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_EQ(workspace->errorMessage(), u"This recording belongs to another open song.");
}

// The take is never saved and its path leads to no file, so toggling playback has to fail.
// Dismissing the banner must clear the controller's error as well as hide the text.
TEST_F(TakesStudioViewTest, APlaybackErrorShowsInTheBannerUntilDismissed)
{
    SongTake missing;
    missing.id = Text::newUuid();
    missing.songID = song.id;
    missing.label = QStringLiteral("Gone");
    missing.relativeLocalPath = QStringLiteral("nowhere/gone.m4a");
    TakePlaybackController& playback = TestAccess::playback(*workspace);
    auto* banner = control(view.get(), QStringLiteral("playback-error-banner"));
    EXPECT_FALSE(banner->isVisible());
    // The second round shows that dismissing does not silence the banner for good: the same
    // failure brings it back.
    for (int time = 0; time < 2; ++time) {
        finish(playback.toggle(missing, TestAccess::audioStore(*workspace)));
        ASSERT_TRUE(playback.lastError());
        EXPECT_TRUE(banner->isVisible());
        EXPECT_EQ(control<QLabel>(banner, QStringLiteral("playback-error-text"))->text(), *playback.lastError());
        control<QPushButton>(banner, QStringLiteral("playback-error-dismiss"))->click();
        EXPECT_FALSE(playback.lastError());
        EXPECT_FALSE(banner->isVisible());
    }
}

// An interval of 80 ms means about twelve ticks a second, which a hidden page should not cost.
// Showing the view again must restart the timer, or the page would stand still after coming back.
TEST_F(TakesStudioViewTest, TheTickRunsOnlyWhileTheViewIsShown)
{
    EXPECT_TRUE(view->tickTimer().isActive());
    EXPECT_EQ(view->tickTimer().interval(), 80);
    view->hide();
    EXPECT_FALSE(view->tickTimer().isActive());
    view->show();
    EXPECT_TRUE(view->tickTimer().isActive());
}

// Sets up a full page for a screenshot: a keeper with two markers and a loop, playing inside that
// loop, beside a plain second take. The only check on the playing state is the pause symbol on the
// card's button.
TEST_F(TakesStudioViewTest, TwoTakesOneLoopingWithMarkersInTheSongWindow)
{
    const QString sources = fixture.home.filePath(QStringLiteral("Sources"));
    SongTake room = importToneTake(*workspace, sources, QStringLiteral("Room take.wav"), 42);
    importToneTake(*workspace, sources, QStringLiteral("Porch take.wav"), 65);
    room.intent = TakeIntent::keeper;
    // One marker is tied to the song's first section and the other to none, so both kinds appear
    // on the card.
    room.markers = {{Text::newUuid(), 12.5, QStringLiteral("Breath before the chorus"),
                     workspace->song()->document.sections().constFirst().id, std::nullopt},
                    {Text::newUuid(), 31, QStringLiteral("Cracked note"), std::nullopt, std::nullopt}};
    const TakeLoopRegion hook{Text::newUuid(), 18, 26, QStringLiteral("Hook")};
    room.loopRegions = {hook};
    fixture.run(workspace->saveTake(room));
    EXPECT_TRUE(waitForIdle(*workspace));

    // The song window builds a takes page of its own, so the fixture's view is dropped first and
    // does not answer the same changes beside it.
    view.reset();
    SongWindowRoot* window = fixture.openSong(song.id);
    workspace->setMode(WorkspaceMode::takes);
    auto* takes = control<TakesStudioView>(window, QStringLiteral("takes-studio"));
    TakePlaybackController& playback = TestAccess::playback(*workspace);
    finish(playback.toggle(room, TestAccess::audioStore(*workspace)));
    fixture.players.players.last()->time = 21;
    playback.useLoop(hook, room.id);
    // Set again after useLoop, so the tick reads 21, inside the loop from 18 to 26, whatever
    // useLoop did to the player's time.
    fixture.players.players.last()->time = 21;
    playback.tick();
    TakeCard* card = takes->card(room.id);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(control<QToolButton>(card, QStringLiteral("take-play"))->property("symbol").toString(), u"pause.fill");
    saveScreenshot(window, QStringLiteral("two-takes"));
    playback.stop();
}

// Walks the page by Tab inside a window too low for both cards, so controls further down have to
// be scrolled into view as they gain focus.
TEST_F(TakesStudioViewTest, TheKeyboardWalkStopsOnlyOnNamedControlsWithTheirFocusShownAndInView)
{
    const QString sources = fixture.home.filePath(QStringLiteral("Sources"));
    SongTake room = importToneTake(*workspace, sources, QStringLiteral("Room take.wav"), 42);
    importToneTake(*workspace, sources, QStringLiteral("Porch take.wav"), 65);
    // One marker and one loop give the card the marker and loop controls that are looked for among
    // the stops below.
    room.markers = {{Text::newUuid(), 12.5, QStringLiteral("Breath"), std::nullopt, std::nullopt}};
    room.loopRegions = {{Text::newUuid(), 18, 26, QStringLiteral("Hook")}};
    fixture.run(workspace->saveTake(room));
    EXPECT_TRUE(waitForIdle(*workspace));
    view.reset();

    SongWindowRoot* window = fixture.openSong(song.id);
    workspace->setMode(WorkspaceMode::takes);
    window->resize(1100, 640);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* takes = control<TakesStudioView>(window, QStringLiteral("takes-studio"));
    auto* scroll = control<QScrollArea>(takes, QStringLiteral("takes-scroll"));
    // Returns the widgets the walk stopped on, so the test can ask for particular controls of one
    // card.
    const QList<QWidget*> stops = expectWalkThroughArea(control(takes, QStringLiteral("takes-import")), scroll);
    TakeCard* card = takes->card(room.id);
    ASSERT_NE(card, nullptr);
    for (const char* name : {"take-play", "take-name", "take-menu", "marker-menu", "loop-menu", "take-loop"}) {
        SCOPED_TRACE(name);
        // Looked up inside this card, as the other take's card has controls of the same names and
        // a stop there would prove nothing here.
        EXPECT_TRUE(stops.contains(control(card, QString::fromLatin1(name))));
    }
    // The last card's controls lie below the window's foot until the walk reaches them.
    control(card, QStringLiteral("take-loop"))->setFocus(Qt::TabFocusReason);
    saveScreenshot(window, QStringLiteral("walk-loop-focused"));
    // Space plays the take from its button.
    auto* play = control<QToolButton>(card, QStringLiteral("take-play"));
    play->setFocus(Qt::TabFocusReason);
    QTest::keyClick(play, Qt::Key_Space);
    // Playback starts after the key press has returned, so the active take is waited for.
    EXPECT_TRUE(fixture.waitFor([&] { return TestAccess::playback(*workspace).activeTakeID() == room.id; }));
    TestAccess::playback(*workspace).stop();
}

// Building a card for each of many takes in one go would hold up the window, so the view makes the
// first ones at once and the rest later from the event loop. Order and widget identity must
// survive both that and a reload.
TEST_F(TakesStudioViewTest, ManyTakesGetTheirCardsInSlicesInTheModelsOrder)
{
    for (int i = 0; i < 24; ++i) {
        const SongTake take = fixture.placeTake(song, QStringLiteral("Take %1").arg(i + 1));
        // Written straight to the repository, so the workspace learns of the takes only through
        // the load() below and gets them in one change instead of 24.
        TestAccess::repository(fixture.loadedAppModel())->saveTake(take, false).waitForFinished();
    }
    fixture.run(workspace->load());
    // A copy, not a reference: after the reload the test still needs the old order to name the
    // take that went and the one that stayed.
    const QList<SongTake> takes = workspace->takes();
    ASSERT_EQ(takes.size(), 24);
    // What the window shows first is there at once.
    for (int i = 0; i < 6; ++i) EXPECT_NE(view->card(takes[i].id), nullptr) << i;

    // Waiting turns the event loop, which the later slices need. The check on the first six stands
    // before it so that they cannot profit from it.
    ASSERT_TRUE(fixture.waitFor([&] {
        return std::all_of(takes.begin(), takes.end(), [&](const SongTake& take) { return view->card(take.id); });
    }));
    QLayout* layout = control<QWidget>(view.get(), QStringLiteral("take-cards"))->layout();
    const auto expectModelOrder = [&] {
        const QList<SongTake>& now = workspace->takes();
        // The counts must match exactly, so the layout may hold nothing but cards, not even a
        // spacer. A failed assertion leaves only this lambda, not the test around it.
        ASSERT_EQ(layout->count(), now.size());
        for (int i = 0; i < layout->count(); ++i) {
            auto* card = qobject_cast<TakeCard*>(layout->itemAt(i)->widget());
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(card->take().id, now[i].id) << i;
            EXPECT_TRUE(card->isVisible());
        }
    };
    expectModelOrder();

    // A newer take comes first and one goes away; the cards that stay keep their widgets.
    TakeCard* kept = view->card(takes[5].id);
    // One take goes and one comes, so the count stays at 24 and proves nothing by itself; the
    // checks by id below do.
    TestAccess::repository(fixture.loadedAppModel())->deleteTake(takes[3], false).waitForFinished();
    const SongTake newest = fixture.placeTake(song, QStringLiteral("Take 25"));
    TestAccess::repository(fixture.loadedAppModel())->saveTake(newest, false).waitForFinished();
    fixture.run(workspace->load());
    ASSERT_EQ(workspace->takes().size(), 24);
    ASSERT_TRUE(fixture.waitFor([&] { return view->card(newest.id) != nullptr; }));
    EXPECT_EQ(view->card(takes[3].id), nullptr);
    // Compares the pointers: the same widget must have moved to its new place. A rebuilt card
    // would lose its focus and whatever else it holds.
    EXPECT_EQ(view->card(takes[5].id), kept);
    expectModelOrder();
}

// Covers a card removed while one of its buttons has the focus. Taking it off the screen, moving
// the focus and deleting the widget happen at different moments, and each is checked in turn.
TEST_F(TakesStudioViewTest, AGoneCardLeavesTheListAtOnceAndHandsItsFocusToTheCardInItsPlace)
{
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    const QString sources = fixture.home.filePath(QStringLiteral("Sources"));
    // Newest first, the list reads Hall, Porch, Room. With Porch gone from the second place Room
    // moves up into it, so the oldest take's card inherits the focus.
    const SongTake oldest = importToneTake(*workspace, sources, QStringLiteral("Room take.wav"), 2);
    const SongTake middle = importToneTake(*workspace, sources, QStringLiteral("Porch take.wav"), 2);
    importToneTake(*workspace, sources, QStringLiteral("Hall take.wav"), 2);
    EXPECT_TRUE(waitForIdle(*workspace));
    // A QPointer turns null when its widget is deleted, so the test can ask about the card without
    // touching freed memory.
    QPointer<TakeCard> gone = view->card(middle.id);
    ASSERT_NE(gone, nullptr);
    control(gone, QStringLiteral("take-play"))->setFocus(Qt::TabFocusReason);

    // Removed while its card holds the keyboard: as the change is announced the card leaves the list and the
    // screen, but is deleted only once control is back in the event loop, not under whatever still runs for it.
    // The keyboard stays in the list, on the card now in its place (newest first, so the older take's).
    struct Announced {
        bool deleted = true;
        bool visible = true;
        int cards = -1;
    };
    // Stays empty if no announcement came without the card, which the test tells apart from one
    // that came with wrong values.
    std::optional<Announced> announced;
    // The context of the connection. Declared after `announced`, it is destroyed first and cuts
    // the connection before the lambda's captured locals are gone.
    QObject after;
    QObject::connect(workspace.get(), &SongWorkspaceModel::takesChanged, &after, [&] {
        // Skips announcements made while the card is still listed; only the state without it is
        // recorded.
        if (view->card(middle.id)) return;
        announced = Announced{gone.isNull(), gone && gone->isVisible(),
                              control<QWidget>(view.get(), QStringLiteral("take-cards"))->layout()->count()};
    });
    ASSERT_TRUE(fixture.run(workspace->removeTake(middle)));
    ASSERT_TRUE(announced.has_value());
    EXPECT_FALSE(announced->deleted);
    EXPECT_FALSE(announced->visible);
    EXPECT_EQ(announced->cards, 2);
    TakeCard* heir = view->card(oldest.id);
    ASSERT_NE(heir, nullptr);
    EXPECT_TRUE(heir->isAncestorOf(QApplication::focusWidget()));
    // Delivers pending deleteLater() calls now, so the check below does not depend on when the
    // event loop next gets to them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

// Takes both ways in, a file and the microphone, from audio through analysis to the pixels on the
// card. A steady tone is the hard case, as its equal bars run into one band once the gaps are
// lost.
TEST_F(TakesStudioViewTest, AnImportedToneAndARecordingEachDrawTheirWaveformAsBars)
{
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // A 440 Hz WAV imported from the import button, pressed by keyboard.
    ScriptedFilePanel panels;
    panels.choose({writeToneWav(fixture.home.filePath(QStringLiteral("Sources/Tone.wav")), 3)});
    auto* import = control<QPushButton>(view.get(), QStringLiteral("takes-import"));
    import->setFocus(Qt::TabFocusReason);
    QTest::keyClick(import, Qt::Key_Space);
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->takes().size() == 1; }));
    EXPECT_TRUE(waitForIdle(*workspace));
    // Then a sketch recorded from the record button, started and stopped by keyboard.
    record()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(record(), Qt::Key_Space);
    StudioAudioRecorder& recorder = TestAccess::recorder(*workspace);
    ASSERT_TRUE(fixture.waitFor([&] { return recorder.isRecording(); }));
    // The recorder has to be running before the tone is fed, and the tone has to be in before the
    // second press of Space stops it.
    feedTone(fixture, recorder, 2.2);
    QTest::keyClick(record(), Qt::Key_Space);
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->takes().size() == 2; }));
    EXPECT_TRUE(waitForIdle(*workspace));
    // Applies pending layouts now, so the new cards have their final width before their waveforms
    // are measured and drawn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    for (const SongTake& take : workspace->takes()) {
        SCOPED_TRACE(rawValue(take.source).toStdString());
        // An empty waveform would be drawn as placeholder bars, and the count below would then
        // pass without a single real peak.
        ASSERT_FALSE(take.waveform.isEmpty()) << "the analysis gave no peaks";
        TakeCard* card = view->card(take.id);
        ASSERT_NE(card, nullptr);
        auto* waveform = control<WaveformView>(card, QStringLiteral("waveform"));
        // A narrower waveform would leave too little room for gaps between the bars. The count
        // below allows one bar in ten to be missing: 256 peaks ask for at least 256 * 9 / 10 = 230
        // runs.
        ASSERT_GT(waveform->width(), 300);
        // A steady tone is as loud all along: one bar per peak, each standing apart from the next.
        EXPECT_GE(drawnWaveformBars(waveform), int(take.waveform.size()) * 9 / 10);
    }
    saveScreenshot(view.get(), QStringLiteral("tone-and-recording-waveforms"));
}

}  // namespace
}  // namespace zoduze::testing
