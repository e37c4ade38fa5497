/*
 * Builds edited copies of a song document and leaves the one passed in untouched. Edits inside a
 * section or line go through two nested helpers: the line helper runs as a section edit, and the
 * bool answered by the innermost edit decides whether a new document is built or the input comes
 * back. Moving, duplicating and deleting work on the block list directly. New wording is parsed
 * from inline-chord text into a fresh line, so overrides and alternatives, which that text does
 * not supply, are carried over separately.
 */
#include "Domain/Song/SongDocumentEditor.h"

#include "Domain/Coding/Text.h"
#include "Domain/Song/ChordPro.h"

#include <algorithm>

namespace zoduze::SongDocumentEditor {

namespace {

// Checked only where an alternative is added without one being taken out; usingAlternative removes
// one before it appends, so the count cannot grow there.
constexpr qsizetype alternativesLimit = 100;

// Files from outside may repeat identifiers, so every lookup takes the first match and nothing assumes
// uniqueness.
QList<SongBlock>::const_iterator firstBlock(const ZoduzeSongDocumentV1& document, QUuid blockID)
{
    return std::find_if(document.blocks.cbegin(), document.blocks.cend(),
                        [&](const SongBlock& block) { return block.id() == blockID; });
}

// Applies `edit` to a copy of the first block bearing `sectionID` when that block is a section. `edit`
// answers whether it changed anything.
template <typename Edit>
ZoduzeSongDocumentV1 editingSection(const ZoduzeSongDocumentV1& document, QUuid sectionID, Edit edit)
{
    const auto found = firstBlock(document, sectionID);
    // Only the first match counts: when it is a raw block, the edit is given up even if a later
    // section bears the same id.
    if (found == document.blocks.cend() || !found->isSection()) return document;
    SongSection section = *found->section();
    if (!edit(section)) return document;
    ZoduzeSongDocumentV1 result = document;
    // The iterator belongs to the list in `document`, so it is turned into an index before it is
    // used on the copy's list.
    result.blocks[found - document.blocks.cbegin()] = SongBlock(std::move(section));
    return result;
}

// Edits the first line bearing `lineID` in that section. When none does, the answer is false and
// editingSection returns its input.
template <typename Edit>
ZoduzeSongDocumentV1 editingLine(const ZoduzeSongDocumentV1& document, QUuid sectionID, QUuid lineID, Edit edit)
{
    return editingSection(document, sectionID, [&](SongSection& section) {
        for (SongLine& line : section.lines) {
            if (line.id == lineID) return edit(line);
        }
        return false;
    });
}

}  // namespace

ZoduzeSongDocumentV1 replacingSection(const ZoduzeSongDocumentV1& document, QUuid sectionID,
                                      const std::function<void(SongSection&)>& transform)
{
    // Answers true whatever `transform` did, so its result is stored without a comparison. It is
    // not called at all when the section is not found.
    return editingSection(document, sectionID, [&](SongSection& section) {
        transform(section);
        return true;
    });
}

ZoduzeSongDocumentV1 replacingLineText(const ZoduzeSongDocumentV1& document, QUuid sectionID, QUuid lineID,
                                       const QString& inlineText)
{
    return editingLine(document, sectionID, lineID, [&](SongLine& line) {
        SongLine parsed = ChordPro::parseInlineLine(inlineText, lineID);
        const qsizetype kept = std::min(line.segments.size(), parsed.segments.size());
        // Ids are matched by position, not by content: going from three segments to five, the
        // first three keep their ids and the last two have those the parser gave; going from three
        // to two, the third id is dropped.
        for (qsizetype i = 0; i < kept; ++i) parsed.segments[i].id = line.segments[i].id;
        parsed.writingAidOverrides = line.writingAidOverrides;
        parsed.alternatives = line.alternatives;
        line = std::move(parsed);
        return true;
    });
}

ZoduzeSongDocumentV1 preservingLineAsAlternative(const ZoduzeSongDocumentV1& document, QUuid sectionID, QUuid lineID,
                                                 const QDateTime& createdAt)
{
    return editingLine(document, sectionID, lineID, [&](SongLine& line) {
        const QString text = line.inlineChordText();
        if (Text::isBlank(text)) return false;
        QList<SongLineAlternative> alternatives = line.alternatives.value_or(QList<SongLineAlternative>{});
        // The hundredth alternative is still accepted, the next refused. A line that already holds
        // more than that is not trimmed, it just gains none.
        if (alternatives.size() >= alternativesLimit) return false;
        const bool alreadyKept = std::any_of(alternatives.cbegin(), alternatives.cend(), [&](const auto& alternative) {
            return Text::canonicallyEqual(alternative.inlineChordText, text);
        });
        if (alreadyKept) return false;
        alternatives.append(SongLineAlternative{Text::newUuid(), text, createdAt});
        line.alternatives = std::move(alternatives);
        return true;
    });
}

ZoduzeSongDocumentV1 usingAlternative(const ZoduzeSongDocumentV1& document, QUuid sectionID, QUuid lineID,
                                      QUuid alternativeID, const QDateTime& createdAt)
{
    return editingLine(document, sectionID, lineID, [&](SongLine& line) {
        if (!line.alternatives) return false;
        QList<SongLineAlternative> alternatives = *line.alternatives;
        const auto chosen = std::find_if(alternatives.cbegin(), alternatives.cend(),
                                         [&](const SongLineAlternative& a) { return a.id == alternativeID; });
        if (chosen == alternatives.cend()) return false;
        // The index is taken first because takeAt changes the list `chosen` points into. With
        // current wording X and alternatives A, B, C, choosing B leaves A, C, X; if X is blank, A,
        // C.
        const qsizetype chosenIndex = chosen - alternatives.cbegin();
        const QString chosenText = alternatives.takeAt(chosenIndex).inlineChordText;
        const QString current = line.inlineChordText();
        if (!Text::isBlank(current)) alternatives.append(SongLineAlternative{Text::newUuid(), current, createdAt});
        SongLine next = ChordPro::parseInlineLine(chosenText, line.id);
        next.writingAidOverrides = line.writingAidOverrides;
        // Choosing the only alternative of a blank line leaves an empty list here, not an absent
        // one.
        next.alternatives = std::move(alternatives);
        line = std::move(next);
        return true;
    });
}

ZoduzeSongDocumentV1 addLine(const ZoduzeSongDocumentV1& document, QUuid sectionID, std::optional<QUuid> after)
{
    return editingSection(document, sectionID, [&](SongSection& section) {
        qsizetype position = section.lines.size();
        if (after) {
            const auto found = std::find_if(section.lines.cbegin(), section.lines.cend(),
                                            [&](const SongLine& line) { return line.id == *after; });
            // insert places the new line before the one at `position`, hence the step past the
            // match: after the first of three lines it goes in at 1, after the third at 3, the
            // end.
            if (found != section.lines.cend()) position = (found - section.lines.cbegin()) + 1;
        }
        section.lines.insert(position, SongLine::empty());
        return true;
    });
}

ZoduzeSongDocumentV1 movingBlock(const ZoduzeSongDocumentV1& document, QUuid blockID, long long offset)
{
    const auto found = firstBlock(document, blockID);
    if (found == document.blocks.cend()) return document;
    const long long index = found - document.blocks.cbegin();
    const long long last = document.blocks.size() - 1;
    // Compared before adding, so that no offset can overflow the sum.
    long long destination = index;
    // With five blocks and index 1, offset -3 is below -1 and gives 0, offset 2 gives 3, and any
    // offset above 3 gives 4. `index` is negated, not `offset`, because the lowest 64-bit value
    // has no positive counterpart.
    if (offset < 0) destination = offset < -index ? 0 : index + offset;
    else if (offset > 0) destination = offset > last - index ? last : index + offset;
    if (destination == index) return document;
    ZoduzeSongDocumentV1 result = document;
    // move takes the index the block ends up at, so moving towards the end needs no correction for
    // the place it leaves.
    result.blocks.move(index, destination);
    return result;
}

ZoduzeSongDocumentV1 duplicatingSection(const ZoduzeSongDocumentV1& document, QUuid sectionID, QUuid copyID)
{
    const auto found = firstBlock(document, sectionID);
    if (found == document.blocks.cend() || !found->isSection()) return document;
    const SongSection& original = *found->section();
    QList<SongLine> lines;
    lines.reserve(original.lines.size());
    for (const SongLine& line : original.lines) {
        // Parsing the text, where copying the line would be shorter, gives the copy segments of
        // its own that do not share ids with the original's.
        SongLine copy = ChordPro::parseInlineLine(line.inlineChordText(), Text::newUuid());
        copy.writingAidOverrides = line.writingAidOverrides;
        // A line without a list of alternatives stays without one, and an empty list stays an
        // empty list.
        if (line.alternatives) {
            QList<SongLineAlternative> alternatives;
            alternatives.reserve(line.alternatives->size());
            for (const SongLineAlternative& alternative : *line.alternatives)
                alternatives.append(
                    SongLineAlternative{Text::newUuid(), alternative.inlineChordText, alternative.createdAt});
            copy.alternatives = std::move(alternatives);
        }
        lines.append(std::move(copy));
    }
    ZoduzeSongDocumentV1 result = document;
    // `copyID` is stored unchecked, so the caller must pass one no other block bears: lookups take
    // the first match, and a repeated id would send later edits to the earlier block.
    result.blocks.insert((found - document.blocks.cbegin()) + 1,
                         SongBlock(SongSection::make(copyID, original.sectionType,
                                                     original.label + QStringLiteral(" Copy"), std::move(lines))));
    return result;
}

ZoduzeSongDocumentV1 deletingSection(const ZoduzeSongDocumentV1& document, QUuid sectionID)
{
    // The removal is tried on a copy and judged by what remains: sections with ids A, A, B lose
    // both A, while two sections that share A both stay. Raw blocks bearing the id go as well.
    ZoduzeSongDocumentV1 result = document;
    result.blocks.removeIf([&](const SongBlock& block) { return block.id() == sectionID; });
    // Outside files may give several sections one id; removing them all must still leave a section.
    if (document.sections().size() < 2 || result.sections().isEmpty()) return document;
    return result;
}

}  // namespace zoduze::SongDocumentEditor
