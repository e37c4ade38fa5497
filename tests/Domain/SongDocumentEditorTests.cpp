/*
 * Exercises the editing operations on a song document, each of which takes a document, leaves it
 * untouched and returns an edited one. A refused edit is therefore checked by comparing the result
 * with the input. Most tests start from a fixture with a raw block at index 0 and a section at
 * index 1, whose identifiers are drawn fresh on each construction, so expectations refer to the
 * fixture's fields rather than to fixed ids. The first tests run a shared table of operations
 * against unknown and repeated identifiers; later ones take the operations one at a time, ending
 * with those that move, copy or delete whole blocks.
 */
#include "Domain/Song/SongDocumentEditor.h"
#include "Domain/Song/SongDocumentLogic.h"
#include "Domain/StudioDomainError.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace zoduze;

namespace {

// The part below a second (250 ms) makes a timestamp cut to whole seconds fail the equality
// checks. It also differs from `earlier`, so a stamp set by an operation can be told from one the
// test data already had.
const QDateTime editedAt = QDateTime::fromMSecsSinceEpoch(1'714'557'600'250, Qt::UTC);
const QDateTime earlier = QDateTime::fromMSecsSinceEpoch(1'714'000'000'000, Qt::UTC);

// Draws a new id on each call, so a test that needs the same segment twice must build it once and
// reuse the value.
SongSegment segment(std::optional<QString> chord, QString lyric)
{
    return SongSegment{Text::newUuid(), std::move(chord), std::move(lyric)};
}

// Stamped with `earlier`, so an alternative carrying `editedAt` can only have been stamped by the
// operation under test.
SongLineAlternative alternative(QString text)
{
    return SongLineAlternative{Text::newUuid(), std::move(text), earlier};
}

// A raw block, then a section whose first line is "[G]Hello [C]world" with overrides and one alternative,
// followed by a plain second line.
struct Fixture {
    ZoduzeSongDocumentV1 document;
    QUuid rawID = Text::newUuid();
    QUuid sectionID = Text::newUuid();
    SongLine first;
    SongLine second;

    Fixture()
    {
        // Overrides and an alternative are filled in here so that an edit which loses either one
        // fails a comparison. The second line has neither, which covers the empty case.
        first = SongLine{Text::newUuid(),
                         {segment(QStringLiteral("G"), QStringLiteral("Hello ")),
                          segment(QStringLiteral("C"), QStringLiteral("world"))},
                         SongLineWritingAidOverrides{5, QStringLiteral("A"), std::nullopt},
                         QList<SongLineAlternative>{alternative(QStringLiteral("[G]Goodbye"))}};
        second = SongLine{Text::newUuid(), {segment(std::nullopt, QStringLiteral("second"))}, {}, {}};
        // The order matters: `section` and `withFirstLine` take block 1 to be the section. The ids
        // used here are member initialisers, so they are set before this body runs.
        document.blocks = {RawChordProBlock{rawID, QStringLiteral("{comment: keep}")},
                           SongSection::make(sectionID, SongSectionType::verse, QStringLiteral("Verse"),
                                             QList<SongLine>{first, second})};
    }

    // Block 1 must be a section, as the pointer is dereferenced unchecked. The reference points
    // into `d`, so a temporary document may only be passed when the result is used within the same
    // expression.
    const SongSection& section(const ZoduzeSongDocumentV1& d) const { return *d.blocks[1].section(); }
    const SongLine& line(const ZoduzeSongDocumentV1& d, qsizetype index = 0) const { return section(d).lines[index]; }

    // The document with the first line replaced by `line`.
    ZoduzeSongDocumentV1 withFirstLine(SongLine line) const
    {
        // Edits a copy, so a const fixture can be shared by several cases. The replacement line
        // brings its own id, and callers must aim the operation at that id rather than at
        // `first.id`.
        ZoduzeSongDocumentV1 d = document;
        d.blocks[1].section()->lines[0] = std::move(line);
        return d;
    }
};

QList<QUuid> segmentIDs(const SongLine& line)
{
    QList<QUuid> ids;
    for (const SongSegment& s : line.segments) ids.append(s.id);
    return ids;
}

using Operation = std::function<ZoduzeSongDocumentV1(const ZoduzeSongDocumentV1&, QUuid sectionID, QUuid lineID)>;

// Every operation, aimed at a section and line; an alternative id the fixture's first line holds.
QList<std::pair<const char*, Operation>> everyOperation(QUuid alternativeID)
{
    // The table holds the operations that can be aimed at a section and a line through one
    // signature; block moves, copies and deletions have their own tests. Given valid ids, each
    // entry must really change the fixture, because the duplicate test expects the result to
    // differ from the input.
    return {
        {"replacingSection",
         [](const auto& d, QUuid s, QUuid) {
             return SongDocumentEditor::replacingSection(d, s, [](SongSection& x) { x.label = QStringLiteral("X"); });
         }},
        {"replacingLineText",
         [](const auto& d, QUuid s, QUuid l) {
             return SongDocumentEditor::replacingLineText(d, s, l, QStringLiteral("[D]new"));
         }},
        {"preservingLineAsAlternative",
         [](const auto& d, QUuid s, QUuid l) {
             return SongDocumentEditor::preservingLineAsAlternative(d, s, l, editedAt);
         }},
        {"usingAlternative",
         [alternativeID](const auto& d, QUuid s, QUuid l) {
             // The id is captured by value because the stored function outlives the call that
             // built the table.
             return SongDocumentEditor::usingAlternative(d, s, l, alternativeID, editedAt);
         }},
        {"addLine", [](const auto& d, QUuid s, QUuid l) { return SongDocumentEditor::addLine(d, s, l); }},
    };
}

}  // namespace

TEST(SongDocumentEditor, UnknownSectionOrRawBlockChangesNothing)
{
    const Fixture f;
    // Passes the id of an alternative that exists, so `usingAlternative` can't be refused for a
    // wrong alternative and the section lookup alone decides.
    for (const auto& [name, operation] : everyOperation(f.first.alternatives->at(0).id)) {
        SCOPED_TRACE(name);
        EXPECT_EQ(operation(f.document, Text::newUuid(), f.first.id), f.document);
        // This id does exist in the document, but belongs to a raw block, which has no lines or
        // label to edit.
        EXPECT_EQ(operation(f.document, f.rawID, f.first.id), f.document);
        // The first block bearing the id decides, even when a section with that id follows it.
        ZoduzeSongDocumentV1 shadowed = f.document;
        // The blocks are now raw, raw, section, with the first and last sharing an id. A search
        // that skipped raw blocks would reach the section and edit it.
        shadowed.blocks.prepend(RawChordProBlock{f.sectionID, QString()});
        EXPECT_EQ(operation(shadowed, f.sectionID, f.first.id), shadowed);
        // addLine appends after an unknown line, and replacingSection ignores lines.
        const bool needsTheLine = QByteArray(name) != "replacingSection" && QByteArray(name) != "addLine";
        if (needsTheLine) {
            EXPECT_EQ(operation(f.document, f.sectionID, Text::newUuid()), f.document);
        }
    }
}

TEST(SongDocumentEditor, DuplicateIdentifiersEditTheFirstMatchOnly)
{
    // Outside files can repeat section and line identifiers, which validation refuses before such a document is
    // stored; an editor handed one anyway settles every operation on the first match.
    Fixture f;
    SongSection twin = f.section(f.document);
    // The twin was copied before the extra line is appended to block 1, so the two sections hold
    // different lists: first, first here against first, second, first there.
    twin.lines = {f.first, f.first};
    f.document.blocks.append(twin);
    f.document.blocks.append(RawChordProBlock{f.sectionID, QString()});
    f.document.blocks[1].section()->lines.append(f.first);
    // Confirms that the document built above really is one that validation refuses; otherwise the
    // loop below would prove nothing about repeated ids.
    EXPECT_THROW(SongDocumentLogic::validate(f.document), StudioDomainError);

    for (const auto& [name, operation] : everyOperation(f.first.alternatives->at(0).id)) {
        SCOPED_TRACE(name);
        const ZoduzeSongDocumentV1 edited = operation(f.document, f.sectionID, f.first.id);
        EXPECT_NE(edited, f.document);
        // Block 1 is the first match and the only one that may change. Blocks 2 and 3 carry the
        // same id, and block 0 is unrelated.
        for (qsizetype i : {0, 2, 3}) EXPECT_EQ(edited.blocks[i], f.document.blocks[i]);
        const auto& before = f.section(f.document).lines;
        const auto& after = f.section(edited).lines;
        // For `addLine` the lines go from first, second, first to first, new, second, first, so
        // the last is still the old one. Anchoring on the last match would put the new line at the
        // end and fail here.
        EXPECT_EQ(after.last(), before.last());  // the repeated line further down stays as it was
    }
}

TEST(SongDocumentEditor, ReplacingSectionStoresTheTransformResultAsIs)
{
    const Fixture f;
    const auto edited = SongDocumentEditor::replacingSection(f.document, f.sectionID, [](SongSection& s) {
        s.lines.clear();
        s.label = QStringLiteral("Chorus");
    });
    // No blank line is put in to replace the cleared ones: a section may come out of the transform
    // empty.
    EXPECT_TRUE(f.section(edited).lines.isEmpty());
    EXPECT_EQ(f.section(edited).label, QStringLiteral("Chorus"));
    EXPECT_EQ(edited.blocks[0], f.document.blocks[0]);
    EXPECT_EQ(f.section(f.document).lines.size(), 2);  // the input is untouched
}

TEST(SongDocumentEditor, ReplacingLineTextKeepsSegmentIdsByPosition)
{
    const Fixture f;
    const auto edited = SongDocumentEditor::replacingLineText(f.document, f.sectionID, f.first.id,
                                                              QStringLiteral("[Am]One [F]two [G]three"));
    const SongLine& line = f.line(edited);
    EXPECT_EQ(line.id, f.first.id);
    EXPECT_EQ(line.inlineChordText(), QStringLiteral("[Am]One [F]two [G]three"));
    ASSERT_EQ(line.segments.size(), 3);
    // The old line has two segments and the new text parses to three, so positions 0 and 1 reuse
    // the old ids, even though their chords and lyrics changed, and position 2 gets a new one.
    EXPECT_EQ(segmentIDs(line).mid(0, 2), segmentIDs(f.first));
    EXPECT_FALSE(segmentIDs(f.first).contains(line.segments[2].id));
    EXPECT_EQ(line.writingAidOverrides, f.first.writingAidOverrides);
    EXPECT_EQ(line.alternatives, f.first.alternatives);
    EXPECT_EQ(f.line(edited, 1), f.second);

    // The same text is still read afresh: two plain segments collapse into the one the parse gives.
    const SongLine split{Text::newUuid(),
                         {segment(std::nullopt, QStringLiteral("la ")), segment(std::nullopt, QStringLiteral("la"))},
                         {},
                         {}};
    // The split line already reads "la la", so returning early on equal text would leave two
    // segments. After parsing, the single segment takes the id at position 0.
    const auto reread = SongDocumentEditor::replacingLineText(f.withFirstLine(split), f.sectionID, split.id,
                                                              QStringLiteral("la la"));
    ASSERT_EQ(f.line(reread).segments.size(), 1);
    EXPECT_EQ(f.line(reread).segments[0].id, split.segments[0].id);
}

TEST(SongDocumentEditor, PreservingLineAsAlternative)
{
    const Fixture f;
    const auto kept = SongDocumentEditor::preservingLineAsAlternative(f.document, f.sectionID, f.first.id, editedAt);
    const auto& alternatives = *f.line(kept).alternatives;
    ASSERT_EQ(alternatives.size(), 2);
    EXPECT_EQ(alternatives[0], f.first.alternatives->at(0));
    EXPECT_EQ(alternatives[1].inlineChordText, QStringLiteral("[G]Hello [C]world"));
    EXPECT_EQ(alternatives[1].createdAt, editedAt);
    // Preserving only adds to the alternatives; the wording in use stays, segment ids included.
    EXPECT_EQ(f.line(kept).segments, f.first.segments);

    // Leading and trailing spaces are kept; a line without alternatives gets a list of one.
    const SongLine padded{Text::newUuid(), {segment(std::nullopt, QStringLiteral("  padded "))}, {}, {}};
    const auto paddedKept = SongDocumentEditor::preservingLineAsAlternative(f.withFirstLine(padded), f.sectionID,
                                                                            padded.id, editedAt);
    ASSERT_TRUE(f.line(paddedKept).alternatives);
    ASSERT_EQ(f.line(paddedKept).alternatives->size(), 1);
    EXPECT_EQ(f.line(paddedKept).alternatives->at(0).inlineChordText, QStringLiteral("  padded "));

    struct Row {
        const char* what;
        SongLine line;
    };
    QList<SongLineAlternative> hundred;
    // The texts "0" to "99" all differ from the line's "new", so the refusal below comes from the
    // number of alternatives and not from a repeated wording.
    for (int i = 0; i < 100; ++i) hundred.append(alternative(QString::number(i)));
    // Cases in which nothing is added. In the second, the line and its alternative have unrelated
    // ids and match only in their inline text, so wording is what counts as already kept.
    const Row unchanged[] = {
        {"only spaces", SongLine{Text::newUuid(), {segment(std::nullopt, QStringLiteral(" \t "))}, {}, {}}},
        {"already kept",
         SongLine{Text::newUuid(),
                  {segment(QStringLiteral("G"), QStringLiteral("Goodbye"))},
                  {},
                  QList{alternative(QStringLiteral("[G]Goodbye"))}}},
        {"100 alternatives", SongLine{Text::newUuid(), {segment(std::nullopt, QStringLiteral("new"))}, {}, hundred}},
    };
    for (const Row& row : unchanged) {
        SCOPED_TRACE(row.what);
        const auto document = f.withFirstLine(row.line);
        EXPECT_EQ(SongDocumentEditor::preservingLineAsAlternative(document, f.sectionID, row.line.id, editedAt),
                  document);
    }
}

TEST(SongDocumentEditor, UsingAlternativeSwapsWordings)
{
    const Fixture f;
    const SongLineAlternative chosen = f.first.alternatives->at(0);
    // An unknown alternative leaves the whole document as it was; the current wording must not be
    // filed away first.
    EXPECT_EQ(SongDocumentEditor::usingAlternative(f.document, f.sectionID, f.first.id, Text::newUuid(), editedAt),
              f.document);

    const auto swapped = SongDocumentEditor::usingAlternative(f.document, f.sectionID, f.first.id, chosen.id, editedAt);
    const SongLine& line = f.line(swapped);
    EXPECT_EQ(line.id, f.first.id);
    EXPECT_EQ(line.inlineChordText(), QStringLiteral("[G]Goodbye"));
    // Unlike `replacingLineText`, a swap doesn't carry segment ids over by position, although both
    // wordings start with a G segment.
    for (const QUuid& id : segmentIDs(line)) EXPECT_FALSE(segmentIDs(f.first).contains(id));
    EXPECT_EQ(line.writingAidOverrides, f.first.writingAidOverrides);
    ASSERT_TRUE(line.alternatives);
    // The chosen alternative leaves the list and the old wording joins it, so the count stays 1 -
    // 1 + 1 = 1. The entry that joins has its own id and the time of the swap.
    ASSERT_EQ(line.alternatives->size(), 1);
    EXPECT_NE(line.alternatives->at(0).id, chosen.id);
    EXPECT_EQ(line.alternatives->at(0).inlineChordText, QStringLiteral("[G]Hello [C]world"));
    EXPECT_EQ(line.alternatives->at(0).createdAt, editedAt);

    // A blank current wording is dropped rather than kept.
    SongLine blank{Text::newUuid(),
                   {segment(std::nullopt, QStringLiteral("  "))},
                   {},
                   QList{chosen, alternative(QStringLiteral("other"))}};
    // Starts with two alternatives: the chosen one leaves and the blank wording adds nothing, so 2
    // - 1 = 1 remains.
    const auto fromBlank = SongDocumentEditor::usingAlternative(f.withFirstLine(blank), f.sectionID, blank.id,
                                                                chosen.id, editedAt);
    EXPECT_EQ(f.line(fromBlank).inlineChordText(), QStringLiteral("[G]Goodbye"));
    ASSERT_EQ(f.line(fromBlank).alternatives->size(), 1);
    EXPECT_EQ(f.line(fromBlank).alternatives->at(0).inlineChordText, QStringLiteral("other"));
}

TEST(SongDocumentEditor, AddLinePositions)
{
    const Fixture f;
    struct Row {
        const char* what;
        std::optional<QUuid> after;
        qsizetype position;
    };
    // A known anchor at index i puts the new line at i + 1, so the first line gives 1 and the
    // second gives 2. An unknown or absent anchor falls back to the end, which is also 2.
    const Row rows[] = {
        {"after the last line", f.second.id, 2},
        {"after the first line", f.first.id, 1},
        {"after an unknown line", Text::newUuid(), 2},
        {"no anchor", std::nullopt, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto edited = SongDocumentEditor::addLine(f.document, f.sectionID, row.after);
        const auto& lines = f.section(edited).lines;
        // Guards the indexing below; on failure it leaves the test, so later rows aren't run.
        ASSERT_EQ(lines.size(), 3);
        const SongLine& added = lines[row.position];
        EXPECT_FALSE(added.id == f.first.id || added.id == f.second.id);
        ASSERT_EQ(added.segments.size(), 1);
        EXPECT_FALSE(added.segments[0].chord);
        EXPECT_TRUE(added.segments[0].lyric.isEmpty());
        EXPECT_FALSE(added.writingAidOverrides || added.alternatives);
    }

    const auto emptied = SongDocumentEditor::replacingSection(f.document, f.sectionID,
                                                              [](SongSection& s) { s.lines.clear(); });
    // The anchor was cleared along with the other lines, so it counts as unknown and the new line
    // is appended to the empty list.
    EXPECT_EQ(f.section(SongDocumentEditor::addLine(emptied, f.sectionID, f.first.id)).lines.size(), 1);
}

namespace {

// Covers raw blocks and sections alike, and lets a test compare order without comparing content.
QList<QUuid> blockIDs(const ZoduzeSongDocumentV1& document)
{
    QList<QUuid> ids;
    for (const SongBlock& block : document.blocks) ids.append(block.id());
    return ids;
}

SongSection chorus()
{
    return SongSection::make(Text::newUuid(), SongSectionType::chorus, QStringLiteral("Chorus"),
                             QList<SongLine>{SongLine::make(Text::newUuid())});
}

}  // namespace

TEST(SongDocumentEditor, MovingBlockStopsAtEitherEnd)
{
    Fixture f;
    const SongSection last = chorus();
    f.document.blocks.append(last);
    // These stand at indices 0, 1 and 2, and the rows below spell out the resulting order in their
    // terms.
    const QUuid raw = f.rawID, verse = f.sectionID, end = last.id;
    constexpr long long largest = std::numeric_limits<long long>::max();
    struct Row {
        const char* what;
        QUuid moved;
        long long offset;
        QList<QUuid> order;
    };
    // The target index is clamped to the ends, and the block is taken out and put back rather than
    // swapped. Moving `raw` from 0 by the largest offset lands at 2 and gives verse, end, raw; a
    // swap would give end, verse, raw. The smallest value has no positive counterpart in the type,
    // so code that negated the offset would overflow on the last row.
    const Row rows[] = {
        {"first block back", raw, -1, {raw, verse, end}},
        {"last block on", end, 1, {raw, verse, end}},
        {"no offset", verse, 0, {raw, verse, end}},
        {"unknown block", Text::newUuid(), 1, {raw, verse, end}},
        {"a raw block counts as a place", verse, -1, {verse, raw, end}},
        {"one on", verse, 1, {raw, end, verse}},
        {"largest offset", raw, largest, {verse, end, raw}},
        {"largest offset back", end, -largest, {end, raw, verse}},
        {"smallest offset", verse, std::numeric_limits<long long>::min(), {verse, raw, end}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto moved = SongDocumentEditor::movingBlock(f.document, row.moved, row.offset);
        EXPECT_EQ(blockIDs(moved), row.order);
        EXPECT_EQ(f.section(f.document).id, verse);  // the input is untouched
    }
}

TEST(SongDocumentEditor, DuplicatingSectionCopiesWordingUnderNewIdentifiers)
{
    Fixture f;
    f.document.blocks.append(chorus());
    const QUuid copyID = Text::newUuid();
    const auto edited = SongDocumentEditor::duplicatingSection(f.document, f.sectionID, copyID);

    ASSERT_EQ(edited.blocks.size(), 4);
    // The copy goes directly after its source, ahead of the chorus, and takes the id supplied by
    // the caller.
    EXPECT_EQ(blockIDs(edited), (QList<QUuid>{f.rawID, f.sectionID, copyID, f.document.blocks[2].id()}));
    EXPECT_EQ(edited.blocks[1], f.document.blocks[1]);
    const SongSection& copy = *edited.blocks[2].section();
    EXPECT_EQ(copy.sectionType, SongSectionType::verse);
    EXPECT_EQ(copy.label, QStringLiteral("Verse Copy"));
    const QList<SongLine>& originals = f.section(f.document).lines;
    ASSERT_EQ(copy.lines.size(), originals.size());
    for (qsizetype i = 0; i < originals.size(); ++i) {
        SCOPED_TRACE(i);
        const SongLine& line = copy.lines[i];
        EXPECT_NE(line.id, originals[i].id);
        EXPECT_EQ(line.inlineChordText(), originals[i].inlineChordText());
        for (const QUuid& id : segmentIDs(line)) EXPECT_FALSE(segmentIDs(originals[i]).contains(id));
        EXPECT_EQ(line.writingAidOverrides, originals[i].writingAidOverrides);
        // Both sides must agree on having alternatives before the loop reads the original's list.
        // The fixture's second line has none, and the loop condition then skips it.
        ASSERT_EQ(line.alternatives.has_value(), originals[i].alternatives.has_value());
        for (qsizetype a = 0; line.alternatives && a < line.alternatives->size(); ++a) {
            EXPECT_NE(line.alternatives->at(a).id, originals[i].alternatives->at(a).id);
            EXPECT_EQ(line.alternatives->at(a).inlineChordText, originals[i].alternatives->at(a).inlineChordText);
            // Copying isn't a new act of preserving, so the alternative keeps its old creation
            // time while its id changes.
            EXPECT_EQ(line.alternatives->at(a).createdAt, originals[i].alternatives->at(a).createdAt);
        }
    }
    // Throws on a document it refuses, which fails the test; a copy that reused its source's line
    // ids would be caught here too.
    SongDocumentLogic::validate(edited);

    EXPECT_EQ(SongDocumentEditor::duplicatingSection(f.document, f.rawID, copyID), f.document);
    EXPECT_EQ(SongDocumentEditor::duplicatingSection(f.document, Text::newUuid(), copyID), f.document);
}

TEST(SongDocumentEditor, DeletingSectionAlwaysLeavesOne)
{
    Fixture f;  // a raw block and one section
    const SongSection second = chorus();
    ZoduzeSongDocumentV1 two = f.document;
    two.blocks.append(second);
    ZoduzeSongDocumentV1 twins = two;  // both sections under one id, as an outside file may have them
    // Changing the id in `twins` leaves `two` alone, as it is a separate copy.
    twins.blocks[2].section()->id = f.sectionID;
    struct Row {
        const char* what;
        ZoduzeSongDocumentV1 document;
        QUuid deleted;
        QList<QUuid> remaining;
    };
    // Deletion goes by id and is refused if no section would be left. In the last row the id
    // matches both sections, so removing them would leave none, and both stay; the first match
    // isn't removed by itself. A raw block's id removes nothing here either.
    const Row rows[] = {
        {"the first of two", two, f.sectionID, {f.rawID, second.id}},
        {"the last of two", two, second.id, {f.rawID, f.sectionID}},
        {"the only section", f.document, f.sectionID, {f.rawID, f.sectionID}},
        {"a raw block beside the only section", f.document, f.rawID, {f.rawID, f.sectionID}},
        {"every section at once", twins, f.sectionID, {f.rawID, f.sectionID, f.sectionID}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(blockIDs(SongDocumentEditor::deletingSection(row.document, row.deleted)), row.remaining);
    }
}
