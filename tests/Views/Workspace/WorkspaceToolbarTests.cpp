/*
 * Drives the workspace toolbar and the conflict banner through real song windows and checks them
 * against the window's model. A test opens a song through the shared fixture, finds controls by
 * object name, then clicks, types or changes the model and compares texts, enabled states and
 * geometry. Loading and saving finish asynchronously, so conditions are waited for before they are
 * checked, and tests end by waiting for the model to fall idle. The layout tests resize the window
 * and measure where each item lands, since widths decide which words and rows are shown.
 */
#include "DesignSystem/StudioAccessibility.h"
#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioMeasures.h"
#include "Domain/Coding/Text.h"
#include "Domain/Song/ChordPro.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Persistence/LocalStudioRepository.h"
#include "Views/Common/SongNameLabel.h"
#include "Views/Common/StudioSegmentedControl.h"
#include "Views/Workspace/ConflictBanner.h"
#include "Views/Workspace/SaveStateLabel.h"
#include "Views/Workspace/SongSearchSheet.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "Views/Workspace/WorkspaceToolbar.h"
#include "common/DarkAppearance.h"
#include "common/PageChecks.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/TitleCases.h"
#include "common/ViewTesting.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// A verse of two lines and a chorus of one, with chords, so a loaded song has real sections rather
// than a blank document.
const QString toolbarTwoSections = QStringLiteral(
    "{start_of_verse: Verse 1}\n[C]Salt on the [G]window\nTide in the hall\n"
    "{end_of_verse}\n{start_of_chorus}\n[F]Hold the [C]light\n{end_of_chorus}\n");

// Base of the toolbar tests. Each test gets its own fixture, and with it its own songs and
// windows.
class WorkspaceToolbarTest : public testing::DarkAppearanceTest {
protected:
    // Reduced motion is set through a static call and so outlives a test. Resetting it here keeps
    // the focus test from changing how later tests run, even when that test stops early at a
    // failed assertion.
    void TearDown() override
    {
        StudioAccessibility::setReduceMotion(false);
        DarkAppearanceTest::TearDown();
    }

    // A window over a loaded song the writer holds in `role`; a song shared with them lives in the catalogue
    // only.
    SongWindowRoot* openLoaded(SongRole role = SongRole::owner)
    {
        // The role must be set before the song is stored, because the window reads the stored song
        // and not this record.
        SongRecord song = fixture.makeSong(QStringLiteral("Harbour Lights"));
        song.document = ChordPro::parse(toolbarTwoSections).document;
        song.currentRole = role;
        if (role == SongRole::owner) {
            fixture.writeSongPackage(song);
        } else {
            // Saving is asynchronous. Without the wait the window could open before the song is in
            // the repository.
            TestAccess::repository(fixture.loadedAppModel())->saveSong(song, false).waitForFinished();
        }
        SongWindowRoot* window = fixture.openSong(song.id);
        // The check is an EXPECT because gtest's ASSERT macros need a function that returns void.
        // The window is returned even if loading timed out, so the failure is reported here and
        // the caller carries on.
        EXPECT_TRUE(fixture.waitFor([&] { return window->model()->song() && !window->model()->isLoading(); }));
        return window;
    }

    // Looks only inside the toolbar of the given window, so two open windows do not get mixed up.
    // The type defaults to a tool button; the picker, the song name and the save state need theirs
    // spelled out.
    template <typename T = QToolButton>
    static T* toolbarControl(SongWindowRoot* window, const char* name)
    {
        return control<T>(window->workspace()->studioToolbar(), QString::fromLatin1(name));
    }

    StudioTestFixture fixture;
};

TEST_F(WorkspaceToolbarTest, TheSessionButtonWaitsForTheEditRightAndAnyRecordingAndOpensTheActiveSession)
{
    // An owner's song, so the edit right is present and only a recording can disable the button in
    // the rows below.
    SongWindowRoot* window = openLoaded();
    SongWorkspaceModel& model = *window->model();
    auto* session = toolbarControl(window, "song-workspace-session");
    StudioAudioRecorder& recorder = TestAccess::recorder(model);
    // One situation: how to bring it about, and whether the button may be pressed while it lasts.
    struct Row {
        const char* name;
        std::function<void()> start;
        bool enabled;
    };
    // The idea row uses the same recorder without the song being recorded, which shows that any
    // recording blocks the button, not just one of this song.
    const Row rows[] = {
        {"idle", [] {}, true},
        {"this song records", [&] { fixture.run(model.startRecording()); }, false},
        {"an idea records",
         [&] {
             recorder.start(fixture.home.filePath(QStringLiteral("sketches")), RecordingContext::idea(Text::newUuid()));
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.start();
        // The wording must stay the same while the button is disabled; only the enabled state
        // differs between rows.
        EXPECT_EQ(session->text(), u"Start Session");
        EXPECT_EQ(session->accessibleName(), u"Start Session");
        EXPECT_EQ(session->toolTip(), u"Begin a recoverable professional writing session");
        EXPECT_EQ(session->isEnabled(), row.enabled);
        // Frees the recorder for the next row. The idle row started nothing, so there is nothing
        // to cancel.
        if (recorder.isRecording()) recorder.cancel();
        EXPECT_TRUE(session->isEnabled()) << "the button comes back when the recording ends";
    }

    // The session begins asynchronously, so the new texts are read only once the model reports an
    // active session.
    QTest::mouseClick(session, Qt::LeftButton);
    ASSERT_TRUE(fixture.waitFor([&] { return model.activeSongwritingSession().has_value(); }));
    EXPECT_EQ(session->text(), u"Session Summary");
    EXPECT_EQ(session->toolTip(), u"Review and finish the active writing session");
    EXPECT_TRUE(session->isEnabled());
    // The same button now has a second meaning: with a session active, a click shows the summary.
    QTest::mouseClick(session, Qt::LeftButton);
    EXPECT_TRUE(window->workspace()->showsSessionSummary()) << "a second session is never begun";
    window->workspace()->setShowsSessionSummary(false);
    EXPECT_TRUE(waitForIdle(model));

    // A viewer may switch, search and focus, but not begin a session.
    SongWindowRoot* viewerWindow = openLoaded(SongRole::viewer);
    // Confirms that the viewer role reached the model. Otherwise a disabled session button could
    // have some other cause.
    ASSERT_FALSE(viewerWindow->model()->canEdit());
    EXPECT_FALSE(toolbarControl(viewerWindow, "song-workspace-session")->isEnabled());
    for (const char* name : {"song-workspace-find", "song-workspace-collaborators", "song-workspace-focus"})
        EXPECT_TRUE(toolbarControl(viewerWindow, name)->isEnabled()) << name;
    EXPECT_TRUE(toolbarControl<StudioSegmentedControl>(viewerWindow, "song-workspace-picker")->isEnabled());
    EXPECT_TRUE(waitForIdle(*viewerWindow->model()));
}

TEST_F(WorkspaceToolbarTest, FocusFollowsTheModeAndItsKeyTogglesOnceWhileTheSwitchSnapsBackDuringThisSongsRecording)
{
    // Set before the window opens, so the focus changes below run with reduced motion from the
    // start. TearDown undoes it.
    StudioAccessibility::setReduceMotion(true);
    SongWindowRoot* window = openLoaded();
    SongWorkspaceModel& model = *window->model();
    auto* focus = toolbarControl(window, "song-workspace-focus");
    EXPECT_EQ(focus->text(), u"Focus Mode");
    // Qt treats a key held by two enabled shortcuts in one window as ambiguous and triggers
    // neither, so the button must not carry it as well.
    EXPECT_TRUE(focus->shortcut().isEmpty()) << "the Song menu's item holds the key";
    QTest::mouseClick(focus, Qt::LeftButton);
    EXPECT_TRUE(model.isFocusMode());
    EXPECT_EQ(focus->text(), u"Show Workspace Rails");
    EXPECT_EQ(focus->accessibleName(), u"Show Workspace Rails");

    // Window shortcuts fire only in the active window, so activation has to be confirmed before
    // the key is sent.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    // The click above left focus mode on, so one toggle ends at off. A key handled twice would end
    // at on again.
    EXPECT_FALSE(model.isFocusMode()) << "one press, one toggle";
    EXPECT_EQ(focus->text(), u"Focus Mode");

    auto* picker = toolbarControl<StudioSegmentedControl>(window, "song-workspace-picker");
    EXPECT_EQ(picker->accessibleName(), u"Song workspace");
    EXPECT_EQ(picker->width(), WorkspaceToolbar::pickerWidth);
    // An assertion that stops the test, because segments 0, 1 and 3 are reached by index below.
    ASSERT_EQ(picker->count(), 6);
    EXPECT_EQ(picker->segment(1)->accessibleName(), u"Takes");
    EXPECT_EQ(picker->segment(1)->toolTip(), WorkspaceModeTexts::helpText(WorkspaceMode::takes));
    QTest::mouseClick(picker->segment(3), Qt::LeftButton);
    EXPECT_EQ(model.mode(), WorkspaceMode::review);
    EXPECT_EQ(picker->currentIndex(), 3);

    // Takes is segment 1, so a refused click on segment 0 must leave the mode at takes and the
    // index at 1.
    model.setMode(WorkspaceMode::takes);
    fixture.run(model.startRecording());
    ASSERT_TRUE(TestAccess::recorder(model).isRecording());
    QTest::mouseClick(picker->segment(0), Qt::LeftButton);
    EXPECT_EQ(model.mode(), WorkspaceMode::takes);
    // Model and control are checked separately: the model could refuse the change while the
    // control still showed the clicked segment.
    EXPECT_EQ(picker->currentIndex(), 1) << "the refused choice snaps back";
    EXPECT_TRUE(model.errorMessage().has_value());
    TestAccess::recorder(model).cancel();
    model.setErrorMessage(std::nullopt);
    EXPECT_TRUE(waitForIdle(model));
}

// Every title a song can hold shows in the window's title and the toolbar by the one title rule: one line, no
// controls or overrides, right-to-left letters in an isolate, "Untitled song" when nothing of it shows.
TEST_F(WorkspaceToolbarTest, TheWindowAndItsToolbarShowEveryTitleByTheTitleRule)
{
    SongRecord song = fixture.makeSong(QStringLiteral("Harbour Lights"));
    fixture.writeSongPackage(song);
    SongWindowRoot* window = fixture.openSong(song.id);
    // One fixed size for the whole run, so the toolbar's screenshot does not depend on a default
    // window size.
    window->resize(1100, 640);
    ASSERT_TRUE(fixture.waitFor([&] { return !window->model()->isLoading(); }));
    auto* name = toolbarControl<SongNameLabel>(window, "song-name");
    for (const ShownTitleCase& row : shownTitleCases()) {
        SCOPED_TRACE(row.name);
        // The title changes in the open window, so both the window title and the label have to
        // follow the model without a reload.
        window->model()->updateSongTitle(row.title);
        EXPECT_EQ(window->windowTitle(), row.shown);
        EXPECT_EQ(name->title(), row.shown);
    }
    // The loop ended on the last case, so the first one is put back for the screenshot.
    window->model()->updateSongTitle(shownTitleCases().front().title);
    saveScreenshot(window->workspace()->studioToolbar(), QStringLiteral("workspace-toolbar-override-title"));
    EXPECT_TRUE(waitForIdle(*window->model()));
}

TEST_F(WorkspaceToolbarTest, FindOpensTheSheetWhileTheSongLoadsAndTheNameFollowsTheSong)
{
    SongRecord song = fixture.makeSong(QStringLiteral("Harbour Lights"));
    fixture.writeSongPackage(song);
    SongWindowRoot* window = fixture.openSong(song.id);
    // Checked straight after opening, before any waiting lets the load finish. The placeholder
    // name and the early click below mean something only in this state.
    ASSERT_TRUE(window->model()->isLoading());
    auto* name = toolbarControl<SongNameLabel>(window, "song-name");
    EXPECT_EQ(name->title(), u"Song");
    auto* find = toolbarControl(window, "song-workspace-find");
    EXPECT_EQ(find->toolTip(), u"Find lyrics, chords, or sections (Ctrl+F)");
    QTest::mouseClick(find, Qt::LeftButton);
    // The sheet has to appear before the wait below, which shows that Find does not depend on the
    // loaded song.
    EXPECT_NE(presented<SongSearchSheet>(window), nullptr);
    ASSERT_TRUE(fixture.waitFor([&] { return !window->model()->isLoading(); }));
    EXPECT_EQ(name->title(), u"Harbour Lights");
    // A later rename must reach the label too, not just the first title that loading brings.
    window->model()->updateSongTitle(QStringLiteral("Harbour Lights at Dawn"));
    EXPECT_EQ(name->title(), u"Harbour Lights at Dawn");
    EXPECT_TRUE(waitForIdle(*window->model()));
}

TEST_F(WorkspaceToolbarTest, AtTheSmallestWindowTheButtonsShowTheirSymbolsAndEverythingFits)
{
    SongWindowRoot* window = openLoaded();
    QToolBar* toolbar = window->workspace()->studioToolbar();
    const auto* workspaceToolbar = static_cast<WorkspaceToolbar*>(toolbar);
    window->resize(1600, 900);
    // The resize reaches the toolbar through the layout, so its own width is waited for. 1500
    // leaves room for whatever the window keeps beside it.
    ASSERT_TRUE(fixture.waitFor([&] { return toolbar->width() >= 1500; }));
    EXPECT_TRUE(workspaceToolbar->showsButtonTexts());
    auto* collaborators = toolbarControl(window, "song-workspace-collaborators");
    // While the button shows its words a tooltip would only repeat them; the narrow case below
    // expects the opposite.
    EXPECT_TRUE(collaborators->toolTip().isEmpty());

    window->resize(StudioWindowSize::minimumWidth, 720);
    ASSERT_TRUE(fixture.waitFor([&] { return toolbar->width() <= 1000; }));
    EXPECT_FALSE(workspaceToolbar->showsButtonTexts());
    EXPECT_EQ(collaborators->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(collaborators->toolTip(), u"Collaborators") << "without words it says them on hover";
    EXPECT_EQ(collaborators->accessibleName(), u"Collaborators");

    // Save states with wordings of different lengths, each of which has to fit at the smallest
    // width.
    const struct {
        const char* name;
        LocalSaveState state;
    } states[] = {
        {"saved", LocalSaveState::saved(12)},
        {"failed", LocalSaveState::failed(QStringLiteral("The disk is full."))},
        {"edited", LocalSaveState::unsaved()},
        {"saving", LocalSaveState::saving()},
    };
    auto* label = toolbarControl<SaveStateLabel>(window, "save-state-label");
    for (const auto& row : states) {
        SCOPED_TRACE(row.name);
        // Set on the label directly, so each wording can be measured without a real save or a real
        // failure.
        label->setState(row.state);
        label->updateGeometry();
        // The name gives way once the items have been fitted and laid out again.
        auto* name = toolbarControl<SongNameLabel>(window, "song-name");
        // Waits for the layout to settle: the song name has exactly the width it asks for, and the
        // save state has at least its own.
        ASSERT_TRUE(fixture.waitFor([&] {
            return name->width() == name->sizeHint().width() && label->width() >= label->sizeHint().width();
        })) << "the save state's words are cut short";
        // Nothing is cut off at the trailing edge or overlaps its neighbour.
        QWidget* previous = nullptr;
        // Listed from the leading to the trailing edge, because each item is compared with the one
        // before it.
        for (const char* name : {"song-name", "song-workspace-picker", "save-state-label", "song-workspace-session",
                                 "song-workspace-find", "song-workspace-collaborators", "song-workspace-focus"}) {
            QWidget* item = control(toolbar, QString::fromLatin1(name));
            // Items may sit inside nested widgets, so their positions are mapped into the
            // toolbar's coordinates before they are compared.
            const QRect place(item->mapTo(toolbar, QPoint(0, 0)), item->size());
            EXPECT_LE(place.right(), toolbar->width()) << name;
            if (previous) {
                // Touching is allowed. A previous item at x 10 with width 90 ends at 100, so the
                // next one may start at 100 but not at 99.
                EXPECT_GE(place.left(), previous->mapTo(toolbar, QPoint(previous->width(), 0)).x()) << name;
            }
            previous = item;
        }
        saveScreenshot(toolbar, QString::fromLatin1(row.name));
    }
    EXPECT_TRUE(waitForIdle(*window->model()));
}

// A window narrower than the smallest one (a small laptop at a large scale): after the buttons' words the
// switch gives way, first its titles, then its place in the row, and takes them back as the window widens. A
// segment without its title keeps it as its name and at the head of its tooltip.
TEST_F(WorkspaceToolbarTest, OnANarrowerWindowTheSwitchShowsItsSymbolsThenTakesARowOfItsOwn)
{
    SongWindowRoot* window = openLoaded();
    auto* toolbar = static_cast<WorkspaceToolbar*>(window->workspace()->studioToolbar());
    auto* picker = toolbarControl<StudioSegmentedControl>(window, "song-workspace-picker");
    // As small as a small screen lets it be.
    window->setMinimumSize(1, 1);
    // The widths step down through the three arrangements: titles in the row, symbols in the row,
    // symbols in a row of their own. The last entry returns to 1400 to show that the changes are
    // undone.
    const struct {
        int width;
        bool titles;
        bool below;
    } rows[] = {{1400, true, false}, {667, false, false}, {496, false, true}, {1400, true, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        window->resize(row.width, 600);
        ASSERT_TRUE(fixture.waitFor([&] { return toolbar->width() == row.width; }));
        // A resize can leave layout requests in the queue. Delivering them now means the checks
        // see the final arrangement and not one in between.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(picker->showsTitles(), row.titles);
        EXPECT_EQ(toolbar->showsPickerBelow(), row.below);
        for (int index = 0; index < picker->count(); ++index) {
            // The cast relies on the segments standing in the same order as the WorkspaceMode
            // values.
            const QString title = WorkspaceModeTexts::title(static_cast<WorkspaceMode>(index));
            EXPECT_EQ(picker->segment(index)->accessibleName(), title);
            EXPECT_TRUE(picker->segment(index)->toolTip().startsWith(title));
        }
        // Collects the toolbar's texts that were not fully laid out, so a failure names them.
        const QStringList unread = textNotLaidOut(toolbar);
        EXPECT_TRUE(unread.isEmpty()) << unread.join(u'\n').toStdString();
        saveScreenshot(toolbar, QStringLiteral("width-%1").arg(row.width));
    }
    EXPECT_TRUE(waitForIdle(*window->model()));
}

TEST_F(WorkspaceToolbarTest, TheBannerCountsConflictDraftsAndResolveOpensVersions)
{
    SongRecord song = fixture.makeSong(QStringLiteral("Harbour Lights"));
    song.document = ChordPro::parse(toolbarTwoSections).document;
    fixture.writeSongPackage(song);
    // A draft for the song about to be opened. It is stored first, so that loading the song finds
    // it.
    const ConflictDraft draft{
        Text::newUuid(), song.id, 1, song.document, ZoduzeSongDocumentV1::blank(), {}, QDateTime::currentDateTimeUtc()};
    TestAccess::repository(fixture.loadedAppModel())->saveConflict(draft).waitForFinished();
    SongWindowRoot* window = fixture.openSong(song.id);
    SongWorkspaceModel& model = *window->model();
    ASSERT_TRUE(fixture.waitFor([&] { return model.song() && !model.isLoading(); }));
    // Stops here if the draft was not loaded, since everything below needs the banner.
    ASSERT_EQ(model.conflicts().size(), 1);

    auto* banner = control<ConflictBanner>(window, QStringLiteral("conflict-banner"));
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->countText(), u"1");
    EXPECT_EQ(banner->height(), ConflictBanner::barHeight);
    saveScreenshot(banner, QStringLiteral("banner"));
    QTest::mouseClick(control<QPushButton>(banner, QStringLiteral("conflict-banner-resolve")), Qt::LeftButton);
    // Resolve only leads to the versions; it settles nothing by itself, so the banner must still
    // be there afterwards.
    EXPECT_EQ(model.mode(), WorkspaceMode::versions);
    EXPECT_TRUE(banner->isVisible()) << "the drafts stay until they are resolved";

    // By keyboard: Tab round the window reaches Resolve, named and with its focus shown, and Space on it
    // opens Versions.
    model.setMode(WorkspaceMode::write);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* resolve = control<QPushButton>(banner, QStringLiteral("conflict-banner-resolve"));
    // The walk needs a starting point: the first visible toolbar child that accepts Tab. Testing
    // the TabFocus bit also accepts widgets with StrongFocus, which contains it.
    QWidget* first = nullptr;
    for (QWidget* child : control(window, QStringLiteral("song-workspace-toolbar"))->findChildren<QWidget*>())
        if (!first && child->isVisible() && (child->focusPolicy() & Qt::TabFocus)) first = child;
    ASSERT_NE(first, nullptr);
    const FocusWalk walk = walkFocus(first, 400);
    EXPECT_TRUE(walk.reached.contains(resolve)) << "Tab never reaches Resolve";
    EXPECT_FALSE(walk.focusNotShown.contains(resolve->objectName()));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(resolve)->role(), QAccessible::Button);
    // The walk may have ended on another widget, so focus is put back on the button before the key
    // is sent.
    resolve->setFocus(Qt::TabFocusReason);
    QTest::keyClick(resolve, Qt::Key_Space);
    EXPECT_EQ(model.mode(), WorkspaceMode::versions);

    // Keeping the draft's local document settles the conflict. It was the only one, so the list
    // empties and the banner hides.
    fixture.run(model.resolveConflict(draft, draft.localDocument));
    EXPECT_TRUE(model.conflicts().isEmpty());
    EXPECT_FALSE(control(window, QStringLiteral("conflict-banner"))->isVisible());
    EXPECT_TRUE(waitForIdle(model));
}

}  // namespace
}  // namespace zoduze::testing
