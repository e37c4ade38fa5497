/*
 * Tests the writing inspector: its chord builder, the guide to the focused line and the latest
 * session panel. Input comes from two sides, the workspace model with its document, key and
 * focused line, and the editing session with its caret and chord token; results are read from the
 * inspector and from widgets found by object name. One test opens the whole workspace view, so
 * that a mouse click moves the caret. Visibility checks need the rail shown first, since a child
 * of a hidden window does not count as visible.
 */
#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioPalette.h"
#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongDocumentEditor.h"
#include "InspectorTesting.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "Views/Inspector/ChordWorkbenchView.h"
#include "Views/Inspector/InspectorEmptyState.h"
#include "Views/Inspector/InspectorNotice.h"
#include "Views/Inspector/ScaleChordButton.h"
#include "Views/Inspector/WritingInspectorView.h"
#include "Views/Inspector/WritingMetric.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "Views/Workspace/ManuscriptEditorView.h"
#include "Views/Workspace/SongWorkspaceView.h"
#include "Views/Workspace/WorkspaceInspector.h"
#include "common/LayoutRequests.h"
#include "common/Screenshot.h"
#include "common/StudioTestFixture.h"
#include "common/ViewTesting.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

// Adds nothing to InspectorTest but a suite name of its own for the tests below.
class WritingInspectorTest : public InspectorTest {};

TEST_F(WritingInspectorTest, TheBuilderRootFollowsTheSongKeyFromTheFirstShow)
{
    std::shared_ptr<SongWorkspaceModel> workspace = songWith({QStringLiteral("Hold the light")});
    LyricEditingSession session(workspace->songID());
    WorkspaceInspector rail(*workspace, session);
    rail.resize(320, 700);
    rail.show();
    WritingInspectorView* inspector = rail.writingInspector();
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(inspector->builderRoot(), u"C") << "no key keeps the first root";

    // The steps run in order on one inspector and carry its state along. "B♭ major" gives Bb, with
    // the flat sign written as a plain b; the unreadable key and the missing key after it both
    // keep that Bb, and "Eb" then replaces it.
    const struct {
        std::optional<const char*> key;
        const char* root;
    } steps[] = {
        {"Am", "A"}, {"F#m", "F#"}, {"B♭ major", "Bb"}, {"not a key", "Bb"}, {std::nullopt, "Bb"}, {"Eb", "Eb"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key.value_or("no key"));
        changeKey(*workspace, step.key ? std::optional(QString::fromUtf8(*step.key)) : std::nullopt);
        EXPECT_EQ(inspector->builderRoot(), QString::fromUtf8(step.root));
        // Only the root follows the key: "Am" sets A but leaves the quality major, and the bass
        // stays empty.
        EXPECT_EQ(inspector->builderQuality(), ChordQuality::major);
        EXPECT_TRUE(inspector->builderBass().isEmpty());
    }

    // A new inspector reads the key when it is first shown, not before.
    std::shared_ptr<SongWorkspaceModel> keyed = songWith({QStringLiteral("Hold the light")}, QStringLiteral("F#m"));
    LyricEditingSession keyedSession(keyed->songID());
    WorkspaceInspector hidden(*keyed, keyedSession);
    EXPECT_EQ(hidden.writingInspector()->builderRoot(), u"C");
    hidden.resize(320, 700);
    hidden.show();
    // No events are processed after show(), so the key has to be read while the inspector is being
    // shown, not in a later turn.
    EXPECT_EQ(hidden.writingInspector()->builderRoot(), u"F#");
    EXPECT_TRUE(waitForIdle(*workspace));
    EXPECT_TRUE(waitForIdle(*keyed));
}

TEST_F(WritingInspectorTest, AChangedChordTokenUnderTheCaretLoadsTheBuilder)
{
    std::shared_ptr<SongWorkspaceModel> workspace = songWith({QStringLiteral("[Am7/G]Hold the [C7b9]light")});
    const QUuid sectionID = workspace->song()->document.sections().first().id;
    const QUuid lineID = lineIDs(*workspace).first();
    LyricEditingSession session(workspace->songID());
    // Publishes a caret through the session as an empty selection at the given place, together
    // with the chord token around it or none.
    const auto caret = [&](long long location, std::optional<SelectedChordToken> token) {
        session.updateContext(
            LyricEditingContext{workspace->songID(), sectionID, lineID, 1, {location, 0}, std::move(token)});
    };
    // Ranges are start and length in the line's text, brackets included. "[Am7/G]" takes
    // characters 0 to 6 and "Hold the " 7 to 15, so "[C7b9]" starts at 16 and is 6 long. The
    // token's text leaves the brackets out.
    const SelectedChordToken slash{{0, 7}, QStringLiteral("Am7/G")};
    const SelectedChordToken custom{{16, 6}, QStringLiteral("C7b9")};
    // A token already selected when the inspector is made is not applied.
    caret(2, slash);
    // The rail is made with the caret already inside the slash chord, so that token is where it
    // starts from and the builder stays at C major.
    WorkspaceInspector rail(*workspace, session);
    rail.resize(320, 700);
    rail.show();
    WritingInspectorView* inspector = rail.writingInspector();
    EXPECT_EQ(inspector->builderRoot(), u"C");
    EXPECT_EQ(inspector->builderQuality(), ChordQuality::major);
    // The caret moves inside the same token: nothing changed.
    caret(3, slash);
    EXPECT_EQ(inspector->builderRoot(), u"C");

    // The order matters. The caret first leaves the slash chord, so that coming back to it counts
    // as a change. From then on each row keeps what the one before it loaded, because leaving a
    // token resets nothing.
    const struct {
        const char* step;
        long long location;
        std::optional<SelectedChordToken> token;
        const char* root;
        ChordQuality quality;
        const char* bass;
        // Takes the whole chord text when the root is loaded but the quality is not. "C7b9" sets
        // the root C, clears the bass G, keeps minor7 from the slash chord and lands here as
        // written.
        const char* typed;
    } steps[] = {
        {"out of the token", 10, std::nullopt, "C", ChordQuality::major, "", ""},
        {"[Am7/G]", 2, slash, "A", ChordQuality::minor7, "G", ""},
        {"[C7b9] keeps the quality", 18, custom, "C", ChordQuality::minor7, "", "C7b9"},
        {"out again", 10, std::nullopt, "C", ChordQuality::minor7, "", "C7b9"},
        {"a token that does not parse", 1, SelectedChordToken{{0, 4}, QStringLiteral("H#x")}, "C", ChordQuality::minor7,
         "", "C7b9"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        // In the last step "H#x" cannot be read as a chord, so the root, quality, bass and typed
        // text all stay as "C7b9" left them.
        caret(step.location, step.token);
        EXPECT_EQ(inspector->builderRoot(), QString::fromUtf8(step.root));
        EXPECT_EQ(inspector->builderQuality(), step.quality);
        EXPECT_EQ(inspector->builderBass(), QString::fromUtf8(step.bass));
        EXPECT_EQ(inspector->typedChord(), QString::fromUtf8(step.typed));
    }
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(WritingInspectorTest, TheFocusedLineIsTheCaretLineElseTheModelsFocus)
{
    std::shared_ptr<SongWorkspaceModel> workspace = songWith(
        {QStringLiteral("Salt on the window"), QStringLiteral("Tide in the hall")});
    const QUuid sectionID = workspace->song()->document.sections().first().id;
    const QList<QUuid> lines = lineIDs(*workspace);
    SongWorkspaceView view(*workspace, false, true, true);
    view.resize(1440, 900);
    view.show();
    view.activateWindow();
    // Keyboard focus works only in an active window, and the caret checks below depend on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto* inspector = control<WritingInspectorView>(&view, QStringLiteral("writing-inspector"));
    // The song opens with the caret in its first line.
    EXPECT_TRUE(fixture.waitFor([&] { return inspector->focusedLineID() == lines[0]; }));
    EXPECT_FALSE(control<InspectorEmptyState>(&view, QStringLiteral("line-guide-empty-state"))->isVisible());

    workspace->setFocusedLineID(lines[0]);
    EXPECT_EQ(inspector->focusedLineID(), lines[0]);
    EXPECT_EQ(control<QLabel>(&view, QStringLiteral("focused-line-number"))->text(), u"Line 1");

    LyricLineTextView* second =
        control<ManuscriptEditorView>(&view, QStringLiteral("manuscript-editor"))->lineView(sectionID, lines[1]);
    ASSERT_NE(second, nullptr);
    // Mouse events for the text go to the scroll area's viewport, so the click is sent there and
    // not to the text view itself.
    QTest::mouseClick(second->textView()->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(fixture.waitFor([&] { return view.editingSession().context().has_value(); }));
    // Sets the two sources against each other: the model now names the first line while the caret
    // stands in the second.
    workspace->setFocusedLineID(lines[0]);
    EXPECT_EQ(inspector->focusedLineID(), lines[1]) << "the caret wins over the model's focus";
    EXPECT_EQ(control<QLabel>(&view, QStringLiteral("focused-line-number"))->text(), u"Line 2");
    EXPECT_EQ(inspector->focusedSectionAnalysis()->sectionID, sectionID);
    EXPECT_FALSE(control<InspectorEmptyState>(&view, QStringLiteral("line-guide-empty-state"))->isVisible());
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(WritingInspectorTest, TheLineGuideShowsTheFocusedLinesCountsRhymeAndLyric)
{
    // Two manual adjustments for two kinds of line: the count goes to a lyric that shows metrics,
    // the ending to one whose metrics are not supported.
    SongLineWritingAidOverrides twelve;
    twelve.syllableCount = 12;
    SongLineWritingAidOverrides ending;
    ending.rhymeEnding = QStringLiteral("ay");
    // The lines cover no text, only spaces, an unsupported lyric, an ordinary lyric and digits
    // alone. The adjustments are keyed by line index from zero, so 2 is "Café in the rain" and 3
    // is the lyric given twelve syllables.
    std::shared_ptr<SongWorkspaceModel> workspace = songWith(
        {QString(), QStringLiteral("   "), QStringLiteral("Café in the rain"),
         QStringLiteral("Hold the light until the morning comes"), QStringLiteral("1 2 3 4")},
        std::nullopt, SongRole::owner, {{2, ending}, {3, twelve}});
    const QList<QUuid> lines = lineIDs(*workspace);
    LyricEditingSession session(workspace->songID());
    WorkspaceInspector rail(*workspace, session);
    rail.resize(320, 900);
    rail.show();

    // isVisible() is true only when every ancestor is shown too, so these checks mean something
    // only after rail.show().
    const auto shown = [&](const char* name) { return control(&rail, QString::fromLatin1(name))->isVisible(); };
    const auto metric = [&](const char* name) { return control<WritingMetric>(&rail, QString::fromLatin1(name)); };
    const auto lyric = [&] { return control<QLabel>(&rail, QStringLiteral("focused-line-lyric")); };
    // The automatic count differs from 12, so a 12 on screen must be the manual value. The rhyme
    // of this line is not manual, so the ending it shows comes from the analysis.
    ASSERT_FALSE(workspace->lineWritingAidAnalysis(lines[3])->usesManualRhyme);
    ASSERT_NE(workspace->lineWritingAidAnalysis(lines[3])->automaticSyllableCount, 12);

    // Exactly one of hint, metrics and unsupported notice shows in each row. The adjusted mark is
    // independent of them: the third line carries it for its manual ending although that ending
    // itself stays hidden.
    const struct {
        int line;
        bool hint;
        bool metrics;
        bool unsupported;
        bool adjusted;
        const char* lyric;
        // Only a line without any characters gets the placeholder and is announced as empty. Three
        // spaces are shown and announced as they stand, which leaves four spaces after the colon.
        const char* announced;
        bool ending;
    } rows[] = {
        {0, true, false, false, false, "Empty lyric line", "Focused lyric: empty", false},
        {1, true, false, false, false, "   ", "Focused lyric:    ", false},
        {2, false, false, true, true, "Café in the rain", "Focused lyric: Café in the rain", false},
        {3, false, true, false, true, "Hold the light until the morning comes",
         "Focused lyric: Hold the light until the morning comes", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        // The session is given no caret in this test, so the model's focus alone decides which
        // line the guide shows.
        workspace->setFocusedLineID(lines[row.line]);
        EXPECT_EQ(control<QLabel>(&rail, QStringLiteral("focused-line-section"))->text(), u"VERSE 1");
        EXPECT_EQ(control<QLabel>(&rail, QStringLiteral("focused-line-number"))->text(),
                  QStringLiteral("Line %1").arg(row.line + 1));
        EXPECT_EQ(control(&rail, QStringLiteral("focused-line-card"))->accessibleName(),
                  QStringLiteral("Line %1 writing guide").arg(row.line + 1));
        EXPECT_EQ(shown("focused-line-start-hint"), row.hint);
        EXPECT_EQ(shown("focused-line-metrics"), row.metrics);
        EXPECT_EQ(shown("focused-line-unsupported"), row.unsupported);
        EXPECT_EQ(shown("focused-line-adjusted"), row.adjusted);
        EXPECT_EQ(shown("focused-line-rhyme-ending"), row.ending);
        EXPECT_EQ(lyric()->text(), QString::fromUtf8(row.lyric));
        EXPECT_EQ(lyric()->accessibleName(), QString::fromUtf8(row.announced));
        EXPECT_FALSE(shown("line-guide-empty-state"));
        EXPECT_FALSE(shown("line-guide-view-only"));
    }
    // The manual count in place of the automatic one, marked; words never are.
    workspace->setFocusedLineID(lines[3]);
    EXPECT_EQ(metric("focused-line-syllables")->value(), u"12");
    EXPECT_TRUE(metric("focused-line-syllables")->isManual());
    EXPECT_EQ(metric("focused-line-syllables")->accessibleName(), u"Syllables, 12, manually adjusted");
    EXPECT_EQ(metric("focused-line-words")->value(), u"7");
    EXPECT_FALSE(metric("focused-line-words")->isManual());
    EXPECT_EQ(control<QLabel>(&rail, QStringLiteral("focused-line-rhyme-ending-value"))->text(),
              *workspace->lineWritingAidAnalysis(lines[3])->rhymeEnding);
    saveScreenshot(&rail, QStringLiteral("manual-syllables"));

    // A line whose last word has no letters takes no rhyme group.
    workspace->setFocusedLineID(lines[4]);
    // Makes sure the analysis has no rhyme label, which is what the dash below stands for. The
    // metrics as a whole still show, so a missing rhyme must not hide the other counts.
    ASSERT_FALSE(workspace->lineWritingAidAnalysis(lines[4])->rhymeLabel);
    EXPECT_TRUE(shown("focused-line-metrics"));
    EXPECT_EQ(metric("focused-line-rhyme")->value(), u"—");
    EXPECT_FALSE(shown("focused-line-rhyme-ending"));

    // A line that is gone leaves the empty state.
    workspace->setFocusedLineID(QUuid::createUuid());
    // The new id matches no line and there is no caret to go by, so the card has to give way to
    // the empty state.
    EXPECT_TRUE(shown("line-guide-empty-state"));
    EXPECT_FALSE(shown("focused-line-card"));
    EXPECT_TRUE(waitForIdle(*workspace));
}

// Each key typed into the focused line shows its new words and counts in the line guide. Words that keep
// the lyric's line count are drawn where they stand: the rail is laid out again only for a line more or less,
// and at each width the lyric takes just the room its lines need.
TEST_F(WritingInspectorTest, AKeyThatKeepsTheLyricsLineCountLeavesTheRailsLayoutAlone)
{
    const QString start = QStringLiteral("Hold the light until the morning comes");
    std::shared_ptr<SongWorkspaceModel> workspace = songWith({start});
    const QUuid sectionID = workspace->song()->document.sections().first().id;
    const QUuid lineID = lineIDs(*workspace).first();
    LyricEditingSession session(workspace->songID());
    // Puts the caret in the line, which keeps it the focused one while the document is replaced at
    // each step.
    session.updateContext(LyricEditingContext{workspace->songID(), sectionID, lineID, 1, {0, 0}, std::nullopt});
    WorkspaceInspector rail(*workspace, session);
    rail.resize(320, 900);
    rail.show();
    auto* inspector = control<WritingInspectorView>(&rail, QStringLiteral("writing-inspector"));
    auto* lyric = control<QLabel>(&rail, QStringLiteral("focused-line-lyric"));
    auto* words = control<WritingMetric>(&rail, QStringLiteral("focused-line-words"));
    // Delivers layout requests to every object and leaves other posted events queued. Handling one
    // request can post another to a widget further up, hence the repeated passes; eight is a fixed
    // bound that keeps the loop from running on.
    const auto settle = [] {
        for (int pass = 0; pass < 8; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    // The lyric's room: as many of its lines as fit under its limit.
    const auto fitsItsLines = [&] {
        return lyric->height() == std::min(lyric->heightForWidth(lyric->width()), lyric->maximumHeight());
    };
    // Finishes the first layout before the event filter is installed, so its requests are not
    // counted against the first step.
    settle();
    ASSERT_EQ(lyric->text(), start);
    // The height of a single text line, used at the end as the least room the lyric may have.
    const int oneLine = lyric->fontMetrics().lineSpacing();

    LayoutRequests requests;
    // The filter sits on the inspector, not on the label: a request that arrives here shows that a
    // change in the lyric has spread to the layout around it.
    inspector->installEventFilter(&requests);
    const struct {
        const char* step;
        const char* text;
        // Compares the line count with the step before, not with the starting lyric. Going from
        // "wall" to "all" stays false because the lyric was wrapped already and keeps its number
        // of lines.
        bool laidOut;
    } steps[] = {
        {"a letter", "Hold the light until the morning comesa", false},
        {"the letter taken back", "Hold the light until the morning comes", false},
        {"a word", "Hold the light until the morning comes in", false},
        {"a lyric that wraps", "Hold the light until the morning comes in on the tide over the harbour wall", true},
        {"a letter in the wrapped lyric", "Hold the light until the morning comes in on the tide over the harbour all",
         false},
        {"back to one line", "Hold the light", true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        // Starts the count anew, so that requests caused by the previous step are not charged to
        // this one.
        requests.count = 0;
        const int before = lyric->height();
        workspace->updateDocument(SongDocumentEditor::replacingLineText(workspace->song()->document, sectionID, lineID,
                                                                        QString::fromUtf8(step.text)));
        settle();
        EXPECT_EQ(lyric->text(), QString::fromUtf8(step.text));
        // The lyrics here have single spaces, so splitting at them gives the word count: "comesa"
        // keeps it at 7 and adding "in" makes it 8.
        EXPECT_EQ(words->value(), QString::number(QString::fromUtf8(step.text).split(u' ').size()));
        // Asks only whether a request came, since one change of layout may cause several.
        EXPECT_EQ(requests.count > 0, step.laidOut);
        // Ties the requests to their effect: a new layout must change the lyric's height, and a
        // step without one must leave the height as it was.
        EXPECT_EQ(lyric->height() != before, step.laidOut);
        EXPECT_TRUE(fitsItsLines());
    }

    // The room follows the rail's width, also after words that kept it at the width before.
    // Two lines each in the wide rail; in the narrow one the first takes three and the second two.
    const QString wide = QStringLiteral("Hold the light until the morning comes in on");
    const QString narrow = QStringLiteral("Hold the light until the morning comes in");
    // The order of the texts matters. The second arrives at width 320, where both take two lines,
    // so the swap itself calls for no new layout. At 250 it needs two lines and not three, so a
    // height remembered from the first text would fail here.
    for (const QString& text : {wide, narrow}) {
        workspace->updateDocument(
            SongDocumentEditor::replacingLineText(workspace->song()->document, sectionID, lineID, text));
        // Coming back to 320 checks that the extra room taken in the narrow rail is given up
        // again.
        for (const int width : {320, 250, 320}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(text).arg(width).toStdString());
            rail.resize(width, 900);
            settle();
            EXPECT_TRUE(fitsItsLines());
            // The check above would also hold if the height limit had fallen below one line, so
            // this one makes sure that at least a full line can be seen.
            EXPECT_GE(lyric->height(), oneLine);
        }
    }
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(WritingInspectorTest, AViewerSeesTheViewOnlyNoticeAndWithoutAFocusChoosesALine)
{
    std::shared_ptr<SongWorkspaceModel> workspace = songWith({QStringLiteral("Hold the light")}, QStringLiteral("G"),
                                                             SongRole::viewer);
    // The viewer role has to lock editing, or the notice checked below would have no ground to
    // appear.
    ASSERT_FALSE(workspace->canEdit());
    LyricEditingSession session(workspace->songID());
    WorkspaceInspector rail(*workspace, session);
    rail.resize(320, 900);
    rail.show();
    auto* notice = control<InspectorNotice>(&rail, QStringLiteral("line-guide-view-only"));
    // The notice and the empty state show together: being unable to edit does not take away the
    // prompt to choose a line, since the guide can still be read.
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->symbol(), u"eye");
    EXPECT_EQ(notice->text(), u"View only. Writing aids remain available, but manual adjustments are locked.");
    auto* empty = control<InspectorEmptyState>(&rail, QStringLiteral("line-guide-empty-state"));
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->title(), u"Choose a lyric line");
    EXPECT_EQ(empty->symbol(), u"text.cursor");
    // A smaller y is higher up, so the notice comes before the prompt.
    EXPECT_LT(notice->y(), empty->y());
    saveScreenshot(&rail, QStringLiteral("viewer-without-focus"));
    EXPECT_TRUE(waitForIdle(*workspace));
}

TEST_F(WritingInspectorTest, TheLatestSessionShowsOnlyOnceASessionHasEndedWithItsSummary)
{
    std::shared_ptr<SongWorkspaceModel> workspace = songWith({QStringLiteral("Hold the light")});
    LyricEditingSession session(workspace->songID());
    WorkspaceInspector rail(*workspace, session);
    rail.resize(320, 900);
    rail.show();
    // Looks the panel up again on each call, so the answer stays right even if the inspector
    // replaces the widget between two steps.
    const auto shown = [&] { return control(&rail, QStringLiteral("latest-session"))->isVisible(); };
    EXPECT_FALSE(shown()) << "no session yet";
    fixture.run(workspace->beginProfessionalSession());
    // A session that failed to start would leave the panel hidden as well, and the next check
    // would then pass for the wrong reason.
    ASSERT_TRUE(workspace->activeSongwritingSession().has_value());
    EXPECT_FALSE(shown()) << "a running session";
    // Ends the session with an empty first argument and an undecided hand-off, so the panel has to
    // appear without anything having been filled in.
    fixture.run(workspace->endProfessionalSession({}, SessionHandoffIntent::undecided));
    ASSERT_FALSE(workspace->activeSongwritingSession().has_value());
    EXPECT_TRUE(shown());
    EXPECT_TRUE(waitForIdle(*workspace));
}

}  // namespace
}  // namespace zoduze::testing
