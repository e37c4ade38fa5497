/*
 * Exercises the song workspace from model to screen: loading and missing songs, side rails, mode
 * pages, menu commands, sheets, recording guards and the save label. Many tests change the
 * SongWorkspaceModel or run a command through the CommandRegistry, then read the result back from
 * the view by object name. Those about one view build it directly on a loaded model, while those
 * about shortcuts, sheets or alerts open a whole SongWindowRoot. Loading, sessions and saves
 * finish later than the call that starts them, so tests wait on a condition before they check, and
 * those that edit a song end by waiting for its model to go idle.
 */
#include "SongWorkspaceViewTest.h"

namespace zoduze::testing {
namespace {

TEST_F(SongWorkspaceViewTest, OpensWithTheToolbarOverTheLoadingStateThenShowsTheSongOrSaysItIsUnavailable)
{
    const SongRecord song = fixture.addChordProSong(QStringLiteral("Harbour Lights"), twoSections);
    std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
    // Nothing has waited yet, so the view is built while the song is still loading. Without this
    // the checks on the loading state would prove nothing.
    ASSERT_TRUE(workspace->isLoading());
    SongWorkspaceView view(*workspace, true, true, true);
    view.resize(1200, 700);
    EXPECT_EQ(control<QLabel>(&view, QStringLiteral("song-workspace-loading-label"))->text(), u"Opening song…");
    EXPECT_NE(view.findChild<QWidget*>(QStringLiteral("song-workspace-toolbar")), nullptr);
    EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("song-workspace-row")), nullptr);
    EXPECT_EQ(view.title(), u"Song");
    saveScreenshot(&view, QStringLiteral("loading"));

    // Attached after the first title was read, so it counts changes only. The first is the step
    // from "Song" to the loaded title.
    QSignalSpy titles(&view, &SongWorkspaceView::titleChanged);
    ASSERT_TRUE(fixture.waitFor([&] { return !workspace->isLoading(); }));
    EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("song-workspace-loading")), nullptr);
    EXPECT_NE(view.findChild<QWidget*>(QStringLiteral("song-workspace-row")), nullptr);
    EXPECT_EQ(view.title(), u"Harbour Lights");
    EXPECT_EQ(control<SongNameLabel>(&view, QStringLiteral("song-name"))->title(), u"Harbour Lights");
    EXPECT_EQ(titles.count(), 1);
    workspace->updateSongTitle(QStringLiteral("Harbour Lights at Dawn"));
    EXPECT_EQ(view.title(), u"Harbour Lights at Dawn");
    // The window and its toolbar show a title as it was typed: an override reverses nothing, and right-to-left
    // letters sit in an isolate of their own, apart from the words around them.
    const struct {
        QString typed;
        QString shown;
    } titleRows[] = {
        {QStringLiteral("Summer\u202E2 fdp.exe"), QStringLiteral("Summer2 fdp.exe")},
        {QStringLiteral("\u0634\u0645\u0633 2"), QStringLiteral("\u2068\u0634\u0645\u0633 2\u2069")},
    };
    // In the first row U+202E would make the text after it draw backwards, as "Summerexe.pdf 2",
    // so the shown title drops it. The second row keeps all its letters and gains U+2068 in front
    // and U+2069 behind.
    for (const auto& row : titleRows) {
        workspace->updateSongTitle(row.typed);
        EXPECT_EQ(view.title(), row.shown);
        EXPECT_EQ(control<SongNameLabel>(&view, QStringLiteral("song-name"))->title(), row.shown);
    }
    // One change on loading, one for the rename and one for each of the two rows above: 1 + 1 + 2
    // = 4.
    EXPECT_EQ(titles.count(), 4);

    // A song the catalogue does not hold.
    std::shared_ptr<SongWorkspaceModel> missing = fixture.workspaceModel(Text::newUuid());
    // The id is freshly made, so loading ends with no song. The title must then stay at the plain
    // "Song" and not turn empty.
    SongWorkspaceView unavailableView(*missing, true, true, true);
    unavailableView.resize(1200, 700);
    ASSERT_TRUE(fixture.waitFor([&] { return !missing->isLoading(); }));
    auto* unavailable = control<ContentUnavailableView>(&unavailableView, QStringLiteral("song-workspace-unavailable"));
    EXPECT_EQ(unavailable->title(), u"Song unavailable");
    EXPECT_EQ(unavailable->symbol(), u"music.note");
    EXPECT_FALSE(unavailable->description());
    EXPECT_EQ(unavailableView.title(), u"Song");
    saveScreenshot(&unavailableView, QStringLiteral("unavailable"));
    // The renames above can leave saves under way; they are given time to end before the view and
    // the fixture are destroyed.
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(SongWorkspaceViewTest, TheRailsFollowThePreferencesTheMeasuredWidthAndFocusMode)
{
    std::shared_ptr<SongWorkspaceModel> workspace = loadedSong();
    // A marker for rows whose view is never shown; it is not passed on as a width.
    constexpr int unmeasured = -1;
    struct Row {
        int width;
        bool sidebarPreferred;
        bool inspectorPreferred;
        bool focus;
        bool sidebarShown;
        bool inspectorShown;
    };
    // The rows sit on both sides of each limit. With both rails wanted, 1059 shows none, 1060 adds
    // the sidebar, 1179 still has only the sidebar and 1180 shows both. A preference can only take
    // a rail away, and focus mode hides both at any width, as the 1440 row shows.
    const Row rows[] = {
        {unmeasured, true, true, false, true, true},  {unmeasured, true, false, false, true, false},
        {unmeasured, true, true, true, false, false}, {1059, true, true, false, false, false},
        {1060, true, true, false, true, false},       {1179, true, true, false, true, false},
        {1180, true, true, false, true, true},        {1180, false, true, false, false, true},
        {1180, true, false, false, true, false},      {1180, false, false, false, false, false},
        {1180, true, true, true, false, false},       {1059, false, true, true, false, false},
        {1440, true, true, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << row.width << (row.sidebarPreferred ? " sidebar" : "")
                     << (row.inspectorPreferred ? " inspector" : "") << (row.focus ? " focus" : ""));
        // Set before the view is built, so each row checks the layout a view starts with and not a
        // move from one layout to another.
        workspace->setFocusMode(row.focus);
        SongWorkspaceView view(*workspace, true, row.sidebarPreferred, row.inspectorPreferred);
        if (row.width == unmeasured) {
            view.resize(900, 600);  // not shown: nothing is laid out, so nothing is measured
            // An infinite width passes every limit, so before the first layout only the
            // preferences and focus mode decide. The rails do not start hidden and then jump in.
            EXPECT_EQ(view.availableWidth(), std::numeric_limits<double>::infinity());
        } else {
            view.resize(row.width, 600);
            view.show();
            EXPECT_EQ(view.availableWidth(), row.width);
        }
        EXPECT_EQ(view.rails().showsSidebar, row.sidebarShown);
        EXPECT_EQ(view.rails().showsInspector, row.inspectorShown);
        // isVisibleTo asks whether the rail would show if the view did. isVisible would be false
        // in the unmeasured rows, whose view is never shown.
        EXPECT_EQ(control(&view, QStringLiteral("song-workspace-sidebar"))->isVisibleTo(&view), row.sidebarShown);
        EXPECT_EQ(control(&view, QStringLiteral("song-workspace-inspector"))->isVisibleTo(&view), row.inspectorShown);
    }

    // Leaving focus mode brings back what the width allows; the rail preferences change in place.
    workspace->setFocusMode(false);
    // 1100 lies between the two limits of 1060 and 1180, so the sidebar fits and the inspector
    // does not, although both are wanted.
    SongWorkspaceView view(*workspace, true, true, true);
    view.resize(1100, 600);
    view.show();
    EXPECT_TRUE(view.rails().showsSidebar);
    EXPECT_FALSE(view.rails().showsInspector);
    view.setShowsSidebar(false);
    EXPECT_FALSE(control(&view, QStringLiteral("song-workspace-sidebar"))->isVisible());
}

TEST_F(SongWorkspaceViewTest, FocusModeMovesTheRailsAlongTheRailAnimationOrAtOnceUnderReducedMotion)
{
    std::shared_ptr<SongWorkspaceModel> workspace = loadedSong();
    SongWorkspaceView view(*workspace, true, true, true);
    view.resize(1440, 800);
    view.show();
    // Presence runs from 0 for a rail that is away to 1 for one fully in place. At 1440 both rails
    // fit, so the move starts from the full value.
    ASSERT_EQ(view.sidebarPresence(), 1.0);

    CommandRegistry::of(view).run(CommandID::toggleFocus);
    EXPECT_TRUE(workspace->isFocusMode());
    // Searched for by type among the view's children, so finding one means that a move is under
    // way and finding none means that the rails rest.
    auto* animation = view.findChild<QPropertyAnimation*>();
    ASSERT_NE(animation, nullptr) << "the rails move along the animation";
    EXPECT_EQ(animation->duration(), 180);
    // Each animation lets itself go once it has arrived.
    ASSERT_TRUE(fixture.waitFor([&] { return view.findChild<QPropertyAnimation*>() == nullptr; }));
    // Compared exactly, which holds only because the wait above lets the animation reach its end
    // value first.
    EXPECT_EQ(view.sidebarPresence(), 0.0);
    EXPECT_FALSE(control(&view, QStringLiteral("song-workspace-inspector"))->isVisible());

    // With reduced motion no animation is made at all, so the checks below follow the command
    // without a wait.
    StudioAccessibility::setReduceMotion(true);
    CommandRegistry::of(view).run(CommandID::toggleFocus);
    EXPECT_FALSE(workspace->isFocusMode());
    EXPECT_EQ(view.findChild<QPropertyAnimation*>(), nullptr);
    EXPECT_EQ(view.sidebarPresence(), 1.0);
    EXPECT_EQ(view.inspectorPresence(), 1.0);
}

TEST_F(SongWorkspaceViewTest, EveryModeButWriteGetsAFreshViewAndTheLineOrderFollowsTheDocument)
{
    std::shared_ptr<SongWorkspaceModel> workspace = loadedSong();
    SongWorkspaceView view(*workspace, false, true, true);
    const LyricEditingSession& session = view.editingSession();
    // The verse gives two lines and the chorus one. Index 2 is therefore the chorus line, the
    // first one past the verse.
    ASSERT_EQ(session.lineOrder().size(), 3);
    EXPECT_EQ(session.lineOrder()[2].sectionID, sectionIDs(*workspace)[1]);

    // Write comes last so that the loop ends by returning to the manuscript, which shows whether
    // the same widget comes back.
    const std::pair<WorkspaceMode, const char*> modes[] = {
        {WorkspaceMode::takes, "takes-studio"},     {WorkspaceMode::versions, "versions-studio"},
        {WorkspaceMode::review, "review-studio"},   {WorkspaceMode::credits, "credits-studio"},
        {WorkspaceMode::handoff, "handoff-studio"}, {WorkspaceMode::write, "manuscript-editor"},
    };
    ASSERT_NE(view.modeView(), nullptr);
    EXPECT_EQ(view.modeView()->objectName(), u"manuscript-editor");
    // A QPointer turns null when its widget is destroyed, so it can tell a page that was kept from
    // one that was deleted without touching freed memory.
    const QPointer<QWidget> manuscript = view.modeView();
    for (const auto& [mode, name] : modes) {
        SCOPED_TRACE(name);
        const QPointer<QWidget> before = view.modeView();
        EXPECT_TRUE(view.selectWorkspace(WorkspaceModeTexts::id(mode)));
        // On the first pass the page being left is the manuscript itself, which must survive, so
        // the check for deletion is skipped there.
        if (before != manuscript) {
            EXPECT_TRUE(before.isNull()) << "the previous mode's view is gone";
        }
        EXPECT_EQ(view.modeView()->objectName(), QString::fromLatin1(name));
        // Outside write mode the manuscript still exists but is hidden; a plain null check would
        // miss one left showing under another page.
        EXPECT_EQ(manuscript->isVisibleTo(&view), mode == WorkspaceMode::write);
    }
    EXPECT_EQ(view.modeView(), manuscript.data()) << "the manuscript is kept across the other modes";

    // A new section's lines join the order; a title edit leaves the document and the order alone.
    workspace->duplicateSection(sectionIDs(*workspace)[0]);
    // The copied verse brings two more lines, 3 + 2 = 5. The first section fills indexes 0 and 1,
    // so index 2 opens the second section, where line numbers begin again at 1.
    ASSERT_EQ(session.lineOrder().size(), 5);
    EXPECT_EQ(session.lineOrder()[2].sectionID, sectionIDs(*workspace)[1]);
    EXPECT_EQ(session.lineOrder()[2].lineNumber, 1);
    workspace->updateSongTitle(QStringLiteral("Renamed"));
    EXPECT_EQ(session.lineOrder().size(), 5);
    EXPECT_TRUE(waitForIdle(*workspace));
}

// At 1180 both rails show, which leaves the mode pages their narrowest column. Every page fits it: nothing
// reaches past the column's right edge, where it could be neither seen nor scrolled to.
TEST_F(SongWorkspaceViewTest, EveryModeFitsTheColumnLeftBetweenBothRails)
{
    std::shared_ptr<SongWorkspaceModel> workspace = loadedSong();
    SongWorkspaceView view(*workspace, false, true, true);
    view.resize(1180, 760);
    view.show();
    // The column is only at its narrowest while both rails stand beside it, so the test stops here
    // if either is away.
    ASSERT_TRUE(view.rails().showsSidebar && view.rails().showsInspector);

    for (const WorkspaceMode mode : {WorkspaceMode::write, WorkspaceMode::takes, WorkspaceMode::versions,
                                     WorkspaceMode::review, WorkspaceMode::credits, WorkspaceMode::handoff}) {
        const QString id = WorkspaceModeTexts::id(mode);
        SCOPED_TRACE(id.toStdString());
        EXPECT_TRUE(view.selectWorkspace(id));
        QWidget* page = view.modeView();
        ASSERT_NE(page, nullptr);
        // Pages inside scroll areas settle in a few rounds of layout requests.
        for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ASSERT_GT(page->width(), 0);
        for (QWidget* child : page->findChildren<QWidget*>()) {
            // A hidden child may hold a geometry that was never laid out, and a child that is a
            // window of its own is not placed inside the column, so neither says anything about
            // the fit.
            if (!child->isVisibleTo(page) || child->isWindow()) continue;
            // Mapped to the page because a child's own position is relative to its direct parent,
            // which may itself be nested and shifted.
            const QRect shown(child->mapTo(page, QPoint(0, 0)), child->size());
            // QRect::right() is x + width - 1, so a child flush with the edge of a 400 wide page
            // reads 399.
            EXPECT_LE(shown.right(), page->width())
                << child->metaObject()->className() << " " << child->objectName().toStdString() << " reaches "
                << shown.right() << " of " << page->width();
            // A layout given less than its least width lets its items overlap or cuts them.
            if (QLayout* layout = child->layout()) {
                EXPECT_GE(child->width(), layout->minimumSize().width())
                    << child->metaObject()->className() << " " << child->objectName().toStdString();
            }
        }
        saveScreenshot(&view, id);
    }
    EXPECT_TRUE(waitForIdle(*workspace));
}

// Guards against a reload that rebuilds the page: the same widget must still be there afterwards,
// with its unsaved text.
TEST_F(SongWorkspaceViewTest, ReadingTheSongAgainKeepsThePageAndWhatIsTypedInIt)
{
    std::shared_ptr<SongWorkspaceModel> workspace = loadedSong();
    SongWorkspaceView view(*workspace, false, true, true);
    EXPECT_TRUE(view.selectWorkspace(WorkspaceModeTexts::id(WorkspaceMode::versions)));
    const QPointer<QWidget> page = view.modeView();
    auto* field = page->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    // Typed into the field only and never submitted, so the text lives nowhere but in this widget
    // and would be lost with it.
    field->setText(QStringLiteral("Half-named moment"));

    QSignalSpy loading(workspace.get(), &SongWorkspaceModel::isLoadingChanged);
    fixture.run(workspace->load());
    // One signal when loading starts and one when it ends. Without them the page might have
    // survived only because nothing was read.
    EXPECT_GE(loading.count(), 2) << "the song was read again";
    // Fatal, and placed before field is used again: the field belongs to the page, so its pointer
    // would dangle if the page had been replaced.
    ASSERT_FALSE(page.isNull()) << "the page is not rebuilt under the writer's hands";
    EXPECT_EQ(view.modeView(), page.data());
    EXPECT_EQ(field->text(), u"Half-named moment");
}

TEST_F(SongWorkspaceViewTest, SongCommandsDoNothingWhereTheirGuardFails)
{
    struct Row {
        const char* name;
        WorkspaceMode mode;
        bool activeSection;
        QString command;
    };
    // Each row breaks one condition and keeps the other. The first four have an active section but
    // the wrong mode, the last three the right mode but no active section.
    const Row rows[] = {
        {"move earlier outside write mode", WorkspaceMode::takes, true, CommandID::moveSectionEarlier},
        {"move later outside write mode", WorkspaceMode::review, true, CommandID::moveSectionLater},
        {"duplicate outside write mode", WorkspaceMode::versions, true, CommandID::duplicateSection},
        {"preserve outside write mode", WorkspaceMode::credits, true, CommandID::preserveLineAlternate},
        {"move earlier without an active section", WorkspaceMode::write, false, CommandID::moveSectionEarlier},
        {"move later without an active section", WorkspaceMode::write, false, CommandID::moveSectionLater},
        {"duplicate without an active section", WorkspaceMode::write, false, CommandID::duplicateSection},
    };
    std::shared_ptr<SongWorkspaceModel> workspace = loadedSong();
    SongWorkspaceView view(*workspace, true, true, true);
    CommandRegistry& commands = CommandRegistry::of(view);
    // Copied by value, so its ids and lines stay usable after the commands below reorder the
    // document.
    const SongSection chorus = workspace->song()->document.sections()[1];
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        workspace->setMode(row.mode);
        workspace->setActiveSectionID(row.activeSection ? std::optional<QUuid>(chorus.id) : std::nullopt);
        // A line is focused in every row, so the preserve command cannot be refused merely for
        // want of one.
        workspace->setFocusedLineID(chorus.lines[0].id);
        const ZoduzeSongDocumentV1 before = workspace->song()->document;
        // The action's state and the return value of run are checked apart, because a command can
        // be asked for through the registry as well as through its menu item.
        EXPECT_FALSE(commands.action(row.command)->isEnabled());
        EXPECT_FALSE(commands.run(row.command));
        EXPECT_EQ(workspace->song()->document, before);
    }
    ASSERT_TRUE(waitForIdle(*workspace));
    // No refused command touched the song, so its state is still saved and not edited.
    EXPECT_EQ(workspace->saveState().kind, LocalSaveState::Kind::saved);

    // In write mode with the chorus active, each runs.
    workspace->setMode(WorkspaceMode::write);
    workspace->setActiveSectionID(chorus.id);
    // The chorus moves from index 1 to index 0, ahead of the verse.
    EXPECT_TRUE(commands.run(CommandID::moveSectionEarlier));
    EXPECT_EQ(sectionIDs(*workspace).first(), chorus.id);
    EXPECT_TRUE(commands.run(CommandID::duplicateSection));
    EXPECT_EQ(sectionIDs(*workspace).size(), 3);
    // Set again so that the next command does not depend on which section duplication left active.
    workspace->setActiveSectionID(chorus.id);
    EXPECT_TRUE(commands.run(CommandID::preserveLineAlternate));
    EXPECT_TRUE(workspace->song()->document.sections()[0].lines[0].alternatives.has_value());

    // Select-workspace takes only the raw value of a mode.
    for (const QVariant& object :
         {QVariant(), QVariant(2), QVariant(QStringLiteral("lyrics")), QVariant(QStringLiteral("Takes"))}) {
        SCOPED_TRACE(object.toString().toStdString());
        EXPECT_FALSE(view.selectWorkspace(object));
        EXPECT_EQ(workspace->mode(), WorkspaceMode::write);
    }
    EXPECT_TRUE(commands.run(CommandID::mode(QStringLiteral("takes"))));
    EXPECT_EQ(workspace->mode(), WorkspaceMode::takes);
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(SongWorkspaceViewTest, FindWaitsForTheSongAndTheSheetsOpenOverTheWindow)
{
    const SongRecord song = fixture.addChordProSong(QStringLiteral("Harbour Lights"), twoSections);
    SongWindowRoot* window = fixture.openSong(song.id);
    CommandRegistry& commands = CommandRegistry::of(*window);
    const QString find = CommandID::findInSong;
    ASSERT_TRUE(window->model()->isLoading());
    EXPECT_FALSE(commands.run(find)) << "nothing to find in before the song is loaded";
    EXPECT_EQ(presented(window), nullptr);

    // Waits for the command as well as for the model, since the step that follows needs the
    // command to be runnable.
    ASSERT_TRUE(fixture.waitFor([&] { return commands.canRun(find) && !window->model()->isLoading(); }));
    EXPECT_TRUE(commands.run(find));
    QDialog* search = presented(window);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->objectName(), u"song-search-sheet");
    // Window-modal, so the sheet blocks its own song's window and leaves the other windows usable.
    EXPECT_EQ(search->windowModality(), Qt::WindowModal);
    // Closed with the sheet's own button and not through the setter, to show that the flag follows
    // the dialog.
    QTest::mouseClick(control<QPushButton>(search, QStringLiteral("song-search-done")), Qt::LeftButton);
    EXPECT_FALSE(window->workspace()->showsSongSearch()) << "the sheet's own dismissal clears its flag";

    // The other direction: here the flag drives the dialog, opening it when set and closing it
    // when cleared, both within the call.
    window->workspace()->setShowsCollaborators(true);
    EXPECT_NE(qobject_cast<CollaborationSheet*>(presented(window)), nullptr);
    window->workspace()->setShowsCollaborators(false);
    EXPECT_EQ(presented(window), nullptr);

    // The session command begins a session, shown as the console in write mode only; asked again, it opens
    // the session's summary.
    const QString session = CommandID::professionalSession;
    EXPECT_TRUE(commands.run(session));
    ASSERT_TRUE(fixture.waitFor([&] { return window->model()->activeSongwritingSession().has_value(); }));
    QWidget* console = control(window, QStringLiteral("professional-session-console"));
    EXPECT_TRUE(console->isVisible());
    window->model()->setMode(WorkspaceMode::takes);
    EXPECT_FALSE(console->isVisible());
    window->model()->setMode(WorkspaceMode::write);
    // A return to writing builds the console afresh.
    EXPECT_TRUE(fixture.waitFor([&] {
        const auto* fresh = window->findChild<QWidget*>(QStringLiteral("professional-session-console"));
        return fresh && fresh->isVisible();
    }));
    // The same command as before, but a session is now active, so it leads to the summary and does
    // not begin a second session.
    EXPECT_TRUE(commands.run(session));
    ASSERT_NE(presented(window), nullptr);
    EXPECT_EQ(presented(window)->objectName(), u"session-summary-sheet");
    EXPECT_TRUE(waitForIdle(*window->model()));
}

TEST_F(SongWorkspaceViewTest, ASessionBegunFromAnotherModeGoesToWriteWhereItsConsoleShows)
{
    const SongRecord song = fixture.addChordProSong(QStringLiteral("Harbour Lights"), twoSections);
    SongWindowRoot* window = fixture.openSong(song.id);
    ASSERT_TRUE(fixture.waitFor([&] { return window->model()->song() && !window->model()->isLoading(); }));
    window->model()->setMode(WorkspaceMode::handoff);
    QAction* session = CommandRegistry::of(*window).action(CommandID::professionalSession);
    // The command has to be on offer outside write mode too, unlike the section commands, which
    // are disabled there.
    ASSERT_TRUE(session->isEnabled());
    // Triggered through the action, the way a menu item is. The session begins later, hence the
    // wait before the mode is read.
    session->trigger();
    ASSERT_TRUE(fixture.waitFor([&] { return window->model()->activeSongwritingSession().has_value(); }));
    EXPECT_EQ(window->model()->mode(), WorkspaceMode::write);
    EXPECT_TRUE(fixture.waitFor([&] {
        const auto* console = window->findChild<QWidget*>(QStringLiteral("professional-session-console"));
        return console && console->isVisible();
    }));
    saveScreenshot(window, QStringLiteral("session-from-handoff"));
    EXPECT_TRUE(waitForIdle(*window->model()));
}

TEST_F(SongWorkspaceViewTest, WhileThisSongRecordsEveryModeButTakesReturnsToTakes)
{
    std::shared_ptr<SongWorkspaceModel> workspace = loadedSong();
    std::shared_ptr<SongWorkspaceModel> other = loadedSong(QStringLiteral("Other Song"));
    SongWorkspaceView view(*workspace, true, true, true);
    // Both songs share one recorder: a recording begun by the other song is seen through this
    // reference as well. A guard that asked only whether the recorder is running would therefore
    // hold this song back wrongly.
    StudioAudioRecorder& recorder = TestAccess::recorder(*workspace);
    const QString message = QStringLiteral("Stop or discard the active recording before leaving Takes.");

    struct Row {
        const char* name;
        std::function<void()> startRecording;
        bool guards;
    };
    // Only the first row may guard. The second records for another song and the third for an idea,
    // which belongs to neither song.
    const Row rows[] = {
        {"this song", [&] { fixture.run(workspace->startRecording()); }, true},
        {"another song", [&] { fixture.run(other->startRecording()); }, false},
        {"an idea",
         [&] {
             recorder.start(fixture.home.filePath(QStringLiteral("sketches")), RecordingContext::idea(Text::newUuid()));
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        workspace->setMode(WorkspaceMode::takes);
        // Cleared before each attempt, so that a message found afterwards can only come from the
        // change of mode under test.
        workspace->setErrorMessage(std::nullopt);
        row.startRecording();
        ASSERT_TRUE(recorder.isRecording());

        workspace->setMode(WorkspaceMode::review);
        // Refused, the mode stays at takes and the message is set; otherwise the mode changes and
        // no message appears.
        EXPECT_EQ(workspace->mode(), row.guards ? WorkspaceMode::takes : WorkspaceMode::review);
        EXPECT_EQ(workspace->errorMessage(), row.guards ? std::optional<QString>(message) : std::nullopt);
        // Through a menu command as well.
        workspace->setErrorMessage(std::nullopt);
        // The rows that do not guard start this from review and the guarded one from takes, so
        // credits is a real change in all three.
        CommandRegistry::of(view).run(CommandID::mode(QStringLiteral("credits")));
        EXPECT_EQ(workspace->mode(), row.guards ? WorkspaceMode::takes : WorkspaceMode::credits);
        workspace->setErrorMessage(std::nullopt);
        workspace->setMode(WorkspaceMode::takes);
        EXPECT_FALSE(workspace->errorMessage()) << "switching to takes is allowed";
        // Frees the shared recorder, so that the next row can start a recording of its own.
        recorder.cancel();
    }
    EXPECT_TRUE(waitForIdle(*workspace));
    EXPECT_TRUE(waitForIdle(*other));
}

// Two windows, each made active as a person would before pressing keys in it.
class SongWindowRoutingTest : public SongWorkspaceViewTest {
protected:
    // A failed ASSERT leaves only this helper. The calling test is marked as failed but goes on
    // with its next line.
    static void activate(QWidget* window)
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
};

TEST_F(SongWindowRoutingTest, ACommandActsOnlyInTheWindowItWasGivenIn)
{
    const SongRecord first = fixture.addChordProSong(QStringLiteral("First"), twoSections);
    const SongRecord second = fixture.addChordProSong(QStringLiteral("Second"), twoSections);
    SongWindowRoot* firstWindow = fixture.openSong(first.id);
    SongWindowRoot* secondWindow = fixture.openSong(second.id);
    ASSERT_TRUE(
        fixture.waitFor([&] { return !firstWindow->model()->isLoading() && !secondWindow->model()->isLoading(); }));

    // Qt matches a window's shortcuts only while that window is active, so the key press would
    // reach no command without this.
    activate(secondWindow);
    QTest::keyClick(secondWindow, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(secondWindow->model()->mode(), WorkspaceMode::takes);
    EXPECT_EQ(firstWindow->model()->mode(), WorkspaceMode::write);

    // A section command: only the active window's song moves.
    for (SongWindowRoot* window : {firstWindow, secondWindow}) {
        window->model()->setMode(WorkspaceMode::write);
        window->model()->setActiveSectionID(sectionIDs(*window->model())[1]);
    }
    const QList<QUuid> secondOrder = sectionIDs(*secondWindow->model());
    activate(firstWindow);
    // The caret stands in the second section, whichever line held the window's focus when it was activated.
    ASSERT_TRUE(firstWindow->workspace()->editingSession().focus(first.document.sections()[1].lines.first().id,
                                                                 LyricTextSelection{0, 0}));
    QTest::keyClick(firstWindow, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    // The record still holds the order from before the move, so its index 1 names the chorus,
    // which must now come first in the model.
    EXPECT_EQ(sectionIDs(*firstWindow->model()).first(), first.document.sections()[1].id);
    EXPECT_EQ(sectionIDs(*secondWindow->model()), secondOrder);

    saveScreenshot(firstWindow, QStringLiteral("write-1440"));
    firstWindow->resize(1100, 900);
    // The new width reaches the view through a later resize event, so the rails are read only
    // after it has been measured.
    ASSERT_TRUE(fixture.waitFor([&] { return firstWindow->workspace()->availableWidth() == 1100; }));
    EXPECT_TRUE(firstWindow->workspace()->rails().showsSidebar);
    EXPECT_FALSE(firstWindow->workspace()->rails().showsInspector);
    saveScreenshot(firstWindow, QStringLiteral("write-1100"));
    // Makes the rails move at once, so that the screenshot shows focus mode at rest and not
    // halfway through the animation.
    StudioAccessibility::setReduceMotion(true);
    QTest::keyClick(firstWindow, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(firstWindow->model()->isFocusMode());
    EXPECT_FALSE(secondWindow->model()->isFocusMode());
    saveScreenshot(firstWindow, QStringLiteral("focus"));
    EXPECT_TRUE(waitForIdle(*firstWindow->model()));
    EXPECT_TRUE(waitForIdle(*secondWindow->model()));
}

TEST(SaveStateLabelTest, NamesEachSaveStateAndGivesAFailedSavesSentenceAsItsTip)
{
    const QString localFirst = QStringLiteral("Local edits are saved before cloud sync.");
    struct Row {
        LocalSaveState state;
        QString text;
        QString toolTip;
    };
    // Revision 12 reads as "r12". A failure replaces the usual tip with its own sentence, and an
    // empty sentence gives an empty tip, not the usual one.
    const Row rows[] = {
        {LocalSaveState::saved(12), QStringLiteral("r12"), localFirst},
        {LocalSaveState::failed(QStringLiteral("The disk is full.")), QStringLiteral("Save failed"),
         QStringLiteral("The disk is full.")},
        {LocalSaveState::failed(QString()), QStringLiteral("Save failed"), QString()},
        {LocalSaveState::unsaved(), QStringLiteral("Edited"), localFirst},
        {LocalSaveState::saving(), QStringLiteral("Saving"), localFirst},
    };
    // One label serves all rows, so text or a tip left over from the row before would show. The
    // failure with an empty sentence follows one with a full sentence for this reason to matter.
    SaveStateLabel label(LocalSaveState::saved(1));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        label.setState(row.state);
        EXPECT_EQ(label.text(), row.text);
        EXPECT_EQ(label.toolTip(), row.toolTip);
    }
    label.setState(LocalSaveState::failed(QStringLiteral("The disk is full.")));
    saveScreenshot(&label, QStringLiteral("failed"));
}

// Records the text of every alert that shows while it lives, in order.
class ShownAlertsRecorder final : public QObject {
public:
    // A filter on the application object sees the events of every object in the main thread, so an
    // alert is caught whichever part of the program opens it.
    ShownAlertsRecorder() { qApp->installEventFilter(this); }
    ~ShownAlertsRecorder() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Text is noted at each Show event, so an alert that came up and closed again is still on
        // record, and one shown twice is listed twice.
        if (event->type() == QEvent::Show)
            if (auto* alert = qobject_cast<QMessageBox*>(watched)) texts.append(alert->text());
        // False passes the event on; returning true would swallow it before the widget handled it.
        return false;
    }
};

TEST_F(SongWorkspaceViewTest, ASessionAskedForWhileATakeRecordsIsRefusedOnceWithTheSessionsOwnMessage)
{
    std::shared_ptr<SongWorkspaceModel> workspace;
    SongWindowRoot* window = openActiveWindow(workspace);
    ASSERT_NE(window, nullptr);
    workspace->setMode(WorkspaceMode::takes);
    fixture.run(workspace->startRecording());
    ASSERT_TRUE(TestAccess::recorder(*workspace).isRecording());

    // Created after the recording has started, so the list holds only what the session command
    // brings up.
    ShownAlertsRecorder alerts;
    QAction* session = CommandRegistry::of(*window).action(CommandID::professionalSession);
    // The command stays enabled while a take records; the refusal comes as a message and not as a
    // greyed-out item.
    ASSERT_TRUE(session->isEnabled());
    session->trigger();
    ASSERT_TRUE(fixture.waitFor([&] { return presented<QMessageBox>(window) != nullptr; }));
    // Comparing the whole list allows one alert and no more. A session normally moves to write
    // mode, and leaving takes while recording has a message of its own, which must not appear
    // beside or instead of this one.
    EXPECT_EQ(alerts.texts,
              QStringList{QStringLiteral("Stop or save the active recording before beginning a writing session.")});
    EXPECT_EQ(workspace->mode(), WorkspaceMode::takes);
    EXPECT_FALSE(workspace->activeSongwritingSession());
    saveScreenshot(window, QStringLiteral("session-refused-while-recording"));

    QTest::mouseClick(control<QPushButton>(presented(window), QStringLiteral("error-alert-ok")), Qt::LeftButton);
    // Dismissing the alert also clears the model's message, so the same error does not linger
    // after it has been read.
    EXPECT_FALSE(workspace->errorMessage());
    // The refusal left the take running, so it is discarded here before the model is expected to
    // go idle.
    TestAccess::recorder(*workspace).cancel();
    EXPECT_TRUE(waitForIdle(*workspace));
}

}  // namespace
}  // namespace zoduze::testing
