#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StudioAccessibility.h"
#include "DesignSystem/StudioAppearance.h"
#include "Domain/Coding/Text.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Views/Accounts/CollaborationSheet.h"
#include "Views/Common/CommandRegistry.h"
#include "Views/Common/SongNameLabel.h"
#include "Views/Common/StudioCommandTable.h"
#include "Views/Inspector/WritingInspectorView.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "Views/Workspace/ManuscriptEditorView.h"
#include "Views/Workspace/ManuscriptSectionButton.h"
#include "Views/Workspace/ManuscriptSectionView.h"
#include "Views/Workspace/SaveStateLabel.h"
#include "Views/Workspace/SectionOutlineView.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "Views/Workspace/WorkspaceInspector.h"
#include "common/DarkAppearance.h"
#include "common/HarbourSong.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <limits>

namespace zoduze::testing {
namespace {

const QString twoSections = QStringLiteral(
    "{start_of_verse: Verse 1}\n[C]Salt on the [G]window\nTide in the hall\n"
    "{end_of_verse}\n{start_of_chorus}\n[F]Hold the [C]light\n{end_of_chorus}\n");

QList<QUuid> sectionIDs(const SongWorkspaceModel& model)
{
    QList<QUuid> ids;
    for (const SongSection& section : model.song()->document.sections()) ids.append(section.id);
    return ids;
}

class SongWorkspaceViewTest : public testing::DarkAppearanceTest {
protected:
    void TearDown() override
    {
        StudioAccessibility::setReduceMotion(false);
        DarkAppearanceTest::TearDown();
    }

    // A loaded song of two sections and its one workspace model.
    std::shared_ptr<SongWorkspaceModel> loadedSong(const QString& title = QStringLiteral("Harbour Lights"))
    {
        const SongRecord song = fixture.addChordProSong(title, twoSections);
        std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
        EXPECT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
        return workspace;
    }

    // The two-section song's window at 1300x800, shown, active and loaded; null when it did not get there.
    SongWindowRoot* openActiveWindow(std::shared_ptr<SongWorkspaceModel>& workspace)
    {
        const SongRecord song = fixture.addChordProSong(QStringLiteral("Harbour Lights"), twoSections);
        SongWindowRoot* window = fixture.openSong(song.id);
        if (!fixture.waitFor([&] { return window->model()->song() && !window->model()->isLoading(); })) return nullptr;
        workspace = fixture.workspaceModel(song.id);
        window->resize(1300, 800);
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window) ? window : nullptr;
    }

    StudioTestFixture fixture;
};

TEST_F(SongWorkspaceViewTest, OpensWithTheToolbarOverTheLoadingStateThenShowsTheSongOrSaysItIsUnavailable)
{
    const SongRecord song = fixture.addChordProSong(QStringLiteral("Harbour Lights"), twoSections);
    std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
    ASSERT_TRUE(workspace->isLoading());
    SongWorkspaceView view(*workspace, true, true, true);
    view.resize(1200, 700);
    EXPECT_EQ(control<QLabel>(&view, QStringLiteral("song-workspace-loading-label"))->text(), u"Opening song…");
    EXPECT_NE(view.findChild<QWidget*>(QStringLiteral("song-workspace-toolbar")), nullptr);
    EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("song-workspace-row")), nullptr);
    EXPECT_EQ(view.title(), u"Song");
    saveScreenshot(&view, QStringLiteral("loading"));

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
    for (const auto& row : titleRows) {
        workspace->updateSongTitle(row.typed);
        EXPECT_EQ(view.title(), row.shown);
        EXPECT_EQ(control<SongNameLabel>(&view, QStringLiteral("song-name"))->title(), row.shown);
    }
    EXPECT_EQ(titles.count(), 4);

    // A song the catalogue does not hold.
    std::shared_ptr<SongWorkspaceModel> missing = fixture.workspaceModel(Text::newUuid());
    SongWorkspaceView unavailableView(*missing, true, true, true);
    unavailableView.resize(1200, 700);
    ASSERT_TRUE(fixture.waitFor([&] { return !missing->isLoading(); }));
    auto* unavailable = control<ContentUnavailableView>(&unavailableView, QStringLiteral("song-workspace-unavailable"));
    EXPECT_EQ(unavailable->title(), u"Song unavailable");
    EXPECT_EQ(unavailable->symbol(), u"music.note");
    EXPECT_FALSE(unavailable->description());
    EXPECT_EQ(unavailableView.title(), u"Song");
    saveScreenshot(&unavailableView, QStringLiteral("unavailable"));
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(SongWorkspaceViewTest, TheRailsFollowThePreferencesTheMeasuredWidthAndFocusMode)
{
    std::shared_ptr<SongWorkspaceModel> workspace = loadedSong();
    constexpr int unmeasured = -1;
    struct Row {
        int width;
        bool sidebarPreferred;
        bool inspectorPreferred;
        bool focus;
        bool sidebarShown;
        bool inspectorShown;
    };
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
        workspace->setFocusMode(row.focus);
        SongWorkspaceView view(*workspace, true, row.sidebarPreferred, row.inspectorPreferred);
        if (row.width == unmeasured) {
            view.resize(900, 600);  // not shown: nothing is laid out, so nothing is measured
            EXPECT_EQ(view.availableWidth(), std::numeric_limits<double>::infinity());
        } else {
            view.resize(row.width, 600);
            view.show();
            EXPECT_EQ(view.availableWidth(), row.width);
        }
        EXPECT_EQ(view.rails().showsSidebar, row.sidebarShown);
        EXPECT_EQ(view.rails().showsInspector, row.inspectorShown);
        EXPECT_EQ(control(&view, QStringLiteral("song-workspace-sidebar"))->isVisibleTo(&view), row.sidebarShown);
        EXPECT_EQ(control(&view, QStringLiteral("song-workspace-inspector"))->isVisibleTo(&view), row.inspectorShown);
    }

    // Leaving focus mode brings back what the width allows; the rail preferences change in place.
    workspace->setFocusMode(false);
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
    ASSERT_EQ(view.sidebarPresence(), 1.0);

    CommandRegistry::of(view).run(CommandID::toggleFocus);
    EXPECT_TRUE(workspace->isFocusMode());
    auto* animation = view.findChild<QPropertyAnimation*>();
    ASSERT_NE(animation, nullptr) << "the rails move along the animation";
    EXPECT_EQ(animation->duration(), 180);
    // Each animation lets itself go once it has arrived.
    ASSERT_TRUE(fixture.waitFor([&] { return view.findChild<QPropertyAnimation*>() == nullptr; }));
    EXPECT_EQ(view.sidebarPresence(), 0.0);
    EXPECT_FALSE(control(&view, QStringLiteral("song-workspace-inspector"))->isVisible());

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
    ASSERT_EQ(session.lineOrder().size(), 3);
    EXPECT_EQ(session.lineOrder()[2].sectionID, sectionIDs(*workspace)[1]);

    const std::pair<WorkspaceMode, const char*> modes[] = {
        {WorkspaceMode::takes, "takes-studio"},     {WorkspaceMode::versions, "versions-studio"},
        {WorkspaceMode::review, "review-studio"},   {WorkspaceMode::credits, "credits-studio"},
        {WorkspaceMode::handoff, "handoff-studio"}, {WorkspaceMode::write, "manuscript-editor"},
    };
    ASSERT_NE(view.modeView(), nullptr);
    EXPECT_EQ(view.modeView()->objectName(), u"manuscript-editor");
    const QPointer<QWidget> manuscript = view.modeView();
    for (const auto& [mode, name] : modes) {
        SCOPED_TRACE(name);
        const QPointer<QWidget> before = view.modeView();
        EXPECT_TRUE(view.selectWorkspace(WorkspaceModeTexts::id(mode)));
        if (before != manuscript) {
            EXPECT_TRUE(before.isNull()) << "the previous mode's view is gone";
        }
        EXPECT_EQ(view.modeView()->objectName(), QString::fromLatin1(name));
        EXPECT_EQ(manuscript->isVisibleTo(&view), mode == WorkspaceMode::write);
    }
    EXPECT_EQ(view.modeView(), manuscript.data()) << "the manuscript is kept across the other modes";

    // A new section's lines join the order; a title edit leaves the document and the order alone.
    workspace->duplicateSection(sectionIDs(*workspace)[0]);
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
            if (!child->isVisibleTo(page) || child->isWindow()) continue;
            const QRect shown(child->mapTo(page, QPoint(0, 0)), child->size());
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

TEST_F(SongWorkspaceViewTest, ReadingTheSongAgainKeepsThePageAndWhatIsTypedInIt)
{
    std::shared_ptr<SongWorkspaceModel> workspace = loadedSong();
    SongWorkspaceView view(*workspace, false, true, true);
    EXPECT_TRUE(view.selectWorkspace(WorkspaceModeTexts::id(WorkspaceMode::versions)));
    const QPointer<QWidget> page = view.modeView();
    auto* field = page->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("Half-named moment"));

    QSignalSpy loading(workspace.get(), &SongWorkspaceModel::isLoadingChanged);
    fixture.run(workspace->load());
    EXPECT_GE(loading.count(), 2) << "the song was read again";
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
    const SongSection chorus = workspace->song()->document.sections()[1];
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        workspace->setMode(row.mode);
        workspace->setActiveSectionID(row.activeSection ? std::optional<QUuid>(chorus.id) : std::nullopt);
        workspace->setFocusedLineID(chorus.lines[0].id);
        const ZoduzeSongDocumentV1 before = workspace->song()->document;
        EXPECT_FALSE(commands.action(row.command)->isEnabled());
        EXPECT_FALSE(commands.run(row.command));
        EXPECT_EQ(workspace->song()->document, before);
    }
    ASSERT_TRUE(waitForIdle(*workspace));
    EXPECT_EQ(workspace->saveState().kind, LocalSaveState::Kind::saved);

    // In write mode with the chorus active, each runs.
    workspace->setMode(WorkspaceMode::write);
    workspace->setActiveSectionID(chorus.id);
    EXPECT_TRUE(commands.run(CommandID::moveSectionEarlier));
    EXPECT_EQ(sectionIDs(*workspace).first(), chorus.id);
    EXPECT_TRUE(commands.run(CommandID::duplicateSection));
    EXPECT_EQ(sectionIDs(*workspace).size(), 3);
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

    ASSERT_TRUE(fixture.waitFor([&] { return commands.canRun(find) && !window->model()->isLoading(); }));
    EXPECT_TRUE(commands.run(find));
    QDialog* search = presented(window);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->objectName(), u"song-search-sheet");
    EXPECT_EQ(search->windowModality(), Qt::WindowModal);
    QTest::mouseClick(control<QPushButton>(search, QStringLiteral("song-search-done")), Qt::LeftButton);
    EXPECT_FALSE(window->workspace()->showsSongSearch()) << "the sheet's own dismissal clears its flag";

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
    ASSERT_TRUE(session->isEnabled());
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
    StudioAudioRecorder& recorder = TestAccess::recorder(*workspace);
    const QString message = QStringLiteral("Stop or discard the active recording before leaving Takes.");

    struct Row {
        const char* name;
        std::function<void()> startRecording;
        bool guards;
    };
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
        workspace->setErrorMessage(std::nullopt);
        row.startRecording();
        ASSERT_TRUE(recorder.isRecording());

        workspace->setMode(WorkspaceMode::review);
        EXPECT_EQ(workspace->mode(), row.guards ? WorkspaceMode::takes : WorkspaceMode::review);
        EXPECT_EQ(workspace->errorMessage(), row.guards ? std::optional<QString>(message) : std::nullopt);
        // Through a menu command as well.
        workspace->setErrorMessage(std::nullopt);
        CommandRegistry::of(view).run(CommandID::mode(QStringLiteral("credits")));
        EXPECT_EQ(workspace->mode(), row.guards ? WorkspaceMode::takes : WorkspaceMode::credits);
        workspace->setErrorMessage(std::nullopt);
        workspace->setMode(WorkspaceMode::takes);
        EXPECT_FALSE(workspace->errorMessage()) << "switching to takes is allowed";
        recorder.cancel();
    }
    EXPECT_TRUE(waitForIdle(*workspace));
    EXPECT_TRUE(waitForIdle(*other));
}

// Two windows, each made active as a person would before pressing keys in it.
class SongWindowRoutingTest : public SongWorkspaceViewTest {
protected:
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
    EXPECT_EQ(sectionIDs(*firstWindow->model()).first(), first.document.sections()[1].id);
    EXPECT_EQ(sectionIDs(*secondWindow->model()), secondOrder);

    saveScreenshot(firstWindow, QStringLiteral("write-1440"));
    firstWindow->resize(1100, 900);
    ASSERT_TRUE(fixture.waitFor([&] { return firstWindow->workspace()->availableWidth() == 1100; }));
    EXPECT_TRUE(firstWindow->workspace()->rails().showsSidebar);
    EXPECT_FALSE(firstWindow->workspace()->rails().showsInspector);
    saveScreenshot(firstWindow, QStringLiteral("write-1100"));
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
    const Row rows[] = {
        {LocalSaveState::saved(12), QStringLiteral("r12"), localFirst},
        {LocalSaveState::failed(QStringLiteral("The disk is full.")), QStringLiteral("Save failed"),
         QStringLiteral("The disk is full.")},
        {LocalSaveState::failed(QString()), QStringLiteral("Save failed"), QString()},
        {LocalSaveState::unsaved(), QStringLiteral("Edited"), localFirst},
        {LocalSaveState::saving(), QStringLiteral("Saving"), localFirst},
    };
    SaveStateLabel label(LocalSaveState::saved(1));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        label.setState(row.state);
        EXPECT_EQ(control<QLabel>(&label, QStringLiteral("save-state-text"))->text(), row.text);
        EXPECT_EQ(label.toolTip(), row.toolTip);
    }
    label.setState(LocalSaveState::failed(QStringLiteral("The disk is full.")));
    saveScreenshot(&label, QStringLiteral("failed"));
}

}  // namespace
TEST_F(SongWorkspaceViewTest, TheSongMenusShortcutsWorkFromAFocusedLyricLine)
{
    std::shared_ptr<SongWorkspaceModel> workspace;
    SongWindowRoot* window = openActiveWindow(workspace);
    ASSERT_NE(window, nullptr);
    const QList<QUuid> before = sectionIDs(*workspace);
    const auto lineEditor = [&](const QUuid& sectionID) {
        for (auto* line : window->findChildren<LyricLineTextView*>())
            if (line->configuration().sectionID == sectionID) return line->textView();
        return static_cast<ZoduzeLyricTextView*>(nullptr);
    };
    ZoduzeLyricTextView* verse = lineEditor(before[0]);
    ASSERT_NE(verse, nullptr);
    QTest::mouseClick(verse->viewport(), Qt::LeftButton, {}, QPoint(8, 8));
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->focusedLineID().has_value(); }));
    ASSERT_EQ(workspace->activeSectionID(), before[0]);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(sectionIDs(*workspace), (QList<QUuid>{before[1], before[0]})) << "Ctrl+Shift+Down moves it later";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(sectionIDs(*workspace), before) << "Ctrl+Shift+Up moves it earlier";
    EXPECT_EQ(QApplication::focusWidget(), verse) << "the line keeps the caret";

    ASSERT_EQ(workspace->focusedLineID(), workspace->song()->document.sections()[0].lines[0].id);
    ASSERT_TRUE(CommandRegistry::of(*window).canRun(CommandID::preserveLineAlternate));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(workspace->song()->document.sections()[0].lines[0].alternatives.has_value());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(sectionIDs(*workspace).size(), 3);
    // Ctrl+Z from the line takes the copy back; the line had nothing of its own to undo.
    EXPECT_EQ(QApplication::focusWidget(), verse);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(sectionIDs(*workspace), before);
    EXPECT_EQ(workspace->activeSectionID(), before[0]);
    // Once typed in, the line takes its own typing back first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("!"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(sectionIDs(*workspace).size(), 3);
    EXPECT_FALSE(workspace->song()->document.sections()[0].lines[0].inlineChordText().contains(u'!'));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(sectionIDs(*workspace), before);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(sectionIDs(*workspace).size(), 3);

    // The Song Form's "+", reached from the line by Shift+Tab and pressed with Space, adds a verse from its
    // menu chosen by keyboard; the new section's first line takes the caret, so what is typed next goes there.
    auto* outline = window->findChild<SectionOutlineView*>();
    ASSERT_NE(outline, nullptr);
    QWidget* plus = control(window, QStringLiteral("section-outline-add"));
    for (int step = 0; step < 60 && QApplication::focusWidget() != plus; ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), plus) << "Shift+Tab never reaches the \"+\"";
    bool chosen = false;
    QTimer::singleShot(0, plus, [&chosen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (int step = 0; step < 12 && !(menu->activeAction() && menu->activeAction()->text() == u"Verse"); ++step)
            QTest::keyClick(menu, Qt::Key_Down);
        chosen = menu->activeAction() && menu->activeAction()->text() == u"Verse";
        QTest::keyClick(menu, chosen ? Qt::Key_Return : Qt::Key_Escape);
    });
    QTest::keyClick(plus, Qt::Key_Space);
    ASSERT_TRUE(chosen) << "Space opens the menu with \"Verse\" in it";
    // The offscreen platform leaves the closed menu the active window; a window manager gives the window its
    // activation back, and with it the focus to the control that last had it there.
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        ASSERT_TRUE(fixture.waitFor([&] { return QApplication::activeWindow() == window; }));
    }
    ASSERT_EQ(sectionIDs(*workspace).size(), 4);
    const SongSection added = workspace->song()->document.sections().last();
    EXPECT_EQ(added.sectionType, SongSectionType::verse);
    EXPECT_EQ(QApplication::focusWidget(), lineEditor(added.id)) << "the \"+\" does not keep the focus";
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("First words"));
    EXPECT_EQ(workspace->song()->document.sections().last().lines[0].inlineChordText(), u"First words");
    EXPECT_FALSE(plus->hasFocus());
    // After the "+" the Tab goes straight to the first section's row, the list around the rows being no stop.
    plus->setFocus(Qt::TabFocusReason);
    QTest::keyClick(plus, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), outline->rows().first());
    EXPECT_TRUE(waitForIdle(*workspace));
}

// A view made in parts while hidden makes one part at each call: the writing inspector, then the sections the
// page's top shows, and no more. Shown, it is what a view made at once shows, whether its parts were made
// before or not: the inspector there, the sections in view made, those far down not, the caret in the first
// line.
TEST_F(SongWorkspaceViewTest, AViewMadeInPartsMakesAPartAtEachCallAndShowsAsOneMadeAtOnce)
{
    SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour Lights"));
    song.document = harbourDocument(300);
    fixture.writeSongPackage(song);
    std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->song() && !workspace->isLoading(); }));
    const QSize shownSize(1300, 800);
    for (const bool prepared : {true, false}) {
        SCOPED_TRACE(prepared ? "parts made while hidden" : "parts made as it shows");
        QWidget window;
        window.resize(shownSize);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        auto* view = new SongWorkspaceView(*workspace, false, true, true, &window, SongWorkspaceView::Making::inParts);
        view->hide();
        auto* page = qobject_cast<ManuscriptEditorView*>(view->modeView());
        ASSERT_NE(page, nullptr);
        const auto made = [&](int index) {
            const auto* section = qobject_cast<ManuscriptSectionView*>(
                page->blockView(song.document.blocks.at(index).id()));
            return section && section->isRealised();
        };
        EXPECT_EQ(view->findChild<WritingInspectorView*>(), nullptr);
        if (prepared) {
            EXPECT_TRUE(view->prepareNextPart(shownSize));
            EXPECT_NE(view->findChild<WritingInspectorView*>(), nullptr);
            EXPECT_FALSE(made(0));
            EXPECT_TRUE(view->prepareNextPart(shownSize));
            EXPECT_TRUE(made(0));
            EXPECT_FALSE(made(25));
            EXPECT_FALSE(view->prepareNextPart(shownSize));
        }

        view->setGeometry(window.rect());
        view->show();
        const auto* inspector = view->findChild<WritingInspectorView*>();
        ASSERT_NE(inspector, nullptr);
        EXPECT_TRUE(inspector->isVisible());
        EXPECT_TRUE(made(0));
        EXPECT_FALSE(view->prepareNextPart(shownSize));
        EXPECT_TRUE(fixture.waitFor([&] { return made(1); }));
        EXPECT_FALSE(made(25));
        const SongSection& top = *song.document.blocks.first().section();
        LyricLineTextView* firstLine = page->lineView(top.id, top.lines.first().id);
        ASSERT_NE(firstLine, nullptr);
        EXPECT_TRUE(fixture.waitFor([&] { return firstLine->isAncestorOf(QApplication::focusWidget()); }));
        if (prepared) saveScreenshot(&window, QStringLiteral("made-in-parts"));
    }
}

TEST_F(SongWorkspaceViewTest, BackToWriteFromTakesShowsThePageAsLeftAndAnInspectorMadeFreshMeanwhile)
{
    std::shared_ptr<SongWorkspaceModel> workspace;
    SongWindowRoot* window = openActiveWindow(workspace);
    ASSERT_NE(window, nullptr);
    auto* page = window->findChild<ManuscriptEditorView*>();
    auto* rail = window->findChild<WorkspaceInspector*>();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(rail, nullptr);
    const SongSection verse = workspace->song()->document.sections().first();
    ASSERT_TRUE(window->workspace()->editingSession().focus(verse.lines.at(1).id, LyricTextSelection{3, 0}));
    auto* editor = qobject_cast<ZoduzeLyricTextView*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    const QList<ManuscriptSectionView*> sections = page->findChildren<ManuscriptSectionView*>();
    // The inspector's passing state: a pinned line and a note being written.
    const QPointer<WritingInspectorView> left = rail->writingInspector();
    ASSERT_FALSE(left.isNull());
    left->setPinnedLineID(verse.lines.at(0).id);
    control<QPlainTextEdit>(left, QStringLiteral("decision-note-field"))->setPlainText(QStringLiteral("Slower"));
    editor->setFocus(Qt::OtherFocusReason);

    workspace->setMode(WorkspaceMode::takes);
    EXPECT_TRUE(left.isNull()) << "leaving Write lets its inspector go";
    // While Takes shows, the inspector of the next return is made, unseen.
    QPointer<WritingInspectorView> next;
    ASSERT_TRUE(fixture.waitFor([&] {
        next = rail->findChild<WritingInspectorView*>();
        return !next.isNull();
    }));
    EXPECT_FALSE(next->isVisible());
    EXPECT_EQ(rail->writingInspector(), nullptr);

    workspace->setMode(WorkspaceMode::write);
    // At once, in the frame that shows Write again: the same page and sections, the caret in its line.
    EXPECT_EQ(window->workspace()->modeView(), page);
    EXPECT_EQ(page->findChildren<ManuscriptSectionView*>(), sections);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(editor->textCursor().position(), 3);
    EXPECT_EQ(rail->writingInspector(), next.data());
    EXPECT_TRUE(next->isVisible());
    EXPECT_EQ(next->pinnedLineID(), std::nullopt);
    EXPECT_TRUE(control<QPlainTextEdit>(next, QStringLiteral("decision-note-field"))->toPlainText().isEmpty());
    EXPECT_TRUE(waitForIdle(*workspace));
    saveScreenshot(window, QStringLiteral("back-to-write"));
}

TEST_F(SongWorkspaceViewTest, TabFollowsTheReadingOrderToolbarSongFormPageInspector)
{
    const SongRecord song = fixture.addChordProSong(QStringLiteral("Harbour Lights"), twoSections);
    SongWindowRoot* window = fixture.openSong(song.id);
    ASSERT_TRUE(fixture.waitFor([&] { return window->model()->song() && !window->model()->isLoading(); }));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Returning to Write keeps the page; a visit to another mode first makes its page anew, after the rails.
    window->model()->setMode(WorkspaceMode::credits);
    window->model()->setMode(WorkspaceMode::write);
    const QList<std::pair<const char*, QWidget*>> regions{
        {"toolbar", static_cast<QWidget*>(window->workspace()->studioToolbar())},
        {"song form", control(window, QStringLiteral("song-workspace-sidebar"))},
        {"page", window->workspace()->modeView()},
        {"inspector", control(window, QStringLiteral("song-workspace-inspector-rail"))},
    };
    const auto regionOf = [&](QWidget* widget) -> QString {
        for (const auto& [name, region] : regions)
            if (region == widget || region->isAncestorOf(widget)) return QString::fromLatin1(name);
        return QStringLiteral("elsewhere: ") + widget->metaObject()->className();
    };
    QWidget* first = nullptr;
    for (QWidget* widget = window->nextInFocusChain(); widget != window; widget = widget->nextInFocusChain()) {
        if (regionOf(widget) == u"toolbar" && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus)) {
            first = widget;
            break;
        }
    }
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    QStringList visited{QStringLiteral("toolbar")};
    for (int step = 0; step < 300; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        if (focused == first) break;
        const QString region = regionOf(focused);
        if (visited.last() != region) visited.append(region);
    }
    EXPECT_EQ(QApplication::focusWidget(), first) << "Tab comes round to the toolbar";
    EXPECT_EQ(visited, (QStringList{"toolbar", "song form", "page", "inspector"}));
    // Shift+Tab from the first stop goes back round to the inspector.
    QTest::keyClick(first, Qt::Key_Backtab);
    EXPECT_EQ(regionOf(QApplication::focusWidget()), u"inspector");
}

TEST_F(SongWorkspaceViewTest, WhatASectionMenuDidIsTakenBackWithCtrlZ)
{
    std::shared_ptr<SongWorkspaceModel> workspace;
    SongWindowRoot* window = openActiveWindow(workspace);
    ASSERT_NE(window, nullptr);
    auto* page = window->findChild<ManuscriptEditorView*>();
    auto* outline = window->findChild<SectionOutlineView*>();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(outline, nullptr);
    const QList<QUuid> before = sectionIDs(*workspace);
    // The whole song: a deleted section comes back with its lines and chords, in its place.
    const ZoduzeSongDocumentV1 document = workspace->song()->document;
    struct Case {
        const char* menu;
        QString entry;
    };
    for (const Case& with :
         {Case{"section", QStringLiteral("Duplicate Section")}, Case{"section", QStringLiteral("Move Down")},
          Case{"section", QStringLiteral("Delete Section")}, Case{"song form", QStringLiteral("Duplicate Section")},
          Case{"song form", QStringLiteral("Move Later")}, Case{"song form", QStringLiteral("Delete Section")}}) {
        SCOPED_TRACE(QStringLiteral("%1: %2").arg(QString::fromLatin1(with.menu), with.entry).toStdString());
        ASSERT_EQ(sectionIDs(*workspace), before);
        std::unique_ptr<QMenu> made;
        QMenu* menu = nullptr;
        if (QString::fromLatin1(with.menu) == u"section") {
            auto* section = qobject_cast<ManuscriptSectionView*>(page->blockView(before[0]));
            ASSERT_NE(section, nullptr);
            section->menuButton()->setFocus(Qt::TabFocusReason);
            menu = section->menu();
        } else {
            ASSERT_FALSE(outline->rows().isEmpty());
            outline->rows().first()->setFocus(Qt::TabFocusReason);
            made.reset(outline->rows().first()->makeContextMenu(nullptr));
            menu = made.get();
        }
        QAction* entry = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == with.entry) entry = action;
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        ASSERT_NE(sectionIDs(*workspace), before);
        // The keys go where the focus is now: the menu's button, or the window when that went with its section.
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : static_cast<QWidget*>(window), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(sectionIDs(*workspace), before);
        EXPECT_TRUE(workspace->song()->document == document);
        if (sectionIDs(*workspace) != before) return;
    }
    // The section taken back shows on the page again, its chords with it.
    auto* restored = qobject_cast<ManuscriptSectionView*>(page->blockView(before[0]));
    ASSERT_NE(restored, nullptr);
    const QUuid firstLine = document.sections().first().lines.first().id;
    EXPECT_EQ(restored->lineView(firstLine)->text(), u"[C]Salt on the [G]window");
    EXPECT_EQ(workspace->activeSectionID(), before[0]);
    saveScreenshot(window, QStringLiteral("deleted-section-taken-back"));
}

TEST_F(SongWorkspaceViewTest, TheSongFormFollowsTheCaretToASectionFarDownAndScrollsItsRowIntoView)
{
    // Thirty one-line verses: more than the Song Form shows at once.
    QString text;
    for (int verse = 1; verse <= 30; ++verse)
        text += QStringLiteral("{start_of_verse: Verse %1}\n[G]Line of verse %1\n{end_of_verse}\n").arg(verse);
    const SongRecord song = fixture.addChordProSong(QStringLiteral("Harbour Lights"), text);
    SongWindowRoot* window = fixture.openSong(song.id);
    ASSERT_TRUE(fixture.waitFor([&] { return window->model()->song() && !window->model()->isLoading(); }));
    window->resize(1300, 800);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    std::shared_ptr<SongWorkspaceModel> workspace = window->model();
    const QList<SongSection> sections = workspace->song()->document.sections();
    auto* outline = window->findChild<SectionOutlineView*>();
    ASSERT_NE(outline, nullptr);
    auto* list = control<QScrollArea>(outline, QStringLiteral("section-outline-list"));
    const auto rowOf = [outline](const QUuid& sectionID) -> SectionOutlineRow* {
        for (SectionOutlineRow* row : outline->rows())
            if (row->sectionID() == sectionID) return row;
        return nullptr;
    };
    const auto showsRow = [list](const SectionOutlineRow* row) {
        const QRect inList(row->mapTo(list->viewport(), QPoint()), row->size());
        return list->viewport()->rect().contains(inList);
    };
    ASSERT_FALSE(showsRow(rowOf(sections.last().id))) << "the last verse starts out of the Song Form's view";

    // The caret walks down the song with Alt+Down, line by line, from the first verse to the last.
    ASSERT_TRUE(
        window->workspace()->editingSession().focus(sections.first().lines.first().id, LyricTextSelection{0, 0}));
    for (int step = 1; step < sections.size(); ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->activeSectionID() == sections.last().id; }));
    SectionOutlineRow* last = rowOf(sections.last().id);
    EXPECT_TRUE(last->isActive());
    EXPECT_TRUE(showsRow(last));
    EXPECT_FALSE(rowOf(sections.first().id)->isActive());
    saveScreenshot(window, QStringLiteral("song-form-follows-far-section"));

    // And back up to the first verse.
    ASSERT_TRUE(
        window->workspace()->editingSession().focus(sections.first().lines.first().id, LyricTextSelection{0, 0}));
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->activeSectionID() == sections.first().id; }));
    EXPECT_TRUE(showsRow(rowOf(sections.first().id)));
    EXPECT_TRUE(waitForIdle(*workspace));
}

// Records the text of every alert that shows while it lives, in order.
class ShownAlertsRecorder final : public QObject {
public:
    ShownAlertsRecorder() { qApp->installEventFilter(this); }
    ~ShownAlertsRecorder() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* alert = qobject_cast<QMessageBox*>(watched)) texts.append(alert->text());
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

    ShownAlertsRecorder alerts;
    QAction* session = CommandRegistry::of(*window).action(CommandID::professionalSession);
    ASSERT_TRUE(session->isEnabled());
    session->trigger();
    ASSERT_TRUE(fixture.waitFor([&] { return presented<QMessageBox>(window) != nullptr; }));
    EXPECT_EQ(alerts.texts,
              QStringList{QStringLiteral("Stop or save the active recording before beginning a writing session.")});
    EXPECT_EQ(workspace->mode(), WorkspaceMode::takes);
    EXPECT_FALSE(workspace->activeSongwritingSession());
    saveScreenshot(window, QStringLiteral("session-refused-while-recording"));

    QTest::mouseClick(control<QPushButton>(presented(window), QStringLiteral("error-alert-ok")), Qt::LeftButton);
    EXPECT_FALSE(workspace->errorMessage());
    TestAccess::recorder(*workspace).cancel();
    EXPECT_TRUE(waitForIdle(*workspace));
}

}  // namespace zoduze::testing
