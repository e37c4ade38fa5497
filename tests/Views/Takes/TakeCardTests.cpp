/*
 * Exercises the cards of the Takes mode through their widgets and checks what reaches the
 * workspace model and the saved project package. A test finds a control by its object name, clicks
 * or types into it, waits with settle() for the model to go idle, and then reads the result back
 * through latest() or packagedTakes(). Playback runs on the fixture's players: a test writes a
 * time into the newest player, and a tick makes the controller publish it to the cards. Takes are
 * matched by id throughout, because labels, markers and loops change under the tests. Pointers to
 * cards and rows are often held across saves, so several tests also depend on widgets being
 * updated in place.
 */
#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioPalette.h"
#include "Domain/Coding/Text.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Views/Common/TypedText.h"
#include "Views/Takes/TakeAnnotationRenameSheet.h"
#include "Views/Takes/TakeCard.h"
#include "Views/Takes/TakesStudioView.h"
#include "Views/Takes/WaveformView.h"
#include "common/DarkAppearance.h"
#include "common/ModelIdle.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/TakeAudio.h"
#include "common/ViewTesting.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// The verse comes first and opens with a lyric line; the marker test takes its section and line
// anchors from there.
const QString takeVerseAndChorus = QStringLiteral(
    "{start_of_verse: Verse 1}\n[C]Salt on the [G]window\n{end_of_verse}\n{start_of_chorus}\n[F]Hold the light\n"
    "{end_of_chorus}\n");

// A song of the fixture with two imported takes of 30 seconds ("Room take" older, "Porch take" newer), shown
// in the Takes mode.
class TakeCardTest : public testing::DarkAppearanceTest {
protected:
    void SetUp() override
    {
        DarkAppearanceTest::SetUp();
        song = fixture.addChordProSong(QStringLiteral("Harbour Lights"), takeVerseAndChorus);
        workspace = fixture.workspaceModel(song.id);
        // The song loads asynchronously, and the takes are imported into it, so the import has to
        // wait for it. A fatal failure here also keeps the test body from running.
        ASSERT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
        const QString sources = fixture.home.filePath(QStringLiteral("Sources"));
        roomTake = importToneTake(*workspace, sources, QStringLiteral("Room take.wav"), 30);
        porchTake = importToneTake(*workspace, sources, QStringLiteral("Porch take.wav"), 30);
        // Both imports must be in the model before the view is built, since the tests ask for both
        // cards straight away.
        ASSERT_EQ(workspace->takes().size(), 2);
        view = std::make_unique<TakesStudioView>(*workspace);
        view->resize(1100, 1000);
        view->show();
    }
    void TearDown() override
    {
        // The view was built on a reference to the workspace, so it goes first, while the model is
        // still alive. Resetting is harmless when SetUp stopped before making the view.
        view.reset();
        DarkAppearanceTest::TearDown();
    }

    TakePlaybackController& playback() { return TestAccess::playback(*workspace); }
    // Looked up afresh on each call. The result is null once the take has left the model, as the
    // removal test expects.
    TakeCard* card(const SongTake& take) { return view->card(take.id); }
    // The model's copy of the take now.
    SongTake latest(const SongTake& take)
    {
        for (const SongTake& candidate : workspace->takes()) {
            if (candidate.id == take.id) return candidate;
        }
        // An unknown id fails the test without stopping it; the caller goes on with a default
        // take, so its later checks may fail too.
        ADD_FAILURE() << "no such take";
        return {};
    }
    // Loads `take` and moves its playhead to `seconds`, as the Takes mode's ticks publish it.
    void playAt(const SongTake& take, double seconds)
    {
        // The toggle is skipped when the take is already loaded, so a repeated call moves only the
        // playhead and does not toggle playback again.
        if (playback().activeTakeID() != take.id) finish(playback().toggle(take, TestAccess::audioStore(*workspace)));
        // A fatal assertion in a helper leaves the helper alone, not the test that called it.
        ASSERT_EQ(playback().activeTakeID(), take.id);
        // The time is written straight into the newest player, not reached by a seek, so it leaves
        // the seek count alone. Nothing is published until the tick below.
        fixture.players.players.last()->time = seconds;
        playback().tick();
    }
    // A timeout is reported as a failure, but the test continues with whatever state the model has
    // by then.
    void settle() { EXPECT_TRUE(waitForIdle(*workspace)); }
    // Gives Projects/Harbour Lights-, then the song's id, then .vtr, under the fixture's home
    // folder. The title comes from the record kept at SetUp.
    QString packagePath() const
    {
        return fixture.home.filePath(QStringLiteral("Projects")) + u'/' + song.title + u'-' + Text::uuidText(song.id)
            + QStringLiteral(".vtr");
    }
    // Reads the package from disk and waits for the result, so it shows what was really written
    // and not what the model holds. Call settle() first, or a save may still be under way.
    QList<SongTake> packagedTakes()
    {
        return TestAccess::projectStore(fixture.loadedAppModel())->read(packagePath()).result().takes;
    }
    // Searches the button's own menu by object name, without opening it and without going into
    // submenus. A widget that is no tool button, or has no menu, ends in the same failure as an
    // unknown name.
    static QAction* action(QWidget* owner, const QString& name)
    {
        auto* button = qobject_cast<QToolButton*>(owner);
        if (button && button->menu()) {
            for (QAction* candidate : button->menu()->actions()) {
                if (candidate->objectName() == name) return candidate;
            }
        }
        ADD_FAILURE() << "no action " << name.toStdString();
        return nullptr;
    }

    // Declared first and therefore destroyed last, after the workspace and the view that were made
    // from it.
    StudioTestFixture fixture;
    SongRecord song;
    std::shared_ptr<SongWorkspaceModel> workspace;
    // Both takes are snapshots from the import. They supply ids and first labels; later saves do
    // not change them, which is why latest() exists.
    SongTake roomTake;
    SongTake porchTake;
    std::unique_ptr<TakesStudioView> view;
};

TEST_F(TakeCardTest, ALoopIsMadeInTwoStepsOnlyWhenItEndsLaterOnItsOwnTake)
{
    struct Row {
        const char* what;
        // True when the room take itself is loaded. Otherwise the porch take is loaded in its
        // place, leaving the room card without a playhead of its own.
        bool active;
        double start;
        double finish;
        bool made;
    };
    const Row rows[] = {
        {"a later end", true, 4, 9.5, true},
        {"the same position", true, 6, 6, false},
        {"an earlier position", true, 8, 3, false},
        {"a take that is not loaded", false, 0, 0, false},
    };
    // The rows share one card and one take, so each must end with no loop pending, or the next
    // row's first click would finish a loop instead of starting one.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TakeCard* shown = card(roomTake);
        auto* loop = control<QPushButton>(shown, QStringLiteral("take-loop"));
        // Regions made by earlier rows stay on the take, so the count is compared with the one at
        // the start of the row and not with zero.
        const qsizetype before = latest(roomTake).loopRegions.size();
        if (row.active) playAt(roomTake, row.start);
        else playAt(porchTake, row.start);
        // The first click only records a start. With the porch take loaded, the room card records
        // 0, which the last row expects below.
        loop->click();
        EXPECT_EQ(loop->text(), u"Finish Loop");
        if (row.active) playAt(roomTake, row.finish);
        // With 4 and 9.5 this click makes a region. With 6 and 6, or 8 and 3, the end is not later
        // than the start, so the click saves nothing and the start stays pending.
        loop->click();
        settle();
        const QList<TakeLoopRegion> regions = latest(roomTake).loopRegions;
        if (row.made) {
            ASSERT_EQ(regions.size(), before + 1);
            EXPECT_EQ(regions.last().startSeconds, row.start);
            EXPECT_EQ(regions.last().endSeconds, row.finish);
            EXPECT_EQ(loop->text(), u"Set Loop Start");
            EXPECT_FALSE(shown->loopStart());
        } else {
            EXPECT_EQ(regions.size(), before);
            EXPECT_EQ(loop->text(), u"Finish Loop") << "the start waits for a later position";
            EXPECT_EQ(shown->loopStart(), row.start);
            // Finishing it later ends the pending loop.
            playAt(roomTake, row.start + 1);
            // For the row that began at 8 and tried 3, the playhead is now at 9, later than the
            // pending start, so the button is back at its first step for the next row.
            loop->click();
            settle();
        }
    }
}

TEST_F(TakeCardTest, ANewLoopIsNumberedAfterTheRegionsThereAndListedLast)
{
    SongTake take = latest(roomTake);
    // Neither label carries a number, so the 3 in the new loop's name can come only from the two
    // regions already there.
    take.loopRegions = {{Text::newUuid(), 1, 2, QStringLiteral("Intro")},
                        {Text::newUuid(), 3, 5, QStringLiteral("Hook")}};
    fixture.run(workspace->saveTake(take));
    playAt(roomTake, 12.3);
    TakeCard* shown = card(roomTake);
    auto* loop = control<QPushButton>(shown, QStringLiteral("take-loop"));
    loop->click();
    playAt(roomTake, 20.0);
    loop->click();
    settle();
    const QList<TakeLoopRegion> regions = latest(roomTake).loopRegions;
    ASSERT_EQ(regions.size(), 3);
    EXPECT_EQ(regions[2].label, u"Loop 3");
    QWidget* row = control(shown, QStringLiteral("take-loop-") + Text::uuidText(regions[2].id));
    // Positions are shown in whole seconds: 12.3 reads 0:12 and 20.0 reads 0:20. The escape takes
    // exactly four hex digits, so the 0 after 2013 already belongs to the second time.
    EXPECT_EQ(control<QLabel>(row, QStringLiteral("loop-range"))->text(), u"0:12\u20130:20");
    EXPECT_EQ(control<QToolButton>(row, QStringLiteral("loop-use"))->text(), u"Loop 3");
}

TEST_F(TakeCardTest, AMarkerIsTheTrimmedLabelAtThePlayheadAnchoredToWhatTheManuscriptSelects)
{
    // The ids come from the parsed document, so they are the ones the model can find again when it
    // works out a marker's badge.
    const SongSection verse = workspace->song()->document.sections().constFirst();
    struct Row {
        const char* what;
        std::optional<QUuid> section;
        std::optional<QUuid> line;
        // An empty string stands for a badge that is not shown.
        const char* badge;
    };
    // The first row sets both a section and a line and expects the line's badge, so the line takes
    // precedence. The last row passes no ids, which also clears what the rows before it selected.
    const Row rows[] = {
        {"a focused line", verse.id, verse.lines.constFirst().id, "Lyric line"},
        {"only a section", verse.id, std::nullopt, "Section"},
        {"neither", std::nullopt, std::nullopt, ""},
    };
    playAt(roomTake, 7.25);
    TakeCard* shown = card(roomTake);
    auto* label = control<QLineEdit>(shown, QStringLiteral("take-marker-label"));
    auto* mark = control<QPushButton>(shown, QStringLiteral("take-mark-current-time"));
    // A label of spaces alone counts as empty, so the button stays disabled.
    label->setText(QStringLiteral("   "));
    EXPECT_FALSE(mark->isEnabled());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        workspace->setActiveSectionID(row.section);
        workspace->setFocusedLineID(row.line);
        label->setText(QStringLiteral("  Breath before the chorus \t"));
        ASSERT_TRUE(mark->isEnabled());
        mark->click();
        // The field empties with the click itself, before the save has finished.
        EXPECT_TRUE(label->text().isEmpty());
        settle();
        // The markers of all three rows sit at 7.25 seconds, so this relies on a new marker being
        // placed after those at the same position.
        const TakeMarker marker = latest(roomTake).markers.last();
        EXPECT_EQ(marker.label, u"Breath before the chorus");
        EXPECT_EQ(marker.seconds, 7.25);
        EXPECT_EQ(marker.sectionID, row.section);
        EXPECT_EQ(marker.lineID, row.line);
        QWidget* markerRow = control(shown, QStringLiteral("take-marker-") + Text::uuidText(marker.id));
        auto* badge = control<QLabel>(markerRow, QStringLiteral("marker-badge"));
        // Visibility is asked relative to the row, so the state of the window does not matter. A
        // hidden badge counts as empty whatever text it still holds.
        EXPECT_EQ(badge->isVisibleTo(markerRow) ? badge->text() : QString(), QString::fromLatin1(row.badge));
        EXPECT_EQ(control<QPushButton>(markerRow, QStringLiteral("marker-time"))->text(), u"0:07");
    }
    // On a take that is not loaded a marker lands at 0.
    TakeCard* other = card(porchTake);
    control<QLineEdit>(other, QStringLiteral("take-marker-label"))->setText(QStringLiteral("Count-in"));
    control<QPushButton>(other, QStringLiteral("take-mark-current-time"))->click();
    settle();
    // The room take is still at 7.25, so a 0 here shows that the porch card does not borrow
    // another take's playhead.
    EXPECT_EQ(latest(porchTake).markers.constFirst().seconds, 0);
}

TEST_F(TakeCardTest, TheIntentAndNameSaveOnlyWhatTheyShould)
{
    TakeCard* shown = card(roomTake);
    auto* intent = control<QToolButton>(shown, QStringLiteral("take-intent"));
    EXPECT_EQ(intent->text(), u"Classify");
    EXPECT_EQ(intent->accessibleName(), u"Take decision: No decision yet");
    // Each save the card starts runs as an operation of the model, which announces its end.
    QSignalSpy saves(workspace.get(), &SongWorkspaceModel::idle);

    // No intent chosen again: nothing is saved.
    action(intent, QStringLiteral("intent-none"))->trigger();
    settle();
    EXPECT_EQ(saves.count(), 0);

    action(intent, QStringLiteral("intent-keeper"))->trigger();
    settle();
    EXPECT_EQ(latest(roomTake).intent, TakeIntent::keeper);
    EXPECT_EQ(intent->text(), u"Keeper");
    EXPECT_EQ(intent->property("symbol").toString(), u"bookmark.fill");
    EXPECT_EQ(intent->palette().color(QPalette::ButtonText), StudioPalette::signalMoss());
    EXPECT_EQ(intent->accessibleName(), u"Take decision: Keeper");
    // The count is cleared so that the repeated choice below is measured alone.
    saves.clear();
    action(intent, QStringLiteral("intent-keeper"))->trigger();
    settle();
    EXPECT_EQ(saves.count(), 0) << "the same intent again saves nothing";

    // An emptied name is saved as the old one, and the field stays empty.
    saves.clear();
    auto* name = control<QLineEdit>(shown, QStringLiteral("take-name"));
    name->clear();
    QTest::keyClick(name, Qt::Key_Return);
    settle();
    // It matters here that a save ran, not how many did: the unchanged label below could also come
    // from doing nothing.
    EXPECT_GT(saves.count(), 0);
    EXPECT_EQ(latest(roomTake).label, roomTake.label);
    EXPECT_TRUE(name->text().isEmpty());

    // Setting the text from code does not press Return or move the focus, so the save checked
    // below comes from the menu's rename item, which takes the field's text and trims it.
    name->setText(QStringLiteral("  Room, second pass "));
    action(control(shown, QStringLiteral("take-menu")), QStringLiteral("take-rename"))->trigger();
    settle();
    EXPECT_EQ(latest(roomTake).label, u"Room, second pass");
}

TEST_F(TakeCardTest, RenamingTheLoopInForceKeepsLoopingItAndDeletingItLetsPlaybackRunOn)
{
    SongTake take = latest(roomTake);
    const TakeLoopRegion hook{Text::newUuid(), 10, 14, QStringLiteral("Hook")};
    take.loopRegions = {hook};
    fixture.run(workspace->saveTake(take));
    // A position before the region, on a loaded take, so that the region can be put in force by
    // its button.
    playAt(roomTake, 2);
    TakeCard* shown = card(roomTake);
    QWidget* row = control(shown, QStringLiteral("take-loop-") + Text::uuidText(hook.id));
    auto* use = control<QToolButton>(row, QStringLiteral("loop-use"));
    use->click();
    ASSERT_TRUE(playback().activeLoop());
    EXPECT_EQ(use->property("symbol").toString(), u"repeat.circle.fill");
    EXPECT_EQ(use->toolTip(), u"Stop looping this region");

    // Rename through the sheet while the loop plays past its start.
    playAt(roomTake, 12);
    action(control(row, QStringLiteral("loop-menu")), QStringLiteral("rename-annotation"))->trigger();
    ASSERT_TRUE(shown->renameRequest());
    auto* sheet = presented<TakeAnnotationRenameSheet>(view.get());
    ASSERT_NE(sheet, nullptr);
    control<QLineEdit>(sheet, QStringLiteral("rename-annotation-name"))->setText(QStringLiteral(" Big hook "));
    control<QPushButton>(sheet, QStringLiteral("rename-annotation-save"))->click();
    settle();
    EXPECT_FALSE(shown->renameRequest());
    EXPECT_EQ(latest(roomTake).loopRegions.constFirst().label, u"Big hook");
    ASSERT_TRUE(playback().activeLoop());
    EXPECT_EQ(playback().activeLoop()->label, u"Big hook");
    EXPECT_EQ(playback().currentTime(), 10) << "the renamed loop starts again";
    // The button was fetched before the rename and still shows the new label, so the row was
    // updated and not rebuilt.
    EXPECT_EQ(use->text(), u"Big hook");

    // Deleting it clears the loop; playback goes on where it is.
    playAt(roomTake, 13);
    action(control(row, QStringLiteral("loop-menu")), QStringLiteral("delete-annotation"))->trigger();
    settle();
    EXPECT_FALSE(playback().activeLoop());
    EXPECT_TRUE(playback().isPlaying());
    EXPECT_EQ(playback().currentTime(), 13);
    EXPECT_TRUE(latest(roomTake).loopRegions.isEmpty());
}

TEST_F(TakeCardTest, EachRemovalFromACardsMenusTakesOnlyItsOwnThingOutOfTheModelAndThePackage)
{
    SongTake take = latest(roomTake);
    const TakeMarker marker{Text::newUuid(), 3, QStringLiteral("Count-in"), std::nullopt, std::nullopt};
    const TakeLoopRegion loop{Text::newUuid(), 4, 9, QStringLiteral("Hook")};
    take.markers = {marker};
    take.loopRegions = {loop};
    fixture.run(workspace->saveTake(take));
    settle();
    // The menus below are worked with key presses, and these need an active window to arrive.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));

    struct Row {
        const char* what;
        QString owner;  // the row, or the card itself, whose menu holds the item
        const char* menu;
        const char* item;
        int markers;  // what the take holds afterwards; -1 when the take itself is gone
        int loops;
    };
    // Order matters, as each row works on what the last one left: one marker and one loop become
    // no marker and one loop, then neither, and then the take itself goes.
    const Row rows[] = {
        {"a marker", QStringLiteral("take-marker-") + Text::uuidText(marker.id), "marker-menu", "delete-annotation", 0,
         1},
        {"a loop region", QStringLiteral("take-loop-") + Text::uuidText(loop.id), "loop-menu", "delete-annotation", 0,
         0},
        {"the original", QString(), "take-menu", "take-remove-original", -1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The cast gives both branches of the conditional the same pointer type.
        QWidget* owner = row.owner.isEmpty() ? static_cast<QWidget*>(card(roomTake))
                                             : control(card(roomTake), row.owner);
        ASSERT_TRUE(
            chooseFromMenuByKeyboard(control(owner, QString::fromLatin1(row.menu)), QString::fromLatin1(row.item)));
        settle();
        // Once the original is removed there is no card to search, so a row without an owner name
        // must be decided before the card is dereferenced.
        EXPECT_FALSE(row.owner.isEmpty() ? false : bool(card(roomTake)->findChild<QWidget*>(row.owner)))
            << "its row is gone";
        const auto inList = [&](const QList<SongTake>& takes) -> std::optional<SongTake> {
            for (const SongTake& candidate : takes)
                if (candidate.id == roomTake.id) return candidate;
            return std::nullopt;
        };
        // The same expectations are applied to the model in memory and to the package on disk, so
        // a removal that reached just one of them fails.
        for (const auto& [where, found] :
             {std::pair{"model", inList(workspace->takes())}, std::pair{"package", inList(packagedTakes())}}) {
            SCOPED_TRACE(where);
            if (row.markers < 0) {
                EXPECT_FALSE(found);
                continue;
            }
            ASSERT_TRUE(found);
            EXPECT_EQ(found->markers.size(), row.markers);
            EXPECT_EQ(found->loopRegions.size(), row.loops);
            EXPECT_EQ(found->label, roomTake.label);
        }
        // The other take is never touched.
        EXPECT_TRUE(inList(workspace->takes()).has_value() == (row.markers >= 0));
        // The package and the model both hold two takes until the original is removed, and one
        // afterwards.
        EXPECT_EQ(packagedTakes().size(), row.markers < 0 ? 1 : 2);
        EXPECT_EQ(workspace->takes().size(), row.markers < 0 ? 1 : 2);
    }
    EXPECT_EQ(card(roomTake), nullptr) << "the card goes with its take";
    ASSERT_NE(card(porchTake), nullptr);
}

// Presses Tab from the focused control until `target` holds the focus, at most `presses` times.
bool tabToTakeControl(QWidget* target, int presses = 40)
{
    // Each press goes to whichever widget has the focus at that moment, as the focus moves along.
    // The limit ends the search when the target is not in the tab order, and a target already
    // focused needs no press.
    for (int press = 0; press < presses && QApplication::focusWidget() != target; ++press)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}

TEST_F(TakeCardTest, ATakeIsPlayedMarkedLoopedAndRenamedByKeyboardAlone)
{
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    TakeCard* shown = card(roomTake);
    ASSERT_NE(shown, nullptr);
    auto* play = control<QToolButton>(shown, QStringLiteral("take-play"));
    play->setFocus(Qt::TabFocusReason);
    QTest::keyClick(play, Qt::Key_Space);
    // Loading the take is asynchronous, so the player must exist before its time is set below.
    ASSERT_TRUE(fixture.waitFor([&] { return playback().activeTakeID() == roomTake.id; }));
    fixture.players.players.last()->time = 7.25;
    playback().tick();
    EXPECT_EQ(play->accessibleName(), QStringLiteral("Pause ") + roomTake.label)
        << "each card's button is told apart by its take";

    // The marker's label typed, then Tab to "Mark Current Time" and Space.
    ASSERT_TRUE(tabToTakeControl(control(shown, QStringLiteral("take-marker-label"))));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Breath"));
    // Tab skips disabled widgets, so this works only because the typed label has already enabled
    // the button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), control(shown, QStringLiteral("take-mark-current-time")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settle();
    ASSERT_EQ(latest(roomTake).markers.size(), 1);
    EXPECT_EQ(latest(roomTake).markers.constFirst().label, u"Breath");
    EXPECT_EQ(latest(roomTake).markers.constFirst().seconds, 7.25);

    // The loop's start and end pressed from the keyboard as the playhead moves on.
    auto* loop = control<QPushButton>(shown, QStringLiteral("take-loop"));
    loop->setFocus(Qt::TabFocusReason);
    QTest::keyClick(loop, Qt::Key_Space);
    EXPECT_EQ(loop->text(), u"Finish Loop");
    fixture.players.players.last()->time = 12.5;
    playback().tick();
    // Sent to the focused widget and not to the button by name: the loop is finished only if the
    // focus stayed on the button while its text changed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settle();
    ASSERT_EQ(latest(roomTake).loopRegions.size(), 1);
    EXPECT_EQ(latest(roomTake).loopRegions.constFirst().startSeconds, 7.25);
    EXPECT_EQ(latest(roomTake).loopRegions.constFirst().endSeconds, 12.5);

    // The name typed in its field and kept by Return.
    auto* name = control<QLineEdit>(shown, QStringLiteral("take-name"));
    name->setFocus(Qt::TabFocusReason);
    // Selects the old name so that the typed one replaces it instead of being added to it.
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, QStringLiteral("Kitchen vocal"));
    QTest::keyClick(name, Qt::Key_Return);
    settle();
    EXPECT_EQ(latest(roomTake).label, u"Kitchen vocal");
    EXPECT_EQ(play->accessibleName(), u"Pause Kitchen vocal");
    // Reads the package again on each call. If the take is not there, an empty take comes back and
    // the label check fails.
    const auto packaged = [&] {
        for (const SongTake& take : packagedTakes())
            if (take.id == roomTake.id) return take;
        return SongTake{};
    };
    EXPECT_EQ(packaged().label, u"Kitchen vocal");
    EXPECT_EQ(packaged().markers.size(), 1);
    EXPECT_EQ(packaged().loopRegions.size(), 1);
    saveScreenshot(view.get(), QStringLiteral("marked-and-looped-by-keyboard"));
    playback().stop();
}

// A name typed without Return is saved as the writer leaves the field, and when the window keeps what its fields
// hold as it closes, though the field never had the focus; a name left empty keeps the take's own.
TEST_F(TakeCardTest, ATypedNameIsSavedOnLeavingTheFieldOrAsTheWindowCloses)
{
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    auto* room = control<QLineEdit>(card(roomTake), QStringLiteral("take-name"));
    room->setFocus(Qt::TabFocusReason);
    QTest::keyClick(room, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(room, QStringLiteral("Kitchen vocal"));
    // Moving the focus to another field of the card is the only trigger here; Return is never
    // pressed.
    control<QLineEdit>(card(roomTake), QStringLiteral("take-marker-label"))->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(latest(roomTake).label, u"Kitchen vocal");

    auto* porch = control<QLineEdit>(card(porchTake), QStringLiteral("take-name"));
    // The text is set without giving the field the focus, so no focus change can save it, and the
    // call below has to.
    porch->setText(QStringLiteral("Porch, doubled"));
    TypedText::keepUnder(*view);
    settle();
    EXPECT_EQ(latest(porchTake).label, u"Porch, doubled");
    QStringList packaged;
    for (const SongTake& take : packagedTakes()) packaged.append(take.label);
    // Sorted so that the order of takes in the package does not affect the comparison.
    packaged.sort();
    EXPECT_EQ(packaged, QStringList({QStringLiteral("Kitchen vocal"), QStringLiteral("Porch, doubled")}));

    porch->clear();
    TypedText::keepUnder(*view);
    settle();
    // The name kept is the last one saved, not the one the take was imported with.
    EXPECT_EQ(latest(porchTake).label, u"Porch, doubled");
}

TEST_F(TakeCardTest, TwoQuickEditsBothReachThePackage)
{
    TakeCard* shown = card(roomTake);
    control<QLineEdit>(shown, QStringLiteral("take-marker-label"))->setText(QStringLiteral("Doubled vocal"));
    // There is deliberately no wait after this click: the intent below has to be added to a take
    // that already includes the marker, or one edit would overwrite the other.
    control<QPushButton>(shown, QStringLiteral("take-mark-current-time"))->click();
    // Before the marker's save is published.
    action(control(shown, QStringLiteral("take-intent")), QStringLiteral("intent-alternate"))->trigger();
    settle();
    // Checks the model's copy first and the package's second. A take absent from the package
    // becomes an empty one, which fails on its marker count.
    for (const SongTake& take : {latest(roomTake), [&] {
                                     for (const SongTake& packaged : packagedTakes())
                                         if (packaged.id == roomTake.id) return packaged;
                                     return SongTake{};
                                 }()}) {
        ASSERT_EQ(take.markers.size(), 1);
        EXPECT_EQ(take.markers.constFirst().label, u"Doubled vocal");
        EXPECT_EQ(take.intent, TakeIntent::alternate);
    }
}

TEST_F(TakeCardTest, TheCardKeepsWhatIsTypedAndPendingThroughTicksAndRepublishedTakes)
{
    playAt(roomTake, 3);
    TakeCard* shown = card(roomTake);
    control<QLineEdit>(shown, QStringLiteral("take-marker-label"))->setText(QStringLiteral("half typed"));
    control<QLineEdit>(shown, QStringLiteral("take-name"))->setText(QStringLiteral("new name, not saved"));
    control<QPushButton>(shown, QStringLiteral("take-loop"))->click();
    // The id belongs to no marker of the take, which is enough here, since just the survival of
    // the request is checked.
    shown->requestRename(TakeAnnotationKind::marker(Text::newUuid()), QStringLiteral("Somewhere"));
    const std::optional<TakeAnnotationRenameRequest> request = shown->renameRequest();

    for (int tick = 0; tick < 3; ++tick) playback().tick();
    // Starts from the model's current copy and changes the label alone, as an edit made outside
    // the card would.
    SongTake changed = latest(roomTake);
    changed.label = QStringLiteral("Renamed elsewhere");
    fixture.run(workspace->saveTake(changed));
    settle();

    // The same pointer proves that the card was not rebuilt; a new card would have lost the typed
    // text and the pending start.
    EXPECT_EQ(card(roomTake), shown) << "the same card";
    EXPECT_EQ(shown->take().label, u"Renamed elsewhere");
    EXPECT_EQ(control<QLineEdit>(shown, QStringLiteral("take-marker-label"))->text(), u"half typed");
    EXPECT_EQ(control<QLineEdit>(shown, QStringLiteral("take-name"))->text(), u"new name, not saved");
    EXPECT_EQ(shown->loopStart(), 3);
    EXPECT_EQ(shown->renameRequest(), request);
    // Closes the rename sheet, if one is up, before the view under it is torn down.
    if (QDialog* sheet = presented(view.get())) sheet->reject();
}

TEST_F(TakeCardTest, OnlyTheLoadedCardRepaintsOnTicksAndOnlyWhenSomethingMoved)
{
    // Qt paints just the visible parts of a widget, so the view is made taller to give both cards
    // room. A waveform out of sight would count no paints whatever it did.
    view->resize(1100, 1800);
    playAt(roomTake, 1);
    fixture.players.players.last()->playing = true;
    auto* active = control<WaveformView>(card(roomTake), QStringLiteral("waveform"));
    auto* idle = control<WaveformView>(card(porchTake), QStringLiteral("waveform"));
    // Delivers the paints still owed from the resize and the first tick, so that they are not
    // counted below.
    QApplication::processEvents();
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) ++paints;
            // Returning false lets the event go on to the waveform, so counting does not alter its
            // painting.
            return false;
        }
    } activePaints, idlePaints;
    active->installEventFilter(&activePaints);
    idle->installEventFilter(&idlePaints);

    // 15 of the take's 30 seconds gives the progress of 0.5 expected below.
    fixture.players.players.last()->time = 15;
    playback().tick();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(active->progress(), 0.5);
    EXPECT_GT(activePaints.paints, 0);
    EXPECT_EQ(idlePaints.paints, 0);

    activePaints.paints = 0;
    // The player's time is still 15, so this tick has nothing new to show.
    playback().tick();
    QApplication::processEvents();
    EXPECT_EQ(activePaints.paints, 0) << "nothing moved";
}

TEST_F(TakeCardTest, AViewerPlaysAndSeeksButChangesNothingInTheViewOrTheModel)
{
    // A song shared with the writer as a viewer lives in the catalogue alone, here with copies of the two takes.
    SongRecord shared = StudioTestFixture::makeSong(QStringLiteral("Shared Song"));
    shared.currentRole = SongRole::viewer;
    const std::shared_ptr<LocalStudioRepository> repository = TestAccess::repository(fixture.loadedAppModel());
    repository->saveSong(shared, false).waitForFinished();
    SongTake sharedRoom = roomTake;
    // The loop copies each take by value and gives it a new id and the shared song's id, leaving
    // the writer's own takes as they were.
    for (SongTake take : {roomTake, porchTake}) {
        take.id = Text::newUuid();
        take.songID = shared.id;
        // The id has just been replaced, so the copy of the room take is recognised by its label.
        if (take.label == roomTake.label) sharedRoom = take;
        repository->saveTake(take, false).waitForFinished();
    }
    // The song and its takes were written and waited for above, so this second model finds them
    // when it loads.
    std::shared_ptr<SongWorkspaceModel> viewer = fixture.workspaceModel(shared.id);
    ASSERT_TRUE(fixture.waitFor([&] { return viewer->song() && !viewer->isLoading(); }));
    ASSERT_FALSE(viewer->canEdit());
    ASSERT_EQ(viewer->takes().size(), 2);
    TakesStudioView viewerView(*viewer);
    viewerView.resize(1100, 1000);
    viewerView.show();

    TakeCard* shown = viewerView.card(sharedRoom.id);
    ASSERT_NE(shown, nullptr);
    for (const char* name :
         {"take-name", "take-intent", "take-menu", "take-marker-label", "take-mark-current-time", "take-loop"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(control(shown, QString::fromLatin1(name))->isEnabled());
    }
    EXPECT_TRUE(control(shown, QStringLiteral("take-play"))->isEnabled());
    EXPECT_TRUE(control(shown, QStringLiteral("waveform"))->isEnabled());
    EXPECT_FALSE(control(&viewerView, QStringLiteral("takes-import"))->isEnabled());
    EXPECT_FALSE(control(&viewerView, QStringLiteral("takes-record"))->isEnabled());

    // The model refuses each edit on its own as well.
    QSignalSpy takes(viewer.get(), &SongWorkspaceModel::takesChanged);
    SongTake edited = sharedRoom;
    edited.label = QStringLiteral("Viewer's name");
    fixture.run(viewer->saveTake(edited));
    fixture.run(viewer->removeTake(edited));
    // A real, readable file, so that a refused import comes from the viewer's role and not from a
    // missing source.
    const QString file = writeToneWav(fixture.home.filePath(QStringLiteral("Sources/Viewer.wav")), 1);
    EXPECT_FALSE(fixture.run(viewer->importAudio(file, TakeSource::imported)));
    fixture.run(viewer->startRecording());
    EXPECT_TRUE(waitForIdle(*viewer));
    EXPECT_EQ(takes.count(), 0);
    EXPECT_EQ(repository->takes(shared.id).result().size(), 2);
    // Compares whole takes, so the refused label would show here as well as a removal.
    EXPECT_TRUE(viewer->takes().contains(sharedRoom));
    EXPECT_FALSE(TestAccess::recorder(*viewer).isRecording());

    // Playing and seeking still work.
    control<QToolButton>(shown, QStringLiteral("take-play"))->click();
    // The playback controller asked here is the one reached through the writer's workspace; it
    // sees the viewer's take because both models play through the same controller.
    ASSERT_TRUE(fixture.waitFor([&] { return playback().activeTakeID() == sharedRoom.id; }));
    auto* waveform = control<WaveformView>(shown, QStringLiteral("waveform"));
    // Half the width of a 30-second take is 15 seconds.
    waveform->tap(waveform->width() / 2.0);
    EXPECT_DOUBLE_EQ(playback().currentTime(), 15);
}

TEST_F(TakeCardTest, ACardWhoseTakeIsNotLoadedSeeksNothing)
{
    SongTake porch = latest(porchTake);
    porch.markers = {{Text::newUuid(), 20, QStringLiteral("Bridge"), std::nullopt, std::nullopt}};
    fixture.run(workspace->saveTake(porch));
    playAt(roomTake, 4);
    // Counting seeks also catches one that lands on the position already held, which the time
    // alone would not show.
    const int seeks = fixture.players.players.last()->seeks;

    TakeCard* other = card(porchTake);
    auto* otherWaveform = control<WaveformView>(other, QStringLiteral("waveform"));
    // A seek from here would go to 15, and one from the marker below to 20, both clearly apart
    // from the 4 where the room take stands.
    otherWaveform->tap(otherWaveform->width() / 2.0);
    control<QPushButton>(other, QStringLiteral("marker-time"))->click();
    EXPECT_EQ(playback().currentTime(), 4);
    EXPECT_EQ(fixture.players.players.last()->seeks, seeks);
    EXPECT_EQ(control<WaveformView>(other, QStringLiteral("waveform"))->progress(), 0);

    // The loaded card's own waveform and markers do seek.
    auto* own = control<WaveformView>(card(roomTake), QStringLiteral("waveform"));
    // A quarter of the width is 7.5 of 30 seconds.
    own->tap(own->width() / 4.0);
    EXPECT_DOUBLE_EQ(playback().currentTime(), 7.5);
    control<QPushButton>(other, QStringLiteral("marker-time"))->click();
    EXPECT_DOUBLE_EQ(playback().currentTime(), 7.5);
}

TEST_F(TakeCardTest, EveryControlOfACardIsReachableByTabAndNamed)
{
    SongTake take = latest(roomTake);
    // One marker and one loop, so that the controls of both kinds of row are among those counted
    // below.
    take.markers = {{Text::newUuid(), 3, QStringLiteral("Count-in"), std::nullopt, std::nullopt}};
    take.loopRegions = {{Text::newUuid(), 4, 9, QStringLiteral("Loop 1")}};
    fixture.run(workspace->saveTake(take));
    settle();
    TakeCard* shown = card(roomTake);
    int controls = 0;
    // The search goes through all levels below the card and includes hidden widgets.
    for (QWidget* widget : shown->findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QLineEdit*>(widget)
            && !qobject_cast<WaveformView*>(widget))
            continue;
        SCOPED_TRACE(widget->objectName().toStdString());
        ++controls;
        EXPECT_TRUE(widget->focusPolicy() & Qt::TabFocus);
        const auto* button = qobject_cast<QAbstractButton*>(widget);
        // A button may be named by its visible text; a text field or a waveform needs an
        // accessible name of its own.
        EXPECT_FALSE(widget->accessibleName().isEmpty() && (!button || button->text().isEmpty()));
    }
    // Play, name, intent, take menu, waveform, marker time and menu, loop and its menu, marker label, two buttons.
    EXPECT_EQ(controls, 12);
}

TEST_F(TakeCardTest, AnAnnotationRowKeepsTheFocusWhileOthersChangeAndAGoneRowHandsItToTheNext)
{
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    TakeCard* shown = card(roomTake);
    SongTake marked = latest(roomTake);
    marked.markers = {TakeMarker{Text::newUuid(), 1, QStringLiteral("Breath"), {}, {}},
                      TakeMarker{Text::newUuid(), 2, QStringLiteral("Bridge"), {}, {}},
                      TakeMarker{Text::newUuid(), 3, QStringLiteral("Outro"), {}, {}}};
    fixture.run(workspace->saveTake(marked));
    settle();
    // Rows are looked up by marker id on each call, so a replaced row would be found as a
    // different widget.
    const auto row = [&](const TakeMarker& marker) {
        return control(shown, QStringLiteral("take-marker-") + Text::uuidText(marker.id));
    };
    const auto time = [&](const TakeMarker& marker) {
        return control<QPushButton>(row(marker), QStringLiteral("marker-time"));
    };
    control(shown, QStringLiteral("take-play"))->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tabToTakeControl(time(marked.markers[1])));
    // The guarded pointer turns null if the button is destroyed, so a rebuilt row is noticed
    // without touching freed memory.
    QPointer<QPushButton> focused = time(marked.markers[1]);

    // Another marker renamed and one added: the focused row is the same and keeps the focus.
    marked.markers[0].label = QStringLiteral("Breath in");
    marked.markers.append(TakeMarker{Text::newUuid(), 4, QStringLiteral("Tag"), {}, {}});
    fixture.run(workspace->saveTake(marked));
    settle();
    EXPECT_EQ(control<QLabel>(row(marked.markers[0]), QStringLiteral("marker-label"))->text(), u"Breath in");
    ASSERT_TRUE(focused);
    EXPECT_EQ(time(marked.markers[1]), focused.data());
    EXPECT_EQ(QApplication::focusWidget(), focused.data());

    // The focused marker removed elsewhere: the keyboard stays in the list, on the row now in its place.
    const TakeMarker next = marked.markers[2];
    marked.markers.removeAt(1);
    fixture.run(workspace->saveTake(marked));
    settle();
    // Widgets given to deleteLater() go only when this event is delivered. Sending it now makes
    // the focus check see the state after the old row is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QApplication::focusWidget(), time(next));
}

}  // namespace
}  // namespace zoduze::testing
