/*
 * Drives the Versions page in a real song window and checks what the writer sees against what the
 * workspace model holds. Each test loads a song through the fixture, stores any versions or
 * conflicts, and only then opens the page, finding its widgets by object name. Creating and
 * resolving run asynchronously, so a test waits for a flag, a list or an idle model before it
 * checks the outcome. Opening a page also replaces the shared `window` member, so later
 * screenshots and sheet lookups concern the window opened last.
 */
#include "DesignSystem/ContentUnavailableView.h"
#include "VersionsTesting.h"
#include "Views/Common/ErrorPresenter.h"
#include "Views/Versions/ConflictResolutionSheet.h"
#include "Views/Versions/VersionRow.h"
#include "Views/Versions/VersionsStudioView.h"
#include "common/PageChecks.h"
#include "common/Screenshot.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace zoduze::testing {
namespace {

// Reads the number a row shows as text, so the leading zero is part of what the tests compare.
QString badge(VersionRow* row)
{
    return control<QLabel>(row, QStringLiteral("version-badge"))->text();
}

// Finds a take's checkbox in two steps: the line is named by the take's id, while the box inside
// has the same name for each take, so the search has to start from that line.
QCheckBox* takeBox(VersionsStudioView* view, const SongTake& take)
{
    return control<QCheckBox>(control(view, QStringLiteral("take-line-") + Text::uuidText(take.id)),
                              QStringLiteral("connect-take"));
}

TEST_F(VersionsTest, NumbersTheTimelineNewestFirstAndANewVersionTakesTheTopWithTheTickedTakes)
{
    SongTake keeper;
    SongTake plain;
    // The callback fills `keeper` and `plain` by reference while the package is being written,
    // because their ids are needed later to find the lines on the page.
    const auto workspace = loadedSong(verseAndChorus, [&](const SongRecord& song) {
        keeper = fixture.placeTake(song, QStringLiteral("Kitchen vocal"), TakeIntent::keeper);
        plain = fixture.placeTake(song, QStringLiteral("Piano sketch"));
        return QList<SongTake>{keeper, plain};
    });
    ASSERT_EQ(workspace->takes().size(), 2);
    for (const char* name : {"First pass", "Second pass", "Third pass"}) createVersion(*workspace, name);
    // Stored first: loading the song again rebuilds the song window's page.
    storeConflict(*workspace, verseAndChorus, verseAndChorus, 2);
    VersionsStudioView* view = openVersions(workspace);
    ASSERT_TRUE(view);

    // This list is taken before the fourth version exists, so its indexes go on naming the first
    // three versions for the rest of the test.
    const QList<SongVersion> versions = workspace->versions();
    ASSERT_EQ(versions.size(), 3);
    // The list runs newest first while the numbers count from the oldest: of three versions, index
    // 0 shows 03 and index 2 shows 01.
    EXPECT_EQ(badge(view->row(versions[0].id)), u"03");
    EXPECT_EQ(badge(view->row(versions[1].id)), u"02");
    EXPECT_EQ(badge(view->row(versions[2].id)), u"01");
    // A smaller y lies higher on the page, so this checks the visible order and not only the order
    // of the model's list.
    EXPECT_LT(view->row(versions[0].id)->y(), view->row(versions[2].id)->y());
    EXPECT_FALSE(control(view, QStringLiteral("versions-empty"))->isVisible());
    EXPECT_TRUE(control(view, QStringLiteral("conflict-section"))->isVisible());
    EXPECT_EQ(control<QLabel>(view, QStringLiteral("working-draft-revision"))->text(),
              QStringLiteral("revision ") + QString::number(workspace->song()->revision));
    // The keeper's intent shows beside its label; a take without one shows none.
    EXPECT_EQ(control<QLabel>(control(view, QStringLiteral("take-line-") + Text::uuidText(keeper.id)),
                              QStringLiteral("connect-take-intent"))
                  ->text(),
              u"KEEPER");
    EXPECT_FALSE(control(control(view, QStringLiteral("take-line-") + Text::uuidText(plain.id)),
                         QStringLiteral("connect-take-intent"))
                     ->isVisible());

    auto* name = control<QLineEdit>(view, QStringLiteral("version-name-field"));
    auto* note = control<QTextEdit>(view, QStringLiteral("decision-note-field"));
    auto* create = control<QPushButton>(view, QStringLiteral("create-version"));
    // The spaces around the name are typed on purpose: the version is expected to be named "Bridge
    // settled" without them.
    QTest::keyClicks(name, QStringLiteral("  Bridge settled "));
    QTest::keyClicks(note, QStringLiteral("The bridge lands on the IV."));
    // Ticked in the other order: the version links them in the song's order.
    takeBox(view, plain)->click();
    takeBox(view, keeper)->click();
    saveScreenshot(window, QStringLiteral("form-filled"));
    QTest::mouseClick(create, Qt::LeftButton);
    // The press only starts the creation. The new version and the cleared form can be checked once
    // the flag has dropped.
    ASSERT_TRUE(fixture.waitFor([&] { return !view->isCreatingVersion(); }));

    ASSERT_EQ(workspace->versions().size(), 4);
    const SongVersion& newest = workspace->versions().first();
    EXPECT_EQ(newest.name, u"Bridge settled");
    EXPECT_EQ(newest.decisionNote, u"The bridge lands on the IV.");
    EXPECT_EQ(newest.selectedTakeIDs, (QList<QUuid>{workspace->takes()[0].id, workspace->takes()[1].id}));
    EXPECT_EQ(badge(view->row(newest.id)), u"04");
    // The former newest version keeps 03 although it is now second, since a new version must not
    // renumber the older ones.
    EXPECT_EQ(badge(view->row(versions[0].id)), u"03");
    EXPECT_LT(view->row(newest.id)->y(), view->row(versions[0].id)->y());
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_TRUE(note->toPlainText().isEmpty());
    EXPECT_FALSE(takeBox(view, plain)->isChecked());
    EXPECT_FALSE(takeBox(view, keeper)->isChecked());
    // With the name field cleared the button is disabled again, so a second press cannot make an
    // unnamed version.
    EXPECT_FALSE(create->isEnabled());
    saveScreenshot(window, QStringLiteral("versions-and-conflict"));
}

TEST_F(VersionsTest, TheKeyboardWalkStopsOnlyOnNamedControlsWithTheirFocusShownAndInView)
{
    const auto workspace = loadedSong();
    for (const char* name : {"First pass", "Second pass", "Third pass", "Fourth pass"})
        createVersion(*workspace, QString::fromLatin1(name), QStringLiteral("A note on the pass"));
    VersionsStudioView* view = openVersions(workspace);
    ASSERT_NE(view, nullptr);
    window->resize(1100, 560);
    window->activateWindow();
    // A widget has keyboard focus only while its window is active, so the walk cannot start before
    // activation has gone through.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* scroll = control<QAbstractScrollArea>(view, QStringLiteral("versions-scroll"));
    const QList<QWidget*> stops = expectWalkThroughArea(control(view, QStringLiteral("version-name-field")), scroll);
    // At least five stops are required, so a walk that ends early cannot pass on the few controls
    // it reached.
    EXPECT_GT(stops.size(), 4);
    saveScreenshot(window, QStringLiteral("walk"));
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(VersionsTest, CreatingNeedsANameAndTheRightToEdit)
{
    const auto owner = loadedSong();
    VersionsStudioView* view = openVersions(owner);
    ASSERT_TRUE(view);
    EXPECT_TRUE(control(view, QStringLiteral("versions-empty"))->isVisible());
    EXPECT_FALSE(control(view, QStringLiteral("connect-takes"))->isVisible());
    EXPECT_FALSE(control(view, QStringLiteral("conflict-section"))->isVisible());
    auto* name = control<QLineEdit>(view, QStringLiteral("version-name-field"));
    auto* create = control<QPushButton>(view, QStringLiteral("create-version"));
    // Spaces alone count as no name, while " Hook " is accepted as typed, with no need for the
    // writer to trim it.
    const struct {
        const char* typed;
        bool enabled;
    } rows[] = {{"", false}, {"   ", false}, {" Hook ", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        name->setText(QString::fromUtf8(row.typed));
        EXPECT_EQ(create->isEnabled(), row.enabled);
    }
    saveScreenshot(window, QStringLiteral("empty"));

    const auto viewer = viewerSong();
    VersionsStudioView* viewerView = openVersions(viewer);
    ASSERT_TRUE(viewerView);
    // The same kind of name that enabled the owner's button is used here, which leaves the viewer
    // role as the reason it stays disabled.
    control<QLineEdit>(viewerView, QStringLiteral("version-name-field"))->setText(QStringLiteral("Hook"));
    EXPECT_FALSE(control<QPushButton>(viewerView, QStringLiteral("create-version"))->isEnabled());
}

// A version name and note typed but not yet made into a version go with the closing window only as the song's
// draft: no version is made for the writer, and the page's next making takes them back.
TEST_F(VersionsTest, ANameAndNoteNotYetMadeAVersionComeBackAfterTheWindowCloses)
{
    const auto workspace = loadedSong();
    VersionsStudioView* view = openVersions(workspace);
    ASSERT_TRUE(view);
    QTest::keyClicks(control<QLineEdit>(view, QStringLiteral("version-name-field")), QStringLiteral("Bridge settled"));
    QTest::keyClicks(control<QTextEdit>(view, QStringLiteral("decision-note-field")),
                     QStringLiteral("Kept the minor turn"));
    window->close();
    // A window can refuse to close, so the test goes on only when it is really hidden.
    ASSERT_FALSE(window->isVisible());
    EXPECT_TRUE(workspace->versions().isEmpty());

    VersionsStudioView* again = openVersions(workspace);
    ASSERT_TRUE(again);
    EXPECT_EQ(control<QLineEdit>(again, QStringLiteral("version-name-field"))->text(), u"Bridge settled");
    EXPECT_EQ(control<QTextEdit>(again, QStringLiteral("decision-note-field"))->toPlainText(), u"Kept the minor turn");
    // The name that came back has to count like a typed one: the button is enabled without another
    // keystroke.
    EXPECT_TRUE(control<QPushButton>(again, QStringLiteral("create-version"))->isEnabled());
}

// The song is loaded and the form filled while the disk is still in order, so the only step left
// to fail is writing the new version.
TEST_F(VersionsTest, AFailedCreationKeepsWhatWasTypedAndTickedBesideTheModelsMessage)
{
    SongTake take;
    const auto workspace = loadedSong(verseAndChorus, [&](const SongRecord& song) {
        take = fixture.placeTake(song, QStringLiteral("Demo"));
        return QList<SongTake>{take};
    });
    VersionsStudioView* view = openVersions(workspace);
    ASSERT_TRUE(view);
    auto* name = control<QLineEdit>(view, QStringLiteral("version-name-field"));
    auto* note = control<QTextEdit>(view, QStringLiteral("decision-note-field"));
    QTest::keyClicks(name, QStringLiteral("Keeper verse"));
    QTest::keyClicks(note, QStringLiteral("Second verse settled"));
    takeBox(view, take)->click();
    // The folder that holds the package is now a regular file: the package cannot be written.
    const QString projects = fixture.home.filePath(QStringLiteral("Projects"));
    ASSERT_TRUE(QDir(projects).removeRecursively());
    StudioTestFixture::placeFile(projects, "not a folder");

    QTest::mouseClick(control<QPushButton>(view, QStringLiteral("create-version")), Qt::LeftButton);
    // The flag also drops when the creation fails, so this wait ends either way and the checks
    // below tell which happened.
    ASSERT_TRUE(fixture.waitFor([&] { return !view->isCreatingVersion(); }));

    EXPECT_TRUE(workspace->versions().isEmpty());
    // This must hold before the message is dereferenced below, so its absence stops the test here.
    ASSERT_TRUE(workspace->errorMessage());
    EXPECT_EQ(name->text(), u"Keeper verse");
    EXPECT_EQ(note->toPlainText(), u"Second verse settled");
    EXPECT_TRUE(takeBox(view, take)->isChecked());
    EXPECT_TRUE(control<QPushButton>(view, QStringLiteral("create-version"))->isEnabled());
    // The message box need not be up the moment the creation ends, so it is waited for separately.
    ASSERT_TRUE(fixture.waitFor([&] { return presented<QMessageBox>(window) != nullptr; }));
    EXPECT_EQ(presented<QMessageBox>(window)->text(), *workspace->errorMessage());
}

TEST_F(VersionsTest, APressWhileACreationRunsMakesNoSecondVersion)
{
    const auto workspace = loadedSong();
    VersionsStudioView* view = openVersions(workspace);
    ASSERT_TRUE(view);
    QTest::keyClicks(control<QLineEdit>(view, QStringLiteral("version-name-field")), QStringLiteral("Once"));
    auto* create = control<QPushButton>(view, QStringLiteral("create-version"));
    QTest::mouseClick(create, Qt::LeftButton);
    // Checked straight after the click with no wait between, so the press itself must have set the
    // flag and disabled the button.
    EXPECT_TRUE(view->isCreatingVersion());
    EXPECT_FALSE(create->isEnabled());
    QTest::mouseClick(create, Qt::LeftButton);
    ASSERT_TRUE(fixture.waitFor([&] { return !view->isCreatingVersion(); }));
    // A second creation that had slipped through would still be running here. Waiting for the idle
    // model lets it finish and show up in the count.
    EXPECT_TRUE(waitForIdle(*workspace));
    EXPECT_EQ(workspace->versions().size(), 1);
}

TEST_F(VersionsTest, TheConflictSectionListsEachDraftAndOpensItsResolution)
{
    const auto workspace = loadedSong();
    // One overlapping edit on base revision 12 gives the title "Conflict from r12" and the
    // singular "1 overlapping change".
    const ConflictDraft one = storeConflict(*workspace, verseAndChorus, verseAndChorus, 1, 12);
    VersionsStudioView* view = openVersions(workspace);
    ASSERT_TRUE(view);
    QWidget* entry = control(view, QStringLiteral("conflict-entry-") + Text::uuidText(one.id));
    EXPECT_EQ(control<QLabel>(entry, QStringLiteral("conflict-title"))->text(), u"Conflict from r12");
    EXPECT_EQ(control<QLabel>(entry, QStringLiteral("conflict-count"))->text(), u"1 overlapping change");
    // Zero takes the plural just as three does; only a count of one is singular.
    for (const auto& [count, text] : {std::pair{0, "0 overlapping changes"}, std::pair{3, "3 overlapping changes"}})
        EXPECT_EQ(VersionsStudioView::overlappingChangesText(count), QString::fromUtf8(text));

    QTest::mouseClick(control<QPushButton>(entry, QStringLiteral("compare-and-resolve")), Qt::LeftButton);
    // The cast gives null for a sheet of another type, so this checks both that something is
    // presented and that it is the resolution sheet.
    auto* sheet = qobject_cast<ConflictResolutionSheet*>(presented(window));
    ASSERT_TRUE(sheet);
    // The draft was saved and loaded again before the page opened, so equality also needs each
    // compared field to survive storage.
    EXPECT_EQ(sheet->conflict(), one);
    QTest::mouseClick(control<QPushButton>(sheet, QStringLiteral("conflict-cancel")), Qt::LeftButton);
    EXPECT_TRUE(fixture.waitFor([&] { return presented(window) == nullptr; }));
    // Cancelling clears the page's choice but resolves nothing: the draft stays in the model and
    // the section stays visible.
    EXPECT_FALSE(view->conflictToResolve());
    EXPECT_EQ(workspace->conflicts().size(), 1);
    EXPECT_TRUE(control(view, QStringLiteral("conflict-section"))->isVisible());
}

TEST_F(VersionsTest, AConflictEntryKeepsTheFocusWhileAnotherConflictIsResolved)
{
    const auto workspace = loadedSong();
    const ConflictDraft first = storeConflict(*workspace, verseAndChorus, verseAndChorus, 1, 12);
    const ConflictDraft second = storeConflict(*workspace, verseAndChorus, verseAndChorus, 2, 14);
    VersionsStudioView* view = openVersions(workspace);
    ASSERT_TRUE(view);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* resolve = control<QPushButton>(control(view, QStringLiteral("conflict-entry-") + Text::uuidText(second.id)),
                                         QStringLiteral("compare-and-resolve"));
    resolve->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(resolve->hasFocus());
    // The guarded pointer turns null if the button is destroyed, which lets the test tell a kept
    // entry from one rebuilt with the same name.
    const QPointer<QPushButton> focused = resolve;

    // The conflict is resolved through the model and not through the page, so no sheet or click
    // takes the focus away from the second entry.
    StudioTestFixture::run(workspace->resolveConflict(first, first.localDocument));
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->conflicts().size() == 1; }));
    // Widgets released with deleteLater live until their deferred delete is handled. Handling it
    // now makes a replaced button really disappear, and takes the resolved entry out of the search
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(focused.isNull());
    // Surviving is not enough: an entry that was hidden or taken out of the page and put back
    // would have lost the focus.
    EXPECT_TRUE(focused->hasFocus());
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("conflict-entry-") + Text::uuidText(first.id)), nullptr);
    EXPECT_TRUE(waitForIdle(*workspace));
}

}  // namespace
}  // namespace zoduze::testing
