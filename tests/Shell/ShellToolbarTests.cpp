/*
 * Drives the main window's toolbar through a real shell and checks what a person would see, click,
 * type or hear read aloud there. A test builds the shell over a shared app model and an in-memory
 * navigation store, moves it to a route or into a song, then reads the live widgets back by text
 * or object name. Clicks and key presses are checked against the navigation model and the song's
 * model, and changes made in those models are checked against the widgets. A song's toolbar form
 * needs both a project route and a workspace model, so tests go through enterSong or set the two
 * themselves. Some tests also compare grabbed pixels or rail positions, which ties them to the
 * fixed window size and the dark appearance.
 */
#include "DesignSystem/StudioAccessibility.h"
#include "DesignSystem/StudioAppearance.h"
#include "Domain/Projects/PendingRecording.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/UserDefaults.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Navigation/AppNavigationModel.h"
#include "Shell/AppShellView.h"
#include "Views/Common/CommandRegistry.h"
#include "Views/Common/StudioSegmentedControl.h"
#include "Views/Workspace/SaveStateLabel.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "common/DarkAppearance.h"
#include "common/MemoryNavigationStore.h"
#include "common/Screenshot.h"
#include "common/ScriptedFilePanel.h"
#include "common/StudioTestFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace zoduze::testing {
namespace {

// Holds one shell per test along with the objects it is built from. The lookup helpers treat a
// hidden widget as absent, so a test can state what is on screen by comparing with nullptr or with
// a list of texts.
class ShellToolbarTest : public testing::DarkAppearanceTest {
protected:
    void TearDown() override
    {
        // The reduced motion setting is static and would outlast the test that turned it on, so it
        // is put back here even when that test stopped early on a failed assertion.
        StudioAccessibility::setReduceMotion(false);
        DarkAppearanceTest::TearDown();
    }

    // A returning writer's: no profile sheet blocks the window and takes its keyboard.
    void SetUp() override
    {
        DarkAppearanceTest::SetUp();
        // Stored here so that the flag is in place before a test body calls makeShell.
        UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, true);
    }

    // Builds a window over the fixture's app model and the shared store. A second call in one test
    // gives a new window that reads what the first one stored. The assignment builds the new shell
    // before the old one is destroyed, so a test that wants them strictly one after the other
    // resets shell first.
    AppShellView& makeShell()
    {
        shell = std::make_unique<AppShellView>(fixture.appModel(), store);
        // The size is fixed because title cutting, the picker's place and the rails depend on the
        // room available.
        shell->resize(1280, 760);
        shell->show();
        return *shell;
    }

    // The toolbar's buttons a person sees, left to right; a replaced form's buttons go at the next turn of the
    // event loop, so they are let go first.
    QList<QToolButton*> buttons() const
    {
        // The null receiver delivers pending deletions for all objects, not just those of the
        // toolbar.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QToolButton*> shown;
        // findChildren also returns hidden buttons, buttons without text and the picker's
        // segments, and these are filtered out. The picker is recognised by its class name as a
        // string, so renaming that class or its namespace would let its segments into the list
        // without a build error.
        for (auto* button : shell->toolbar()->findChildren<QToolButton*>()) {
            if (button->isVisibleTo(shell->toolbar()) && !button->text().isEmpty()
                && !button->parentWidget()->inherits("zoduze::StudioSegmentedControl"))
                shown.append(button);
        }
        // findChildren follows the object tree, not the layout, so the order on screen comes from
        // x. That value is relative to the parent, which makes the comparison meaningful between
        // siblings.
        std::sort(shown.begin(), shown.end(), [](QToolButton* a, QToolButton* b) { return a->x() < b->x(); });
        return shown;
    }
    QStringList buttonTexts() const
    {
        QStringList texts;
        for (auto* button : buttons()) texts.append(button->text());
        return texts;
    }
    // Finds a button by its exact text and gives nullptr when none matches. Texts change with
    // state, such as "Hide Inspector" becoming "Show Inspector", so a test must ask for the text
    // shown at that moment.
    QToolButton* button(const QString& text) const
    {
        for (auto* button : buttons()) {
            if (button->text() == text) return button;
        }
        return nullptr;
    }
    // Looks up a widget by object name and type. A missing widget, one of another type and a
    // hidden one all give nullptr, so a test for absence cannot tell these apart.
    template <typename T = QWidget>
    T* shown(const char* name) const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The shell is searched rather than the toolbar, so workspace content can be found as
        // well.
        auto* widget = shell->findChild<T*>(QString::fromLatin1(name));
        return widget && widget->isVisibleTo(shell.get()) ? widget : nullptr;
    }
    StudioSegmentedControl* picker() const { return shown<StudioSegmentedControl>("song-workspace-picker"); }

    // A song on screen with its loaded model.
    std::shared_ptr<SongWorkspaceModel> enterSong(const SongRecord& song)
    {
        // The model is loaded before the shell receives it, and the route changes last, so the
        // toolbar goes straight to its loaded form without passing through the placeholder title.
        std::shared_ptr<SongWorkspaceModel> model = fixture.workspaceModel(song.id);
        // EXPECT is used because ASSERT can only return from a void function. If loading times
        // out, the failure is recorded and the test carries on with an unloaded model.
        EXPECT_TRUE(StudioTestFixture::waitFor([&] { return model->song().has_value(); }));
        shell->setWorkspaceModel(model);
        shell->navigation().completeOpeningProject(song.id);
        return model;
    }

    // Members are destroyed in reverse order, so the shell goes first, while the app model and
    // store it was built from still exist. Keep shell declared last.
    StudioTestFixture fixture;
    ScriptedFilePanel panels;  // the importers' panels, cancelled
    std::shared_ptr<MemoryNavigationStore> store = std::make_shared<MemoryNavigationStore>();
    std::unique_ptr<AppShellView> shell;
};

// These lists give the exact left to right order, and tests also rely on the positions.
const QStringList libraryButtons{"Quick Capture", "Sort Projects", "Open Project", "Import Song", "New Song"};
// These are the texts with both rails preferred and focus mode off. Positions 2, 4 and 5 change
// their text with those states.
const QStringList songButtons{"Back to Library", "Find in Song",   "Hide Song Form",
                              "Collaborators",   "Hide Inspector", "Focus Mode"};

// Walks one shell through its states in sequence. The rows build on each other: the third needs a
// shell that has not yet been given a model, and the last leaves the long title in place for the
// check after the loop.
TEST_F(ShellToolbarTest, EachRouteAndModelShowsItsControls)
{
    const SongRecord song = fixture.addSong(QStringLiteral("A Very Long Song Title That Keeps On Going Past The Bar"));
    makeShell();
    AppNavigationModel& navigation = shell->navigation();
    // Declared outside the rows so that the unloaded model outlives the lambda that makes it.
    std::shared_ptr<SongWorkspaceModel> loading;

    struct Row {
        const char* state;
        std::function<void()> enter;
        QStringList buttons;
        // Also stands for the Quick Capture button, and its opposite for Back to Library.
        bool search;
        // Empty means that no song name, picker or save state may show. A value is the full
        // accessible name expected, even when the visible text is shortened.
        std::optional<QString> songName;
    };
    const Row rows[] = {
        {"library", [] {}, libraryButtons, true, std::nullopt},
        {"tag route", [&] { navigation.selectLibrary(LibraryRoute::tag(QStringLiteral("demo"))); }, libraryButtons,
         true, std::nullopt},
        {"project before a model",
         [&] { navigation.completeOpeningProject(song.id); },
         {"Back to Library"},
         false,
         std::nullopt},
        {"model not yet loaded",
         [&] {
             // A model of a song whose package is gone never loads.
             loading = fixture.workspaceModel(QUuid::createUuid());
             // The toolbar shows its full song form as soon as a model is set, with "Song"
             // standing in for the title until one is loaded.
             shell->setWorkspaceModel(loading);
         },
         songButtons, false, QStringLiteral("Song")},
        {"loaded",
         [&] {
             shell->setWorkspaceModel(fixture.workspaceModel(song.id));
             // A failed ASSERT leaves only this lambda, so the row's checks below still run and
             // may report further failures.
             ASSERT_TRUE(StudioTestFixture::waitFor([&] { return shell->workspaceModel()->song().has_value(); }));
         },
         songButtons, false, song.title},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        row.enter();
        EXPECT_EQ(buttonTexts(), row.buttons);
        EXPECT_EQ(shown("library-search") != nullptr, row.search);
        EXPECT_EQ(shown("quick-capture") != nullptr, row.search);
        EXPECT_EQ(shown("back-to-library") != nullptr, !row.search);
        auto* name = shown("song-name");
        ASSERT_EQ(name != nullptr, row.songName.has_value());
        EXPECT_EQ(picker() != nullptr, row.songName.has_value());
        EXPECT_EQ(shown<SaveStateLabel>("save-state-label") != nullptr, row.songName.has_value());
        // A key belongs to the window's one action of its command, never to a second copy in the toolbar.
        for (auto* control : shell->toolbar()->actions()) {
            if (!control->shortcut().isEmpty()) {
                // mid(8) drops the first eight characters of the object name and takes the rest as
                // the command's id. The comparison is by pointer, so an equal copy of the action
                // would fail.
                EXPECT_EQ(control, CommandRegistry::of(*shell).action(control->objectName().mid(8)));
            }
        }
        // Library rows and the row without a model have no title to check.
        if (!name) continue;
        auto* title = name->findChild<QLabel*>("song-name-title");
        EXPECT_EQ(title->accessibleName(), *row.songName);
        EXPECT_FALSE(title->wordWrap());
        // A label that wrapped or was stretched would be taller than its size hint.
        EXPECT_EQ(title->height(), title->sizeHint().height()) << "one line";
        EXPECT_EQ(title->font().pixelSize(), 17);
    }
    EXPECT_TRUE(shown<QLabel>("song-name-title")->text().endsWith(u'…')) << "the long title is cut short";
    saveScreenshot(shell.get(), QStringLiteral("project"));

    navigation.returnToLibrary();
    EXPECT_EQ(buttonTexts(), libraryButtons);
    saveScreenshot(shell.get(), QStringLiteral("library"));
}

// Enters a short and a long title in turn and compares where the picker lands, so a title that
// pushed its neighbours aside would show up as a different x.
TEST_F(ShellToolbarTest, ALongTitleEndsInAnEllipsisNamesItselfInFullAndLeavesThePickerInPlace)
{
    const QString longTitle = QStringLiteral("The Ballad of the Lighthouse Keeper Who Counted Every Wave Until Dawn");
    const SongRecord shortSong = fixture.addSong(QStringLiteral("Tide"));
    const SongRecord longSong = fixture.addSong(longTitle);
    makeShell();
    QList<int> pickerPlaces;
    for (const SongRecord& song : {shortSong, longSong}) {
        SCOPED_TRACE(song.title.toStdString());
        enterSong(song);
        // Lets pending layout work run before widths and positions are measured.
        QApplication::processEvents();
        auto* title = shown<QLabel>("song-name-title");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->accessibleName(), song.title);
        const bool cut = song.title == longTitle;
        EXPECT_EQ(title->text().endsWith(u'…'), cut);
        // left(8) gives "The Ball" for the long title and the whole of "Tide" for the short one,
        // so the check suits both.
        EXPECT_TRUE(title->text().startsWith(song.title.left(8))) << "cut at the end only";
        // The tooltip carries the full title only when the text is cut. Otherwise it would repeat
        // what is already visible.
        EXPECT_EQ(title->toolTip(), cut ? song.title : QString());
        // Measures the text actually shown, ellipsis included, so a title clipped by the label's
        // edge fails even if it ends in an ellipsis.
        EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->contentsRect().width());
        pickerPlaces.append(picker()->mapTo(shell.get(), QPoint()).x());
        saveScreenshot(shell.get(), cut ? QStringLiteral("long-title") : QStringLiteral("short-title"));
        // The next song is then entered from the library, as the first one was.
        shell->navigation().returnToLibrary();
    }
    EXPECT_EQ(pickerPlaces.first(), pickerPlaces.last());
}

TEST_F(ShellToolbarTest, TheLibraryButtonsNameTheirShortcutsAndRaiseTheirPanels)
{
    fixture.loadedAppModel();
    makeShell();
    const QStringList toolTips{"Quick Capture (Ctrl+Shift+R)", "Sort projects", "Open a Zoduze project",
                               "Import a song into a new Zoduze project", "Create a new song"};
    // The tooltips stand in the same order as libraryButtons, since both are matched by position.
    for (qsizetype index = 0; index < toolTips.size(); ++index) {
        EXPECT_EQ(buttons().at(index)->toolTip(), toolTips.at(index));
    }
    QTest::mouseClick(button("Open Project"), Qt::LeftButton);
    EXPECT_TRUE(shell->isOpeningProject());
    QTest::mouseClick(button("Import Song"), Qt::LeftButton);
    EXPECT_TRUE(shell->isImporting());

    // The search field is the library's, bound to the navigation model.
    auto* search = shown<QLineEdit>("library-search");
    ASSERT_NE(search, nullptr);
    // Typed key by key through the widget, so the binding from field to navigation model is what
    // gets tested.
    QTest::keyClicks(search, QStringLiteral("harbour"));
    EXPECT_EQ(shell->navigation().search(), u"harbour");
}

TEST_F(ShellToolbarTest, TheSearchFieldsEdgeStandsOutFromTheToolbar)
{
    // Samples one pixel each from the field's border, its fill and the toolbar beside it, then
    // compares their contrast.
    fixture.loadedAppModel();
    makeShell();
    auto* search = shown<QLineEdit>("library-search");
    ASSERT_NE(search, nullptr);
    const QImage picture = search->grab().toImage();
    // The leftmost column at half height is on the border and clear of rounded corners.
    const QColor edge = picture.pixelColor(0, picture.height() / 2);
    // Two pixels below the top edge is past the border but above the line of text.
    const QColor inside = picture.pixelColor(picture.width() / 2, 2);
    const QImage bar = shell->toolbar()->grab().toImage();
    // Three pixels left of the field is bare toolbar. Widget coordinates are used directly as
    // image pixels, which holds at a device pixel ratio of 1.
    const QColor behind = bar.pixelColor(search->mapTo(shell->toolbar(), QPoint(0, 0)) - QPoint(3, 0));
    // Relative luminance by the usual formula, enough here to compare a grey edge with dark fills.
    const auto luminance = [](const QColor& colour) {
        // Undoes the sRGB curve for one channel between 0 and 1, because luminance is a weighted
        // sum of linear light.
        const auto linear = [](double channel) {
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    // Sorting the two luminances makes the argument order irrelevant. The result runs from 1 for
    // equal colours to 21 for white on black, which is 1.05 / 0.05.
    const auto contrast = [&](const QColor& a, const QColor& b) {
        const double high = std::max(luminance(a), luminance(b));
        const double low = std::min(luminance(a), luminance(b));
        return (high + 0.05) / (low + 0.05);
    };
    // For a fill of luminance 0.01, a ratio of 3 needs an edge of at least 0.13, since 3 × 0.06 −
    // 0.05 = 0.13.
    EXPECT_GE(contrast(edge, behind), 3.0) << edge.name().toStdString() << " on " << behind.name().toStdString();
    EXPECT_GE(contrast(edge, inside), 3.0) << edge.name().toStdString() << " on " << inside.name().toStdString();
}

TEST_F(ShellToolbarTest, TheSortMenuWritesAndStoresTheSort)
{
    fixture.loadedAppModel();
    makeShell();
    // The menu hangs on the button's default action, not on the button itself.
    QMenu* menu = button("Sort Projects")->defaultAction()->menu();
    ASSERT_NE(menu, nullptr);
    QStringList choices;
    QString checked;
    for (QAction* action : menu->actions()) {
        // The heading is a separator that carries text, so it is checked apart and kept out of the
        // choices.
        if (action->isSeparator()) {
            EXPECT_EQ(action->text(), u"Sort projects");
            continue;
        }
        choices.append(action->text());
        if (action->isChecked()) checked = action->text();
    }
    EXPECT_EQ(choices, (QStringList{"Recently Modified", "Date Created", "Name"}));
    EXPECT_EQ(checked, u"Recently Modified");

    // The last action is "Name", as the list of choices above confirms.
    menu->actions().last()->trigger();
    EXPECT_EQ(shell->navigation().sort(), SongLibrarySort::name);
    EXPECT_TRUE(menu->actions().last()->isChecked());
    // Positions here count the heading too: with it at 0, position 1 is "Recently Modified", the
    // choice that must lose its mark.
    EXPECT_FALSE(menu->actions().at(1)->isChecked());

    // The next window reads it back.
    shell.reset();
    // The first window is gone by now and both windows are given the same store, so the sort has
    // to survive outside the window.
    makeShell();
    EXPECT_EQ(shell->navigation().sort(), SongLibrarySort::name);
    EXPECT_TRUE(button("Sort Projects")->defaultAction()->menu()->actions().last()->isChecked());
}

// Runs through the eight combinations of the two rail preferences and focus mode, then clicks the
// buttons from the state the loops leave behind.
TEST_F(ShellToolbarTest, TheSongControlsNameThePreferencesAndFocusMode)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    makeShell();
    std::shared_ptr<SongWorkspaceModel> model = enterSong(song);
    AppNavigationModel& navigation = shell->navigation();

    const QString hideForm = QStringLiteral("Hide Song Form sidebar. In a narrow window, Zoduze keeps the manuscript "
                                            "full width and restores Song Form when there is room.");
    const QString showForm = QStringLiteral(
        "Show Song Form sidebar when there is room. In a narrow window, Zoduze keeps the manuscript full width.");
    const QString hideInspector = QStringLiteral("Hide Inspector. In a narrow window, Zoduze keeps the manuscript full "
                                                 "width and restores the Inspector when there is room.");
    const QString showInspector = QStringLiteral(
        "Show Inspector when there is room. In a narrow window, Zoduze keeps the manuscript full width.");
    for (const bool form : {true, false}) {
        for (const bool inspector : {true, false}) {
            for (const bool focus : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << "form " << form << " inspector " << inspector << " focus " << focus);
                navigation.setProjectSidebarVisible(form);
                navigation.setProjectInspectorVisible(inspector);
                model->setFocusMode(focus);
                // Fetched again for each state, as the toolbar may have replaced its buttons.
                const QList<QToolButton*> controls = buttons();
                // An ASSERT, because the fixed positions below would otherwise read past the end
                // of the list.
                ASSERT_EQ(controls.size(), 6);
                // In focus mode the rail buttons still name the preferences.
                EXPECT_EQ(controls[2]->text(), form ? u"Hide Song Form" : u"Show Song Form");
                EXPECT_EQ(controls[2]->toolTip(), form ? hideForm : showForm);
                EXPECT_EQ(controls[4]->text(), inspector ? u"Hide Inspector" : u"Show Inspector");
                EXPECT_EQ(controls[4]->toolTip(), inspector ? hideInspector : showInspector);
                EXPECT_EQ(controls[4]->objectName(), u"toggle-project-inspector");
                EXPECT_EQ(controls[5]->text(), focus ? u"Show Workspace Rails" : u"Focus Mode");
                EXPECT_EQ(controls[5]->toolTip(), focus ? u"Exit Focus Mode" : u"Hide both workspace rails");
            }
        }
    }
    const QList<QToolButton*> controls = buttons();
    EXPECT_EQ(controls[0]->toolTip(), u"Back to project library (Ctrl+[)");
    EXPECT_EQ(controls[1]->toolTip(), u"Find lyrics, chords, or sections (Ctrl+F)");
    EXPECT_EQ(controls[3]->toolTip(), u"Show collaborators");

    // The buttons change the preferences, shared by every song, and the song's focus mode.
    QTest::mouseClick(controls[2], Qt::LeftButton);
    // The loops end with both preferences off and focus mode on, so one click on each button must
    // turn the preferences on and focus mode off.
    EXPECT_TRUE(navigation.projectSidebarVisible());
    QTest::mouseClick(controls[4], Qt::LeftButton);
    EXPECT_TRUE(navigation.projectInspectorVisible());
    QTest::mouseClick(controls[5], Qt::LeftButton);
    EXPECT_FALSE(model->isFocusMode());
    // Looks for the compact JSON text, without a space after the colon, to show that the click
    // reached the store and not just the model in memory.
    EXPECT_TRUE(store->data && store->data->contains("\"projectSidebarVisible\":true"));

    // Find in Song is the window's command, which the song's workspace takes once the song is loaded.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return model->song().has_value(); }));
    EXPECT_TRUE(controls[1]->isEnabled());
    // Comparing pointers shows that the button carries the window's own action, so its enabled
    // state and shortcut cannot drift from the command's.
    EXPECT_EQ(controls[1]->defaultAction(), CommandRegistry::of(*shell).action(QStringLiteral("find-in-song")));
    QTest::mouseClick(controls[3], Qt::LeftButton);
    EXPECT_TRUE(shell->showsCollaborators());

    auto* saveState = shown<SaveStateLabel>("save-state-label");
    ASSERT_NE(saveState, nullptr);
    // Revision 3, for example, reads "r3".
    EXPECT_EQ(saveState->text(), u'r' + QString::number(model->saveState().revision));
}

TEST_F(ShellToolbarTest, ThePickerShowsTheActiveRouteAndAsksToChangeIt)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Tidewater"));
    makeShell();
    // Checked before a song is entered, while no project route is active.
    EXPECT_EQ(shell->projectRouteBinding().get(), ProjectRoute::write) << "no active route reads Write";
    enterSong(song);

    StudioSegmentedControl* segments = picker();
    ASSERT_NE(segments, nullptr);
    EXPECT_EQ(segments->width(), 560);
    EXPECT_EQ(segments->accessibleName(), u"Song workspace");
    ASSERT_EQ(segments->count(), 6);
    const QStringList titles{"Write", "Takes", "Versions", "Review", "Credits", "Handoff"};
    for (int index = 0; index < 6; ++index) {
        QToolButton* segment = segments->segment(index);
        EXPECT_EQ(segment->text(), titles[index]);
        EXPECT_EQ(segment->accessibleName(), titles[index]);
        // The cast relies on ProjectRoute counting from 0 in the order of the segments, so 0 is
        // write, 3 is review and 5 is handoff. Reordering either side breaks this and the index
        // checks below.
        EXPECT_EQ(segment->toolTip(), ProjectRouteTexts::helpText(ProjectRoute(index)));
        // The help text is a title line, with its shortcut, and one line of explanation.
        EXPECT_EQ(segment->toolTip().split(u'\n').size(), 2);
    }
    EXPECT_EQ(segments->segment(0)->toolTip().split(u'\n').first(), u"Write (Ctrl+1)");
    EXPECT_EQ(segments->currentIndex(), 0);
    EXPECT_TRUE(segments->segment(0)->isChecked());

    // A route chosen elsewhere (a menu command) shows at once.
    shell->navigation().selectProjectRoute(ProjectRoute::review);
    // No events are processed in between, so the picker must follow the navigation model within
    // the call.
    EXPECT_EQ(segments->currentIndex(), 3);
    EXPECT_TRUE(segments->segment(3)->isChecked());
}

TEST_F(ShellToolbarTest, ThePickerIsOneKeyboardStopReadAsPageTabsWhoseArrowsChooseTheNeighbour)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Tidewater"));
    makeShell();
    shell->activateWindow();
    // A widget only receives keyboard focus in an active window, so without this wait the focus
    // checks below could fail for reasons outside the picker.
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
    enterSong(song);
    StudioSegmentedControl* segments = picker();
    ASSERT_NE(segments, nullptr);
    EXPECT_TRUE(segments->focusPolicy() & Qt::TabFocus);
    for (int index = 0; index < segments->count(); ++index)
        EXPECT_EQ(segments->segment(index)->focusPolicy(), Qt::NoFocus) << "one stop for the row";

    // Taken before the focus moves, as the later grab is compared with it.
    const QImage unfocused = segments->grab().toImage();
    segments->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(segments->hasFocus());
    EXPECT_NE(segments->grab().toImage(), unfocused) << "the focus ring shows";
    saveScreenshot(segments, QStringLiteral("focused"));

    struct Press {
        Qt::Key key;
        ProjectRoute route;
    };
    // Starting from write, the presses give takes, versions, takes, handoff, handoff, write,
    // write. The two repeats show that the arrows stop at the ends and do not wrap round.
    const Press presses[] = {{Qt::Key_Right, ProjectRoute::takes},   {Qt::Key_Right, ProjectRoute::versions},
                             {Qt::Key_Left, ProjectRoute::takes},    {Qt::Key_End, ProjectRoute::handoff},
                             {Qt::Key_Right, ProjectRoute::handoff}, {Qt::Key_Home, ProjectRoute::write},
                             {Qt::Key_Left, ProjectRoute::write}};
    for (const Press& press : presses) {
        QTest::keyClick(segments, press.key);
        EXPECT_EQ(shell->navigation().activeProjectRoute(), press.route);
        EXPECT_EQ(segments->currentIndex(), int(press.route));
    }

    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(segments);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->role(), QAccessible::PageTabList);
    EXPECT_EQ(row->text(QAccessible::Name), u"Song workspace");
    ASSERT_EQ(row->childCount(), 6);
    const QStringList titles{"Write", "Takes", "Versions", "Review", "Credits", "Handoff"};
    // Credits is position 4, the one tab expected to be selected below. It differs from write,
    // where the key presses ended, so the accessible state must have followed the change.
    shell->navigation().selectProjectRoute(ProjectRoute::credits);
    for (int index = 0; index < 6; ++index) {
        QAccessibleInterface* tab = row->child(index);
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(tab->text(QAccessible::Name), titles[index]);
        EXPECT_EQ(tab->state().selected, index == 4);
        EXPECT_FALSE(tab->state().checkable) << "not a check box";
    }
}

// The lightest pixel where `widget` shows in its window, as a share of white.
double brightest(QWidget* widget)
{
    QWidget* window = widget->window();
    // Grabs the region from the window, so what the parents paint behind the widget is included.
    const QImage image = window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())).toImage();
    double lightest = 0;
    for (int y = 0; y < image.height(); ++y) {
        // valueF is the largest of the red, green and blue shares, so a saturated colour counts as
        // fully bright: pure red gives 1.0, just as white does.
        for (int x = 0; x < image.width(); ++x) lightest = std::max(lightest, double(image.pixelColor(x, y).valueF()));
    }
    return lightest;
}

TEST_F(ShellToolbarTest, ADisabledPickerFadesItsSegments)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Tidewater"));
    makeShell();
    enterSong(song);
    StudioSegmentedControl* segments = picker();
    ASSERT_NE(segments, nullptr);
    // Measured while the picker is still live, as the reference for the faded state. Segment 2 is
    // not the selected one.
    const double enabled = brightest(segments->segment(2));
    // Qt passes the disabled state down to child widgets, so the picker is disabled without being
    // touched itself.
    shell->toolbar()->setEnabled(false);
    ASSERT_FALSE(segments->isEnabled());
    // If the live text peaks at 0.9, for example, the faded text must stay below 0.54.
    EXPECT_LT(brightest(segments->segment(2)), enabled * 0.6) << "the text fades well below the live text";
    // Segment 0 is selected on the Write route and may be somewhat brighter than its neighbour:
    // with the neighbour at 0.4, it must stay below 0.65.
    EXPECT_LT(brightest(segments->segment(0)), brightest(segments->segment(2)) + 0.25)
        << "the selected segment fades as well";
    saveScreenshot(segments, QStringLiteral("disabled"));
}

// One click must move both the window's route and the song's own mode.
TEST_F(ShellToolbarTest, AChoiceInThePickerChangesTheRouteAndTheSongsMode)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Tidewater"));
    makeShell();
    std::shared_ptr<SongWorkspaceModel> model = enterSong(song);
    StudioSegmentedControl* segments = picker();
    ASSERT_NE(segments, nullptr);
    QTest::mouseClick(segments->segment(1), Qt::LeftButton);
    EXPECT_EQ(shell->navigation().activeProjectRoute(), ProjectRoute::takes);
    EXPECT_EQ(model->mode(), WorkspaceMode::takes);
    EXPECT_TRUE(segments->segment(1)->isChecked());
    saveScreenshot(shell.get(), QStringLiteral("takes"));
}

TEST_F(ShellToolbarTest, ARefusedChoiceLeavesThePickerOnTheActiveRoute)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Lantern"));
    makeShell();
    std::shared_ptr<SongWorkspaceModel> model = enterSong(song);
    shell->navigation().selectProjectRoute(ProjectRoute::takes);
    // Route and mode are both put on takes by hand, so the song is in a consistent state before
    // the recording starts.
    model->setMode(WorkspaceMode::takes);
    StudioAppModel& app = fixture.appModel();
    // A running recording for this song is what makes the navigation refuse to leave takes.
    TestAccess::recorder(app).start(TestAccess::audioStore(app)->incomingPath(), RecordingContext::song(song.id));
    ASSERT_TRUE(TestAccess::recorder(app).isRecording());

    StudioSegmentedControl* segments = picker();
    // A click checks the segment in Qt's button group before the route is decided, so after a
    // refusal the picker has to be set back to the active route.
    QTest::mouseClick(segments->segment(0), Qt::LeftButton);
    EXPECT_EQ(shell->navigation().activeProjectRoute(), ProjectRoute::takes);
    EXPECT_EQ(segments->currentIndex(), 1);
    EXPECT_TRUE(segments->segment(1)->isChecked());
    EXPECT_FALSE(segments->segment(0)->isChecked()) << "the button group's own toggle is undone";
    // The refusal is also reported through the navigation model's error, not just ignored.
    EXPECT_TRUE(shell->navigation().openError().has_value());
    // Ends the recording before the shell and fixture are torn down.
    TestAccess::recorder(app).stop();
}

// Reads rail presence, where 1.0 is fully open and 0.0 is closed. A value that has changed
// straight after a click means no animation, while one that needs waitFor means the rail is
// moving.
TEST_F(ShellToolbarTest, TheRailButtonsAnimateUnlessMotionIsReduced)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Meadow"));
    makeShell();
    std::shared_ptr<SongWorkspaceModel> model = enterSong(song);
    auto* workspace = shown<SongWorkspaceView>("song-workspace-content");
    ASSERT_NE(workspace, nullptr);
    // The Inspector must have settled open first, or the starting value checked after its close
    // would mean nothing.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return workspace->inspectorPresence() == 1.0; }));
    ASSERT_EQ(workspace->sidebarPresence(), 1.0);

    // The Song Form button never animates.
    QTest::mouseClick(button("Hide Song Form"), Qt::LeftButton);
    EXPECT_EQ(workspace->sidebarPresence(), 0.0);
    QTest::mouseClick(button("Show Song Form"), Qt::LeftButton);
    EXPECT_EQ(workspace->sidebarPresence(), 1.0);

    // The Inspector closes along the rail curve.
    QTest::mouseClick(button("Hide Inspector"), Qt::LeftButton);
    EXPECT_FALSE(shell->navigation().projectInspectorVisible());
    EXPECT_EQ(workspace->inspectorPresence(), 1.0) << "the close starts from the open rail";
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return workspace->inspectorPresence() == 0.0; }));
    // Focus mode closes the Song Form the same way.
    QTest::mouseClick(button("Focus Mode"), Qt::LeftButton);
    EXPECT_TRUE(model->isFocusMode());
    // Still open right after the click, which tells an animated close from an instant one.
    EXPECT_EQ(workspace->sidebarPresence(), 1.0);
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return workspace->sidebarPresence() == 0.0; }));

    StudioAccessibility::setReduceMotion(true);
    QTest::mouseClick(button("Show Workspace Rails"), Qt::LeftButton);
    // Leaving focus mode would otherwise animate the rail open from 0.0. With motion reduced it
    // must be at 1.0 without waiting.
    EXPECT_EQ(workspace->sidebarPresence(), 1.0);
    // The Inspector stayed closed when focus mode ended because its preference was turned off
    // earlier, so its own button has to bring it back.
    QTest::mouseClick(button("Show Inspector"), Qt::LeftButton);
    EXPECT_EQ(workspace->inspectorPresence(), 1.0);
}

TEST_F(ShellToolbarTest, EveryControlIsDisabledWhileStorageIsBlocked)
{
    // A plain file where the support folder belongs keeps storage from being set up. It must be
    // placed before makeShell, which is where this test first asks for the app model.
    StudioTestFixture::placeFile(StudioTestFixture::applicationSupportPath(), "not a folder");
    makeShell();
    ASSERT_TRUE(fixture.appModel().storageIsBlocked());
    EXPECT_EQ(buttonTexts(), libraryButtons);
    for (QToolButton* control : buttons()) EXPECT_FALSE(control->isEnabled()) << control->text().toStdString();

    // A project route as well, with the song's model.
    const SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
    // The song was never added to the library, so its model comes straight from the app model and
    // nothing waits for it to load. Having a model is enough for the song buttons to appear.
    shell->setWorkspaceModel(fixture.appModel().makeWorkspaceModel(song.id));
    shell->navigation().completeOpeningProject(song.id);
    EXPECT_EQ(buttonTexts(), songButtons);
    for (QToolButton* control : buttons()) EXPECT_FALSE(control->isEnabled()) << control->text().toStdString();
    // Checked on its own because buttons() leaves out the picker's segments.
    EXPECT_FALSE(picker()->isEnabled());
    saveScreenshot(shell.get(), QStringLiteral("blocked"));
}

}  // namespace
}  // namespace zoduze::testing
