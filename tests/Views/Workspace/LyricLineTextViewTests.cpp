/*
 * Tests the lyric line editor as a widget in a shown window, tied to a real LyricEditingSession.
 * Keys, clicks, commands and outside text go in; the text, the caret, the token styling, the
 * signals and the session's context are read back. A view registers a handler with the session for
 * its line, publishes its caret as the context once it has the focus, and is reached through that
 * handler when the session sends a command. The last test measures where chords are laid out,
 * first on the painted lines and then in their editors.
 */
#include "DesignSystem/StudioAppearance.h"
#include "DesignSystem/StudioPalette.h"
#include "Domain/Song/ChordPro.h"
#include "Views/Workspace/LyricEditingSession.h"
#include "Views/Workspace/LyricLineTextView.h"
#include "common/DarkAppearance.h"
#include "common/Screenshot.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <limits>
#include <utility>

namespace zoduze::testing {
namespace {

// Gives each test its own window, session and two-line verse. The parsed document supplies the ids
// and the order of the lines, while the words shown are those a test passes to `line`.
class LyricLineTextViewTest : public testing::DarkAppearanceTest {
protected:
    void SetUp() override
    {
        DarkAppearanceTest::SetUp();
        document = ChordPro::parse(QStringLiteral("{start_of_verse}\nfirst\nsecond\n{end_of_verse}\n")).document;
        const SongSection section = document.sections().first();
        sectionID = section.id;
        // Without this the session would know no neighbouring line for Alt with an arrow: a view
        // brings its handler, but the order comes from the document.
        session.updateLineOrder(document);
        host.resize(600, 300);
        layout = new QVBoxLayout(&host);
        // A place for the focus that is not a lyric line.
        other = new QLineEdit(&host);
        layout->addWidget(other);
        host.show();
        host.activateWindow();
        // A widget has the keyboard focus only in an active window, so the focus checks depend on
        // this wait. A failed ASSERT in SetUp also keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }

    // The editor of the section's line `index` (0 or 1) with `text`.
    LyricLineTextView* line(const QString& text, int index = 0, bool editable = true,
                            QStringList chords = {"C", "Dm", "Em", "F", "G", "Am", "Bdim"})
    {
        const QUuid lineID = document.sections().first().lines.at(index).id;
        auto* view = new LyricLineTextView(session, {songID, sectionID, lineID, index + 1, editable, chords, QString()},
                                           text, &host);
        layout->addWidget(view);
        view->show();
        return view;
    }

    static void select(LyricLineTextView* view, int start, int length)
    {
        // Asking for textView makes the editor if the line was still just painted.
        QTextCursor cursor = view->textView()->textCursor();
        cursor.setPosition(start);
        // The call before sets both ends; KeepAnchor then moves the caret's end alone. A length of
        // 0 leaves a plain caret.
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        view->textView()->setTextCursor(cursor);
    }

    static LyricTextSelection selection(LyricLineTextView* view)
    {
        const QTextCursor cursor = view->textView()->textCursor();
        return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
    }

    static QList<QTextLayout::FormatRange> styled(LyricLineTextView* view)
    {
        // These ranges lie over the block's layout and are not character formats of the document,
        // so they change no text and need no undo step. Just the first block is read: tokens after
        // a line break are not seen here.
        return view->textView()->document()->firstBlock().layout()->formats();
    }

    const QUuid songID = QUuid::createUuid();
    ZoduzeSongDocumentV1 document;
    QUuid sectionID;
    LyricEditingSession session{songID};
    // Members are destroyed from the bottom up, so `host` goes first with the views it owns, while
    // the session they unregister from still exists.
    QWidget host;
    QVBoxLayout* layout = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(LyricLineTextViewTest, StylesCompleteTokensWithoutAnEditOrAnUndoStep)
{
    // Brackets with nothing between them are not a token.
    LyricLineTextView* view = line(QStringLiteral("[]x"));
    EXPECT_TRUE(styled(view).isEmpty());
    EXPECT_EQ(view->textView()->accessibleName(), u"Lyric line 1");
    EXPECT_TRUE(session.handlers().contains(view->configuration().lineID));

    QSignalSpy edits(view, &LyricLineTextView::textEdited);
    // `[Am]` is complete and covers 0 to 4; `[G` lacks its closing bracket, so one range is
    // expected and not two.
    view->setText(QStringLiteral("[Am]x [G"));
    ASSERT_EQ(styled(view).size(), 1);
    EXPECT_EQ(styled(view).first().start, 0);
    EXPECT_EQ(styled(view).first().length, 4);
    // Either a fixed-pitch font or one that differs from the document's default passes, so the
    // check does not depend on which font families are installed.
    EXPECT_TRUE(styled(view).first().format.font().fixedPitch()
                || styled(view).first().format.font() != view->textView()->document()->defaultFont());
    // Text set by code is not the writer's edit: no signal goes out, and undo has nothing to take
    // back.
    EXPECT_EQ(edits.count(), 0);
    EXPECT_FALSE(view->textView()->document()->isUndoAvailable());

    // Typing the closing bracket styles the token at once.
    view->textView()->setFocus();
    view->textView()->moveCursor(QTextCursor::End);
    QTest::keyClick(view->textView(), Qt::Key_BracketRight);
    EXPECT_EQ(view->text(), u"[Am]x [G]");
    EXPECT_EQ(styled(view).size(), 2);
    EXPECT_EQ(edits.count(), 1);
    EXPECT_EQ(edits.last().first().toString(), u"[Am]x [G]");

    // Copied first, since the configuration goes with the view.
    const QUuid lineID = view->configuration().lineID;
    delete view;
    EXPECT_FALSE(session.handlers().contains(lineID));
}

TEST_F(LyricLineTextViewTest, UndoTakesBackTypingOrOneInsertionWhole)
{
    LyricLineTextView* view = line(QStringLiteral("hold on"));
    view->textView()->setFocus();
    view->textView()->moveCursor(QTextCursor::End);
    QTest::keyClicks(view->textView(), QStringLiteral(" tight"));
    EXPECT_EQ(view->text(), u"hold on tight");
    // The six keys were merged into one undo step, so a single undo takes back the space and the
    // word.
    view->textView()->undo();
    EXPECT_EQ(view->text(), u"hold on");

    // Position 5 is between the space and `on`.
    select(view, 5, 0);
    ASSERT_TRUE(view->perform(LyricEditorCommand::insertOrReplaceChord(QStringLiteral("D/F#"))));
    EXPECT_EQ(view->text(), u"hold [D/F#]on");
    // The six characters of `[D/F#]` went in as one edit, so no half token is left behind.
    view->textView()->undo();
    EXPECT_EQ(view->text(), u"hold on");
}

// A letter of millions of marks pasted, or a mark typed onto a letter that holds 30 already, goes in only as far
// as one character keeps: the line never holds, nor lays out, a character without end.
TEST_F(LyricLineTextViewTest, APasteOrAKeyNeverMakesACharacterLongerThanThirtyMarks)
{
    LyricLineTextView* view = line(QStringLiteral("hold "));
    view->textView()->setFocus();
    view->textView()->moveCursor(QTextCursor::End);
    // One `a` followed by 2,097,152 combining acute accents: a single character to the reader,
    // however long the string.
    QApplication::clipboard()->setText(u'a' + QString(2'097'152, QChar(0x0301)));
    QTest::keyClick(view->textView(), Qt::Key_V, Qt::ControlModifier);
    // The longest form kept: the letter and 30 marks, 31 code units.
    const QString full = u'a' + QString(30, QChar(0x0301));
    EXPECT_EQ(view->text(), QStringLiteral("hold ") + full);

    // The mark is sent as the text of an event with an unknown key, as no key constant stands for
    // it. The letter is already full, so the mark is dropped.
    QTest::sendKeyEvent(QTest::Click, view->textView(), Qt::Key_unknown, QString(QChar(0x0301)), Qt::NoModifier);
    EXPECT_EQ(view->text(), QStringLiteral("hold ") + full);
    // A space starts a new character, so typing goes on as usual after the refusal.
    QTest::keyClicks(view->textView(), QStringLiteral(" on"));
    EXPECT_EQ(view->text(), QStringLiteral("hold ") + full + QStringLiteral(" on"));
    // The clipboard outlives this test, so the long text is not left in it.
    QApplication::clipboard()->clear();
}

TEST_F(LyricLineTextViewTest, InsertionReplacesTheTokenUnderTheCaretOrGoesInFrontOfTheSelection)
{
    struct Row {
        const char* name;
        QString text;
        int start;
        int length;
        QString expected;
        long long caret;
    };
    // In `a[Am]b` the token covers 1 to 5. Positions 1 and 3 count as on it, so it gives way to
    // `[G]` and the caret lands on 1 + 3 = 4. Position 5 is past it, so a second token goes in and
    // the caret lands on 8. A selected word is kept, with the chord in front: 6 + 3 = 9. The
    // selection from 3 to 7 starts inside a token and replaces that token alone, leaving `bc`.
    const QList<Row> rows{
        {"inside a token", "a[Am]b", 3, 0, "a[G]b", 4},
        {"at its opening bracket", "a[Am]b", 1, 0, "a[G]b", 4},
        {"just after its closing bracket", "a[Am]b", 5, 0, "a[Am][G]b", 8},
        {"plain text selected", "hello world", 6, 5, "hello [G]world", 9},
        {"selection overlapping a token", "a[Am]bc", 3, 4, "a[G]bc", 4},
        {"past a line break", "one\ntwo", 4, 0, "one\n[G]two", 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LyricLineTextView* view = line(row.text);
        QSignalSpy edits(view, &LyricLineTextView::textEdited);
        select(view, row.start, row.length);
        EXPECT_TRUE(view->perform(LyricEditorCommand::insertOrReplaceChord(QStringLiteral("G"))));
        EXPECT_EQ(view->text(), row.expected);
        EXPECT_EQ(selection(view), (LyricTextSelection{row.caret, 0}));
        ASSERT_FALSE(edits.isEmpty());
        // The last signal must carry the finished text; the check allows for more than one signal
        // per insertion.
        EXPECT_EQ(edits.last().first().toString(), row.expected);
        // The test does not focus the line itself: performing the command takes the focus, and
        // that is what lets the context be published.
        EXPECT_TRUE(view->textView()->hasFocus());
        ASSERT_TRUE(session.context());
        EXPECT_EQ(session.context()->selection, (LyricTextSelection{row.caret, 0}));
        delete view;
    }
}

TEST_F(LyricLineTextViewTest, ReadOnlyLinesAndMissingTokensRefuseEditsButFocusStillWorks)
{
    LyricLineTextView* plain = line(QStringLiteral("no chords here"), 1);
    // The focus is put elsewhere to show that a refused command does not pull it to the line.
    other->setFocus();
    select(plain, 3, 0);
    EXPECT_FALSE(plain->perform(LyricEditorCommand::removeSelectedChord()));
    EXPECT_TRUE(other->hasFocus());

    LyricLineTextView* view = line(QStringLiteral("[Am]x"), 0, false);
    // The caret is on a token, so the refusals that follow come from the line being read-only and
    // not from a missing token.
    select(view, 1, 0);
    EXPECT_FALSE(view->perform(LyricEditorCommand::insertOrReplaceChord(QStringLiteral("G"))));
    EXPECT_FALSE(view->perform(LyricEditorCommand::removeSelectedChord()));
    EXPECT_EQ(view->text(), u"[Am]x");
    // The other field still has the focus, so moving this line's caret published nothing.
    EXPECT_FALSE(session.context());

    QSignalSpy focused(view, &LyricLineTextView::focused);
    // Sent through the session, so it also shows that a read-only line has its handler registered.
    EXPECT_TRUE(session.focus(view->configuration().lineID, LyricTextSelection{2, 0}));
    EXPECT_TRUE(view->textView()->hasFocus());
    EXPECT_GE(focused.count(), 1);
    ASSERT_TRUE(session.context());
    EXPECT_EQ(session.context()->lineID, view->configuration().lineID);
    EXPECT_EQ(session.context()->selection, (LyricTextSelection{2, 0}));
    // Caret 2 lies inside `[Am]`, so the context names the token as well: start 0 and length 4
    // count the brackets, the chord leaves them out.
    EXPECT_EQ(session.context()->selectedChordToken,
              (SelectedChordToken{LyricTextSelection{0, 4}, QStringLiteral("Am")}));

    // Past the end: an empty range at the end. Without a selection the caret stays where it was.
    EXPECT_TRUE(view->perform(LyricEditorCommand::focus(LyricTextSelection{40, 3})));
    // The text has 5 characters, so start 40 is brought back to 5, where nothing is left for the
    // length of 3 to cover.
    EXPECT_EQ(selection(view), (LyricTextSelection{5, 0}));
    select(view, 1, 2);
    EXPECT_TRUE(view->perform(LyricEditorCommand::focus(std::nullopt)));
    // The selection ran from 1 to 3 and collapses to its start.
    EXPECT_EQ(selection(view), (LyricTextSelection{1, 0}));

    // The editable line removes its token through the session.
    LyricLineTextView* chorded = line(QStringLiteral("a[Am]b"), 1);
    // This view has taken over the registration that `plain` held for the line. Focusing at 2
    // publishes a context with the token, which the session needs before it sends a removal;
    // afterwards the caret is at 1, where the token began.
    EXPECT_TRUE(chorded->perform(LyricEditorCommand::focus(LyricTextSelection{2, 0})));
    EXPECT_TRUE(session.removeSelectedChord());
    EXPECT_EQ(chorded->text(), u"ab");
    EXPECT_EQ(selection(chorded), (LyricTextSelection{1, 0}));
}

TEST_F(LyricLineTextViewTest, AltWithADigitInsertsTheScaleChordOnlyWhenAltAloneIsHeld)
{
    struct Row {
        const char* name;
        QStringList chords;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString expected;
    };
    const QStringList seven{"C", "Dm", "Em", "F", "G", "Am", "Bdim"};
    // Keys 1 and 3 with Alt alone are chord keys: they insert the chord or are swallowed. Key 8,
    // or a 3 with Shift or the keypad flag added, is typed as an ordinary digit.
    const QList<Row> rows{
        {"Alt+3", seven, Qt::Key_3, Qt::AltModifier, "x[Em]"},
        // A chord's key is never typed, even where the song has no chord for it.
        {"Alt+3 with two chords", {"C", "Dm"}, Qt::Key_3, Qt::AltModifier, "x"},
        {"Alt+1 without a key", {}, Qt::Key_1, Qt::AltModifier, "x"},
        {"Alt+8", seven, Qt::Key_8, Qt::AltModifier, "x8"},
        {"Alt+Shift+3", seven, Qt::Key_3, Qt::AltModifier | Qt::ShiftModifier, "x3"},
        {"keypad Alt+3", seven, Qt::Key_3, Qt::AltModifier | Qt::KeypadModifier, "x3"},
    };
    // The lines without the chord ask for the key, naming the degree asked for.
    QList<int> wanted;
    QObject::connect(&session, &LyricEditingSession::keyWanted, &session, [&](int degree) { wanted.append(degree); });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LyricLineTextView* view = line(QStringLiteral("x"), 0, true, row.chords);
        view->textView()->setFocus();
        view->textView()->moveCursor(QTextCursor::End);
        QTest::keyClick(view->textView(), row.key, row.modifiers);
        EXPECT_EQ(view->text(), row.expected);
        delete view;
    }
    // Em is the one chord these rows insert, and a chord inserted by key is remembered like one
    // from the session's own command. `value(0)` gives an empty string for an empty list, so a
    // failure is reported without ending the run.
    EXPECT_EQ(session.recentChords().value(0), u"Em");
    // One entry for each swallowed key, in row order; the digits typed as text asked for nothing.
    EXPECT_EQ(wanted, (QList<int>{3, 1}));
}

TEST_F(LyricLineTextViewTest, AltWithAnArrowMovesBetweenLinesOrPassesTheKeyOn)
{
    LyricLineTextView* first = line(QStringLiteral("first"), 0);
    LyricLineTextView* second = line(QStringLiteral("second"), 1);
    first->textView()->setFocus();
    // The first line has no line before it, so there is no move, and the key leaves no trace in
    // the words.
    QTest::keyClick(first->textView(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_TRUE(first->textView()->hasFocus());
    EXPECT_EQ(first->text(), u"first");
    // The session takes the next line from the order set by the fixture and reaches it through the
    // handler `second` registered.
    QTest::keyClick(first->textView(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(second->textView()->hasFocus());
    ASSERT_TRUE(session.context());
    EXPECT_EQ(session.context()->lineID, second->configuration().lineID);
    EXPECT_EQ(session.context()->lineNumber, 2);
}

TEST_F(LyricLineTextViewTest, PublishesOnlyWithTheFocusAndTakesOutsideTextQuietly)
{
    LyricLineTextView* view = line(QStringLiteral("[G]hold on tight"));
    other->setFocus();
    select(view, 4, 2);
    EXPECT_FALSE(session.context());

    QSignalSpy edits(view, &LyricLineTextView::textEdited);
    // The caret at 12 lies past the end of the new text, which has 7 characters, so it is brought
    // back to 7. The later caret at 3 still fits and stays.
    select(view, 12, 0);
    view->setText(QStringLiteral("[C]hold"));
    EXPECT_EQ(view->text(), u"[C]hold");
    EXPECT_EQ(selection(view), (LyricTextSelection{7, 0}));
    select(view, 3, 0);
    view->setText(QStringLiteral("[D]hold on"));
    EXPECT_EQ(selection(view), (LyricTextSelection{3, 0}));
    EXPECT_EQ(edits.count(), 0);
    EXPECT_FALSE(session.context());

    // A click gives the focus; the context follows after the event.
    QSignalSpy focused(view, &LyricLineTextView::focused);
    QTest::mouseClick(view->textView()->viewport(), Qt::LeftButton, {}, QPoint(2, 10));
    // `wait` looks for a new signal and returns false if the click has already brought it; the
    // count covers that case.
    EXPECT_TRUE(focused.wait(1000) || focused.count() > 0);
    ASSERT_TRUE(session.context());
    EXPECT_EQ(session.context()->lineID, view->configuration().lineID);
}

// Where the characters [from, to) lie across, as `layout` lays them out: from the leftmost to the rightmost of
// their edges.
std::pair<qreal, qreal> laidOutExtent(const QTextLayout& layout, int from, int to)
{
    // Start values that the first measured edge replaces. An empty range would return them
    // unchanged.
    qreal left = std::numeric_limits<qreal>::max();
    qreal right = std::numeric_limits<qreal>::lowest();
    for (int at = from; at < to; ++at) {
        const QTextLine row = layout.lineForTextPosition(at);
        // In right-to-left text a character's leading edge is its right one, so both edges are
        // measured and compared.
        for (const QTextLine::Edge edge : {QTextLine::Leading, QTextLine::Trailing}) {
            // cursorToX can change the position it is given, so each call gets its own copy.
            int position = at;
            const qreal x = row.cursorToX(&position, edge);
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    return {left, right};
}

TEST_F(LyricLineTextViewTest, AChordStandsRightBeforeItsWordInTheWordsOwnDirection)
{
    struct Row {
        const char* name;
        QString text;
        QString chord;
        QString word;
        Qt::LayoutDirection reads;
    };
    const Row rows[] = {
        {"left to right", QStringLiteral("[C]Salt on the sea"), QStringLiteral("[C]"), QStringLiteral("Salt"),
         Qt::LeftToRight},
        {"right to left", QStringLiteral("[Am]على البحر"), QStringLiteral("[Am]"), QStringLiteral("على"),
         Qt::RightToLeft},
        {"in the middle of a right-to-left line", QStringLiteral("على [Dm]البحر الواسع"), QStringLiteral("[Dm]"),
         QStringLiteral("البحر"), Qt::RightToLeft},
        {"right to left with a Latin word", QStringLiteral("[Am]على [G]البحر blue"), QStringLiteral("[G]"),
         QStringLiteral("البحر"), Qt::RightToLeft},
        {"left to right with an Arabic word", QStringLiteral("[C]Salt على the [G]sea"), QStringLiteral("[G]"),
         QStringLiteral("sea"), Qt::LeftToRight},
    };
    host.resize(600, 420);
    // The manuscript's ivory page under the lines, as the screenshots show them.
    QPalette page = host.palette();
    page.setColor(QPalette::Window, StudioPalette::manuscriptIvory());
    host.setPalette(page);
    host.setAutoFillBackground(true);
    QList<LyricLineTextView*> views;
    for (const Row& row : rows) {
        // Each view gets a line id of its own, so the five stand together without taking over one
        // another's registration.
        views.append(new LyricLineTextView(session, {songID, sectionID, QUuid::createUuid(), 1, true, {}, QString()},
                                           row.text, &host));
        layout->addWidget(views.last());
        views.last()->show();
    }
    // Laying out a widget can post a further request for its parent, so the requests are delivered
    // in several rounds before anything is measured.
    for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Compares the chord and its word within one layout, painted or edited. A failed ASSERT leaves
    // just this lambda, so the caller goes on to the next line.
    const auto check = [](const Row& row, const QTextLayout& laidOut) {
        const int chord = int(row.text.indexOf(row.chord));
        // Searched from behind the chord, so the same word earlier in the line is not taken for
        // it.
        const int word = int(row.text.indexOf(row.word, chord + row.chord.size()));
        ASSERT_GE(chord, 0);
        ASSERT_GT(word, chord);
        // For `[C]Salt on the sea` the chord is 0 to 3 and the word 3 to 7: the right edge of the
        // closing bracket must meet the left edge of the S, give or take one unit. Right to left,
        // the sides are swapped.
        const auto [chordLeft, chordRight] = laidOutExtent(laidOut, chord, chord + int(row.chord.size()));
        const auto [wordLeft, wordRight] = laidOutExtent(laidOut, word, word + int(row.word.size()));
        // Touching the word on the side it starts from.
        if (row.reads == Qt::LeftToRight) EXPECT_NEAR(chordRight, wordLeft, 1.0);
        else EXPECT_NEAR(chordLeft, wordRight, 1.0);
        // A chord that opens the line stands where the line starts.
        if (chord != 0) return;
        const QTextLine first = laidOut.lineAt(0);
        if (row.reads == Qt::LeftToRight) EXPECT_NEAR(chordLeft, first.x(), 1.0);
        else EXPECT_NEAR(chordRight, first.x() + first.width(), 1.0);
    };
    for (int index = 0; index < views.size(); ++index) {
        SCOPED_TRACE(rows[index].name);
        // The painted face is measured before textView is asked for, because that call would make
        // the editor.
        auto* face = views[index]->findChild<LyricLineFace*>();
        ASSERT_NE(face, nullptr);
        ASSERT_TRUE(face->isVisible()) << "painted, no editor made yet";
        check(rows[index], face->textLayout());
    }
    saveScreenshot(&host, QStringLiteral("chords-by-direction-painted"));
    // The writer clicks into each line: its editor lays the chords out as the painted line did.
    for (int index = 0; index < views.size(); ++index) {
        SCOPED_TRACE(rows[index].name);
        // Until there is an editor this is the painted face; the click on its middle is what
        // brings the editor.
        QWidget* face = views[index]->focusStop();
        QTest::mouseClick(face, Qt::LeftButton, {}, QPoint(face->width() / 2, face->height() / 2));
        ASSERT_TRUE(views[index]->hasEditor());
        check(rows[index], *views[index]->textView()->document()->firstBlock().layout());
        EXPECT_EQ(views[index]->text(), rows[index].text) << "the direction is shown, not written";
        // Setting the direction left no undo step, so the writer's first undo cannot take it back.
        EXPECT_FALSE(views[index]->textView()->document()->isUndoAvailable());
    }
    saveScreenshot(&host, QStringLiteral("chords-by-direction-editing"));
}

}  // namespace
}  // namespace zoduze::testing
