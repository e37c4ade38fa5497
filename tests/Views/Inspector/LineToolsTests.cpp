/*
 * Tests the inspector's line tools through their widgets: stepping, pinning and comparing lines,
 * the rhyme pattern, manual adjustments, decision notes and the last session's summary. A test
 * makes a song with `songWith` and puts its model in a harness, which shows either the whole
 * workspace, where the manuscript's caret leads, or the inspector rail alone, where the test sets
 * the model's focused line itself. It then acts by clicks, keys or model calls and checks both the
 * widgets and the stored song. Tests with a model end by waiting for it to go idle, so that its
 * work is done before the harness goes.
 */
#include "DesignSystem/StudioPalette.h"
#include "InspectorTesting.h"
#include "Persistence/LocalStudioRepository.h"
#include "Views/Common/TypedText.h"
#include "Views/Inspector/DecisionContextView.h"
#include "Views/Inspector/LineComparisonView.h"
#include "Views/Inspector/SectionRhymePatternView.h"
#include "Views/Inspector/WritingAidAdjustmentsView.h"
#include "Views/Inspector/WritingInspectorView.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/SongWindowRoot.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "Views/Workspace/WorkspaceInspector.h"
#include "common/Screenshot.h"
#include "common/ViewTesting.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <utility>

namespace zoduze::testing {
namespace {

// Looks in the first section only. The answer is nullopt both for a line without overrides and for
// an ID that is not there, so callers must pass the ID of an existing line.
std::optional<SongLineWritingAidOverrides> stored(const SongRecord& song, QUuid lineID)
{
    const QList<SongSection> sections = song.document.sections();
    for (const SongLine& line : sections.first().lines)
        if (line.id == lineID) return line.writingAidOverrides;
    return std::nullopt;
}

// The widget once every pending layout has been carried out.
void snapshot(QWidget* widget, const QString& name)
{
    // The null receiver means the requests of all objects are delivered, not just those of
    // `widget`. Other posted events stay queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    saveScreenshot(widget, name);
}

class LineToolsTest : public InspectorTest {
protected:
    // The song's only section, labelled `label`.
    static std::function<void(SongRecord&)> alone(const QString& label)
    {
        // `label` is captured by value because the function runs later, inside `songWith`, when
        // the argument of `alone` is gone.
        return [label](SongRecord& song) {
            const QUuid sectionID = song.document.sections().first().id;
            song.document = SongDocumentEditor::replacingSection(song.document, sectionID,
                                                                 [&](SongSection& section) { section.label = label; });
            // A block that holds no section is dropped as well; the null check must come before
            // the ID is read. With nothing else left, the ends of this section are the ends of the
            // song.
            QList<SongBlock> kept;
            for (const SongBlock& block : song.document.blocks)
                if (block.section() && block.section()->id == sectionID) kept.append(block);
            song.document.blocks = kept;
        };
    }

    static SongLineWritingAidOverrides syllables(long long count)
    {
        // The rhyme values stay unset, so only the syllable count is manual.
        SongLineWritingAidOverrides overrides;
        overrides.syllableCount = count;
        return overrides;
    }
};

// A song window's workspace, its manuscript taking the caret.
struct ShownWorkspace {
    std::unique_ptr<SongWorkspaceView> view;
    // Points into `view`, which owns it, and is valid only as long as the view lives.
    WritingInspectorView* inspector = nullptr;

    explicit ShownWorkspace(SongWorkspaceModel& model)
        : view(std::make_unique<SongWorkspaceView>(model, false, true, true))
    {
        view->resize(1440, 1100);
        view->show();
        view->activateWindow();
        // An EXPECT, because a constructor cannot use the fatal ASSERT macros. A failure is
        // reported and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        inspector = control<WritingInspectorView>(view.get(), QStringLiteral("writing-inspector"));
    }
    // Places the caret through the editing session, as opposed to a click or key. The result says
    // whether it arrived, so callers assert on it before they read the inspector.
    bool caretTo(QUuid lineID)
    {
        view->editingSession().focus(lineID, std::nullopt);
        return caretIsOn(lineID);
    }
    bool caretIsOn(QUuid lineID)
    {
        // The session's context follows the caret with a delay and may be empty at first, so it is
        // polled.
        const bool on = StudioTestFixture::waitFor([&] {
            const auto& context = view->editingSession().context();
            return context && context->lineID == lineID;
        });
        // The inspector shows the caret's new line in the turn after the manuscript's frame.
        QCoreApplication::processEvents();
        return on;
    }
    // Searches by object name within the inspector only. The default type is enough where a test
    // asks just for visibility.
    template <typename T = QWidget>
    T* find(const char* name)
    {
        return control<T>(inspector, QString::fromLatin1(name));
    }
    QString text(const char* name) { return find<QLabel>(name)->text(); }
};

TEST_F(LineToolsTest, NavigationMovesTheCaretAndAPinnedLineIsComparedWithTheFocusedOne)
{
    std::shared_ptr<SongWorkspaceModel> workspace = songWith(
        {QStringLiteral("Hold the light"), QStringLiteral("Down by the water"),
         QStringLiteral("Salt on the window glass"), QStringLiteral("Morning comes"),
         QStringLiteral("Tide in the empty hall")},
        std::nullopt, SongRole::owner, {{2, syllables(10)}, {4, syllables(8)}}, alone(QStringLiteral("Chorus")));
    const QList<QUuid> lines = lineIDs(*workspace);
    ShownWorkspace shown(*workspace);
    auto* previous = shown.find<QPushButton>("previous-line");
    auto* next = shown.find<QPushButton>("next-line");
    auto* pin = shown.find<QPushButton>("pin-line");
    auto* card = shown.find("line-comparison");
    EXPECT_EQ(previous->toolTip(), u"Previous lyric line (Alt+Up)");
    EXPECT_EQ(next->toolTip(), u"Next lyric line (Alt+Down)");
    EXPECT_EQ(previous->accessibleName(), u"Previous line");
    EXPECT_EQ(next->accessibleName(), u"Next line");

    // The ends of the song stop the arrows.
    ASSERT_TRUE(shown.caretTo(lines[0]));
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    ASSERT_TRUE(shown.caretTo(lines[4]));
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());

    // Pin line 3, walk down to line 5: 8 syllables and 5 words against 10 and 5.
    ASSERT_TRUE(shown.caretTo(lines[2]));
    EXPECT_EQ(pin->text(), u"Pin for comparison");
    pin->click();
    EXPECT_EQ(shown.inspector->pinnedLineID(), lines[2]);
    EXPECT_EQ(pin->text(), u"Unpin comparison line");
    EXPECT_FALSE(card->isVisible()) << "the pinned line is the focused one";
    next->click();
    ASSERT_TRUE(shown.caretIsOn(lines[3]));
    next->click();
    ASSERT_TRUE(shown.caretIsOn(lines[4]));
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(pin->text(), u"Pin for comparison");
    EXPECT_EQ(shown.text("comparison-header"), u"Compared with Chorus · line 3");
    EXPECT_EQ(shown.text("comparison-lyric"), u"Salt on the window glass");
    // The difference is focused minus pinned: 8 - 10 gives -2 syllables, and 5 - 5 gives 0 words,
    // shown without a sign.
    EXPECT_EQ(shown.text("comparison-syllables"), u"-2 syllables");
    EXPECT_EQ(shown.text("comparison-words"), u"0 words");
    snapshot(shown.inspector, QStringLiteral("comparison"));

    // Swapped, and then a manual count on the focused line.
    pin->click();
    previous->click();
    ASSERT_TRUE(shown.caretIsOn(lines[3]));
    ASSERT_TRUE(shown.caretTo(lines[2]));
    EXPECT_EQ(shown.text("comparison-syllables"), u"+2 syllables");
    workspace->updateWritingAidOverrides(lines[2],
                                         [](SongLineWritingAidOverrides& overrides) { overrides.syllableCount = 9; });
    // Now 9 - 8, with the singular for one. There is no wait here: the card follows a change of
    // the model at once, unlike a move of the caret.
    EXPECT_EQ(shown.text("comparison-syllables"), u"+1 syllable");

    // Back on the pinned line the card hides and the toggle unpins.
    ASSERT_TRUE(shown.caretTo(lines[4]));
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(pin->text(), u"Unpin comparison line");
    pin->click();
    EXPECT_EQ(shown.inspector->pinnedLineID(), std::nullopt);

    // A pinned line that is deleted hides the card; "Clear" unpins from anywhere.
    pin->click();
    ASSERT_TRUE(shown.caretTo(lines[1]));
    EXPECT_TRUE(card->isVisible());
    shown.find<QPushButton>("comparison-clear")->click();
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(shown.inspector->pinnedLineID(), std::nullopt);
    ASSERT_TRUE(shown.caretTo(lines[4]));
    pin->click();
    ASSERT_TRUE(shown.caretTo(lines[1]));
    const QUuid sectionID = workspace->song()->document.sections().first().id;
    workspace->updateDocument(SongDocumentEditor::replacingSection(
        workspace->song()->document, sectionID, [](SongSection& section) { section.lines.removeLast(); }));
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(pin->text(), u"Pin for comparison");

    // A click on a pattern row takes the caret there, and the highlight follows.
    const QList<RhymePatternRow*> rows = shown.find<SectionRhymePatternView>("section-rhyme-pattern")->rows();
    // Four rows, since the fifth line was just deleted. The rows are fetched only now because the
    // deletion may have replaced them.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[1]->isFocusedLine());
    QTest::mouseClick(rows[3], Qt::LeftButton, {}, rows[3]->rect().center());
    ASSERT_TRUE(shown.caretIsOn(lines[3]));
    EXPECT_TRUE(rows[3]->isFocusedLine());
    EXPECT_FALSE(rows[1]->isFocusedLine());
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(LineToolsTest, APatternRowTakesTheCaretBackToWhereItWasInThatLine)
{
    std::shared_ptr<SongWorkspaceModel> workspace = songWith({QStringLiteral("Hold the light"),
                                                              QStringLiteral("Salt on the window glass"),
                                                              QStringLiteral("Morning comes")});
    const QList<QUuid> lines = lineIDs(*workspace);
    ShownWorkspace shown(*workspace);
    // The caret after "Salt " in the second line, then down a line by keyboard.
    ASSERT_TRUE(shown.view->editingSession().focus(lines[1], LyricTextSelection{5, 0}));
    ASSERT_TRUE(shown.caretIsOn(lines[1]));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(shown.caretIsOn(lines[2]));

    // A click on the second line's row takes the caret back to its place there: what is typed lands there.
    const QList<RhymePatternRow*> rows = shown.find<SectionRhymePatternView>("section-rhyme-pattern")->rows();
    ASSERT_EQ(rows.size(), 3);
    QTest::mouseClick(rows[1], Qt::LeftButton, {}, rows[1]->rect().center());
    ASSERT_TRUE(shown.caretIsOn(lines[1]));
    // The keys go to whatever has the focus, so this also checks that the click gave the keyboard
    // back to the manuscript. A caret at the start of the line would give "sea Salt on the window
    // glass" instead.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("sea "));
    const auto secondLine = [&] {
        return workspace->song()->document.sections().first().lines.at(1).inlineChordText();
    };
    // Typed text reaches the model some time later, so the line is read afresh on each try.
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return secondLine() == u"Salt sea on the window glass"; }))
        << secondLine().toStdString();
    EXPECT_TRUE(waitForIdle(*workspace));
}

// Calls `seen` at the first paint of a widget inside `area` from now on.
class FirstPaintWithin final : public QObject {
public:
    FirstPaintWithin(QWidget& area, std::function<void()> seen)
        : m_area(area)
        , m_seen(std::move(seen))
    {
        // A filter on the application sees the events of all its widgets, so the children of
        // `m_area` need no filters of their own, even those made later.
        qApp->installEventFilter(this);
    }
    ~FirstPaintWithin() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // `isAncestorOf` is false for the area itself, so only a paint of something inside it
        // counts. The type check makes the cast valid. `std::exchange` empties `m_seen` before the
        // call, so a further paint, even one set off by the callback, does not call it again.
        if (m_seen && event->type() == QEvent::Paint && watched->isWidgetType()
            && m_area.isAncestorOf(static_cast<QWidget*>(watched)))
            std::exchange(m_seen, {})();
        // The event goes on to its widget. The callback has therefore run just before the
        // painting, not after it.
        return false;
    }

private:
    QWidget& m_area;
    // Empty once it has been called.
    std::function<void()> m_seen;
};

// The caret going to another line is drawn in the manuscript first: the inspector takes the new line in the turn
// after that frame, so a step of a page waits only for the page.
TEST_F(LineToolsTest, TheCaretsNewLineIsDrawnInTheManuscriptBeforeTheInspectorTakesIt)
{
    std::shared_ptr<SongWorkspaceModel> workspace = songWith(
        {QStringLiteral("Hold the light"), QStringLiteral("Salt on the window glass")});
    const QList<QUuid> lines = lineIDs(*workspace);
    ShownWorkspace shown(*workspace);
    ASSERT_TRUE(shown.caretTo(lines[0]));
    EXPECT_EQ(shown.text("focused-line-number"), u"Line 1");

    // What the inspector showed when the manuscript's first frame after the move was drawn.
    auto* manuscript = control<QWidget>(shown.view.get(), QStringLiteral("manuscript-editor"));
    std::optional<QString> atFrame;
    FirstPaintWithin watch(*manuscript, [&] { atFrame = shown.text("focused-line-number"); });
    // Calls the session directly, since `caretTo` would run events and let the inspector catch up
    // before the next check.
    shown.view->editingSession().focus(lines[1], std::nullopt);
    EXPECT_EQ(shown.text("focused-line-number"), u"Line 1") << "the inspector waits for the frame";
    EXPECT_TRUE(StudioTestFixture::waitFor([&] { return shown.text("focused-line-number") == u"Line 2"; }));
    EXPECT_EQ(atFrame, u"Line 1");
    EXPECT_TRUE(waitForIdle(*workspace));
}

// The inspector rail of a song, shown in the active window: a field being edited holds the keyboard focus
// only there.
struct RailHarness {
    // The order matters: the session and the rail are built from the model, and members are
    // destroyed in reverse, so the rail goes before the session and the model it works on.
    std::shared_ptr<SongWorkspaceModel> workspace;
    LyricEditingSession session;
    WorkspaceInspector rail;

    explicit RailHarness(std::shared_ptr<SongWorkspaceModel> model)
        : workspace(std::move(model))
        , session(workspace->songID())
        , rail(*workspace, session)
    {
        rail.resize(320, 1500);
        rail.show();
        rail.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&rail));
    }
};

TEST_F(LineToolsTest, APatternRowKeepsTheFocusWhileOtherLinesChangeAndAGoneRowHandsItToTheNext)
{
    RailHarness shown(songWith(
        {QStringLiteral("I see the light"), QStringLiteral("you hold the door"), QStringLiteral("a bright night")}));
    SongWorkspaceModel& workspace = *shown.workspace;
    const QList<QUuid> lines = lineIDs(workspace);
    const QUuid sectionID = workspace.song()->document.sections().first().id;
    // No manuscript is shown here, so the focused line is set on the model itself.
    workspace.setFocusedLineID(lines[0]);
    auto* pattern = control<SectionRhymePatternView>(&shown.rail, QStringLiteral("section-rhyme-pattern"));
    ASSERT_EQ(pattern->rows().size(), 3);
    pattern->rows()[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The pointer turns null if the row is destroyed. It can thus tell a row that was kept from a
    // new one put in its place.
    QPointer<RhymePatternRow> focused = pattern->rows()[1];
    ASSERT_EQ(QApplication::focusWidget(), focused.data());

    // Another line rewritten: the focused row is the same and keeps the focus.
    workspace.updateDocument(SongDocumentEditor::replacingLineText(workspace.song()->document, sectionID, lines[0],
                                                                   QStringLiteral("I see the morning")));
    EXPECT_EQ(pattern->rows()[0]->lyricText(), u"I see the morning");
    // Fails if the pattern rebuilt its rows for the change, which would have taken the keyboard
    // focus with them.
    ASSERT_TRUE(focused);
    EXPECT_EQ(pattern->rows()[1], focused.data());
    EXPECT_EQ(QApplication::focusWidget(), focused.data());

    // The focused row's line deleted: the keyboard stays in the pattern, on the row now in its place.
    workspace.updateDocument(SongDocumentEditor::replacingSection(
        workspace.song()->document, sectionID, [](SongSection& section) { section.lines.removeAt(1); }));
    // Carries out deletions put off with `deleteLater`, so the focus is checked when such a row is
    // really gone and not merely on its way out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<RhymePatternRow*> rows = pattern->rows();
    ASSERT_EQ(rows.size(), 2);
    // The third line has moved up to index 1, and the focus must be on its row, not on the first
    // or nowhere.
    EXPECT_EQ(rows[1]->lineID(), lines[2]);
    EXPECT_EQ(QApplication::focusWidget(), rows[1]);
    EXPECT_TRUE(waitForIdle(workspace));
}

TEST_F(LineToolsTest, ThePatternShowsTheSchemeAndEveryLineOfTheSection)
{
    // The first four lines rhyme in turn, light with night and door with floor. The fifth has a
    // letter outside ASCII, the sixth is empty, and the rest bring the section to ten lines, which
    // must all have a row.
    RailHarness shown(songWith({QStringLiteral("I see the light"), QStringLiteral("you hold the door"),
                                QStringLiteral("a bright night"), QStringLiteral("we walk the floor"),
                                QStringLiteral("Café au lait"), QString(), QStringLiteral("seven"),
                                QStringLiteral("eight"), QStringLiteral("nine"), QStringLiteral("ten")}));
    SongWorkspaceModel* workspace = shown.workspace.get();
    WorkspaceInspector& rail = shown.rail;
    const QList<QUuid> lines = lineIDs(*workspace);
    workspace->setFocusedLineID(lines[2]);
    auto* pattern = control<SectionRhymePatternView>(&rail, QStringLiteral("section-rhyme-pattern"));
    const QList<RhymePatternRow*> rows = pattern->rows();
    ASSERT_EQ(rows.size(), 10);
    auto* scheme = control<QLabel>(pattern, QStringLiteral("rhyme-scheme"));
    // Only the first four letters are fixed; those of the later lines are left to the analysis.
    ASSERT_TRUE(scheme->text().startsWith(u"ABAB")) << scheme->text().toStdString();
    // Splitting on an empty string gives single characters and the empty parts at the ends are
    // skipped, so "ABAB" is announced as "A B A B".
    EXPECT_EQ(scheme->accessibleName(),
              QStringLiteral("Rhyme scheme ")
                  + QStringList(scheme->text().split(QString(), Qt::SkipEmptyParts)).join(u' '));

    // `row` counts from 0, while the number shown counts from 1 and is padded to two digits. A
    // null `rhyme` means that the letter is not checked, as for "ten", whose label the test does
    // not fix.
    const struct {
        int row;
        const char* number;
        const char* lyric;
        const char* rhyme;
        bool focused;
    } cases[] = {
        {0, "01", "I see the light", "A", false}, {1, "02", "you hold the door", "B", false},
        {2, "03", "a bright night", "A", true},   {3, "04", "we walk the floor", "B", false},
        {5, "06", "Empty line", "—", false},      {9, "10", "ten", nullptr, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.row);
        RhymePatternRow* shown = rows[row.row];
        EXPECT_EQ(shown->lineID(), lines[row.row]);
        EXPECT_EQ(shown->numberText(), QString::fromLatin1(row.number));
        EXPECT_EQ(shown->lyricText(), QString::fromUtf8(row.lyric));
        if (row.rhyme) {
            EXPECT_EQ(shown->rhymeText(), QString::fromUtf8(row.rhyme));
        }
        EXPECT_EQ(shown->isFocusedLine(), row.focused);
        // The height is the same for an empty line and for the focused one.
        EXPECT_EQ(shown->height(), 29);
    }
    const SongLineAnalysis first = *workspace->lineWritingAidAnalysis(lines[0]);
    // The count is taken from the analysis, so this checks that the row agrees with the model and
    // not what the count is.
    EXPECT_EQ(rows[0]->syllablesText(), QString::number(first.syllables));
    EXPECT_EQ(rows[0]->accessibleName(), QStringLiteral("Line 1, %1 syllables, rhyme A").arg(first.syllables));
    // A letter outside ASCII: no automatic count.
    EXPECT_EQ(rows[4]->syllablesText(), u"—");
    EXPECT_TRUE(rows[4]->accessibleName().startsWith(u"Line 5, automatic English aids unavailable, rhyme "));
    rows[1]->setFocus();
    snapshot(&rail, QStringLiteral("pattern"));

    // Without labels the scheme is empty and every row shows a dash.
    std::shared_ptr<SongWorkspaceModel> unlabelled = songWith({QStringLiteral("1 2"), QStringLiteral("3 4")});
    LyricEditingSession unlabelledSession(unlabelled->songID());
    // Built without the harness: nothing here needs the keyboard focus, so the window is not made
    // active.
    WorkspaceInspector unlabelledRail(*unlabelled, unlabelledSession);
    unlabelledRail.resize(320, 1000);
    unlabelledRail.show();
    unlabelled->setFocusedLineID(lineIDs(*unlabelled).first());
    auto* bare = control<SectionRhymePatternView>(&unlabelledRail, QStringLiteral("section-rhyme-pattern"));
    EXPECT_TRUE(control<QLabel>(bare, QStringLiteral("rhyme-scheme"))->text().isEmpty());
    for (RhymePatternRow* row : bare->rows()) {
        EXPECT_EQ(row->rhymeText(), u"—");
        EXPECT_TRUE(row->accessibleName().endsWith(u", rhyme none"));
    }
    EXPECT_TRUE(waitForIdle(*workspace));
    EXPECT_TRUE(waitForIdle(*unlabelled));
}

// The rail over a song whose first line has the focus, its adjustments open.
struct AdjustmentsHarness : RailHarness {
    QUuid lineID;

    explicit AdjustmentsHarness(std::shared_ptr<SongWorkspaceModel> model)
        : RailHarness(std::move(model))
    {
        // The line is focused before the panel opens, so the fields have a line to show from the
        // start.
        lineID = workspace->song()->document.sections().first().lines.first().id;
        workspace->setFocusedLineID(lineID);
        panel()->setOpen(true);
    }
    WritingAidAdjustmentsView* panel()
    {
        return control<WritingAidAdjustmentsView>(&rail, QStringLiteral("writing-aid-adjustments"));
    }
    QLineEdit* field(const char* name)
    {
        // The name belongs to the widget around the line edit, and the edits inside share the name
        // "field". A search of the rail for "field" alone could return the wrong one.
        return control<QWidget>(&rail, QString::fromLatin1(name))->findChild<QLineEdit*>(QStringLiteral("field"));
    }
    // Reads the model's current song each time, so it tells what was stored and not what a field
    // shows.
    std::optional<SongLineWritingAidOverrides> overrides() const { return stored(*workspace->song(), lineID); }
    // Replaces the field's text in one edit, as a paste does; true when the model was called.
    bool enter(QLineEdit* edit, const QString& text)
    {
        // The spy is set up before the edit and read right after it without running events, so it
        // counts only signals sent during the edit itself.
        QSignalSpy changes(workspace.get(), &SongWorkspaceModel::songChanged);
        edit->setFocus();
        edit->selectAll();
        // `del` removes the selected text, which is how an empty `text` clears the field.
        if (text.isEmpty()) edit->del();
        else edit->insert(text);
        return !changes.isEmpty();
    }
};

TEST_F(LineToolsTest, ManualAdjustmentsStoreTheNormalisedValuesOfTheFocusedLine)
{
    AdjustmentsHarness harness(songWith({QStringLiteral("Hold the light until the morning")}));
    QLineEdit* syllableField = harness.field("manual-syllables");
    QLineEdit* labelField = harness.field("manual-rhyme-label");
    QLineEdit* endingField = harness.field("manual-rhyme-ending");
    auto* reset = control<QPushButton>(&harness.rail, QStringLiteral("reset-automatic-values"));
    // Taken before a manual value exists, so the placeholders can be compared with the automatic
    // results.
    const SongLineAnalysis automatic = *harness.workspace->lineWritingAidAnalysis(harness.lineID);
    EXPECT_EQ(syllableField->placeholderText(), QStringLiteral("Auto %1").arg(automatic.automaticSyllableCount));
    EXPECT_EQ(labelField->placeholderText(), u"Auto A");
    EXPECT_EQ(endingField->placeholderText(), automatic.automaticRhymeEnding.value_or(QStringLiteral("No ending")));
    EXPECT_EQ(syllableField->accessibleName(), u"Manual syllables");
    EXPECT_FALSE(reset->isEnabled());

    // Counts are trimmed and kept within 0 to 200: "250" is stored as 200 and "-5" as 0, while
    // "+7" and "007" both read as 7. Text that is no whole number, such as "1 2" or "12a", does
    // not reach the model, so the 7 from the row before stays.
    const struct {
        const char* typed;
        bool calls;
        std::optional<long long> count;
    } counts[] = {
        // Each accepted row stores another value than the row before it: typing the stored value again
        // changes nothing.
        {"12", true, 12},  {"250", true, 200}, {" 12 ", true, 12}, {"-5", true, 0},  {"+7", true, 7},
        {"1 2", false, 7}, {"12a", false, 7},  {"0", true, 0},     {"007", true, 7},
    };
    for (const auto& row : counts) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(harness.enter(syllableField, QString::fromLatin1(row.typed)), row.calls);
        ASSERT_TRUE(harness.overrides());
        EXPECT_EQ(harness.overrides()->syllableCount, row.count);
    }
    EXPECT_TRUE(reset->isEnabled());
    EXPECT_TRUE(harness.workspace->lineWritingAidAnalysis(harness.lineID)->usesManualSyllables);

    // A label is trimmed, put in capitals and cut to 8 characters: "abcdefghij" becomes
    // "ABCDEFGH". An ending is put in lower case and cut to 32.
    const struct {
        QLineEdit* field;
        QString typed;
        QString kept;
    } texts[] = {
        {labelField, QStringLiteral("ab"), QStringLiteral("AB")},
        {labelField, QStringLiteral(" c "), QStringLiteral("C")},
        {labelField, QStringLiteral("abcdefghij"), QStringLiteral("ABCDEFGH")},
        {endingField, QStringLiteral("IGHT"), QStringLiteral("ight")},
        {endingField, QString(40, QLatin1Char('e')), QString(32, QLatin1Char('e'))},
    };
    for (const auto& row : texts) {
        SCOPED_TRACE(row.typed.toStdString());
        harness.enter(row.field, row.typed);
        const SongLineWritingAidOverrides now = *harness.overrides();
        EXPECT_EQ(row.field == labelField ? now.rhymeLabel : now.rhymeEnding, row.kept);
    }
    // The 7 comes from the last row of the counts and must have lived through five edits of the
    // other two fields.
    EXPECT_EQ(harness.overrides()->syllableCount, 7) << "each field changes only its own value";

    // Typed key by key, an inner space stays; padding shows trimmed once editing ends.
    endingField->setFocus();
    endingField->selectAll();
    QTest::keyClicks(endingField, QStringLiteral(" ight night"));
    EXPECT_EQ(endingField->text(), u" ight night");
    // The stored value is trimmed while the field still shows the leading space. If the field were
    // rewritten at each key, a space typed between two words would vanish before the next letter
    // came.
    EXPECT_EQ(harness.overrides()->rhymeEnding, u"ight night");
    QTest::keyClick(endingField, Qt::Key_Tab);
    EXPECT_EQ(endingField->text(), u"ight night");
    snapshot(&harness.rail, QStringLiteral("adjustments"));

    // The value is saved with the song.
    ASSERT_TRUE(waitForIdle(*harness.workspace));
    // `result()` waits for the repository's answer. The model must be idle first, or the record
    // read could be older than the last edit.
    const std::optional<SongRecord> saved =
        TestAccess::repository(fixture.loadedAppModel())->song(harness.workspace->songID()).result();
    ASSERT_TRUE(saved);
    EXPECT_EQ(stored(*saved, harness.lineID), harness.overrides());

    // Clearing every value leaves no overrides at all; a reset does the same at once.
    for (QLineEdit* edit : {syllableField, labelField, endingField}) harness.enter(edit, QString());
    // The whole optional is gone once the last value is cleared; a structure with three unset
    // values would not equal nullopt.
    EXPECT_EQ(harness.overrides(), std::nullopt);
    EXPECT_FALSE(reset->isEnabled());
    harness.enter(syllableField, QStringLiteral("9"));
    // Two values are set so that one click on the reset has to clear both.
    harness.enter(labelField, QStringLiteral("x"));
    EXPECT_TRUE(reset->isEnabled());
    reset->click();
    EXPECT_EQ(harness.overrides(), std::nullopt);
    EXPECT_FALSE(reset->isEnabled());
    EXPECT_TRUE(syllableField->text().isEmpty());
    EXPECT_TRUE(waitForIdle(*harness.workspace));
}

TEST_F(LineToolsTest, AViewerCannotUseTheAdjustments)
{
    AdjustmentsHarness harness(songWith({QStringLiteral("Hold the light")}, std::nullopt, SongRole::viewer));
    ASSERT_FALSE(harness.workspace->canEdit());
    // The harness has called `setOpen` for the viewer too; the panel stays disabled all the same.
    EXPECT_FALSE(harness.panel()->isEnabled());
    EXPECT_FALSE(control<QPushButton>(harness.panel(), QStringLiteral("manual-adjustments-toggle"))->isEnabled());
    EXPECT_TRUE(waitForIdle(*harness.workspace));
}

// The decision context of a rail.
struct DecisionHarness : RailHarness {
    using RailHarness::RailHarness;
    QPlainTextEdit* field() { return control<QPlainTextEdit>(&rail, QStringLiteral("decision-note-field")); }
    QPushButton* save() { return control<QPushButton>(&rail, QStringLiteral("save-decision-note")); }
    QList<SongDecisionNote> notes() const
    {
        // A song may have no list of notes at all, which counts here as an empty one.
        return workspace->song()->decisionNotes.value_or(QList<SongDecisionNote>{});
    }
    void type(const QString& text)
    {
        // Replaces the whole text in one edit, so a test can call it again without clearing the
        // field first.
        field()->setFocus();
        field()->selectAll();
        field()->insertPlainText(text);
    }
};

SongDecisionNote noteAt(const QString& body, const QDateTime& createdAt)
{
    // The three optional values after the time stay unset, so such a note names no section and no
    // line.
    return SongDecisionNote{QUuid::createUuid(), body, createdAt, std::nullopt, std::nullopt, std::nullopt};
}

TEST_F(LineToolsTest, ADecisionNoteIsStoredTrimmedWithTheModelsFocusAndTheLatestShows)
{
    DecisionHarness harness(songWith({QStringLiteral("Hold the light"), QStringLiteral("Down by the water")}));
    const QList<QUuid> lines = lineIDs(*harness.workspace);
    const QUuid sectionID = harness.workspace->song()->document.sections().first().id;
    EXPECT_FALSE(control<QWidget>(&harness.rail, QStringLiteral("latest-note"))->isVisible());
    EXPECT_EQ(harness.field()->placeholderText(), u"What should you remember next?");
    EXPECT_FALSE(harness.save()->isEnabled());

    // The field grows from two lines to four.
    const int twoLines = harness.field()->height();
    harness.type(QStringLiteral("one\ntwo\nthree"));
    // The height is read straight after the edit, with no events run: the field has to resize as
    // its text changes.
    const int threeLines = harness.field()->height();
    EXPECT_GT(threeLines, twoLines);
    harness.type(QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix"));
    // The step from two lines to three is the height of one line. Six lines may add only one such
    // step to three, which puts the limit at four.
    EXPECT_EQ(harness.field()->height() - threeLines, threeLines - twoLines) << "four lines at the most";

    harness.type(QStringLiteral("   \n  "));
    EXPECT_FALSE(harness.save()->isEnabled()) << "white space only";
    EXPECT_EQ(harness.field()->height(), twoLines);

    // The caret's line is not the one the note records: the model's focus is.
    harness.workspace->setActiveSectionID(sectionID);
    harness.workspace->setFocusedLineID(lines[1]);
    // The session now names the first line and the model the second, so the line stored with the
    // note shows which of the two was used.
    harness.session.updateContext(LyricEditingContext{harness.workspace->songID(), sectionID, lines[0], 1, {0, 0}, {}});
    harness.type(QStringLiteral("  Keep the bridge short  "));
    ASSERT_TRUE(harness.save()->isEnabled());
    harness.save()->click();
    ASSERT_EQ(harness.notes().size(), 1);
    const SongDecisionNote note = harness.notes().first();
    EXPECT_EQ(note.body, u"Keep the bridge short");
    EXPECT_EQ(note.sectionID, sectionID);
    EXPECT_EQ(note.lineID, lines[1]);
    EXPECT_TRUE(harness.field()->toPlainText().isEmpty());
    // The inspector hands out the unsaved text too, so it has to be cleared together with the
    // field.
    EXPECT_TRUE(harness.rail.writingInspector()->decisionNote().isEmpty());
    EXPECT_TRUE(control<QWidget>(&harness.rail, QStringLiteral("latest-note"))->isVisible());
    EXPECT_EQ(control<QLabel>(&harness.rail, QStringLiteral("latest-note-body"))->text(), u"Keep the bridge short");
    EXPECT_EQ(control<QLabel>(&harness.rail, QStringLiteral("latest-note-date"))->text(),
              decisionDateText(note.createdAt));

    harness.type(QString(2500, QLatin1Char('n')));
    harness.save()->click();
    ASSERT_EQ(harness.notes().size(), 2);
    // A body that is too long is accepted and cut: of 2500 characters the first 2000 are kept.
    EXPECT_EQ(harness.notes().last().body, QString(2000, QLatin1Char('n')));
    EXPECT_TRUE(waitForIdle(*harness.workspace));
}

TEST_F(LineToolsTest, TheDateShowsDayMonthAndTimeWithoutYearOrSeconds)
{
    const QDateTime moment(QDate(2026, 3, 7), QTime(14, 5, 33));
    // The locale is passed in so the result does not depend on the machine. The same moment reads
    // 14:05 here and 2:05 PM in the next check, and neither shows 2026 or the 33 seconds.
    EXPECT_EQ(decisionDateText(moment, QLocale(QLocale::English, QLocale::UnitedKingdom)), u"7 Mar, 14:05");
    // Some locale data puts a narrow space before the day period.
    EXPECT_EQ(decisionDateText(moment, QLocale(QLocale::English, QLocale::UnitedStates)).replace(QChar(0x202f), u' '),
              u"Mar 7, 2:05 PM");
}

TEST_F(LineToolsTest, AViewerSeesTheLatestNoteAndOfTwoAtOneTimeTheFirst)
{
    const QDateTime when = QDateTime::currentDateTimeUtc().addDays(-1);
    DecisionHarness harness(
        songWith({QStringLiteral("Hold the light")}, std::nullopt, SongRole::viewer, {}, [&](SongRecord& song) {
            // The latest note is found by its time, and between equal times the first in the list
            // wins. Taking simply the last entry would show "Second of two".
            song.decisionNotes = QList<SongDecisionNote>{noteAt(QStringLiteral("Older"), when.addSecs(-60)),
                                                         noteAt(QStringLiteral("First of two"), when),
                                                         noteAt(QStringLiteral("Second of two"), when)};
        }));
    EXPECT_EQ(control<QLabel>(&harness.rail, QStringLiteral("latest-note-body"))->text(), u"First of two");
    EXPECT_FALSE(harness.field()->isEnabled());
    EXPECT_FALSE(harness.save()->isEnabled());
    EXPECT_TRUE(waitForIdle(*harness.workspace));
}

TEST_F(LineToolsTest, ARefusedNoteStaysInTheFieldAndTheWindowShowsWhy)
{
    std::shared_ptr<SongWorkspaceModel> workspace = songWith(
        {QStringLiteral("Hold the light")}, std::nullopt, SongRole::owner, {}, [](SongRecord& song) {
            QList<SongDecisionNote> notes;
            const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-2);
            // Fills the song up to the limit of 500 by writing the list into the record, so that
            // the next note is the first to be refused. The notes lie one second apart.
            for (int index = 0; index < 500; ++index)
                notes.append(noteAt(QStringLiteral("Note %1").arg(index), start.addSecs(index)));
            song.decisionNotes = notes;
        });
    // Needs the song's whole window, because the message box is looked for on the window and not
    // in the inspector.
    SongWindowRoot* window = fixture.openSong(workspace->songID());
    auto* inspector = control<WritingInspectorView>(window, QStringLiteral("writing-inspector"));
    auto* field = control<QPlainTextEdit>(inspector, QStringLiteral("decision-note-field"));
    field->setFocus();
    field->insertPlainText(QStringLiteral("Try the chorus in D"));
    control<QPushButton>(inspector, QStringLiteral("save-decision-note"))->click();
    ASSERT_TRUE(fixture.waitFor([&] { return presented<QMessageBox>(window) != nullptr; }));
    EXPECT_EQ(presented<QMessageBox>(window)->text(),
              u"This Song already contains 500 decision notes. Preserve a named version before adding more context.");
    EXPECT_EQ(workspace->song()->decisionNotes->size(), 500);
    // The text is kept in the field and in the inspector, so a refusal does not cost the writer
    // the note.
    EXPECT_EQ(field->toPlainText(), u"Try the chorus in D");
    EXPECT_EQ(inspector->decisionNote(), u"Try the chorus in D");
    // Closes the box only after the checks, so nothing is left open when the test ends.
    presented<QMessageBox>(window)->accept();
    EXPECT_TRUE(waitForIdle(*workspace));
}

// A note still in the field as the window closes is no decision of the writer's: it waits in a draft, and the
// song's next window offers it back.
TEST_F(LineToolsTest, AnUnsavedDecisionNoteIsKeptAsADraftForTheNextWindow)
{
    // Held by pointer so that the first rail can be destroyed halfway through. `workspace` shares
    // the model, which lives on for the second rail.
    auto closing = std::make_unique<DecisionHarness>(songWith({QStringLiteral("Hold the light")}));
    const std::shared_ptr<SongWorkspaceModel> workspace = closing->workspace;
    const QString key = DecisionContextView::draftKey(workspace->songID());
    closing->type(QStringLiteral("Check the bridge chords"));
    // This call writes the draft; the key with the song's ID is what lets the next rail find it.
    TypedText::keepUnder(closing->rail);
    EXPECT_TRUE(closing->notes().isEmpty()) << "nothing is added for the writer";
    EXPECT_TRUE(TypedText::hasDraft(key));
    closing.reset();

    // Building the rail is enough to bring the text back, and taking it removes the stored draft,
    // so it is not offered twice.
    DecisionHarness next(workspace);
    EXPECT_EQ(next.field()->toPlainText(), u"Check the bridge chords");
    EXPECT_TRUE(next.save()->isEnabled());
    EXPECT_FALSE(TypedText::hasDraft(key)) << "taken back";

    // Kept again by a quit that did not go through, then added: the draft goes with it.
    TypedText::keepUnder(next.rail);
    // If the draft outlived the added note, the next window would offer the same text again.
    next.save()->click();
    ASSERT_EQ(next.notes().size(), 1);
    EXPECT_FALSE(TypedText::hasDraft(key));
    TypedText::keepUnder(next.rail);
    EXPECT_FALSE(TypedText::hasDraft(key)) << "an empty field keeps nothing";
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(LineToolsTest, TheLatestSessionSummarisesOnlyAnEndedLastSession)
{
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
    const auto session = [&](bool ended, SessionHandoffIntent handoff) {
        SongwritingSession entry;
        entry.id = QUuid::createUuid();
        entry.startedAt = start;
        // Without `endedAt` the session counts as still running.
        if (ended) entry.endedAt = start.addSecs(3600);
        SongwritingSessionSummary summary;
        // Two changed sections and one added section make the "3 sections" checked below. The IDs
        // are random and match no section of the song, so the summary counts IDs and does not look
        // them up.
        summary.changedSectionIDs = {QUuid::createUuid(), QUuid::createUuid()};
        summary.addedSectionIDs = {QUuid::createUuid()};
        summary.recordedTakeIDs = {QUuid::createUuid()};
        summary.intendedHandoff = handoff;
        entry.summary = summary;
        return entry;
    };
    // In the last case an ended session comes before a running one. Nothing may show then: the
    // summary does not fall back to the earlier session.
    const struct {
        const char* name;
        QList<SongwritingSession> sessions;
        bool shown;
        const char* handoff;
    } cases[] = {
        {"ended, undecided", {session(true, SessionHandoffIntent::undecided)}, true, nullptr},
        {"ended, producer pack", {session(true, SessionHandoffIntent::producerPack)}, true, "Producer pack"},
        {"the last one runs", {session(true, SessionHandoffIntent::producerPack), session(false, {})}, false, nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        DecisionHarness harness(songWith({QStringLiteral("Hold the light")}, std::nullopt, SongRole::owner, {},
                                         [&](SongRecord& song) { song.songwritingSessions = row.sessions; }));
        auto* section = control<QWidget>(&harness.rail, QStringLiteral("latest-session"));
        EXPECT_EQ(section->isVisible(), row.shown);
        if (row.shown) {
            EXPECT_EQ(control<QLabel>(section, QStringLiteral("latest-session-sections"))->text(), u"3 sections");
            EXPECT_EQ(control<QLabel>(section, QStringLiteral("latest-session-takes"))->text(), u"1 take");
            // The date is the end of the session, one hour after its start.
            EXPECT_EQ(control<QLabel>(section, QStringLiteral("latest-session-date"))->text(),
                      decisionDateText(start.addSecs(3600)));
            auto* handoff = control<QWidget>(section, QStringLiteral("latest-session-handoff"));
            // An undecided handoff hides its row and leaves the rest of the summary in view.
            EXPECT_EQ(handoff->isVisible(), row.handoff != nullptr);
            if (row.handoff) {
                EXPECT_EQ(handoff->findChild<QLabel*>()->text(), QString::fromLatin1(row.handoff));
                // The unsaved text and the note added next only fill the rail for the picture; no
                // check reads them.
                harness.type(QStringLiteral("Bring the demo"));
                harness.workspace->addDecisionNote(QStringLiteral("Chorus lifts on the last pass"), std::nullopt,
                                                   std::nullopt);
                snapshot(&harness.rail, QStringLiteral("decision-context"));
            }
        }
        // Waits within the loop because each case has its own harness and model, which go at the
        // end of the pass.
        EXPECT_TRUE(waitForIdle(*harness.workspace));
    }
}

}  // namespace
}  // namespace zoduze::testing
