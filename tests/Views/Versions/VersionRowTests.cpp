/*
 * Checks a single version's row and the versions screen around it: the counts of changed, added
 * and removed lines, the labels, the date text, and putting a version back by mouse or by
 * keyboard. Several tests take a version of a loaded song, push an edited draft through
 * updateDocument, and then read the row's widgets by object name. The shared edit is built to give
 * one change, one addition and one removal, so a single string covers all three counts. Saving
 * goes on in the background, so tests wait for it before they read a revision or a saved document.
 */
#include "Domain/Song/SongDocumentEditor.h"
#include "VersionsTesting.h"
#include "Views/Versions/VersionComparisonSheet.h"
#include "Views/Versions/VersionRow.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "common/Screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace zoduze::testing {
namespace {

QString text(QWidget* row, const char* name)
{
    // The name must be that of a QLabel under the row, since the result is used without a check.
    return control<QLabel>(row, QString::fromLatin1(name))->text();
}

// The counts line as read aloud: its spaces are all plain.
QString counts(QWidget* row)
{
    // The label holds no-break spaces, so without this the expected strings could not be typed
    // with ordinary ones. Only the returned copy is changed.
    return text(row, "version-counts").replace(QChar::Nbsp, u' ');
}

// The working draft of `document` with the first verse line's chord changed, its last line removed and a line
// added to the chorus.
ZoduzeSongDocumentV1 editedDraft(const ZoduzeSongDocumentV1& document)
{
    // Needs two sections and at least two lines in the verse. With a single line, removeLast would
    // take away the very line that was changed, and no change would be left to count.
    const QList<SongSection> sections = document.sections();
    const SongSection& verse = sections[0];
    // The line is addressed by id and keeps that id, so it is counted as changed and not as one
    // removal plus one addition. Each later step starts from the result of this one; starting from
    // the original document again would lose the earlier edits.
    ZoduzeSongDocumentV1 edited = SongDocumentEditor::replacingLineText(document, verse.id, verse.lines[0].id,
                                                                        QStringLiteral("[D]Salt on the [G]window"));
    edited = SongDocumentEditor::replacingSection(edited, verse.id,
                                                  [](SongSection& section) { section.lines.removeLast(); });
    return SongDocumentEditor::replacingSection(edited, sections[1].id, [](SongSection& section) {
        // A new id makes the line unknown to the version, which is what counts as added.
        section.lines.append(SongLine::make(
            Text::newUuid(), {SongSegment{Text::newUuid(), std::nullopt, QStringLiteral("A new last line")}}));
    });
}

SongTake take(const QString& label, std::optional<TakeIntent> intent)
{
    // The other fields keep their defaults. A take without an intent is named by its bare label,
    // as in "B" beside "A (keeper)".
    SongTake result;
    result.id = Text::newUuid();
    result.label = label;
    result.intent = intent;
    return result;
}

TEST_F(VersionsTest, ARowCountsHowFarTheWorkingDraftHasMovedFromItsVersion)
{
    // The row is made once, before the edit, and the same object must show the new counts, so it
    // has to follow the workspace and not keep what it read when it was made.
    const auto workspace = loadedSong();
    const SongVersion version = createVersion(*workspace, QStringLiteral("Settled"));
    VersionRow row(*workspace, version, 1, {}, {});
    EXPECT_EQ(counts(&row), u"0 changed  0 added  0 removed");

    workspace->updateDocument(editedDraft(workspace->song()->document));
    // Read straight after the edit, with no wait: the counts go by the draft in memory, not by
    // what has been saved.
    EXPECT_EQ(counts(&row), u"1 changed  1 added  1 removed");
    // Lets the work that the edit started end before the row and the workspace are destroyed.
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(VersionsTest, ARowShowsItsNumberNoteAndTheTakesItLinks)
{
    const auto workspace = loadedSong();
    const SongTake keeper = take(QStringLiteral("A"), TakeIntent::keeper);
    const SongTake plain = take(QStringLiteral("B"), std::nullopt);
    // Not among the takes handed to the row below, so its id is a link that leads to no take.
    const SongTake removed = take(QStringLiteral("Gone"), TakeIntent::reference);
    SongVersion version;
    version.id = Text::newUuid();
    version.name = QStringLiteral("Chorus lift");
    // The version holds the draft's own document, so the line counts are 0 in each case and only
    // the take part differs.
    version.document = workspace->song()->document;
    version.createdAt = QDateTime::currentDateTimeUtc();

    const struct {
        int number;
        QList<QUuid> linked;
        std::optional<QString> note;
        // Padded to two digits, never cut: 7 gives "07" and 100 stays "100".
        const char* badge;
        // The number of takes comes from the linked ids, found or not: three ids give "3 takes"
        // though one leads nowhere. One id gives the singular, and no ids leave the part out.
        const char* counts;
        // Names only the takes that are found, in the order of the linked ids: keeper, removed,
        // plain gives A and then B, although the row is handed {plain, keeper}.
        const char* labels;  // empty: not shown
    } rows[] = {
        {7,
         {keeper.id, removed.id, plain.id},
         QStringLiteral("Lift holds"),
         "07",
         "0 changed  0 added  0 removed  3 takes",
         "A (keeper) \u00B7 B"},
        {100, {removed.id}, std::nullopt, "100", "0 changed  0 added  0 removed  1 take", ""},
        {1, {}, std::nullopt, "01", "0 changed  0 added  0 removed", ""},
    };
    for (const auto& expected : rows) {
        SCOPED_TRACE(expected.number);
        version.selectedTakeIDs = expected.linked;
        version.decisionNote = expected.note;
        VersionRow row(*workspace, version, expected.number, {plain, keeper}, {});
        EXPECT_EQ(text(&row, "version-badge"), QString::fromUtf8(expected.badge));
        EXPECT_EQ(text(&row, "version-name"), u"Chorus lift");
        EXPECT_EQ(counts(&row), QString::fromUtf8(expected.counts));
        QWidget* labels = control(&row, QStringLiteral("version-take-labels"));
        // The row itself is not shown here, so isVisible would be false in each case. isVisibleTo
        // asks whether the label would appear if the row did. The right side is true when the
        // string has a first character.
        EXPECT_EQ(labels->isVisibleTo(&row), *expected.labels != 0);
        if (*expected.labels) {
            EXPECT_EQ(labels->accessibleName(), QString::fromUtf8(expected.labels));
        }
        auto* note = control<QLabel>(&row, QStringLiteral("version-note"));
        EXPECT_EQ(note->isVisibleTo(&row), expected.note.has_value());
        if (expected.note) {
            EXPECT_EQ(note->text(), *expected.note);
        }
    }
}

TEST_F(VersionsTest, TheDateFollowsTheLocalesOrderAndClock)
{
    // Made in local time and then turned into UTC, so dateText has to convert back, and 14:07 is
    // expected whatever time zone the machine is in.
    const QDateTime at = QDateTime(QDate(2026, 3, 5), QTime(14, 7)).toUTC();
    const QString american = VersionRow::dateText(at, QLocale(QLocale::English, QLocale::UnitedStates));
    // Start and end are checked apart because the space before PM can be a plain or a narrow
    // no-break one, depending on the locale data.
    EXPECT_TRUE(american.startsWith(u"Mar 5, 2026 2:07")) << american.toStdString();
    EXPECT_TRUE(american.endsWith(u"PM")) << american.toStdString();
    EXPECT_EQ(VersionRow::dateText(at, QLocale(QLocale::English, QLocale::UnitedKingdom)), u"5 Mar 2026 14:07");
    // A locale whose short time counts seconds still shows hours and minutes only.
    EXPECT_TRUE(VersionRow::dateText(at, QLocale::c()).endsWith(u" 14:07"))
        << VersionRow::dateText(at, QLocale::c()).toStdString();
}

TEST_F(VersionsTest, UsingAVersionAsTheWorkingDraftSavesItAsTheNextRevision)
{
    const auto workspace = loadedSong();
    const SongVersion version = createVersion(*workspace, QStringLiteral("Before the edit"));
    workspace->updateDocument(editedDraft(workspace->song()->document));
    ASSERT_TRUE(waitForIdle(*workspace));
    // Read only after the edit's own save has ended. Otherwise that save could raise the number
    // too, and the restore would seem to add two.
    const long long revision = workspace->song()->revision;
    VersionsStudioView* view = openVersions(workspace);
    ASSERT_TRUE(view);
    EXPECT_EQ(counts(view->row(version.id)), u"1 changed  1 added  1 removed");

    QTest::mouseClick(control<QPushButton>(view->row(version.id), QStringLiteral("version-use-as-working-draft")),
                      Qt::LeftButton);
    // The change of mode and the save are waited for one after the other, as reaching write mode
    // does not tell that the save is done.
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->mode() == WorkspaceMode::write; }));
    ASSERT_TRUE(waitForIdle(*workspace));
    // Restoring goes forward: the old text is saved under a new number, and the revision does not
    // fall back to that of the version.
    EXPECT_EQ(workspace->song()->revision, revision + 1);
    EXPECT_EQ(workspace->song()->document, version.document);
    EXPECT_EQ(workspace->saveState(), LocalSaveState::saved(revision + 1));

    workspace->setMode(WorkspaceMode::versions);
    // Fetched again, since the view from before the change of mode may not have outlived it.
    view = qobject_cast<VersionsStudioView*>(window->workspace()->modeView());
    ASSERT_TRUE(view);
    VersionRow* restored = view->row(version.id);
    EXPECT_EQ(counts(restored), u"0 changed  0 added  0 removed");
    EXPECT_EQ(control<QLabel>(view, QStringLiteral("working-draft-revision"))->text(),
              QStringLiteral("revision ") + QString::number(revision + 1));
}

// Presses Tab from the focused control until `target` holds the focus, at most `presses` times.
bool tabToVersionControl(QWidget* target, int presses = 60)
{
    // Some widget must hold the focus on entry, because each key is sent to the focus widget. The
    // limit ends the walk if the target is not in the tab order; if the target already has the
    // focus, no key is sent.
    for (int press = 0; press < presses && QApplication::focusWidget() != target; ++press)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}

TEST_F(VersionsTest, AVersionIsSavedComparedAndRestoredByKeyboardAlone)
{
    const auto workspace = loadedSong();
    VersionsStudioView* view = openVersions(workspace);
    ASSERT_NE(view, nullptr);
    window->activateWindow();
    // QApplication::focusWidget is null while none of the application's windows is active, so the
    // focus checks below depend on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    // Name and note typed, Tab on to the create button, Return presses it.
    auto* name = control<QLineEdit>(view, QStringLiteral("version-name-field"));
    name->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(name, QStringLiteral("Demo for Ana"));
    QTest::keyClick(name, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), control(view, QStringLiteral("decision-note-field")));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("The chorus settled"));
    ASSERT_TRUE(tabToVersionControl(control(view, QStringLiteral("create-version"))));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(fixture.waitFor([&] { return !workspace->versions().isEmpty(); }));
    ASSERT_TRUE(waitForIdle(*workspace));
    const SongVersion version = workspace->versions().constFirst();
    EXPECT_EQ(version.name, u"Demo for Ana");
    EXPECT_EQ(version.decisionNote.value_or(QString()), u"The chorus settled");
    // The focus goes to the new version's row.
    VersionRow* row = view->row(version.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), control(row, QStringLiteral("version-compare")));

    // Return in the name field creates the next one, whose row then takes the focus.
    name->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(name, QStringLiteral("Second pass"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->versions().size() == 2; }));
    ASSERT_TRUE(waitForIdle(*workspace));
    // The list has the newest version first, so this is the one just made and the earlier one has
    // moved to second place.
    const SongVersion second = workspace->versions().constFirst();
    EXPECT_EQ(second.name, u"Second pass");
    ASSERT_NE(view->row(second.id), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), control(view->row(second.id), QStringLiteral("version-compare")));
    // Moves the draft away from the saved versions, so the comparison has lines to show and the
    // restore has something to undo.
    workspace->updateDocument(editedDraft(workspace->song()->document));
    ASSERT_TRUE(waitForIdle(*workspace));

    // Tab reaches the first row's Compare; Space opens the comparison, Escape closes it.
    ASSERT_TRUE(tabToVersionControl(control(row, QStringLiteral("version-compare"))));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    auto* sheet = qobject_cast<VersionComparisonSheet*>(presented(window));
    ASSERT_NE(sheet, nullptr);
    // Two rows have a Compare button; this shows that Space reached the one belonging to the first
    // version.
    EXPECT_EQ(sheet->version(), version);
    // The sheet is a window of its own. Until it is active, the focus widget could still be one in
    // the main window, and Escape would go there.
    ASSERT_TRUE(fixture.waitFor([&] { return sheet->isActiveWindow(); }));
    saveScreenshot(sheet, QStringLiteral("compared-by-keyboard"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(fixture.waitFor([&] { return presented(window) == nullptr; }));

    // Tab on to "Use as Working Draft"; Space puts the version back as the working draft.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Looked up again, as the row may have been replaced while the sheet was open.
    row = view->row(version.id);
    ASSERT_NE(row, nullptr);
    control(row, QStringLiteral("version-compare"))->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tabToVersionControl(control(row, QStringLiteral("version-use-as-working-draft"))));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(fixture.waitFor([&] { return workspace->mode() == WorkspaceMode::write; }));
    ASSERT_TRUE(waitForIdle(*workspace));
    EXPECT_EQ(workspace->song()->document, version.document);
    // The restored text takes the keys, from the start of its first line.
    ASSERT_TRUE(fixture.waitFor([&] { return qobject_cast<ZoduzeLyricTextView*>(QApplication::focusWidget()); }));
    // Compared by id, which works because a restored document keeps the line ids of its version.
    EXPECT_EQ(workspace->focusedLineID(), version.document->sections().constFirst().lines.constFirst().id);
}

TEST_F(VersionsTest, AViewerComparesButCannotRestore)
{
    const auto workspace = viewerSong();
    const SongVersion version = createVersion(*workspace, QStringLiteral("Shared mix"));
    VersionsStudioView* view = openVersions(workspace);
    ASSERT_TRUE(view);
    VersionRow* row = view->row(version.id);
    ASSERT_TRUE(row);
    // The button is there but disabled for a viewer, while Compare in the same row still works.
    EXPECT_FALSE(control<QPushButton>(row, QStringLiteral("version-use-as-working-draft"))->isEnabled());
    QTest::mouseClick(control<QPushButton>(row, QStringLiteral("version-compare")), Qt::LeftButton);
    auto* sheet = qobject_cast<VersionComparisonSheet*>(presented(window));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->version(), version);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(fixture.waitFor([&] { return presented(window) == nullptr; }));
    // Closing the sheet must also clear the view's note of which version is being compared, not
    // just remove the window.
    EXPECT_FALSE(view->versionToCompare());
}

}  // namespace
}  // namespace zoduze::testing
