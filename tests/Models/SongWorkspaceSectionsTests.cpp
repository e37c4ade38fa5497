/*
 * Drives a SongWorkspaceModel through block moves, copies and deletes, kept alternatives,
 * writing-aid analyses, line corrections and decision notes. threeBlocks builds the document,
 * OpenSong stores it and opens a model on it, and a test then edits by block, section or line id
 * and reads the outcome back from the model's own song. Blocks and sections count differently: the
 * raw block has an id and a place in the order, but sections() leaves it out. Table tests open a
 * new song per row, because one edit can change the document, the selection and the save state
 * together.
 */
#include "Domain/Coding/Text.h"
#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Models/Workspace/SongWorkspaceModel.h"
#include "Models/WorkspaceTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace zoduze {
namespace {

using testing::WorkspaceFixture;

// The negative of this value still fits in a long long, so the move table can use it in both
// directions. The smallest long long has no positive counterpart and would overflow when negated.
constexpr long long largest = std::numeric_limits<long long>::max();

// Parses text with bracketed chords into a line. Leaving out the overrides gives a line with no
// corrections at all, which is a different value from an overrides object whose fields are empty.
SongLine line(const QString& inlineText, std::optional<SongLineWritingAidOverrides> overrides = std::nullopt)
{
    // A new id per line matters because focus, corrections and line analyses are all looked up by
    // line id.
    SongLine result = ChordPro::parseInlineLine(inlineText, Text::newUuid());
    result.writingAidOverrides = std::move(overrides);
    return result;
}

// "Verse 1" (two lines, the first with a corrected syllable count), a raw block, then "Chorus".
ZoduzeSongDocumentV1 threeBlocks()
{
    // Each call draws new ids for blocks and lines, so an id taken from one result does not occur
    // in another.
    ZoduzeSongDocumentV1 document;
    // The raw block stands between the two sections so that the two ways of counting part:
    // "Chorus" is block 2 but section 1.
    document.blocks = {
        SongSection::make(Text::newUuid(), SongSectionType::verse, QStringLiteral("Verse 1"),
                          QList<SongLine>{line(QStringLiteral("[G]Under the [C]light"),
                                               SongLineWritingAidOverrides{7, std::nullopt, QStringLiteral("ite")}),
                                          line(QStringLiteral("we stay up all night"))}),
        RawChordProBlock{Text::newUuid(), QStringLiteral("{comment: band in}")},
        SongSection::make(Text::newUuid(), SongSectionType::chorus, QStringLiteral("Chorus"),
                          QList<SongLine>{line(QStringLiteral("[D]Hold on"))}),
    };
    return document;
}

// A workspace on a song with `document`, opened.
struct OpenSong {
    // Declared before the model, so it is destroyed after it: the model uses the fixture's
    // recorder and catalogue until its own end.
    WorkspaceFixture fixture;
    std::unique_ptr<SongWorkspaceModel> model;

    explicit OpenSong(const ZoduzeSongDocumentV1& document = threeBlocks(), SongRole role = SongRole::owner,
                      qsizetype decisionNotes = 0)
    {
        SongRecord song = fixture.song(1, role);
        song.document = document;
        // Zero leaves the notes as the fixture made them instead of setting an empty list. A count
        // of 500 gives notes with the bodies "0" to "499".
        if (decisionNotes > 0) {
            QList<SongDecisionNote> notes;
            for (qsizetype i = 0; i < decisionNotes; ++i)
                notes.append(SongDecisionNote{Text::newUuid(), QString::number(i), song.createdAt, std::nullopt,
                                              std::nullopt, std::nullopt});
            song.decisionNotes = notes;
        }
        // The record has to be stored first, since open takes no song and the model reads it from
        // the catalogue.
        fixture.store(song);
        model = fixture.open();
    }

    // Needs a loaded song, because the optional is dereferenced unchecked. It returns a reference,
    // so a test that compares before and after takes a copy first.
    const ZoduzeSongDocumentV1& document() const { return model->song()->document; }
    // The ids come in document order, so comparing two of these lists shows a reordering as well
    // as an added or lost block.
    QList<QUuid> blockIDs() const
    {
        QList<QUuid> ids;
        for (const SongBlock& block : document().blocks) ids.append(block.id());
        return ids;
    }
    // The index counts blocks, raw ones included, and must lie within the document.
    QUuid blockID(qsizetype index) const { return document().blocks[index].id(); }
    bool isUnsaved() const { return model->saveState() == LocalSaveState::unsaved(); }
};

// An offset beyond an end is cut down to that end and not refused: block 0 moved by the largest
// offset gives the order 1, 2, 0. A move that ends where it began counts as no edit at all.
TEST(SongWorkspaceSections, AMoveStopsAtEitherEndAndSelectsTheMovedBlock)
{
    struct Row {
        const char* what;
        qsizetype from;
        // Counted in blocks, negative towards the start, so the raw block is a step like the
        // others.
        long long offset;
        QList<qsizetype> order;  // indexes of the blocks as they were
    };
    const Row rows[] = {
        {"the first block back", 0, -1, {0, 1, 2}},
        {"the last block on", 2, 1, {0, 1, 2}},
        {"the first block by the largest offset", 0, largest, {1, 2, 0}},
        {"the last block back by the largest offset", 2, -largest, {2, 0, 1}},
        {"the raw block back", 1, -1, {1, 0, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OpenSong song;
        const QList<QUuid> before = song.blockIDs();
        // With the last block selected beforehand, a move of block 0 or 1 shows in the selection.
        // For rows that move block 2 itself, both outcomes checked below are the same id.
        song.model->setActiveSectionID(before[2]);
        song.model->moveSection(before[row.from], row.offset);

        QList<QUuid> expected;
        // Each entry names the old index that now stands at that position: {2, 0, 1} puts the
        // former last block first.
        for (qsizetype index : row.order) expected.append(before[index]);
        EXPECT_EQ(song.blockIDs(), expected);
        const bool moved = expected != before;
        EXPECT_EQ(song.isUnsaved(), moved);
        EXPECT_EQ(song.model->activeSectionID(), moved ? before[row.from] : before[2]);
    }
}

// The copy takes new ids for itself and its lines but keeps chords, words and corrections, so a
// later edit by line id reaches one of the two and not both.
TEST(SongWorkspaceSections, ADuplicateFollowsItsOriginalAndIsSelected)
{
    OpenSong song;
    const SongSection original = song.document().sections().first();
    song.model->duplicateSection(original.id);

    ASSERT_EQ(song.document().blocks.size(), 4);
    // Index 1 is directly behind the original and pushes the raw block to index 2. section() gives
    // null for a raw block, hence the check before the pointer is used.
    const SongSection* copy = song.document().blocks[1].section();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->label, QStringLiteral("Verse 1 Copy"));
    EXPECT_NE(copy->id, original.id);
    EXPECT_EQ(song.model->activeSectionID(), copy->id);
    EXPECT_TRUE(song.isUnsaved());
    ASSERT_EQ(copy->lines.size(), original.lines.size());
    // The first line carries corrections and the second has none, so the comparison covers both a
    // set and an absent override.
    for (qsizetype i = 0; i < original.lines.size(); ++i) {
        EXPECT_NE(copy->lines[i].id, original.lines[i].id);
        EXPECT_EQ(copy->lines[i].inlineChordText(), original.lines[i].inlineChordText());
        EXPECT_EQ(copy->lines[i].writingAidOverrides, original.lines[i].writingAidOverrides);
    }
}

TEST(SongWorkspaceSections, ADeleteSelectsTheFirstRemainingSectionAndKeepsTheLastOne)
{
    {
        OpenSong song;
        // A copy taken before the delete, so the ids of removed sections remain at hand.
        const QList<SongSection> sections = song.document().sections();
        song.model->setActiveSectionID(sections.last().id);
        song.model->deleteSection(sections.first().id);
        EXPECT_EQ(song.document().sections().size(), 1);
        // The chorus is both the earlier selection and the first remaining section, so either rule
        // leads to this id.
        EXPECT_EQ(song.model->activeSectionID(), sections.last().id);

        song.model->deleteSection(sections.last().id);  // the song's only section
        // The raw block is still in the document here, yet it does not count as a section that
        // could remain.
        EXPECT_EQ(song.document().sections().size(), 1);
    }
    {
        OpenSong song;
        const QList<SongSection> sections = song.document().sections();
        song.model->setActiveSectionID(sections.last().id);
        song.model->deleteSection(sections.last().id);
        // This time the selected section is the one removed, so the selection has to fall back to
        // the verse.
        EXPECT_EQ(song.model->activeSectionID(), sections.first().id);
    }
    {
        // Without the chorus there are two blocks but one section, so the delete is refused even
        // though a block would be left.
        ZoduzeSongDocumentV1 single = threeBlocks();
        single.blocks.removeLast();
        OpenSong song(single);
        song.model->deleteSection(song.blockID(0));
        EXPECT_EQ(song.document(), single);
        EXPECT_FALSE(song.isUnsaved());
    }
}

// The three edits would each succeed for an owner: the first block has room to move by 1, and two
// sections exist, so one may go. An unchanged song therefore comes from the role and not from a
// limit. Selecting a section stays open to a viewer.
TEST(SongWorkspaceSections, AViewersStructuralEditsLeaveTheSelection)
{
    OpenSong song(threeBlocks(), SongRole::viewer);
    const ZoduzeSongDocumentV1 before = song.document();
    const QUuid first = song.blockID(0);
    const QUuid selected = song.blockID(2);
    song.model->setActiveSectionID(selected);

    song.model->moveSection(first, 1);
    song.model->duplicateSection(first);
    song.model->deleteSection(first);

    EXPECT_EQ(song.document(), before);
    EXPECT_EQ(song.model->activeSectionID(), selected);
    EXPECT_FALSE(song.isUnsaved());
}

TEST(SongWorkspaceSections, TheFocusedLineIsKeptAsAnAlternative)
{
    OpenSong song;
    const SongSection verse = song.document().sections().first();
    song.model->setActiveSectionID(verse.id);
    // The call below takes no argument and finds its line through this focus.
    song.model->setFocusedLineID(verse.lines[1].id);

    song.model->preserveFocusedLineAsAlternative();

    const SongLine kept = song.document().sections().first().lines[1];
    // The list is optional and absent until a first alternative is kept, so it is tested before
    // its size is read.
    ASSERT_TRUE(kept.alternatives);
    ASSERT_EQ(kept.alternatives->size(), 1);
    EXPECT_EQ(kept.alternatives->first().inlineChordText, QStringLiteral("we stay up all night"));
    EXPECT_TRUE(song.isUnsaved());
}

// The analysis is kept per section while its label, wording and corrections stay as they were: a planted
// cached analysis shows whether a call analysed again.
TEST(SongWorkspaceSections, TheWritingAidsAreAnalysedAgainOnlyWhenTheSectionChanged)
{
    using Edit = std::function<void(SongSection&)>;
    struct Row {
        const char* what;
        Edit edit;
        bool analysedAgain;
        qsizetype linesRead = 0;  // of the two, afresh: only those whose words changed
    };
    // A new analysis does not mean that all words are read again. A changed chord, label or
    // correction needs a new result but reads 0 lines, as the words stay the same. A changed lyric
    // reads 1 of the 2 lines, and so does a new line id, although its text is unchanged.
    const Row rows[] = {
        {"nothing", [](SongSection&) {}, false},
        {"the section type", [](SongSection& s) { s.sectionType = SongSectionType::bridge; }, false},
        {"a kept alternative",
         [](SongSection& s) {
             // An alternative is stored beside the line's own wording, so adding one leaves the
             // cached analysis valid.
             s.lines[1].alternatives = QList<SongLineAlternative>{
                 {Text::newUuid(), QStringLiteral("we stay up all day"), QDateTime::currentDateTimeUtc()}};
         },
         false},
        {"a lyric", [](SongSection& s) { s.lines[1].segments[0].lyric = QStringLiteral("we stay up all day"); }, true,
         1},
        {"a chord", [](SongSection& s) { s.lines[0].segments[0].chord = QStringLiteral("Em"); }, true},
        {"the label", [](SongSection& s) { s.label = QStringLiteral("Verse 2"); }, true},
        {"a correction", [](SongSection& s) { s.lines[0].writingAidOverrides->syllableCount = 8; }, true},
        {"a line's id", [](SongSection& s) { s.lines[1].id = Text::newUuid(); }, true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OpenSong song;
        const QUuid verseID = song.blockID(0);
        // This call fills the cache and has to come before the planting, which replaces the entry
        // it made.
        const std::optional<SectionWritingAidAnalysis> first = song.model->writingAidAnalysis(verseID);
        ASSERT_TRUE(first);
        EXPECT_EQ(*first, SongDocumentLogic::analyze(song.document().sections().first()));
        SectionWritingAidAnalysis planted = *first;
        planted.sectionLabel = QStringLiteral("planted");
        planted.lines[1].text = QStringLiteral("planted");
        SongWorkspaceModelTestAccess::replaceCachedWritingAids(*song.model, verseID, planted);

        // The edit is made on a copy and handed over whole, so the model has to find out by itself
        // what changed.
        ZoduzeSongDocumentV1 edited = song.document();
        row.edit(*edited.blocks[0].section());
        song.model->updateDocument(edited);

        // Read again after the edit, because the row that changes the line's id makes the earlier
        // id unknown.
        const SongSection verse = song.document().sections().first();
        const auto expected = row.analysedAgain ? SongDocumentLogic::analyze(verse) : planted;
        EXPECT_EQ(song.model->writingAidAnalysis(verseID), expected);
        EXPECT_EQ(song.model->lineWritingAidAnalysis(verse.lines[1].id), expected.lines[1]);
        // Rows that keep the planted analysis read nothing, so their count has no meaning and is
        // not checked.
        if (row.analysedAgain) {
            EXPECT_EQ(SongWorkspaceModelTestAccess::writingAidLinesRead(*song.model, verseID), row.linesRead);
        }
    }

    OpenSong song;
    EXPECT_EQ(song.model->writingAidAnalysis(song.blockID(1)), std::nullopt);  // a raw block
    EXPECT_EQ(song.model->lineWritingAidAnalysis(Text::newUuid()), std::nullopt);
}

TEST(SongWorkspaceSections, ClearingEveryCorrectionLeavesNone)
{
    OpenSong song;
    const QUuid lineID = song.document().sections().first().lines[1].id;
    // Looks the line up afresh at each call, so it shows the document after the latest edit.
    const auto overridesOf = [&] { return song.document().sections().first().lines[1].writingAidOverrides; };

    // This line starts without corrections, so the callback fills in an empty set and the two
    // other fields stay absent.
    song.model->updateWritingAidOverrides(lineID, [](SongLineWritingAidOverrides& o) { o.syllableCount = 9; });
    EXPECT_EQ(overridesOf(), (SongLineWritingAidOverrides{9, std::nullopt, std::nullopt}));
    EXPECT_EQ(song.model->lineWritingAidAnalysis(lineID)->syllables, 9);
    EXPECT_TRUE(song.isUnsaved());

    song.model->updateWritingAidOverrides(lineID, [](SongLineWritingAidOverrides& o) { o = {}; });
    // A set with nothing in it is stored as no set, which leaves a single way to say that a line
    // has no corrections.
    EXPECT_EQ(overridesOf(), std::nullopt);
    // A rhyme label of only spaces corrects nothing either.
    song.model->updateWritingAidOverrides(lineID,
                                          [](SongLineWritingAidOverrides& o) { o.rhymeLabel = QStringLiteral("  "); });
    EXPECT_EQ(overridesOf(), std::nullopt);
}

TEST(SongWorkspaceSections, DecisionNotes)
{
    const QString capSentence = QStringLiteral(
        "This Song already contains 500 decision notes. Preserve a named version before adding more context.");
    // Two code units per visible character make the unit of the length limit show: a limit of 2000
    // code units would keep just 1000 of these.
    const QString accented = QStringLiteral("e\u0301");  // one character of two code points
    {
        OpenSong song;
        const SongRecord before = *song.model->song();
        // A body of nothing but white space adds no note, and the whole record stays equal.
        song.model->addDecisionNote(QStringLiteral(" \n\t "), std::nullopt, std::nullopt);
        EXPECT_EQ(*song.model->song(), before);

        const QUuid sectionID = song.blockID(0);
        // Trimming comes before the cut. Of 2001 characters 2000 remain; cutting first would spend
        // two places on the leading spaces and leave 1998.
        song.model->addDecisionNote(QStringLiteral("  ") + accented.repeated(2001) + QStringLiteral("\n"), sectionID,
                                    std::nullopt);
        ASSERT_TRUE(song.model->song()->decisionNotes);
        ASSERT_EQ(song.model->song()->decisionNotes->size(), 1);
        const SongDecisionNote note = song.model->song()->decisionNotes->first();
        EXPECT_EQ(note.body, accented.repeated(2000));
        EXPECT_EQ(note.sectionID, sectionID);
        EXPECT_EQ(note.lineID, std::nullopt);
        EXPECT_EQ(note.createdBy, song.model->session()->userID);
        EXPECT_TRUE(song.isUnsaved());
        // The note is first an unsaved change in the model, so the stored copy can be compared
        // once this save has ended.
        QCoro::waitFor(song.model->saveImmediately());
        EXPECT_EQ(song.fixture.storedSong()->decisionNotes, song.model->song()->decisionNotes);
    }
    // The cap is told before the right to edit is asked.
    for (const SongRole role : {SongRole::owner, SongRole::viewer}) {
        SCOPED_TRACE(int(role));
        // 500 notes are exactly at the cap, so one more is refused, and the viewer gets the same
        // sentence as the owner.
        OpenSong song(threeBlocks(), role, 500);
        const SongRecord before = *song.model->song();
        song.model->addDecisionNote(QStringLiteral("one more"), std::nullopt, std::nullopt);
        EXPECT_EQ(song.model->errorMessage(), capSentence);
        EXPECT_EQ(*song.model->song(), before);
        EXPECT_FALSE(song.isUnsaved());
    }
}

}  // namespace
}  // namespace zoduze
