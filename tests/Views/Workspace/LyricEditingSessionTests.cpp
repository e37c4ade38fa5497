/*
 * Tests LyricEditingSession without widgets: plain callbacks play the line views. A SessionBench
 * holds the session, the two sections a test may edit, and a log of the commands the callbacks
 * get. A command goes from the session's method, by way of the current context or the line order,
 * to the handler registered for the target line, and the handler's bool comes back as the method's
 * answer. A test that expects a command to arrive must therefore register the line first, and set
 * the context or the order where the command depends on it.
 */
#include "Domain/Coding/Text.h"
#include "Views/Workspace/LyricEditingSession.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace zoduze::testing {
namespace {

// A session over a song of two sections of two lines each, with a preserved ChordPro block between them, and
// line views that log what they are sent.
struct SessionBench {
    // Members are initialised in the order they are declared: the id comes before the session
    // built from it, and the spies come after the session whose signals they watch.
    QUuid songID = Text::newUuid();
    LyricEditingSession session{songID};
    SongSection first = SongSection::make(Text::newUuid(), SongSectionType::verse, std::nullopt,
                                          QList<SongLine>{SongLine::empty(), SongLine::empty()});
    SongSection second = SongSection::make(Text::newUuid(), SongSectionType::chorus, std::nullopt,
                                           QList<SongLine>{SongLine::empty(), SongLine::empty()});
    struct Sent {
        QUuid lineID;
        LyricEditorCommand command;
    };
    // Oldest first, refused commands included, since a handler logs before it answers.
    QList<Sent> sent;
    QSignalSpy contextChanges{&session, &LyricEditingSession::contextChanged};
    QSignalSpy chordChanges{&session, &LyricEditingSession::recentChordsChanged};

    ZoduzeSongDocumentV1 document() const
    {
        // Built afresh from `first` and `second` at each call, so a test edits those two and
        // passes the result to updateLineOrder again. The block between the sections gets a new id
        // each time, which must not count as a change of the line order.
        ZoduzeSongDocumentV1 document;
        document.blocks = {SongBlock(first), SongBlock(RawChordProBlock{Text::newUuid(), QStringLiteral("{c: x}")}),
                           SongBlock(second)};
        return document;
    }
    // Read from the sections as they now stand: once a test has moved lines, the same indexes can
    // name a different line.
    QUuid line(int section, int index) const { return (section == 0 ? first : second).lines[index].id; }

    // Registers a view for the line that answers `answer`; returns the registration id.
    QUuid registerLine(QUuid lineID, bool answer = true)
    {
        const QUuid registration = Text::newUuid();
        // Inserting under a line that already has a handler replaces it, so the latest
        // registration answers. The handler keeps a pointer to this bench, which must stay in
        // place while the session can call it.
        session.handlers().insert(lineID, {registration, [this, lineID, answer](const LyricEditorCommand& command) {
                                               sent.append({lineID, command});
                                               return answer;
                                           }});
        return registration;
    }

    LyricEditingContext contextOn(int section, int index, std::optional<SelectedChordToken> token = std::nullopt) const
    {
        return LyricEditingContext{songID,    (section == 0 ? first : second).id, line(section, index),
                                   index + 1, LyricTextSelection{3, 0},           std::move(token)};
    }
};

TEST(LyricEditingSessionTest, ANewSessionIsEmptyAndEveryCommandAnswersFalse)
{
    SessionBench bench;
    EXPECT_FALSE(bench.session.context());
    EXPECT_TRUE(bench.session.recentChords().isEmpty());
    EXPECT_TRUE(bench.session.lineOrder().isEmpty());
    EXPECT_TRUE(bench.session.handlers().isEmpty());
    EXPECT_FALSE(bench.session.insertOrReplaceChord(QStringLiteral("C")));
    EXPECT_FALSE(bench.session.removeSelectedChord());
    EXPECT_FALSE(bench.session.focus(bench.line(0, 0), std::nullopt));
    // With no lines in the order there is nowhere to go, whichever way the step points.
    for (long long step : {-1, 0, 1}) {
        EXPECT_FALSE(bench.session.focusRelative(step)) << step;
        EXPECT_FALSE(bench.session.canFocusRelative(step)) << step;
    }
}

TEST(LyricEditingSessionTest, TakesOnlyAChangedContextOfItsOwnSong)
{
    SessionBench bench;
    const LyricEditingContext context = bench.contextOn(0, 1);
    bench.session.updateContext(context);
    ASSERT_EQ(bench.session.context(), context);
    ASSERT_EQ(bench.contextChanges.count(), 1);

    bench.session.updateContext(context);
    EXPECT_EQ(bench.contextChanges.count(), 1) << "an equal context notifies nobody";

    // A line that does exist in the bench, so the foreign song id is the one reason for the
    // session to drop this context.
    LyricEditingContext otherSong = bench.contextOn(1, 0);
    otherSong.songID = Text::newUuid();
    bench.session.updateContext(otherSong);
    EXPECT_EQ(bench.session.context(), context);
    EXPECT_EQ(bench.contextChanges.count(), 1);

    LyricEditingContext withToken = context;
    // The range has start 2 and length 4, the length of `[Am]` with its brackets; the chord is
    // kept without them.
    withToken.selectedChordToken = SelectedChordToken{{2, 4}, QStringLiteral("Am")};
    bench.session.updateContext(withToken);
    EXPECT_EQ(bench.session.context(), withToken) << "an absent and a present token differ";
    EXPECT_EQ(bench.contextChanges.count(), 2);
}

TEST(LyricEditingSessionTest, RemembersChordsItInsertedNewestFirstWithoutCaseDuplicates)
{
    SessionBench bench;
    // An insertion goes to the handler of the context's line, so it needs both a registration and
    // a context before it can answer true.
    bench.registerLine(bench.line(0, 0));
    bench.session.updateContext(bench.contextOn(0, 0));

    EXPECT_TRUE(bench.session.insertOrReplaceChord(QStringLiteral("Am")));
    EXPECT_TRUE(bench.session.insertOrReplaceChord(QStringLiteral("am")));
    // The second insertion differs in case alone: it takes the first one's place, and the newest
    // spelling is kept.
    EXPECT_EQ(bench.session.recentChords(), QStringList{QStringLiteral("am")});
    // The view is asked both times; the merging concerns the list, not the commands.
    ASSERT_EQ(bench.sent.size(), 2);
    EXPECT_EQ(bench.sent[1].command.kind, LyricEditorCommand::Kind::insertOrReplaceChord);
    EXPECT_EQ(bench.sent[1].command.chord, u"am");

    const QStringList ten = {"C", "D", "E", "F", "G", "A", "B", "C#", "Eb", "F#m"};
    for (const QString& chord : ten) bench.session.insertOrReplaceChord(chord);
    // With `am` from before, eleven different chords have gone in and the list keeps the newest
    // eight: `am`, `C` and `D` have dropped off the old end.
    EXPECT_EQ(bench.session.recentChords(), (QStringList{"F#m", "Eb", "C#", "B", "A", "G", "F", "E"}));

    // A view that refuses leaves the list as it was.
    const int changes = bench.chordChanges.count();
    // Replaces the accepting handler of the same line, so the next command does reach a view and
    // is refused there.
    bench.registerLine(bench.line(0, 0), false);
    EXPECT_FALSE(bench.session.insertOrReplaceChord(QStringLiteral("Bbmaj7")));
    EXPECT_EQ(bench.session.recentChords().first(), u"F#m");
    EXPECT_EQ(bench.chordChanges.count(), changes);
}

TEST(LyricEditingSessionTest, RemovesAChordOnlyUnderATokenOfARegisteredLine)
{
    SessionBench bench;
    bench.registerLine(bench.line(0, 0));
    bench.session.updateContext(bench.contextOn(0, 0));
    EXPECT_FALSE(bench.session.removeSelectedChord());
    EXPECT_TRUE(bench.sent.isEmpty()) << "no handler is asked without a token";

    bench.session.updateContext(bench.contextOn(0, 0, SelectedChordToken{{0, 4}, QStringLiteral("Am")}));
    EXPECT_TRUE(bench.session.removeSelectedChord());
    ASSERT_EQ(bench.sent.size(), 1);
    EXPECT_EQ(bench.sent[0].command.kind, LyricEditorCommand::Kind::removeSelectedChord);
    // Removing a chord does not count as using it: `Am` stays out of the recent chords.
    EXPECT_TRUE(bench.session.recentChords().isEmpty());

    bench.session.updateContext(bench.contextOn(0, 1, SelectedChordToken{{0, 4}, QStringLiteral("Am")}));
    EXPECT_FALSE(bench.session.removeSelectedChord()) << "the line has no view";
}

TEST(LyricEditingSessionTest, UnregisteringRemovesOnlyTheSameRegistrationAndItsContext)
{
    // `contextLine` says whether the line to unregister is the one the context is on,
    // `sameRegistration` whether the id passed is the one now registered. The last two fields are
    // the outcome: a matching id takes the handler away, and the context goes too if it was on
    // that line.
    struct Row {
        const char* name;
        bool contextLine;
        bool sameRegistration;
        bool handlerStays;
        bool contextStays;
    };
    const Row rows[] = {
        {"a stale registration id", true, false, true, true},
        {"the context's line", true, true, false, false},
        {"another line", false, true, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SessionBench bench;
        const QUuid contextLine = bench.line(0, 0);
        const QUuid target = row.contextLine ? contextLine : bench.line(1, 1);
        bench.registerLine(contextLine);
        // When the target is the context's line, this registers it a second time, so the id kept
        // here is the live one.
        const QUuid registration = bench.registerLine(target);
        bench.session.updateContext(bench.contextOn(0, 0));

        // A fresh id matches no registration, as when a view is torn down after a newer one took
        // over its line: the late call must not remove the newer handler.
        bench.session.unregister(target, row.sameRegistration ? registration : Text::newUuid());

        EXPECT_EQ(bench.session.handlers().contains(target), row.handlerStays);
        EXPECT_EQ(bench.session.context().has_value(), row.contextStays);
    }
}

TEST(LyricEditingSessionTest, TheLineOrderFollowsTheDocumentAndCarriesTheContextAlong)
{
    SessionBench bench;
    bench.session.updateLineOrder(bench.document());
    QList<long long> numbers;
    for (const LyricLineLocation& location : bench.session.lineOrder()) numbers.append(location.lineNumber);
    // Numbers start again at 1 in each section, and the block between the sections adds no entry.
    EXPECT_EQ(numbers, (QList<long long>{1, 2, 1, 2}));
    EXPECT_EQ(bench.session.lineOrder()[2], (LyricLineLocation{bench.second.id, bench.line(1, 0), 1}));

    // The same order leaves even a stale context alone.
    LyricEditingContext stale = bench.contextOn(0, 1);
    stale.lineNumber = 7;
    bench.session.updateContext(stale);
    bench.session.updateLineOrder(bench.document());
    EXPECT_EQ(bench.session.context(), stale);

    // The context's line moves to the front of the second section: the context follows, selection kept.
    bench.second.lines.prepend(bench.first.lines.takeAt(1));
    // `first` now has one line and `second` three, with the moved one at index 0 and so numbered
    // 1.
    bench.session.updateLineOrder(bench.document());
    ASSERT_TRUE(bench.session.context());
    EXPECT_EQ(bench.session.context()->sectionID, bench.second.id);
    EXPECT_EQ(bench.session.context()->lineNumber, 1);
    EXPECT_EQ(bench.session.context()->selection, stale.selection);

    // Deleted: the context goes.
    bench.second.lines.removeFirst();
    bench.session.updateLineOrder(bench.document());
    EXPECT_FALSE(bench.session.context());

    // Typing changes a line's words and leaves the order; a line put in another's place, the count unchanged,
    // takes that place in it.
    bench.second.lines[0] = SongLine::make(bench.line(1, 0), {SongSegment{Text::newUuid(), {}, QStringLiteral("Hi")}});
    bench.session.updateLineOrder(bench.document());
    // `first` is down to one line, so entry 1 is the second section's opening line. Its new words
    // came under the old line id, which is what the order goes by.
    EXPECT_EQ(bench.session.lineOrder()[1], (LyricLineLocation{bench.second.id, bench.line(1, 0), 1}));
    bench.first.lines[0] = SongLine::empty();
    // The order has three entries before and after, so comparing counts would miss this change;
    // the ids have to be compared.
    bench.session.updateLineOrder(bench.document());
    EXPECT_EQ(bench.session.lineOrder()[0], (LyricLineLocation{bench.first.id, bench.line(0, 0), 1}));
}

TEST(LyricEditingSessionTest, MovesToNeighbouringLinesClampedAtTheEnds)
{
    struct Row {
        const char* name;
        std::optional<int> contextIndex;  // into the line order; none for no context
        long long step;
        std::optional<int> focused;  // the line focused, none when nothing is sent
    };
    // Steps do not wrap at either end. With no context, a step forward enters at the first line,
    // index 0, and a step back at the last, index 3.
    const Row rows[] = {
        {"back from the first line", 0, -1, std::nullopt}, {"on from the first line", 0, 1, 1},
        {"on from the last line", 3, 1, std::nullopt},     {"back from the last line", 3, -1, 2},
        {"on from no context", std::nullopt, 1, 0},        {"back from no context", std::nullopt, -1, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SessionBench bench;
        bench.session.updateLineOrder(bench.document());
        const QList<LyricLineLocation> order = bench.session.lineOrder();
        // Each line gets a willing view, so a refusal below comes from the ends of the order.
        for (const LyricLineLocation& location : order) bench.registerLine(location.lineID);
        if (row.contextIndex)
            bench.session.updateContext(bench.contextOn(*row.contextIndex / 2, *row.contextIndex % 2));

        EXPECT_EQ(bench.session.canFocusRelative(row.step), row.focused.has_value());
        EXPECT_EQ(bench.session.focusRelative(row.step), row.focused.has_value());
        if (!row.focused) {
            EXPECT_TRUE(bench.sent.isEmpty());
            continue;
        }
        ASSERT_EQ(bench.sent.size(), 1);
        EXPECT_EQ(bench.sent[0].lineID, order[*row.focused].lineID);
        EXPECT_EQ(bench.sent[0].command.kind, LyricEditorCommand::Kind::focus);
        // A relative move names no selection and leaves the caret's place to the view.
        EXPECT_FALSE(bench.sent[0].command.selection);
    }
}

TEST(LyricEditingSessionTest, FocusNeedsTheLinesViewAndAViewThatIsStillThere)
{
    SessionBench bench;
    bench.session.updateLineOrder(bench.document());
    bench.session.updateContext(bench.contextOn(0, 0));
    EXPECT_TRUE(bench.session.canFocusRelative(1)) << "the target needs no view to be reachable";
    // The same step that was just reported possible answers false, because focusing needs a
    // handler while the question looks at the order.
    EXPECT_FALSE(bench.session.focusRelative(1));
    EXPECT_FALSE(bench.session.focus(bench.line(0, 1), LyricTextSelection{1, 2}));

    bench.registerLine(bench.line(0, 1));
    EXPECT_TRUE(bench.session.focus(bench.line(0, 1), LyricTextSelection{1, 2}));
    ASSERT_EQ(bench.sent.size(), 1);
    EXPECT_EQ(bench.sent[0].command.selection, (LyricTextSelection{1, 2}));

    // A line view held weakly: gone, its handler refuses.
    auto view = std::make_unique<QObject>();
    int carried = 0;
    // Nothing here unregisters the line when `view` is destroyed, so the guard itself has to
    // answer false from then on.
    bench.session.handlers().insert(
        bench.line(1, 0),
        {Text::newUuid(), LyricEditingSession::guardedHandler(view.get(), [&](const LyricEditorCommand&) {
             ++carried;
             return true;
         })});
    EXPECT_TRUE(bench.session.focus(bench.line(1, 0), std::nullopt));
    view.reset();
    EXPECT_FALSE(bench.session.focus(bench.line(1, 0), std::nullopt));
    // One call before the reset and none after it: a callback that might use the destroyed view is
    // not run.
    EXPECT_EQ(carried, 1);
}

}  // namespace
}  // namespace zoduze::testing
