/*
 * Drives the application shell through its project actions: creating, importing, converting,
 * opening, opening in a new window and capturing. The tests share one pattern: records are placed
 * in the fixture, the shell is made, the panel is told what to answer, an action is called, and
 * the test waits for the route, the model or an error to settle. Navigation then holds the outcome
 * the writer sees (route and open error), the app model holds the song list and its own message,
 * and counters of panels, progress and windows reveal side effects. Actions run on after the call
 * returns, so a wait has to stand between an action and the checks on what it finished. Tests that
 * type keys also need the shell to be the active window.
 */
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/Workspace/WorkspaceMode.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectActionsFixture.h"
#include "Views/Common/RecyclingList.h"
#include "Views/Inspector/WritingInspectorView.h"
#include "Views/Library/LibraryView.h"
#include "Views/Library/SongLibraryRow.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "Views/Workspace/ManuscriptEditorView.h"
#include "Views/Workspace/ManuscriptSectionView.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "common/HarbourSong.h"
#include "common/ModelIdle.h"
#include "common/PageChecks.h"
#include "common/Screenshot.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

namespace zoduze::testing {
namespace {

// Adds to the shared fixture only the start used by the tests that send keys to whichever widget
// has the focus.
class AppShellProjectActionsTest : public ProjectActionsTest {
protected:
    // A returning writer's shell, shown and active, whose next project panel saves to `packageName`.
    bool showShellToReturningWriter(const QString& packageName)
    {
        // The profile is stored before the shell is made, so that the shell finds it from the
        // start. Failures come back as false because a fatal gtest assertion cannot stand in a
        // function that returns a value; callers wrap the call in ASSERT_TRUE.
        if (!StudioTestFixture::run(model().saveLocalProfile(
                StudioTestFixture::makeProfile(QStringLiteral("Ada"), std::nullopt), std::nullopt)))
            return false;
        makeShell();
        shell->activateWindow();
        // QApplication::focusWidget() is null while no window of the application is active, so
        // keys sent before this wait ends would have no target.
        if (!QTest::qWaitForWindowActive(shell.get())) return false;
        panel.saveTo(projectPath(packageName));
        return true;
    }
};

// A ChordPro file to import, titled by its directive.
QString writeChordPro(const QString& path, const QString& title)
{
    // For the title Lantern the file reads "{title: Lantern}" and then one lyric line with a C
    // chord. The title is set apart from the file name, so a test can tell which of the two a
    // proposed name or a song title was taken from.
    return StudioTestFixture::placeFile(path, QStringLiteral("{title: %1}\n[C]Low tide\n").arg(title).toUtf8());
}

// Runs a table of actions against one recording that lasts for the whole loop. Each row must give
// its own sentence and leave everything else as it was: no panel, progress, route change, capture
// sheet, window, song or model error.
TEST_F(AppShellProjectActionsTest, EveryGuardedActionRefusesWhileATakeRecordsWithoutPanelCallOrProgress)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    // The real path of an existing package, so that the row opening it by URL is refused for the
    // recording and not for a file that cannot be found.
    const QString packagePath = TestAccess::repository(model())->projectPath(song.id).result().value();
    const IdeaRecordV1 idea = fixture.addIdea(QStringLiteral("Tide"), QStringLiteral("Low tide"));
    const QString chordPro = writeChordPro(fixture.home.filePath(QStringLiteral("Lantern.cho")),
                                           QStringLiteral("Lantern"));
    makeShell();
    // With an answer ready, a creating action that got past its guard would go on to make a
    // project and show up in the counts below, instead of ending quietly at a cancelled panel.
    panel.saveTo(projectPath(QStringLiteral("New.vtr")));
    startRecording(std::nullopt);

    struct Row {
        const char* sentence;
        std::function<void()> act;
    };
    const Row rows[] = {
        {"Stop or save the active recording before starting Quick Capture.", [&] { shell->openQuickCapture(); }},
        {"Stop or discard the active recording before creating another project.", [&] { shell->createSong(); }},
        {"Stop or discard the active recording before creating a demo project.", [&] { shell->createDemoSong(); }},
        // The import enters a new project, which would strand the recording song.
        {"Stop or discard the active recording before creating another project.",
         [&] { shell->handleSongImportResult(QStringList{chordPro}); }},
        {"Stop or discard the active recording before opening another project.",
         [&] { shell->openProjectURL(QUrl::fromLocalFile(packagePath)); }},
        {"Stop or discard the active recording before opening another project.",
         [&] { shell->openIndexedSong(song.id); }},
        {"Stop or discard the active recording before opening another project window.",
         [&] { shell->openSongInNewWindow(song.id); }},
        {"Stop or save the active recording before opening an Idea.", [&] { shell->openIdea(idea); }},
    };
    // Taken once the recording has started, so the check compares against the list as it stands
    // and not against a fixed number.
    const qsizetype songCount = model().songs().size();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        // Some sentences occur twice, for example in the neighbouring rows for openProjectURL and
        // openIndexedSong. Without this, a row that reported nothing would pass on the sentence
        // left by the row before it.
        navigation().clearOpenError();
        row.act();
        // Read before any wait, so the guard has to refuse within the call itself.
        EXPECT_EQ(navigation().openError(), QString::fromUtf8(row.sentence));
        // Whatever the action would have started has had its chance.
        ASSERT_TRUE(waitForIdle(model()));
        EXPECT_EQ(panel.panelCount(), 0);
        EXPECT_EQ(progressShown, 0);
        EXPECT_TRUE(navigation().route().isLibrary());
        EXPECT_EQ(shell->workspaceModel(), nullptr);
        EXPECT_EQ(shell->captureRequest(), std::nullopt);
        EXPECT_TRUE(windows.isEmpty());
        EXPECT_EQ(model().songs().size(), songCount);
        // A refusal is told through navigation alone; the model's own message stays empty.
        EXPECT_EQ(model().errorMessage(), std::nullopt);
    }
    // None of the refused actions may have stopped the take.
    EXPECT_TRUE(TestAccess::recorder(model()).isRecording());
}

// The counterpart to the refusals above: converting an idea is allowed to enter a new project
// during a recording, and the take must still be running afterwards.
TEST_F(AppShellProjectActionsTest, AnIdeaIsConvertedAndEnteredWhileATakeRecords)
{
    const IdeaRecordV1 idea = fixture.addIdea(QStringLiteral("Tide"), QStringLiteral("Low tide"));
    makeShell();
    const QString path = projectPath(QStringLiteral("Tide.vtr"));
    panel.saveTo(path);
    // The take belongs to an idea with a fresh id, not to the one being converted.
    startRecording(RecordingContext::idea(Text::newUuid()));

    // With no title given in the options, the idea's own title is used, hence the proposed name
    // "Tide.vtr". An empty but present title behaves differently, as the test of cancelled panels
    // shows.
    shell->beginIdeaConversion(idea, IdeaConversionOptions{std::nullopt, {}});

    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return navigation().route().isProject(); }));
    // The route names the new song before its workspace is ready, so the id is taken from the
    // route first and the wait for the shown song follows.
    ASSERT_TRUE(waitUntilShown(navigation().route().songID));
    EXPECT_EQ(panel.saveRequests.constFirst().proposedName, u"Tide.vtr");
    EXPECT_EQ(TestAccess::repository(model())->projectPath(navigation().route().songID).result(), path);
    EXPECT_TRUE(TestAccess::recorder(model()).isRecording());
}

// Goes through the sheet with real keys, since the point is where the focus ends up after the
// sheet has closed and the new song's view has taken its place.
TEST_F(AppShellProjectActionsTest, AConvertedIdeaOpensWithTheCaretAtTheStartOfItsFirstLine)
{
    const IdeaRecordV1 idea = fixture.addIdea(QStringLiteral("Tide"), QStringLiteral("Low tide\nHigh water"));
    ASSERT_TRUE(showShellToReturningWriter(QStringLiteral("Tide.vtr")));

    // Return in the conversion sheet's title creates the song, as a writer at the keyboard does it.
    shell->setConversionRequest(IdeaConversionRequest{Text::newUuid(), idea});
    QDialog* sheet = nullptr;
    ASSERT_TRUE(StudioTestFixture::waitFor([&] {
        for (QDialog* dialog : shell->findChildren<QDialog*>(QStringLiteral("idea-conversion-sheet")))
            if (dialog->isVisible()) sheet = dialog;
        // Being visible is not enough: the key press below goes to the application's focus widget,
        // which lies in this sheet only once the sheet is the active window.
        return sheet && sheet->isActiveWindow();
    }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return navigation().route().isProject(); }))
        << navigation().openError().value_or(QString()).toStdString();
    ASSERT_TRUE(waitUntilShown(navigation().route().songID));

    // The caret waits in the first line: what is typed next begins it.
    const auto* workspace = shell->findChild<QWidget*>(QStringLiteral("song-workspace-content"));
    ASSERT_NE(workspace, nullptr);
    // Asks the shell for its focus widget, which a window remembers even while inactive. The
    // application's focus widget is checked only after the shell has been activated again.
    ASSERT_TRUE(StudioTestFixture::waitFor(
        [&] { return shell->focusWidget() && workspace->isAncestorOf(shell->focusWidget()); }));
    // The window manager gives the window back its activation once the sheet has gone.
    shell->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
    ASSERT_TRUE(workspace->isAncestorOf(QApplication::focusWidget()));
    // Typed with no click or cursor key first, so the result shows the caret's place: at the start
    // the line becomes "So Low tide", while at the end it would become "Low tideSo ".
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("So "));
    const auto firstLine = [&] {
        // Looks in the model's document and not in the text view, so the wait below ends only when
        // the typed text has reached the song itself.
        const ZoduzeSongDocumentV1& document = shell->workspaceModel()->song()->document;
        return document.blocks.first().section()->lines.first().segments.first().lyric;
    };
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return firstLine() == u"So Low tide"; })) << firstLine().toStdString();
    saveScreenshot(shell.get(), QStringLiteral("converted-idea-caret"));
}

// The shown sheet of the shell named `name`, once it is the active window.
QDialog* activeShellSheet(QWidget* shell, const QString& name)
{
    QDialog* sheet = nullptr;
    const bool shown = StudioTestFixture::waitFor([&] {
        // Cleared on each poll, so a sheet that was visible earlier but has since closed is not
        // returned.
        sheet = nullptr;
        for (QDialog* dialog : shell->findChildren<QDialog*>(name))
            if (dialog->isVisible()) sheet = dialog;
        return sheet && sheet->isActiveWindow();
    });
    // Null means that no such sheet became active in time; callers must check before using it. The
    // sheet stays owned by the shell's widgets.
    return shown ? sheet : nullptr;
}

// Follows one idea through three stages, each waited for before the next key: the capture sheet
// saves it, the button in the confirmation opens the conversion sheet, and that sheet creates the
// song. A key sent too early would land in the previous stage.
TEST_F(AppShellProjectActionsTest, ChordsTypedInQuickCaptureLeadTheSongItBecomes)
{
    ASSERT_TRUE(showShellToReturningWriter(QStringLiteral("Lamps.vtr")));

    // Words, then the progression in its own field, and Return saves the idea.
    shell->openQuickCapture();
    QDialog* capture = activeShellSheet(shell.get(), QStringLiteral("quick-capture-sheet"));
    ASSERT_NE(capture, nullptr);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Lamps on the water"));
    auto* chords = capture->findChild<QLineEdit*>(QStringLiteral("quick-capture-chords"));
    ASSERT_NE(chords, nullptr);
    // The words were typed wherever the sheet put the focus; the chords need it moved to their own
    // field, as the Tab key would do.
    chords->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(chords, QStringLiteral("G D Em C"));
    QTest::keyClick(chords, Qt::Key_Return);
    // The saved idea's confirmation offers to develop it.
    QPushButton* develop = nullptr;
    ASSERT_TRUE(StudioTestFixture::waitFor([&] {
        // Looked up afresh on each poll, so it is found whether it is made with the confirmation
        // or merely becomes visible then.
        develop = capture->findChild<QPushButton*>(QStringLiteral("quick-capture-develop"));
        return develop && develop->isVisible();
    }));
    develop->setFocus(Qt::TabFocusReason);
    // Space presses a push button that has the focus, so the step works from the keyboard alone.
    QTest::keyClick(develop, Qt::Key_Space);

    // The conversion sheet counts the four chords; Return in its title makes the song.
    QDialog* conversion = activeShellSheet(shell.get(), QStringLiteral("idea-conversion-sheet"));
    ASSERT_NE(conversion, nullptr);
    QStringList shownTexts;
    // Hidden labels are left out, so the chord count must be something the writer can see. Joining
    // with line breaks keeps the end of one label and the start of the next from forming a match.
    for (const QLabel* label : conversion->findChildren<QLabel*>())
        if (label->isVisible()) shownTexts.append(label->text());
    EXPECT_TRUE(shownTexts.join(u'\n').contains(u"4 chords")) << shownTexts.join(u'|').toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return navigation().route().isProject(); }))
        << navigation().openError().value_or(QString()).toStdString();
    ASSERT_TRUE(waitUntilShown(navigation().route().songID));

    QStringList lines;
    const QList<SongSection> sections = shell->workspaceModel()->song()->document.sections();
    ASSERT_FALSE(sections.isEmpty());
    for (const SongLine& line : sections.constFirst().lines) lines.append(line.inlineChordText());
    // The progression "G D Em C" becomes a line of its own ahead of the words, each chord followed
    // by a space, and the lyric line below it carries no chords.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("[G] [D] [Em] [C] "), QStringLiteral("Lamps on the water")}));
    // The rails laid out for the line the caret took, as the window is next painted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    saveScreenshot(shell.get(), QStringLiteral("song-from-captured-chords"));
    // Lets the workspace finish its pending work before the test ends.
    EXPECT_TRUE(waitForIdle(*shell->workspaceModel()));
}

// Every mode of a song with a 60-letter title, a 40-letter word in a lyric and in a credit name, and Arabic
// lines, in pictures at the scale of the run: 100%, and 200% in the "@2x" pass. A run by hand at another
// scale (QT_SCALE_FACTOR=1.5) names its pictures by that scale, so that they stand beside the others.
TEST_F(AppShellProjectActionsTest, EveryModeOfASongWithLongAndRightToLeftTextIsShown)
{
    const QString title = QStringLiteral("The Lighthouse Keeper's Daughter Sings Across the Grey Water");
    // The lengths are the point of the test, so they are asserted; an edit to either text that
    // changed its length would stop the test here.
    ASSERT_EQ(title.size(), 60);
    const QString word = QStringLiteral("Supercalifragilisticexpialidociousnesses");
    ASSERT_EQ(word.size(), 40);
    // One verse mixes a left-to-right line holding the long word with a right-to-left line under a
    // chord, and the chorus has a right-to-left label as well, so both directions meet on one
    // page.
    const SongRecord song = fixture.addChordProSong(
        title,
        QStringLiteral("{start_of_verse: Verse 1}\n[G]Walking the %1 shore\n[Am]على الشاطئ نمشي معًا\n"
                       "{end_of_verse}\n{start_of_chorus: \u0627\u0644\u0644\u0627\u0632\u0645\u0629}\n"
                       "[C]\u0623\u063A\u0646\u064A\u0629 \u0627\u0644\u0628\u062D\u0631\n{end_of_chorus}\n")
            .arg(word));
    makeShell();
    enter(song.id);
    SongWorkspaceModel& workspace = *shell->workspaceModel();
    Contributor contributor;
    contributor.id = Text::newUuid();
    contributor.songID = song.id;
    contributor.displayName = word + QStringLiteral(" \u0645\u0631\u064A\u0645");
    contributor.role = QStringLiteral("Lyricist");
    ASSERT_TRUE(StudioTestFixture::run(workspace.saveContributor(contributor)));
    StudioTestFixture::run(workspace.createVersion(title, word, {}));
    // The version's outcome is checked through the list, which also ensures that the versions page
    // has an entry with the long title to lay out.
    ASSERT_EQ(workspace.versions().size(), 1);

    const qreal scale = shell->devicePixelRatioF();
    // At 1.0 and 2.0 the suffix is empty; at 1.5 it is "@1.5x". qFuzzyCompare is used because the
    // ratio is a floating-point number.
    const QString suffix = qFuzzyCompare(scale, 1.0) || qFuzzyCompare(scale, 2.0) ? QString()
                                                                                  : QStringLiteral("@%1x").arg(scale);
    for (const ProjectRoute route : {ProjectRoute::write, ProjectRoute::takes, ProjectRoute::versions,
                                     ProjectRoute::review, ProjectRoute::credits, ProjectRoute::handoff}) {
        SCOPED_TRACE(rawValue(route).toStdString());
        shell->selectProjectRoute(route);
        // Routes and workspace modes are separate enums whose raw values match by name, so the
        // comparison goes through those values.
        ASSERT_TRUE(StudioTestFixture::waitFor([&] { return rawValue(workspace.mode()) == rawValue(route); }));
        // In Write the song opens with the caret in its first line, the one with the long word, which the
        // inspector then describes.
        if (route == ProjectRoute::write) {
            const QUuid longWordLine = workspace.song()->document.sections().constFirst().lines.constFirst().id;
            // The focus arrives some time after the mode does. A picture taken earlier could miss
            // the inspector's account of the long word.
            ASSERT_TRUE(StudioTestFixture::waitFor([&] { return workspace.focusedLineID() == longWordLine; }));
        }
        // The mode's page loaded and laid out, as the window is next painted.
        ASSERT_TRUE(waitForIdle(workspace));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        saveScreenshot(shell.get(), QStringLiteral("long-text-") + rawValue(route) + suffix);
        // Compared with an empty list, not just tested for emptiness, so that a failure prints the
        // entries found.
        EXPECT_EQ(cutLabels(shell.get()), QStringList());
        // No page is held wider than the room it scrolls in, which would cut its right edge off.
        for (QScrollArea* area : shell->findChildren<QScrollArea*>()) {
            // Only areas whose horizontal bar is always off are measured. Elsewhere a page wider
            // than its viewport can still be scrolled sideways into view.
            if (!area->isVisible() || !area->widget() || area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                continue;
            EXPECT_LE(area->widget()->width(), area->viewport()->width()) << area->objectName().toStdString();
        }
        // The whole page too, where it scrolls past the window.
        for (QScrollArea* area : shell->findChildren<QScrollArea*>()) {
            // Pages that barely overflow get no second picture: with a viewport 600 high, a page
            // of 700 is skipped and one of 730 is saved, the limit being 720.
            if (area->isVisible() && area->widget() && area->widget()->height() > area->viewport()->height() * 1.2)
                saveScreenshot(area->widget(),
                               QStringLiteral("long-text-page-") + rawValue(route) + u'-' + area->objectName()
                                   + suffix);
        }
    }
    EXPECT_TRUE(waitForIdle(workspace));
}

// Runs six failing actions twice. In the first pass the shell must repeat the model's message; in
// the second the model gives none, and the shell must use the fallback sentence of that action.
TEST_F(AppShellProjectActionsTest, ReportsTheModelsMessageOrEachFallbackWhenAnOperationGivesNothing)
{
    const SongRecord moved = fixture.addSong(QStringLiteral("Moved"));
    // Only the package is removed. The song's record stays, which makes opening it fail on a
    // listed song whose files are gone.
    ASSERT_TRUE(QDir(TestAccess::repository(model())->projectPath(moved.id).result().value()).removeRecursively());
    const IdeaRecordV1 idea = fixture.addIdea(QStringLiteral("Tide"), QStringLiteral("Low tide"));
    const QString chordPro = writeChordPro(fixture.home.filePath(QStringLiteral("Lantern.cho")),
                                           QStringLiteral("Lantern"));
    makeShell();
    panel.saveTo(projectPath(QStringLiteral("New.vtr")));

    struct Row {
        const char* fallback;
        // True where the failure comes from a write refused while a package is made; false where
        // opening fails because the package is absent, which needs no failing write.
        bool writesPackage;
        std::function<void()> act;
    };
    const Row rows[] = {
        {"The project could not be created.", true, [&] { shell->createSong(); }},
        {"The demo project could not be created.", true, [&] { shell->createDemoSong(); }},
        {"The song could not be imported.", true, [&] { shell->handleSongImportResult(QStringList{chordPro}); }},
        {"The Idea could not be converted.", true,
         [&] {
             shell->beginIdeaConversion(idea, IdeaConversionOptions{QStringLiteral("Tide"), {}});
         }},
        {"The project could not be opened.", false,
         [&] { shell->openProjectURL(QUrl::fromLocalFile(projectPath(QStringLiteral("Nowhere.vtr")))); }},
        {"The project could not be opened.", false, [&] { shell->openIndexedSong(moved.id); }},
    };
    for (const bool silent : {false, true}) {
        // Called in the second pass only, and nothing within the loop takes it back, so the pass
        // that needs the model's messages has to come first.
        if (silent) silenceFailures();
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.fallback) + (silent ? " (no message)" : " (the model's message)"));
            failWrites = row.writesPackage;
            // Both messages are cleared for each row. Otherwise the wait below could end at once
            // on the previous row's error, and a stale model message could match it.
            model().setErrorMessage(std::nullopt);
            navigation().clearOpenError();
            row.act();
            ASSERT_TRUE(waitForOpenError());
            if (silent) {
                EXPECT_EQ(navigation().openError(), QString::fromUtf8(row.fallback));
            } else {
                // Two empty optionals compare equal, so the message must be shown to exist before
                // the comparison means anything.
                ASSERT_TRUE(model().errorMessage());
                EXPECT_EQ(navigation().openError(), model().errorMessage());
            }
            EXPECT_TRUE(navigation().route().isLibrary());
            EXPECT_EQ(shell->workspaceModel(), nullptr);
        }
    }
    failWrites = false;
    // A missing package of a listed song names itself.
    model().setErrorMessage(std::nullopt);
    // With no method named, this drops every connection from the signal to the shell, including
    // lambdas that use the shell as their context, so reactions to a changed message play no part
    // in the last check.
    QObject::disconnect(&model(), &StudioAppModel::errorMessageChanged, shell.get(), nullptr);
    StudioTestFixture::run(shell->openIndexedSong(moved.id));
    // More specific than the fallback "The project could not be opened." expected for the same
    // song in the silent pass above.
    EXPECT_EQ(navigation().openError(),
              u"The project file has moved or is unavailable. Use Open Project to locate it again.");
}

// Covers the case where opening succeeds but loading yields no song, once for this window and once
// for a new one.
TEST_F(AppShellProjectActionsTest, ALoadThatLeavesNoSongFailsTheEntryAndTheNewWindow)
{
    makeShell();
    // A song the catalogue does not know opens as a draft without a package, then loads nothing.
    const QUuid unknown = Text::newUuid();
    StudioTestFixture::run(shell->openIndexedSong(unknown));
    EXPECT_EQ(navigation().openError(), u"The project could not be loaded.");
    // The flag must be taken back on failure as well, or the shell would go on counting as busy
    // with an opening.
    EXPECT_FALSE(navigation().isOpeningProject());
    EXPECT_TRUE(navigation().route().isLibrary());
    EXPECT_EQ(shell->workspaceModel(), nullptr);

    // Both attempts give the same sentence, so the first has to be cleared for the second check to
    // prove anything.
    navigation().clearOpenError();
    StudioTestFixture::run(shell->openSongInNewWindow(unknown));
    EXPECT_EQ(navigation().openError(), u"The project could not be loaded.");
    EXPECT_TRUE(windows.isEmpty());
}

// Tries four creating actions in two passes. In the first the panel has been given no path and
// counts as cancelled; in the second it names a folder that exists and replacing it is declined.
// Neither may leave a song, an error or a file behind.
TEST_F(AppShellProjectActionsTest, CancellingAPanelOrDecliningToReplaceLeavesNoTrace)
{
    const IdeaRecordV1 idea = fixture.addIdea(QStringLiteral("Tide"), QStringLiteral("Low tide"));
    const QString chordPro = writeChordPro(fixture.home.filePath(QStringLiteral("Lantern.cho")),
                                           QStringLiteral("Lantern"));
    const QString existing = projectPath(QStringLiteral("Existing.vtr"));
    ASSERT_TRUE(QDir().mkpath(existing));
    makeShell();

    // The order matters below: the conversion comes last, so its first request is the one at index
    // 3.
    const std::function<void()> creatingActions[] = {
        [&] { shell->createSong(); },
        [&] { shell->createDemoSong(); },
        [&] { shell->handleSongImportResult(QStringList{chordPro}); },
        // A title left empty in the sheet is the title asked for, not the idea's.
        [&] {
            shell->beginIdeaConversion(idea, IdeaConversionOptions{QString(), {}});
        },
    };
    for (const bool replaceAsked : {false, true}) {
        if (replaceAsked) panel.saveTo(existing);  // and "No"
        for (const auto& act : creatingActions) {
            // Counted anew before each action, so the wait asks for exactly one more request than
            // before.
            const qsizetype asked = panel.saveRequests.size();
            act();
            // An import reads its file before it asks where to save it.
            ASSERT_TRUE(StudioTestFixture::waitFor([&] { return panel.saveRequests.size() == asked + 1; }));
            // Lets the cancelled action end fully, so that a late error or project would be
            // charged to it and not slip past the final checks.
            ASSERT_TRUE(waitForIdle(model()));
        }
    }
    // An importer that failed, or chose nothing, ends before any panel.
    shell->handleSongImportResult(std::nullopt);
    shell->handleSongImportResult(QStringList{});

    // Four actions in two passes make 8 requests, and only the second pass asks about replacing,
    // hence 4 questions. A panel opened by either of the two import results above would raise the
    // first count to 9 or more.
    ASSERT_EQ(panel.saveRequests.size(), 8);
    // The conversion with an empty title: "Tide.vtr" here would mean that the idea's title had
    // been used after all.
    EXPECT_EQ(panel.saveRequests[3].proposedName, u"Untitled Song.vtr");
    EXPECT_EQ(panel.questions.size(), 4);
    EXPECT_EQ(progressShown, 0);
    EXPECT_EQ(navigation().openError(), std::nullopt);
    EXPECT_EQ(model().errorMessage(), std::nullopt);
    EXPECT_TRUE(navigation().route().isLibrary());
    EXPECT_TRUE(model().songs().isEmpty());
    EXPECT_EQ(QDir(projectPath(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Existing.vtr")});
    // The folder was made empty and must still be so, which shows that declining left the existing
    // project untouched.
    EXPECT_TRUE(QDir(existing).isEmpty());
}

// Keeps three names apart: the one proposed in the panel, the one the writer chose for the
// package, and the song's title, which does not follow the chosen file name.
TEST_F(AppShellProjectActionsTest, NewSongIsCreatedWhereChosenAndEnteredInWrite)
{
    makeShell();
    const QString path = projectPath(QStringLiteral("Typed Name.vtr"));
    panel.saveTo(path);

    shell->createSong();

    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return navigation().route().isProject(); }))
        << navigation().openError().value_or(QString()).toStdString();
    const QUuid songID = navigation().route().songID;
    ASSERT_TRUE(waitUntilShown(songID));
    EXPECT_EQ(progressShown, 1);
    EXPECT_EQ(panel.saveRequests.constFirst().proposedName, u"Untitled Song.vtr");
    EXPECT_EQ(shell->workspaceModel()->song()->title, u"Untitled song");
    EXPECT_EQ(TestAccess::repository(model())->projectPath(songID).result(), path);
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(navigation().route().projectRoute, ProjectRoute::write);
    EXPECT_EQ(shell->workspaceModel()->mode(), WorkspaceMode::write);
    EXPECT_EQ(navigation().selectedSongID(), songID);
    // Entering a project in this window is saved to the store, unlike opening a song in a new
    // window, where the count must not move.
    EXPECT_GT(store->saves, 0);
    EXPECT_EQ(navigation().openError(), std::nullopt);
    saveScreenshot(shell.get(), QStringLiteral("new-song"));

    // The demo is proposed under its own name.
    panel.saveTo(projectPath(QStringLiteral("Demo.vtr")));
    shell->createDemoSong();
    // The route is already a project, so waiting for isProject() would end at once; a changed song
    // id marks the arrival of the demo.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return navigation().route().songID != songID; }));
    ASSERT_TRUE(waitUntilShown(navigation().route().songID));
    // Requests accumulate over the test, so the demo's is the last one and no longer the first.
    EXPECT_EQ(panel.saveRequests.last().proposedName, u"Northbound Demo.vtr");
}

TEST_F(AppShellProjectActionsTest, ImportingSeveralFilesCreatesOneProjectFromTheFirst)
{
    makeShell();
    const QStringList files{
        writeChordPro(fixture.home.filePath(QStringLiteral("Harbour Lights.final.cho")),
                      QStringLiteral("Harbour Lights")),
        writeChordPro(fixture.home.filePath(QStringLiteral("Second.cho")), QStringLiteral("Second")),
        writeChordPro(fixture.home.filePath(QStringLiteral("Third.cho")), QStringLiteral("Third")),
    };
    panel.saveTo(projectPath(QStringLiteral("Harbour.vtr")));

    shell->handleSongImportResult(files);

    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return navigation().route().isProject(); }));
    ASSERT_TRUE(waitUntilShown(navigation().route().songID));
    ASSERT_EQ(panel.saveRequests.size(), 1);
    // Only the last extension is replaced: "Harbour Lights.final.cho" gives "Harbour
    // Lights.final.vtr", where cutting at the first dot would give "Harbour Lights.vtr". The
    // song's title comes from the directive instead.
    EXPECT_EQ(panel.saveRequests.constFirst().proposedName, u"Harbour Lights.final.vtr");
    EXPECT_EQ(shell->workspaceModel()->song()->title, u"Harbour Lights");
    // The list may be refreshed after the song is shown, so its size is waited for. One song from
    // three files shows that the other two were not imported.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return model().songs().size() == 1; }));
}

// What the song's view holds as its page first shows, seen before the page's own handler runs.
class SongPageAtFirstShow final : public QObject {
public:
    // A filter on the application sees an event before the object it is meant for, which is what
    // lets this look at the page ahead of its own show handler. Qt removes the filter when this
    // object is destroyed.
    SongPageAtFirstShow() { qApp->installEventFilter(this); }

    // Counts every show of an editor page, while the three flags below describe only the first.
    int shows = 0;
    bool inspectorMade = false;
    bool topMade = false;
    bool farMade = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* page = qobject_cast<ManuscriptEditorView*>(watched);
        // The order of these conditions matters: the counter moves only for a Show event of an
        // editor page. On the first it reads 0 and the code goes on, leaving 1; on the second it
        // reads 1 and returns, leaving 2.
        if (event->type() != QEvent::Show || !page || shows++ > 0) return false;
        // The inspector is not beneath the page, so the search climbs to the enclosing workspace
        // view and looks down from there.
        for (QWidget* parent = page->parentWidget(); parent; parent = parent->parentWidget())
            if (qobject_cast<SongWorkspaceView*>(parent))
                inspectorMade = parent->findChild<WritingInspectorView*>() != nullptr;
        const QList<SongBlock>& blocks = page->model().song()->document.blocks;
        const auto made = [&](int index) {
            const auto* section = qobject_cast<ManuscriptSectionView*>(page->blockView(blocks.at(index).id()));
            // A block whose view is missing or is not a section view counts as not made, the same
            // as a section not yet realised.
            return section && section->isRealised();
        };
        topMade = made(0);
        // Stands for the part far below the top. The document must hold at least 26 blocks, since
        // at() does not accept an index past the end.
        farMade = made(25);
        // False passes the event on; true would keep the page from receiving its own Show event.
        return false;
    }
};

// A long song's view is made while the library still shows, a part a turn: it shows with its inspector and the
// lines at its top made, and only those. Then the caret goes into its first line, where the keys typed next
// land, and a screen reader finds the lines made and those not made yet alike.
TEST_F(AppShellProjectActionsTest, ALongSongShowsWithItsTopAndItsInspectorMadeAndTakesKeysInItsFirstLine)
{
    SongRecord song = StudioTestFixture::makeSong(QStringLiteral("Harbour Lights"));
    song.document = harbourDocument(300);
    fixture.writeSongPackage(song);
    ASSERT_TRUE(showShellToReturningWriter(QStringLiteral("Unused.vtr")));
    StudioTestFixture::run(model().refreshLibrary());
    // Installed just before the song is entered, because a first show that happened earlier would
    // be missed.
    SongPageAtFirstShow atShow;
    enter(song.id);

    // Exactly one show: the page must not be hidden and shown again while the song is entered.
    EXPECT_EQ(atShow.shows, 1);
    EXPECT_TRUE(atShow.inspectorMade);
    EXPECT_TRUE(atShow.topMade);
    EXPECT_FALSE(atShow.farMade);

    const auto* workspace = shell->findChild<SongWorkspaceView*>(QStringLiteral("song-workspace-content"));
    ASSERT_NE(workspace, nullptr);
    auto* page = workspace->findChild<ManuscriptEditorView*>();
    ASSERT_NE(page, nullptr);
    // Taken from the test's own copy of the document, whose block and line ids are used to look up
    // the views of the opened song.
    const SongSection& top = *song.document.blocks.at(0).section();
    LyricLineTextView* firstLine = page->lineView(top.id, top.lines.first().id);
    ASSERT_NE(firstLine, nullptr);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return firstLine->isAncestorOf(QApplication::focusWidget()); }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Low "));
    const auto firstLineText = [&] {
        return shell->workspaceModel()->song()->document.blocks.first().section()->lines.first().inlineChordText();
    };
    // Only the beginning is compared, since the rest of the line is whatever the generated
    // document holds.
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return firstLineText().startsWith(u"Low "); }))
        << firstLineText().toStdString();

    // A line of the top, made, and one far down, not made yet, each named for a screen reader.
    const SongSection& far = *song.document.blocks.at(25).section();
    auto* farView = qobject_cast<ManuscriptSectionView*>(page->blockView(far.id));
    ASSERT_NE(farView, nullptr);
    // Required before the accessibility checks: had the section been made by now, they would say
    // nothing about lines that have no view yet.
    ASSERT_FALSE(farView->isRealised());
    QAccessibleInterface* farLines = QAccessible::queryAccessibleInterface(farView);
    ASSERT_NE(farLines, nullptr);
    ASSERT_EQ(farLines->childCount(), far.lines.size());
    EXPECT_EQ(farLines->child(2)->text(QAccessible::Name), QStringLiteral("Lyric line 3, %1").arg(far.label));
    LyricLineTextView* topLine = page->lineView(top.id, top.lines.at(2).id);
    ASSERT_NE(topLine, nullptr);
    EXPECT_EQ(topLine->focusStop()->accessibleName(), QStringLiteral("Lyric line 3, %1").arg(top.label));
    saveScreenshot(shell.get(), QStringLiteral("long-song-first-open"));
}

TEST_F(AppShellProjectActionsTest, ASongOpensInTheModeItWasLastLeftIn)
{
    const SongRecord takes = fixture.addSong(QStringLiteral("Harbour"));
    const SongRecord fresh = fixture.addSong(QStringLiteral("Meadow"));
    makeShell();
    enter(takes.id);
    shell->selectProjectRoute(ProjectRoute::takes);
    // Going back to the library ends the visit, so the mode seen on the next entry must have been
    // remembered.
    navigation().returnToLibrary();

    enter(fresh.id);
    // The mode is kept for each song, not for the window: a song opened for the first time starts
    // in Write although the window was last in Takes.
    EXPECT_EQ(navigation().route().projectRoute, ProjectRoute::write);
    EXPECT_EQ(shell->workspaceModel()->mode(), WorkspaceMode::write);

    enter(takes.id);
    EXPECT_EQ(navigation().route().projectRoute, ProjectRoute::takes);
    EXPECT_EQ(shell->workspaceModel()->mode(), WorkspaceMode::takes);
}

TEST_F(AppShellProjectActionsTest, TwoNewWindowsOfOneSongShareItsModelAndLeaveThePrimaryWindowAlone)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    makeShell();
    const int savesBefore = store->saves;

    // Started together, as two quick clicks would.
    QCoro::Task<> first = shell->openSongInNewWindow(song.id);
    QCoro::Task<> second = shell->openSongInNewWindow(song.id);
    StudioTestFixture::run(first);
    StudioTestFixture::run(second);

    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0].songID, song.id);
    EXPECT_EQ(windows[1].songID, song.id);
    // Two requests for one song are two separate windows, so they need different ids.
    EXPECT_NE(windows[0].id, windows[1].id);
    // The test's windows hold nothing, so the song's workspace is made afresh here.
    const std::shared_ptr<SongWorkspaceModel> shared = fixture.workspaceModel(song.id);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return !shared->isLoading() && shared->song(); }));
    EXPECT_EQ(shared->mode(), WorkspaceMode::write);
    EXPECT_EQ(progressShown, 0);
    EXPECT_TRUE(navigation().route().isLibrary());
    EXPECT_EQ(shell->workspaceModel(), nullptr);
    // Opening elsewhere must not touch this window's route or its stored state.
    EXPECT_EQ(store->saves, savesBefore);
    EXPECT_EQ(navigation().openError(), std::nullopt);
}

TEST_F(AppShellProjectActionsTest, TwoQuickOpeningsBothEndAndTheWindowShowsOneOfThem)
{
    const SongRecord first = fixture.addSong(QStringLiteral("Harbour"));
    const SongRecord second = fixture.addSong(QStringLiteral("Meadow"));
    makeShell();

    // The returned task is not waited for, so the second opening starts while the first may still
    // be on its way.
    shell->openIndexedSong(first.id);
    shell->openIndexedSong(second.id);

    ASSERT_TRUE(StudioTestFixture::waitFor([&] {
        // All three conditions are needed: the flag can be down before a model is there, and the
        // model can be there before its song has loaded.
        return !navigation().isOpeningProject() && shell->workspaceModel() && !shell->workspaceModel()->isLoading();
    }));
    ASSERT_TRUE(waitForIdle(model()));
    // Held while it is waited for: an opening still ending may hand the window another model meanwhile.
    const std::shared_ptr<SongWorkspaceModel> shown = shell->workspaceModel();
    ASSERT_TRUE(waitForIdle(*shown));
    // The last entry decides; the window never shows one song over the other's model.
    ASSERT_TRUE(navigation().route().isProject());
    EXPECT_EQ(navigation().route().songID, second.id);
    // Route and model are set in the course of an opening; comparing them shows that they come
    // from the same one.
    EXPECT_EQ(shell->workspaceModel()->songID(), navigation().route().songID);
    EXPECT_EQ(navigation().openError(), std::nullopt);
}

TEST_F(AppShellProjectActionsTest, OpeningAnIdeaPresentsItAsStored)
{
    const IdeaRecordV1 stored = fixture.addIdea(QStringLiteral("Tide"), QStringLiteral("Low tide"));
    makeShell();
    // Keeps the stored id but differs in title and text, so the checks can tell whether the shell
    // presented the record it was handed or looked it up again.
    IdeaRecordV1 passed = stored;
    passed.title = QStringLiteral("A stale copy");
    passed.text = QStringLiteral("Changed since");

    shell->openIdea(passed);

    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return shell->captureRequest().has_value(); }));
    EXPECT_EQ(shell->captureRequest()->id, stored.id);
    ASSERT_TRUE(shell->captureRequest()->idea);
    EXPECT_EQ(shell->captureRequest()->idea->title, stored.title);
    EXPECT_EQ(shell->captureRequest()->idea->text, stored.text);
    EXPECT_EQ(progressShown, 0);

    // Quick Capture asks for a new idea, each time as a new sheet.
    shell->openQuickCapture();
    ASSERT_TRUE(shell->captureRequest());
    EXPECT_EQ(shell->captureRequest()->idea, std::nullopt);
    // Copied before the second call, which replaces the request. A new id is what marks the second
    // sheet as a different one.
    const QUuid firstCapture = shell->captureRequest()->id;
    shell->openQuickCapture();
    EXPECT_NE(shell->captureRequest()->id, firstCapture);
}

TEST_F(AppShellProjectActionsTest, EnteringASongWhoseSaveFailedShowsItsEdit)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    makeShell();
    // The song is open in a window of its own, where the edit could not be saved.
    const std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return !workspace->isLoading() && workspace->song(); }));
    // Set only after the song has loaded, so that just the save of the edit fails.
    failWrites = true;
    workspace->updateSongTitle(QStringLiteral("Harbour Lights"));
    // From here the new title exists only in this shared model; the package still has the old one.
    ASSERT_TRUE(
        StudioTestFixture::waitFor([&] { return workspace->saveState().kind == LocalSaveState::Kind::failed; }));

    enter(song.id);

    // The same object is expected, not an equal one: a fresh model read from the package would
    // show "Harbour" and lose the edit.
    ASSERT_EQ(shell->workspaceModel(), workspace);
    EXPECT_EQ(shell->workspaceModel()->song()->title, u"Harbour Lights");
}

TEST_F(AppShellProjectActionsTest, AnOpeningThatOutlivesItsWindowEndsQuietly)
{
    const SongRecord song = fixture.addSong(QStringLiteral("Harbour"));
    makeShell();
    shell->openIndexedSong(song.id);
    shell->openSongInNewWindow(song.id);
    panel.saveTo(projectPath(QStringLiteral("New.vtr")));
    shell->createSong();
    // Destroys the shell while three actions may still be running. They must finish without using
    // it.
    shell.reset();

    const std::shared_ptr<SongWorkspaceModel> workspace = fixture.workspaceModel(song.id);
    // Two songs are the one added at the start and the one being created, so the creation is
    // carried through although its window has gone.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return model().songs().size() == 2 && !workspace->isLoading(); }));
    ASSERT_TRUE(waitForIdle(model()));
    // The request for a new window, by contrast, must come to nothing once the shell that made it
    // is gone.
    EXPECT_TRUE(windows.isEmpty());
}

TEST_F(AppShellProjectActionsTest, ASongCreatedIsListedAfterTheReturnAndOpensAgain)
{
    makeShell();
    panel.saveTo(projectPath(QStringLiteral("Round Trip.vtr")));
    shell->createSong();
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return navigation().route().isProject(); }));
    const QUuid songID = navigation().route().songID;
    ASSERT_TRUE(waitUntilShown(songID));
    // The return to the library follows at once, without waiting for a save, so the edit depends
    // on being saved on the way out.
    shell->workspaceModel()->updateSongTitle(QStringLiteral("Round Trip"));

    shell->requestReturnToLibrary();
    ASSERT_TRUE(StudioTestFixture::waitFor([&] { return shell->findChild<LibraryView*>(); }));
    auto* library = shell->findChild<LibraryView*>();
    // Saved on the way out; the refreshed library shows it.
    ASSERT_TRUE(StudioTestFixture::waitFor([&] {
        // The row is null until the refreshed list contains the song, so it is tested before its
        // title is read. One key in the list means that the song is not listed twice.
        const SongLibraryRow* row = library->songRow(songID);
        return library->songList()->keys().size() == 1 && row && row->song().title == u"Round Trip";
    }));
    saveScreenshot(shell.get(), QStringLiteral("library"));

    // Goes through the callback the library view itself holds, so the link from the list back to
    // the shell is tested too.
    library->actions().onOpenSong(model().songs().constFirst());
    ASSERT_TRUE(waitUntilShown(songID));
    EXPECT_EQ(shell->workspaceModel()->song()->title, u"Round Trip");
    saveScreenshot(shell.get(), QStringLiteral("song"));
}

}  // namespace
}  // namespace zoduze::testing
