/*
 * Checks the two sheets of the versions screen: one compares a version with the working draft line
 * by line, the other has the writer choose between two conflicting drafts. The comparison tests
 * change the draft through updateDocument and read the sheet through visibleComparisons and
 * through row widgets whose object names end in the line's id. To check which text stands in which
 * column, rows are painted onto a device that records text in place of pixels. The conflict tests
 * store a pair of drafts and mostly open them through the versions view. Where a side is kept,
 * they wait for the sheet to close and the workspace to fall idle before they read the song.
 */
#include "DesignSystem/ContentUnavailableView.h"
#include "Domain/Song/SongDocumentEditor.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Persistence/LocalStudioRepository.h"
#include "VersionsTesting.h"
#include "Views/Versions/ConflictResolutionSheet.h"
#include "Views/Versions/VersionComparisonSheet.h"
#include "common/PageChecks.h"
#include "common/Screenshot.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>

#include <algorithm>

namespace zoduze::testing {
namespace {

// Gives the rows' accessible names in the order of visibleComparisons. Each row must already exist
// to be found by name, and rows are made as they scroll into view, so this suits short lists only.
QStringList spokenRows(const VersionComparisonSheet& sheet)
{
    QStringList spoken;
    for (const SongLineComparison& comparison : sheet.visibleComparisons()) {
        // control takes a non-const parent, hence the cast; here it is only asked for a child.
        const QWidget* row = control(const_cast<VersionComparisonSheet*>(&sheet),
                                     QStringLiteral("comparison-row-") + Text::uuidText(comparison.lineID));
        spoken.append(row->accessibleName());
    }
    return spoken;
}

// A device that keeps each piece of text drawn on it with where it was drawn.
class DrawnTexts final : public QPaintDevice {
public:
    // The position is where the piece starts on its baseline, with the painter's transform
    // applied.
    struct Piece {
        QPointF at;
        QString text;
    };

    explicit DrawnTexts(QSize size)
        : m_size(size)
    {
    }
    // The same engine serves each painter opened on the device, so pieces pile up as long as the
    // device lives. To read one row alone, paint it on a device of its own.
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const QList<Piece>& pieces() const { return m_engine.pieces; }

    // The text drawn from `left` up to `right`, its pieces in reading order joined by spaces.
    QString between(qreal left, qreal right) const
    {
        // Only the start of a piece counts, so one that runs past the right edge is still taken
        // whole. The range includes left and leaves out right, so two columns that share an edge
        // never both claim a piece.
        QList<Piece> inside;
        for (const Piece& piece : m_engine.pieces)
            if (piece.at.x() >= left && piece.at.x() < right) inside.append(piece);
        std::sort(inside.begin(), inside.end(), [](const Piece& a, const Piece& b) {
            // Height comes first, then distance from the left. Pieces at (240, 10), (150, 30) and
            // (200, 10) come out as 200, 240, 150: the upper line from left to right, then the
            // lower one.
            return std::pair(a.at.y(), a.at.x()) < std::pair(b.at.y(), b.at.x());
        });
        QStringList texts;
        // A wrapped line can keep the space it was broken at; with the joining space that would
        // make two.
        for (const Piece& piece : inside) texts.append(piece.text.trimmed());
        return texts.join(u' ');
    }

protected:
    // Qt asks for these values when it paints and lays out text. Equal logical and physical
    // resolution and a pixel ratio of 1 keep one unit on the device equal to one unit in the
    // widget, so the recorded positions can be compared with the row's width.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        // This value is the pixel ratio multiplied by a fixed scale, to carry fractions in an int.
        // A ratio of 1 is therefore the scale itself, not 1.
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return QPaintDevice::metric(metric);
        }
    }

private:
    struct Engine final : QPaintEngine {
        // Claims every feature, so QPainter passes drawing on as it is. For a feature an engine
        // lacks it may emulate the drawing, and text could then arrive as something other than
        // text items.
        Engine()
            : QPaintEngine(AllFeatures)
        {
        }
        // Must return true, or the painter would not become active and nothing would be recorded.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        // Pictures and shapes are dropped, as only text is wanted. This method is pure virtual in
        // QPaintEngine, so it has to be here even when empty.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            // Items come in the painter's current coordinates. Mapping them makes pieces
            // comparable when the painter was moved between one text and the next.
            pieces.append({painter()->transform().map(at), item.text()});
        }
        // User is the first type number left to engines that are not part of Qt.
        Type type() const override { return User; }
        QList<Piece> pieces;
    };
    QSize m_size;
    // Mutable because paintEngine is const in QPaintDevice, while the engine has to collect pieces
    // as it draws.
    mutable Engine m_engine;
};

TEST_F(VersionsTest, TheComparisonListsEachKindOfChangeWithUnchangedLinesHiddenAtFirst)
{
    const auto workspace = loadedSong();
    const SongVersion version = createVersion(*workspace, QStringLiteral("Settled verse"));
    // Against the version: the first verse line's chord changes, the last verse line moves to the chorus with
    // its text, a line is added to the verse and the chorus loses its own line.
    const QList<SongSection> sections = workspace->song()->document.sections();
    // A copy that keeps the line's id. The verse must have exactly three lines, so that index 2
    // and the removeLast below mean the same line; otherwise this line would stand in both
    // sections and another would be lost.
    const SongLine moved = sections[0].lines[2];
    ZoduzeSongDocumentV1 draft = SongDocumentEditor::replacingLineText(workspace->song()->document, sections[0].id,
                                                                       sections[0].lines[0].id,
                                                                       QStringLiteral("[D]Salt on the [G]window"));
    draft = SongDocumentEditor::replacingSection(draft, sections[0].id, [](SongSection& section) {
        // Removal comes before the append; the other way round, the new line would be the one
        // taken away again.
        section.lines.removeLast();
        section.lines.append(SongLine::make(
            Text::newUuid(), {SongSegment{Text::newUuid(), std::nullopt, QStringLiteral("A brand new line")}}));
    });
    // Puts the moved line in place of all the chorus had. Counted against the version, the
    // recoloured chord is the change, the new verse line the addition and the chorus's own line
    // the removal. The moved line keeps its id and text and so counts as none of these.
    draft = SongDocumentEditor::replacingSection(draft, sections[1].id,
                                                 [&](SongSection& section) { section.lines = {moved}; });
    workspace->updateDocument(draft);

    VersionComparisonSheet sheet(*workspace, version);
    EXPECT_EQ(sheet.size(), VersionComparisonSheet::sheetSize);
    auto* showsUnchanged = control<QCheckBox>(&sheet, QStringLiteral("show-unchanged-lines"));
    auto* counts = control<QLabel>(&sheet, QStringLiteral("comparison-counts"));
    EXPECT_FALSE(showsUnchanged->isChecked());
    EXPECT_EQ(counts->text(), u"1 changed \u00B7 1 added \u00B7 1 removed");
    // The working draft's lines in its order, then what only the version holds.
    EXPECT_EQ(spokenRows(sheet),
              (QStringList{QStringLiteral("changed line in Verse 1"), QStringLiteral("added line in Verse 1"),
                           QStringLiteral("removed line in Chorus")}));
    // The order just checked puts the added line at index 1 and the removed one at index 2.
    const QWidget* added = control(
        &sheet, QStringLiteral("comparison-row-") + Text::uuidText(sheet.visibleComparisons()[1].lineID));
    // The description gives the version's side first and the draft's second, so the words for a
    // missing side open it for an added line and close it for a removed one.
    EXPECT_TRUE(added->accessibleDescription().startsWith(u"Not in named version"))
        << added->accessibleDescription().toStdString();
    const QWidget* removed = control(
        &sheet, QStringLiteral("comparison-row-") + Text::uuidText(sheet.visibleComparisons()[2].lineID));
    EXPECT_TRUE(removed->accessibleDescription().endsWith(u"Removed from working draft"));

    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    // Delivers the layout requests still waiting, so the rows have their final sizes before they
    // are measured and painted.
    QCoreApplication::sendPostedEvents();
    // Each row draws the named version's text under the version's heading and the working draft's under the
    // draft's, side by side, right of the kind of change.
    const QWidget* versionHeading = control(&sheet, QStringLiteral("comparison-version-heading"));
    EXPECT_EQ(qobject_cast<const QLabel*>(versionHeading)->text(), u"SETTLED VERSE");
    const QString missingInVersion = QStringLiteral("Not in named version");
    const QString missingInDraft = QStringLiteral("Removed from working draft");
    for (const SongLineComparison& comparison : sheet.visibleComparisons()) {
        SCOPED_TRACE(rawValue(comparison.kind).toStdString());
        auto* row = control(&sheet, QStringLiteral("comparison-row-") + Text::uuidText(comparison.lineID));
        // A new device for each row, since pieces from an earlier row would otherwise be read as
        // part of this one.
        DrawnTexts drawn(row->size());
        row->render(&drawn);
        // The two text columns share what is right of the kind and section, which end before x = 140.
        const qreal middle = 140 + (row->width() - 140 - 14) / 2.0;
        // For a row 694 wide, middle is 140 + 540 / 2 = 410: pieces starting from 140 to just
        // under 410 belong to the version, later ones to the draft. Text that wraps is drawn in
        // several pieces, which are joined by single spaces; simplified brings the expected text
        // to the same form.
        EXPECT_EQ(drawn.between(140, middle), comparison.beforeText.value_or(missingInVersion).simplified());
        EXPECT_EQ(drawn.between(middle, row->width()), comparison.afterText.value_or(missingInDraft).simplified());
    }
    // By keyboard: Done, the filter and every row are named stops with their focus shown.
    expectFocusWalk(&sheet, control(&sheet, QStringLiteral("comparison-done")));
    control(&sheet, QStringLiteral("comparison-row-") + Text::uuidText(sheet.visibleComparisons()[0].lineID))
        ->setFocus(Qt::TabFocusReason);
    saveScreenshot(&sheet, QStringLiteral("row-focused"));
    // Both texts must be present before they are compared. A missing text also differs from a
    // present one, so the inequality alone would not prove that this is a changed line.
    ASSERT_TRUE(sheet.visibleComparisons()[0].beforeText && sheet.visibleComparisons()[0].afterText);
    EXPECT_NE(sheet.visibleComparisons()[0].beforeText, sheet.visibleComparisons()[0].afterText);

    showsUnchanged->click();
    // The filter changes which rows are listed, not the counts.
    EXPECT_EQ(counts->text(), u"1 changed \u00B7 1 added \u00B7 1 removed");
    // The moved line is listed under Chorus, where the draft now has it, and as unchanged. The
    // removed line still comes last, because it has no place in the draft.
    EXPECT_EQ(spokenRows(sheet),
              (QStringList{QStringLiteral("changed line in Verse 1"), QStringLiteral("unchanged line in Verse 1"),
                           QStringLiteral("added line in Verse 1"), QStringLiteral("unchanged line in Chorus"),
                           QStringLiteral("removed line in Chorus")}));
    EXPECT_EQ(sheet.visibleComparisons()[3].lineID, moved.id);
    saveScreenshot(&sheet, QStringLiteral("all-kinds"));
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(VersionsTest, WithoutASongTheVersionIsComparedWithItself)
{
    // No song is stored under this new id, so loading ends without one.
    const auto workspace = fixture.workspaceModel(Text::newUuid());
    ASSERT_TRUE(fixture.waitFor([&] { return !workspace->isLoading(); }));
    ASSERT_FALSE(workspace->song());
    SongVersion version;
    version.id = Text::newUuid();
    version.name = QStringLiteral("Orphan");
    version.document = ChordPro::parse(verseAndChorus).document;
    VersionComparisonSheet sheet(*workspace, version);
    EXPECT_EQ(control<QLabel>(&sheet, QStringLiteral("comparison-counts"))->text(),
              u"0 changed \u00B7 0 added \u00B7 0 removed");
    // Comparing the version with itself leaves only unchanged lines, and these are hidden at
    // first, so the list is empty and the notice takes its place.
    EXPECT_TRUE(sheet.visibleComparisons().isEmpty());
    auto* empty = control<ContentUnavailableView>(&sheet, QStringLiteral("comparison-empty"));
    EXPECT_TRUE(empty->isVisibleTo(&sheet));
    EXPECT_EQ(empty->title(), u"No lyric or chord changes");
    control<QCheckBox>(&sheet, QStringLiteral("show-unchanged-lines"))->click();
    // The parsed text has four lines, all unchanged. The notice goes as soon as rows are listed,
    // even though there are still no changes.
    EXPECT_EQ(sheet.visibleComparisons().size(), 4);
    EXPECT_FALSE(empty->isVisibleTo(&sheet));
}

TEST_F(VersionsTest, ComparisonRowsAreMadeAsTheyScrollIntoView)
{
    QString text = QStringLiteral("{start_of_verse: Long}\n");
    // Lines that wrap in a row of the hint's width and not in the sheet's.
    for (int line = 0; line < 300; ++line) text += QStringLiteral("Line %1 of the harbour at evening\n").arg(line);
    text += QStringLiteral("{end_of_verse}\n");
    const auto workspace = loadedSong(text);
    VersionComparisonSheet sheet(*workspace, createVersion(*workspace, QStringLiteral("Long")));
    // All 300 lines are the same on both sides, so without this click there would be no rows to
    // make.
    control<QCheckBox>(&sheet, QStringLiteral("show-unchanged-lines"))->click();
    sheet.show();
    ASSERT_EQ(sheet.visibleComparisons().size(), 300);
    // Some rows must still be unmade at this point, or the scrolling below would prove nothing.
    EXPECT_LT(sheet.builtRowCount(), 300);
    auto* list = control<QScrollArea>(&sheet, QStringLiteral("comparison-list"));
    QScrollBar* scroll = list->verticalScrollBar();
    // Each step makes the rows of two screens more below the view, and not many more: a step that made more
    // would make the next one longer still.
    const int screen = std::max(sheet.height(), list->viewport()->height());
    // Each step jumps to the present end of the list; rows made there push the end further down
    // for the next step. The limit of 100 stops a list that no longer grows, which the last check
    // then reports.
    for (int step = 0; step < 100 && sheet.builtRowCount() < 300; ++step) {
        scroll->setValue(scroll->maximum());
        // Runs the work that scrolling has set off. Without it the count and the maximum below
        // would still be the old ones.
        QApplication::processEvents();
        if (sheet.builtRowCount() < 300) {
            // The view stays where the old end was, so this distance is what the step added below
            // it. With a screen of 700 it has to stay under 2 * 700 + 300 = 1700. It is not
            // checked once all rows are made.
            EXPECT_LT(scroll->maximum() - scroll->value(), 2 * screen + 300) << step;
        }
    }
    EXPECT_EQ(sheet.builtRowCount(), 300);
}

TEST_F(VersionsTest, TheFocusedComparisonLineKeepsItsRowAndFocusWhileTheWorkingDraftChanges)
{
    const auto workspace = loadedSong();
    const SongVersion version = createVersion(*workspace, QStringLiteral("Settled"));
    const SongSection verse = workspace->song()->document.sections().first();
    // Makes the first verse line the only difference, so it alone has a row at first.
    workspace->updateDocument(SongDocumentEditor::replacingLineText(workspace->song()->document, verse.id,
                                                                    verse.lines[0].id, QStringLiteral("Salt")));
    VersionComparisonSheet sheet(*workspace, version);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    const QString changedRow = QStringLiteral("comparison-row-") + Text::uuidText(verse.lines[0].id);
    control(&sheet, QStringLiteral("comparison-done"))->setFocus(Qt::TabFocusReason);
    // Walks there by Tab, as a reader would; five presses are the limit if the row is not reached,
    // and the check below then stops the test.
    for (int press = 0; press < 5 && QApplication::focusWidget()->objectName() != changedRow; ++press)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // A QPointer turns null when its widget is destroyed, so a row that was deleted and made anew
    // is noticed even if the new one has the same name.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    ASSERT_EQ(focused->objectName(), changedRow);

    // Another line changes in the working draft while the writer reads the first.
    workspace->updateDocument(SongDocumentEditor::replacingLineText(workspace->song()->document, verse.id,
                                                                    verse.lines[1].id, QStringLiteral("Tide")));
    ASSERT_TRUE(fixture.waitFor([&] { return sheet.visibleComparisons().size() == 2; }));
    // Widgets given up with deleteLater die only when this event is delivered. Without it, a row
    // already marked for deletion would still look alive in the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(focused.isNull());
    // It must be the same object, not merely a row with the same name.
    EXPECT_EQ(control(&sheet, changedRow), focused.data());
    EXPECT_TRUE(focused->hasFocus());
    EXPECT_EQ(spokenRows(sheet),
              (QStringList{QStringLiteral("changed line in Verse 1"), QStringLiteral("changed line in Verse 1")}));
    EXPECT_TRUE(waitForIdle(*workspace));
}

// One run of the test below: the object name of the button to press, and whether the writer's own
// document or the cloud's must win.
struct KeepCase {
    const char* button;
    bool keepsMine;
};

TEST_F(VersionsTest, EachKeepButtonMakesItsDraftTheWorkingCopyOnce)
{
    const QString mine = QStringLiteral("{start_of_verse: Verse}\nMy offline line\n{end_of_verse}\n");
    // The two texts have no section or line in common, so a document mixed from both would equal
    // neither.
    const QString cloud = QStringLiteral(
        "{title: Cloud}\n{key: G}\n{start_of_chorus: Chorus}\n[G]The cloud line\n{end_of_chorus}\n");
    for (const KeepCase& keep : {KeepCase{"keep-my-draft", true}, KeepCase{"keep-cloud-draft", false}}) {
        SCOPED_TRACE(keep.button);
        // Each button gets a workspace and a stored conflict of its own, because resolving removes
        // the conflict.
        const auto workspace = loadedSong();
        // The last argument is the number of conflicts, which the footer is expected to repeat.
        const ConflictDraft draft = storeConflict(*workspace, mine, cloud, 3);
        const auto [view, sheet] = presentConflict(workspace, draft);
        ASSERT_TRUE(view && sheet);
        EXPECT_EQ(sheet->size(), ConflictResolutionSheet::sheetSize);
        // The conflict holds no title change here, so the expected text is made without a title at
        // its head.
        EXPECT_EQ(control<QPlainTextEdit>(sheet, QStringLiteral("conflict-local-text"))->toPlainText(),
                  SongDocumentLogic::plainText(draft.localDocument, std::nullopt));
        EXPECT_EQ(control<QPlainTextEdit>(sheet, QStringLiteral("conflict-remote-text"))->toPlainText(),
                  SongDocumentLogic::plainText(draft.remoteDocument, std::nullopt));
        EXPECT_TRUE(control<QPlainTextEdit>(sheet, QStringLiteral("conflict-local-text"))->isReadOnly());
        EXPECT_EQ(control<QLabel>(sheet, QStringLiteral("conflict-footer"))->text(),
                  u"3 overlapping edits require a decision.");
        if (keep.keepsMine) saveScreenshot(sheet, QStringLiteral("sheet"));

        auto* button = control<QPushButton>(sheet, QString::fromLatin1(keep.button));
        QTest::mouseClick(button, Qt::LeftButton);
        // Read right after the click, before anything is waited for: the sheet has to lock itself
        // within the click, not when the save comes back.
        EXPECT_TRUE(sheet->isResolving());
        EXPECT_FALSE(button->isEnabled());
        // In the second run this is the button that was not pressed, so keeping one draft has to
        // lock the other choice too.
        EXPECT_FALSE(control<QPushButton>(sheet, QStringLiteral("keep-my-draft"))->isEnabled());
        // A second press, even straight through the sheet, starts nothing.
        sheet->resolve(keep.keepsMine ? draft.remoteDocument : draft.localDocument);
        // The sheet may be gone once nothing is presented, so it is not used after this.
        ASSERT_TRUE(fixture.waitFor([&] { return presented(window) == nullptr; }));
        ASSERT_TRUE(waitForIdle(*workspace));
        // The extra resolve call above asked for the opposite document. Had it been carried out,
        // that one could be found here.
        EXPECT_EQ(workspace->song()->document, keep.keepsMine ? draft.localDocument : draft.remoteDocument);
        EXPECT_TRUE(workspace->conflicts().isEmpty());
        EXPECT_FALSE(control(view, QStringLiteral("conflict-section"))->isVisible());
        EXPECT_FALSE(view->conflictToResolve());
        // Clears the screen before the next run presents a view and a sheet of its own.
        window->hide();
    }
}

TEST_F(VersionsTest, ATitleBothSidesChangedHeadsEachDraftAndGoesWithTheSideKept)
{
    const auto workspace = loadedSong();
    // Both sides get the same text and no conflicts, so the title added below is all that
    // separates them.
    ConflictDraft draft = storeConflict(*workspace, verseAndChorus, verseAndChorus, 0);
    // The writer's value comes first and the cloud's second; the sheet takes the title over each
    // draft from here.
    draft.conflicts.append(MergeConflict{Text::newUuid(), MergeConflictKind::metadata, workspace->songID(),
                                         std::nullopt, QStringLiteral("My title"), QStringLiteral("Their title")});
    // Stores the draft again now that it has the title conflict. The write has to finish before
    // the load that follows, or the workspace could still read the draft without it.
    TestAccess::repository(fixture.loadedAppModel())->saveConflict(draft).waitForFinished();
    StudioTestFixture::run(workspace->load());
    const auto [view, sheet] = presentConflict(workspace, draft);
    ASSERT_TRUE(view && sheet);
    EXPECT_EQ(control<QPlainTextEdit>(sheet, QStringLiteral("conflict-local-text"))->toPlainText(),
              SongDocumentLogic::plainText(draft.localDocument, QStringLiteral("My title")));
    EXPECT_EQ(control<QPlainTextEdit>(sheet, QStringLiteral("conflict-remote-text"))->toPlainText(),
              SongDocumentLogic::plainText(draft.remoteDocument, QStringLiteral("Their title")));
    saveScreenshot(sheet, QStringLiteral("title-conflict"));

    QTest::mouseClick(control<QPushButton>(sheet, QStringLiteral("keep-cloud-draft")), Qt::LeftButton);
    ASSERT_TRUE(fixture.waitFor([&] { return presented(window) == nullptr; }));
    ASSERT_TRUE(waitForIdle(*workspace));
    // The two documents are alike, so only the title can tell which side was kept.
    EXPECT_EQ(workspace->song()->title, QStringLiteral("Their title"));
    EXPECT_TRUE(workspace->conflicts().isEmpty());
    window->hide();
}

TEST_F(VersionsTest, TheConflictSheetIsReadInOrderByKeyboardAndEscLeavesTheConflict)
{
    const auto workspace = loadedSong();
    const ConflictDraft draft = storeConflict(*workspace, verseAndChorus, verseAndChorus, 2);
    const auto [view, sheet] = presentConflict(workspace, draft);
    ASSERT_TRUE(view && sheet);
    sheet->activateWindow();
    // Keys and focus mean something only in the active window, and the sheet is a window of its
    // own.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));

    // It opens on the writer's own draft, to be read, and no key resolves it by accident; Tab then goes as
    // the sheet reads: Cancel in the header, the two drafts with the divider between them, the two choices.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"conflict-local-text");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->isResolving());
    // A splitter has a handle for each of its widgets, and the one at index 0 stays hidden, so
    // handle 1 is the divider between the two drafts.
    const QList<QWidget*> reading{control(sheet, QStringLiteral("conflict-cancel")),
                                  control(sheet, QStringLiteral("conflict-local-text")),
                                  control<QSplitter>(sheet, QStringLiteral("conflict-columns"))->handle(1),
                                  control(sheet, QStringLiteral("conflict-remote-text")),
                                  control(sheet, QStringLiteral("keep-cloud-draft")),
                                  control(sheet, QStringLiteral("keep-my-draft"))};
    QList<QWidget*> order;
    reading.first()->setFocus(Qt::TabFocusReason);
    for (qsizetype step = 0; step < reading.size(); ++step) {
        // The focus is noted before each Tab, so the list starts with Cancel, and where the sixth
        // Tab leads is not recorded.
        order.append(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, reading);
    expectFocusWalk(sheet, control(sheet, QStringLiteral("conflict-cancel")));
    // The draft's text box is announced as editable text although it is read-only: the role tells
    // the kind of control, not whether it can be changed.
    for (const auto& [name, role] :
         {std::pair{"conflict-local-text", QAccessible::EditableText}, std::pair{"keep-my-draft", QAccessible::Button},
          std::pair{"conflict-cancel", QAccessible::Button}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(control(sheet, QString::fromLatin1(name)))->role(), role);
    }

    // Sent to a text box and not to the sheet itself, to show that the box lets Escape through.
    QTest::keyClick(control(sheet, QStringLiteral("conflict-remote-text")), Qt::Key_Escape);
    ASSERT_TRUE(fixture.waitFor([&] { return presented(window) == nullptr; }));
    // Leaving by Escape decides nothing: the conflict stays stored, and only the view's note of
    // which one to resolve is cleared.
    EXPECT_EQ(workspace->conflicts().size(), 1);
    EXPECT_FALSE(view->conflictToResolve());
}

TEST_F(VersionsTest, TheConflictSheetCountsEveryConflictAndAViewerCannotKeepEitherDraft)
{
    // The number goes into one fixed sentence, with no singular form for 1.
    for (const auto& [count, text] : {std::pair{0, "0 overlapping edits require a decision."},
                                      std::pair{1, "1 overlapping edits require a decision."},
                                      std::pair{3, "3 overlapping edits require a decision."}})
        EXPECT_EQ(ConflictResolutionSheet::footerText(count), QString::fromUtf8(text));

    const auto workspace = viewerSong();
    const ConflictDraft draft = storeConflict(*workspace, verseAndChorus, verseAndChorus, 1);
    // Made directly and not through the view, as only the sheet's own state matters here; it is
    // never shown.
    ConflictResolutionSheet sheet(*workspace, draft);
    EXPECT_FALSE(control<QPushButton>(&sheet, QStringLiteral("keep-my-draft"))->isEnabled());
    EXPECT_FALSE(control<QPushButton>(&sheet, QStringLiteral("keep-cloud-draft"))->isEnabled());
    EXPECT_TRUE(control<QPushButton>(&sheet, QStringLiteral("conflict-cancel"))->isEnabled());
    // Goes past the disabled buttons: resolve itself has to turn a viewer away.
    sheet.resolve(draft.localDocument);
    EXPECT_FALSE(sheet.isResolving());
    // Waits before counting, so that a save started in spite of the refusal would have had time to
    // remove the conflict.
    ASSERT_TRUE(waitForIdle(*workspace));
    EXPECT_EQ(workspace->conflicts().size(), 1);
}

}  // namespace
}  // namespace zoduze::testing
