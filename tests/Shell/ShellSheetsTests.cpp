/*
 * Checks the sheets an AppShellView presents over its window, and how the whole application orders
 * them against panels and alerts. Most sheets follow a piece of shell state: setting it presents
 * the sheet, closing the sheet clears it, and clearing it closes the sheet. The onboarding sheet
 * follows the application model instead. Tests find a sheet by object name among the visible
 * dialogs, call its hooks as the sheet would, and then read the shell's requests and its route.
 * The last two tests build a ZazaduVodoroApp and hand it files by URL.
 */
#include "Domain/Coding/Text.h"
#include "Foundation/UserDefaults.h"
#include "Models/AppModel/StudioAppEnvironment.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Navigation/AppNavigationModel.h"
#include "Shell/AppShellView.h"
#include "Shell/ShellPresentationTest.h"
#include "Shell/ZazaduVodoroApp.h"
#include "Views/Accounts/CollaborationSheet.h"
#include "Views/Accounts/LocalProfileOnboardingView.h"
#include "Views/Capture/IdeaAttachmentSheet.h"
#include "Views/Capture/IdeaConversionSheet.h"
#include "Views/Capture/QuickCaptureView.h"
#include "Views/Library/ArchiveIntakeReviewSheet.h"
#include "Views/Library/LibraryView.h"
#include "common/MemoryNavigationStore.h"
#include "common/Screenshot.h"
#include "common/ScriptedFilePanel.h"
#include "common/StudioTestFixture.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// Builds an idea in memory only; tests that need it in the library use the fixture's addIdea
// instead. With a song id it counts as already converted to that song.
IdeaRecordV1 makeIdea(std::optional<QUuid> convertedSongID = std::nullopt)
{
    IdeaRecordV1 idea;
    idea.id = Text::newUuid();
    idea.title = QStringLiteral("Tidal hook");
    idea.convertedSongID = convertedSongID;
    return idea;
}

using ShellSheetsTest = ShellPresentationTest;

// Puts each sheet through the same round twice: raised and closed by the person, then raised and
// cleared by the shell. Both ways must leave neither sheet nor state behind.
TEST_F(ShellSheetsTest, EachSheetIsPresentedByItsStateAndClearsItWhenClosed)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    makeLoadedShell();
    AppShellView& s = *shell;
    const IdeaRecordV1 idea = makeIdea();
    // Only the id is set, so the review opens with no candidates.
    ArchiveIntakeSession session;
    session.id = Text::newUuid();

    // The closures let one loop drive flags and optional requests alike. Each raise runs twice, so
    // a request gets a new id every time.
    struct Row {
        const char* sheet;
        std::function<void()> raise;
        std::function<bool()> raised;
        std::function<void()> clear;
        // What the presented sheet must hold, checked while it is open.
        std::function<void(QDialog*)> check = {};
    };
    // Order matters for the two collaboration rows: the empty sheet is expected while the shell
    // has no workspace model, and the next row sets one that stays set.
    const Row rows[] = {
        {"authentication-sheet", [&] { s.setSigningIn(true); }, [&] { return s.isSigningIn(); },
         [&] { s.setSigningIn(false); }},
        {"beta-feedback-sheet", [&] { s.setShowsBetaFeedback(true); }, [&] { return s.showsBetaFeedback(); },
         [&] { s.setShowsBetaFeedback(false); }},
        {"collaboration-sheet-empty", [&] { s.setShowsCollaborators(true); }, [&] { return s.showsCollaborators(); },
         [&] { s.setShowsCollaborators(false); }},
        {"collaboration-sheet",
         [&] {
             s.setWorkspaceModel(fixture.workspaceModel(song.id));
             s.setShowsCollaborators(true);
         },
         [&] { return s.showsCollaborators(); }, [&] { s.setShowsCollaborators(false); },
         [&](QDialog* sheet) {
             auto* collaboration = qobject_cast<CollaborationSheet*>(sheet);
             // An ASSERT inside this closure leaves only the closure, not the test, but it still
             // keeps the next line from using a null pointer.
             ASSERT_NE(collaboration, nullptr);
             // Compares addresses: the sheet must work on the shell's own workspace model, not on
             // another one for the same song.
             EXPECT_EQ(&collaboration->model(), s.workspaceModel().get());
         }},
        {"quick-capture-sheet",
         [&] {
             s.setCaptureRequest(IdeaCaptureRequest{Text::newUuid(), std::nullopt});
         },
         [&] { return s.captureRequest().has_value(); }, [&] { s.setCaptureRequest(std::nullopt); }},
        {"idea-conversion-sheet",
         [&] {
             s.setConversionRequest(IdeaConversionRequest{Text::newUuid(), idea});
         },
         [&] { return s.conversionRequest().has_value(); }, [&] { s.setConversionRequest(std::nullopt); }},
        {"idea-attachment-sheet",
         [&] {
             s.setAttachmentRequest(IdeaAttachmentRequest{Text::newUuid(), idea});
         },
         [&] { return s.attachmentRequest().has_value(); }, [&] { s.setAttachmentRequest(std::nullopt); }},
        {"archive-intake-review-sheet", [&] { s.setArchiveIntakeSession(session); },
         [&] { return s.archiveIntakeSession().has_value(); }, [&] { s.setArchiveIntakeSession(std::nullopt); }},
        {"recording-recovery-sheet", [&] { s.setShowsRecordingRecovery(true); },
         [&] { return s.showsRecordingRecovery(); }, [&] { s.setShowsRecordingRecovery(false); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sheet);
        const QString name = QString::fromLatin1(row.sheet);
        // Nothing may be left open by the row before, or the single-sheet check below would mean
        // little.
        ASSERT_EQ(presentedNames(), QStringList());
        row.raise();
        // There is no wait here: the sheet has to be visible as soon as the setter returns.
        QDialog* sheet = presented(name);
        ASSERT_NE(sheet, nullptr);
        // Raising one state presents exactly one sheet.
        EXPECT_EQ(presentedNames(), QStringList{name});
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->parentWidget(), shell.get());
        if (row.check) row.check(sheet);

        // Closed by the person: the state is cleared (the archive review first discards its staging).
        sheet->reject();
        EXPECT_TRUE(StudioTestFixture::waitFor([&] { return !row.raised(); }));
        // The closed dialog may still exist as a hidden child; presented skips it, so null here
        // means that none is visible.
        EXPECT_EQ(presented(name), nullptr);

        // Cleared by the shell: the sheet closes.
        row.raise();
        ASSERT_NE(presented(name), nullptr);
        row.clear();
        // Clearing from the shell's side takes effect at once, so this check does not wait, unlike
        // the one after reject.
        EXPECT_EQ(presented(name), nullptr);
    }
}

// Each attach request counts as a new item even for the same idea, so a sheet is presented after a
// close and also while an earlier one is still open.
TEST_F(ShellSheetsTest, AttachingTheSameIdeaTwicePresentsTheSheetTwice)
{
    makeLoadedShell();
    auto* library = shell->findChild<LibraryView*>();
    ASSERT_NE(library, nullptr);
    const IdeaRecordV1 idea = makeIdea();

    // Calls the library's own hook, so the path from the library view to the shell's request is
    // covered too.
    library->actions().onAttachIdea(idea);
    auto* first = presented<IdeaAttachmentSheet>(QStringLiteral("idea-attachment-sheet"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->idea().id, idea.id);
    first->reject();
    // The first request has to be gone before the second call, which then starts from a closed
    // state.
    EXPECT_FALSE(shell->attachmentRequest());

    library->actions().onAttachIdea(idea);
    auto* second = presented<IdeaAttachmentSheet>(QStringLiteral("idea-attachment-sheet"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->idea().id, idea.id);

    // A new item while one is shown replaces it with a fresh sheet.
    library->actions().onAttachIdea(idea);
    auto* third = presented<IdeaAttachmentSheet>(QStringLiteral("idea-attachment-sheet"));
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, second);
    // The replaced sheet is hidden but not yet deleted, which is why the test can still ask it.
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(presentedNames().size(), 1);
}

// The profile sheet has no flag in the shell: it comes when the model has loaded without a profile
// and goes when one is saved.
TEST_F(ShellSheetsTest, TheOnboardingFollowsOnlyTheApplicationModel)
{
    StudioAppModel& model = fixture.appModel();
    // The loaded variant would save a profile first, and the sheet would then have no reason to
    // come.
    makeShell();
    ASSERT_TRUE(model.isLoading());
    // While the model is loading it is not yet known whether a profile exists, so no sheet may
    // show.
    EXPECT_EQ(presented(QStringLiteral("profile-onboarding-sheet")), nullptr);

    // The shell is already open here, so the sheet must appear in answer to the model's change and
    // not only when a shell is built.
    fixture.loadedAppModel();
    ASSERT_TRUE(model.shouldPresentProfileOnboarding());
    auto* sheet = presented<LocalProfileOnboardingView>(QStringLiteral("profile-onboarding-sheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->localUserID(), model.localWriterID());
    EXPECT_FALSE(sheet->profile());

    // Neither Escape nor the window's close button ends it.
    QTest::keyClick(sheet, Qt::Key_Escape);
    // QWidget::close returns false when the widget turns the close event down, so both the result
    // and the visibility are checked.
    EXPECT_TRUE(sheet->close() == false && sheet->isVisible());
    EXPECT_EQ(presented(QStringLiteral("profile-onboarding-sheet")), sheet);

    // Saving a profile is what ends the sheet; the test itself never closes it.
    ASSERT_TRUE(StudioTestFixture::run(
        model.saveLocalProfile(StudioTestFixture::makeProfile(QStringLiteral("Ada"), std::nullopt), std::nullopt)));
    EXPECT_FALSE(model.shouldPresentProfileOnboarding());
    EXPECT_EQ(presented(QStringLiteral("profile-onboarding-sheet")), nullptr);
}

// Replaces the session while the sign-in sheet is open and checks whether that ends it.
TEST_F(ShellSheetsTest, TheSignInSheetClosesOnlyWhenACloudSessionBegins)
{
    // The last value is true for the local session and false for the two cloud ones.
    const StudioSession local{Text::newUuid(), QString(), QStringLiteral("Local Writer"), true};
    const StudioSession cloud{Text::newUuid(), QStringLiteral("ada@example.com"), QStringLiteral("Ada"), false};
    const StudioSession otherCloud{Text::newUuid(), QStringLiteral("grace@example.com"), QStringLiteral("Grace"),
                                   false};
    // One run: the session at opening, the sessions that then replace it in order, and whether the
    // sheet must be gone at the end.
    struct Row {
        const char* name;
        StudioSession start;
        QList<StudioSession> changes;
        bool closes;
    };
    // The sheet closes when a local session gives way to a cloud one. Going from cloud to
    // otherCloud keeps it open, as no local session came between; going from cloud to local to
    // otherCloud closes it at the last step.
    const Row rows[] = {
        {"a local session", local, {local}, false},
        {"a cloud session", local, {cloud}, true},
        {"the cloud session it opened with", cloud, {otherCloud}, false},
        {"a cloud session after a local one", cloud, {local, otherCloud}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        shell.reset();
        // Each row needs its own model, since the starting session is part of the environment the
        // model is built from.
        StudioTestFixture rowFixture;
        auto replacement = std::make_shared<StudioSessionReplacement>();
        // Has to be set before loadedAppModel is called below, as that call uses the adjusted
        // environment.
        rowFixture.adjustEnvironment = [&](StudioAppModel::Environment& environment) {
            environment.session = row.start;
            environment.sessionReplacement = replacement;
        };
        shell = std::make_unique<AppShellView>(rowFixture.loadedAppModel(), std::make_shared<MemoryNavigationStore>());
        shell->setSigningIn(true);
        ASSERT_NE(presented(QStringLiteral("authentication-sheet")), nullptr);
        // The replacement object is the one the environment holds, so the model learns of each
        // change without the test calling it.
        for (const StudioSession& session : row.changes) replacement->replace(session);
        EXPECT_EQ(shell->isSigningIn(), !row.closes);
        EXPECT_EQ(presented(QStringLiteral("authentication-sheet")) != nullptr, !row.closes);
        // The shell is a member of the test while rowFixture ends with this pass, so the shell
        // must go first or it would outlive its model.
        shell.reset();
    }
}

// A converted idea offers its song only if that song's project is known to the model; a song id
// alone is not enough.
TEST_F(ShellSheetsTest, TheConversionSheetOffersTheExistingSongOnlyWhenItsProjectIsRegistered)
{
    const SongRecord registered = fixture.addSong(QStringLiteral("Harbour"));
    makeLoadedShell();
    // Makes sure the second row really has a registered project; without this a false canOpen
    // there would be hard to explain.
    ASSERT_TRUE(fixture.appModel().projectFileSongIDs().contains(registered.id));
    struct Row {
        const char* name;
        IdeaRecordV1 idea;
        bool canOpen;
    };
    // The three rows cover no song id, the id of a registered project, and a fresh id that belongs
    // to no project.
    const Row rows[] = {
        {"not converted", makeIdea(), false},
        {"converted, project registered", makeIdea(registered.id), true},
        {"converted, no project", makeIdea(Text::newUuid()), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The sheet of the row before is still open; a request with a new id replaces it, so
        // nothing is cleared between rows.
        shell->setConversionRequest(IdeaConversionRequest{Text::newUuid(), row.idea});
        auto* sheet = presented<IdeaConversionSheet>(QStringLiteral("idea-conversion-sheet"));
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->idea().id, row.idea.id);
        EXPECT_EQ(sheet->canOpenExistingSong(), row.canOpen);
        // Without a song to go to the hook does nothing.
        if (!row.idea.convertedSongID) sheet->onOpenExistingSong()();
        // Merely presenting the sheet, or calling the hook without a song, must leave the window
        // in the library.
        EXPECT_TRUE(shell->navigation().route().isLibrary());
    }
}

// Moving from capture to conversion passes the idea on and leaves just one sheet open.
TEST_F(ShellSheetsTest, ConvertInQuickCaptureClosesItAndPresentsTheConversionOfTheSameIdea)
{
    makeLoadedShell();
    const IdeaRecordV1 idea = makeIdea();
    shell->setCaptureRequest(IdeaCaptureRequest{idea.id, idea});
    auto* capture = presented<QuickCaptureView>(QStringLiteral("quick-capture-sheet"));
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(capture->idea());
    EXPECT_EQ(capture->idea()->id, idea.id);

    // The capture view dismisses itself before it calls the hook.
    capture->reject();
    // The first call fetches the hook and the second runs it. The closed view is still there as an
    // object, so its hook can be called after reject.
    capture->onConvert()(idea);
    // Cleared by reject; the convert hook must not bring the capture back.
    EXPECT_FALSE(shell->captureRequest());
    ASSERT_TRUE(shell->conversionRequest());
    // The request has an id of its own, so converting the same idea again would count as a new
    // item.
    EXPECT_NE(shell->conversionRequest()->id, idea.id);
    auto* conversion = presented<IdeaConversionSheet>(QStringLiteral("idea-conversion-sheet"));
    ASSERT_NE(conversion, nullptr);
    EXPECT_EQ(conversion->idea().id, idea.id);
    EXPECT_EQ(presentedNames(), QStringList{QStringLiteral("idea-conversion-sheet")});
}

// Two hooks that end at the ideas list: Show Ideas from the capture sheet, and a finished archive
// review that imported nothing.
TEST_F(ShellSheetsTest, ShowIdeasAndAnEmptyArchiveImportSelectTheIdeasAndOpenNothing)
{
    makeLoadedShell();
    AppNavigationModel& navigation = shell->navigation();

    shell->setCaptureRequest(IdeaCaptureRequest{Text::newUuid(), std::nullopt});
    auto* capture = presented<QuickCaptureView>(QStringLiteral("quick-capture-sheet"));
    ASSERT_NE(capture, nullptr);
    capture->reject();
    capture->onShowIdeas()();
    EXPECT_EQ(navigation.route(), AppRoute::library(LibraryRoute::ideas()));

    // Goes back to the recent list first; otherwise the route would already be ideas and the
    // second check would prove nothing.
    navigation.selectLibrary(LibraryRoute::recent());
    ArchiveIntakeSession session;
    session.id = Text::newUuid();
    shell->setArchiveIntakeSession(session);
    auto* review = presented<ArchiveIntakeReviewSheet>(QStringLiteral("archive-intake-review-sheet"));
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->session().id, session.id);
    // An empty list means that no idea was imported, so there is none to open. The hook runs
    // before the sheet closes here, and after it in the next test.
    review->onComplete()({});
    review->reject();
    // The review clears its state only after discarding its staging, so its closing is waited for.
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return presentedNames().isEmpty(); }));
    EXPECT_EQ(navigation.route(), AppRoute::library(LibraryRoute::ideas()));
    EXPECT_FALSE(shell->captureRequest());
}

// The hooks that open something go through the project actions.
TEST_F(ShellSheetsTest, TheHooksOpenTheSongOrTheFirstImportedIdea)
{
    // Added before the shell loads, so the attached hook has a song it can open.
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    makeLoadedShell();

    shell->setAttachmentRequest(IdeaAttachmentRequest{Text::newUuid(), makeIdea()});
    auto* attachment = presented<IdeaAttachmentSheet>(QStringLiteral("idea-attachment-sheet"));
    ASSERT_NE(attachment, nullptr);
    // Reports the song the idea was attached to, which the shell then opens.
    attachment->onAttached()(song.id);
    attachment->reject();
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return shell->navigation().route().songID == song.id; }));

    // The window left the library for the song above, so it is brought back before the archive
    // part.
    shell->navigation().returnToLibrary();
    ArchiveIntakeSession session;
    session.id = Text::newUuid();
    shell->setArchiveIntakeSession(session);
    auto* review = presented<ArchiveIntakeReviewSheet>(QStringLiteral("archive-intake-review-sheet"));
    ASSERT_NE(review, nullptr);
    // The capture sheet opens on the idea as stored.
    const IdeaRecordV1 first = fixture.addIdea(QStringLiteral("Tide line"), QStringLiteral("stored words"));
    const IdeaRecordV1 second = fixture.addIdea(QStringLiteral("Second"), QStringLiteral("more words"));
    IdeaRecordV1 handed = first;
    handed.text = QStringLiteral("words as handed over");
    review->reject();
    // With several imported ideas the first one opens. It is handed over with changed text, so the
    // check below can tell a fresh read from the store from a mere pass-through.
    review->onComplete()({handed, second});
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return shell->captureRequest().has_value(); }));
    ASSERT_TRUE(shell->captureRequest()->idea);
    EXPECT_EQ(shell->captureRequest()->idea->id, first.id);
    // The stored text must win: "words as handed over" here would mean that the handed record was
    // shown as it came.
    EXPECT_EQ(shell->captureRequest()->idea->text, QStringLiteral("stored words"));
}

// Typed work in the capture sheet outlives a repeated Quick Capture and a request for another
// idea; it goes only when the writer confirms.
TEST_F(ShellSheetsTest, AnOpenCaptureWithTypedWorkIsBroughtForwardAndNeverReplacedWithoutAsking)
{
    makeLoadedShell();
    shell->openQuickCapture();
    auto* capture = presented<QuickCaptureView>(QStringLiteral("quick-capture-sheet"));
    ASSERT_NE(capture, nullptr);
    QTest::keyClicks(capture->findChild<QLineEdit*>(QStringLiteral("quick-capture-title")),
                     QStringLiteral("Half a chorus"));

    // Quick Capture again, as from a song window: the same sheet, with what was typed.
    shell->openQuickCapture();
    // The same pointer shows that the sheet was kept, not rebuilt with copied text.
    EXPECT_EQ(presented<QuickCaptureView>(QStringLiteral("quick-capture-sheet")), capture);
    EXPECT_EQ(capture->currentIdea().title, QStringLiteral("Half a chorus"));

    // An idea opened meanwhile (a handed-over idea file ends the same way) asks first.
    const IdeaRecordV1 stored = fixture.addIdea(QStringLiteral("Tide line"), QStringLiteral("stored words"));
    shell->openIdea(stored);
    // Looks the box up afresh each time, since it may be created or deleted between calls; callers
    // test for null before asking whether it is visible.
    const auto question = [&] { return capture->findChild<QMessageBox*>(QStringLiteral("quick-capture-discard")); };
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return question() && question()->isVisible(); }));
    saveScreenshot(shell.get(), QStringLiteral("quick-capture-asked-before-another-idea"));
    // Keeping the capture must leave both the sheet and its text untouched.
    QTest::mouseClick(question()->findChild<QPushButton*>(QStringLiteral("quick-capture-discard-keep")),
                      Qt::LeftButton);
    EXPECT_EQ(presented<QuickCaptureView>(QStringLiteral("quick-capture-sheet")), capture);
    EXPECT_EQ(capture->currentIdea().title, QStringLiteral("Half a chorus"));
    EXPECT_FALSE(question() && question()->isVisible()) << "asked once, not at every later change";

    // Once the writer lets the capture go, the idea asked for opens.
    capture->close();
    // Closing a capture with typed work asks as well, so the question appears a second time.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return question() && question()->isVisible(); }));
    QTest::mouseClick(question()->findChild<QPushButton*>(QStringLiteral("quick-capture-discard-confirm")),
                      Qt::LeftButton);
    // The idea asked for earlier was remembered while the writer kept the capture, and opens now
    // without a second call to openIdea.
    EXPECT_TRUE(StudioTestFixture::waitFor([&] {
        // Looked up on every poll, because a different sheet object may show the idea. A capture
        // without an idea does not count.
        const QuickCaptureView* opened = presented<QuickCaptureView>(QStringLiteral("quick-capture-sheet"));
        return opened && opened->idea() && opened->idea()->id == stored.id;
    }));
}

// The first start, with a ChordPro file named on the command line: the file is imported into a project the save
// panel places, and the writer-profile sheet waits over the window. The panel takes the keyboard while it is
// open; as it closes, a window manager gives the keyboard back to the window under it, which the sheet blocks,
// or nothing has it. Either way the sheet takes it, so the name typed next lands in the sheet.
TEST(FirstStart, TheProfileSheetTakesTheKeyboardOnceTheSavePanelOfACommandLineSongCloses)
{
    // Runs the whole start twice, once for each way the keyboard can be left when the panel
    // closes.
    for (const bool windowManager : {true, false}) {
        SCOPED_TRACE(windowManager ? "the window under the panel is given the keyboard" : "nothing is");
        StudioTestFixture fixture;
        ScriptedFilePanel panels;
        const QString chordPro = StudioTestFixture::placeFile(fixture.home.filePath(QStringLiteral("Harbour.cho")),
                                                              "{title: Harbour}\n[G]Salt on the window\n");
        // Declared before the panel's answer, which captures it by reference; it is filled in
        // below, before any file is opened and so before the answer can run.
        std::unique_ptr<ZazaduVodoroApp> app;
        panels.answerSave = [&](const SavePanelRequest&) -> std::optional<QString> {
            // The sheet is up by the time the panel opens, as the song waits for the library to load.
            EXPECT_TRUE(StudioTestFixture::waitFor([&] {
                const auto* sheet = app->primaryWindow().findChild<QDialog*>(
                    QStringLiteral("profile-onboarding-sheet"));
                return sheet && sheet->isVisible();
            }));
            QWidget* under = &app->primaryWindow();
            // A real application-modal dialog takes the panel's place on screen, so that window
            // activation truly changes hands.
            QDialog panel(under);
            panel.setWindowModality(Qt::ApplicationModal);
            panel.show();
            panel.activateWindow();
            // The dialog has to be active before it closes, or nothing would be handed back.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&panel));
            panel.close();
            if (windowManager) {
                // The primary window is given the keyboard although the profile sheet blocks it;
                // the sheet has to take it from there.
                under->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(under));
            } else {
                // Leaves the application with no active window at all, so the sheet gets no
                // activation from its parent to react to.
                QApplication::setActiveWindow(nullptr);
            }
            // Accepts the panel with this path for the new project.
            return fixture.home.filePath(QStringLiteral("Harbour.vtr"));
        };
        app = std::make_unique<ZazaduVodoroApp>(fixture.appModel(), QVariantMap{},
                                                std::make_shared<MemoryNavigationStore>());
        PrimaryWindow& primary = app->primaryWindow();
        primary.activateWindow();
        // The window is active before the file is opened, so the panel takes the keyboard from a
        // known place.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&primary));
        app->openURLs({QUrl::fromLocalFile(chordPro)});
        ASSERT_TRUE(StudioTestFixture::waitFor([&] { return !panels.saveRequests.isEmpty(); }));
        QDialog* sheet = nullptr;
        // Being visible is not enough: the sheet must also be the active window, which is what
        // sends typed keys to it.
        ASSERT_TRUE(StudioTestFixture::waitFor([&] {
            sheet = primary.findChild<QDialog*>(QStringLiteral("profile-onboarding-sheet"));
            return sheet && sheet->isVisible() && QApplication::activeWindow() == sheet;
        })) << "the keyboard stays with "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "nothing");
        // Typed as the window system hands keys on: to the window that has the keyboard.
        for (const QChar letter : QStringLiteral("Ana"))
            QTest::keyClick(QGuiApplication::focusWindow(), letter.toLatin1());
        auto* name = sheet->findChild<QLineEdit*>(QStringLiteral("profile-name"));
        ASSERT_NE(name, nullptr);
        // All three letters arrive in the name field, so the sheet has the keyboard and this field
        // has the focus within it.
        EXPECT_EQ(name->text(), u"Ana");
        if (windowManager) saveScreenshot(sheet, QStringLiteral("profile-sheet-after-save-panel"));
        app.reset();
    }
}

// A song file handed to the program (on the command line, or by a later launch) that will not import: its
// refusal shows, naming it, and no save panel asks first where to put the project it will not make. One that
// will import asks where to save it.
TEST(OpenedFiles, ASongFileThatWillNotImportShowsItsRefusalBeforeAnySavePanel)
{
    StudioTestFixture fixture;
    // Marks the onboarding as seen before the application starts, so no profile sheet comes
    // between the file and its alert or panel.
    UserDefaults().setBoolean(StudioAppModel::profileOnboardingSeenKey, true);
    ScriptedFilePanel panels;
    // PNG signature bytes under a ChordPro suffix, so the name passes and the content does not.
    // The length is given because the data ends in two zero bytes; without it the array would stop
    // at the first and hold eight bytes, not ten.
    const QString refused = StudioTestFixture::placeFile(fixture.home.filePath(QStringLiteral("Photo.cho")),
                                                         QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10));
    const QString accepted = StudioTestFixture::placeFile(fixture.home.filePath(QStringLiteral("Harbour.cho")),
                                                          "{title: Harbour}\n[G]Salt on the window\n");
    ZazaduVodoroApp app(fixture.appModel(), QVariantMap{}, std::make_shared<MemoryNavigationStore>());
    app.openURLs({QUrl::fromLocalFile(refused)});
    QMessageBox* alert = nullptr;
    // The alert appears some time after openURLs returns, so it is looked up on every poll.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] {
        alert = app.primaryWindow().findChild<QMessageBox*>(QStringLiteral("error-alert"));
        return alert && alert->isVisible();
    }));
    EXPECT_TRUE(alert->text().contains(QStringLiteral("Photo.cho"))) << alert->text().toStdString();
    // Checked while the alert is up, which shows that the refusal came without asking for a place
    // to save.
    EXPECT_TRUE(panels.saveRequests.isEmpty()) << "a save panel showed for a file that will not import";
    // The alert is dismissed before the next file is handed over.
    QTest::mouseClick(alert->findChild<QPushButton*>(QStringLiteral("error-alert-ok")), Qt::LeftButton);

    app.openURLs({QUrl::fromLocalFile(accepted)});
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return !panels.saveRequests.isEmpty(); }));
    // No panel was asked for before, so the first request belongs to the accepted file. Only the
    // first seven characters, the length of "Harbour", are compared, so a suffix on the proposed
    // name does not matter.
    EXPECT_EQ(panels.saveRequests.constFirst().proposedName.left(7), u"Harbour");
}

}  // namespace
}  // namespace zoduze::testing
