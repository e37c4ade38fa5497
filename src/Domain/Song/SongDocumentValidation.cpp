/*
 * Holds a song document to its size and shape limits and throws at the first breach. The main
 * validate walks the blocks and their lines, hands each piece to the smaller validators, and on
 * request gathers identifiers in two sets to catch repeats. CheckedDocument keeps the blocks of
 * the last document that passed, so that its next validation can skip the content checks of blocks
 * left unchanged. withBoundedCharacters refuses nothing: it runs the document's texts through the
 * character rule and returns the result.
 */
#include "Domain/Song/SongDocumentLogic.h"

#include "Domain/Coding/Text.h"
#include "Domain/StudioDomainError.h"

#include <QSet>

namespace zoduze::SongDocumentLogic {

namespace {

constexpr qsizetype maximumRawContent = maximumRawContentLength;
constexpr qsizetype maximumLabel = maximumLabelLength;
constexpr qsizetype maximumLyric = maximumLyricLength;
constexpr qsizetype maximumChord = maximumChordLength;
constexpr long long maximumSyllables = 200;
constexpr qsizetype maximumRhymeLabel = 8;
constexpr qsizetype maximumRhymeEnding = 32;
constexpr qsizetype maximumAlternatives = 100;
constexpr qsizetype maximumAlternativeText = 10'000;

// Limits count grapheme clusters.
bool longerThan(const QString& text, qsizetype limit)
{
    return Text::hasMoreGraphemesThan(text, limit);
}

// An absent text is never too long, so optional fields can be passed without a test of their own.
bool longerThan(const std::optional<QString>& text, qsizetype limit)
{
    return text && longerThan(*text, limit);
}

[[noreturn]] void refuse(const char* reason)
{
    throw StudioDomainError::invalidDocument(QString::fromUtf8(reason));
}

// A block or a line is matched by its identifier wherever two copies of the song meet: one given twice would
// be kept twice by a merge, or stand for two different lines.
const char* const repeatedIdentifierReason = "A section or line identifier is used more than once.";

// A set ignores an element it already holds, so a size that has not grown after the insert gives a
// repeat away without a second lookup.
void insertDistinct(QSet<QUuid>& identifiers, QUuid id)
{
    const qsizetype before = identifiers.size();
    identifiers.insert(id);
    if (identifiers.size() == before) refuse(repeatedIdentifierReason);
}

// Whether `block` holds exactly what `passed` held: its text code unit for code unit and its lines as the very same
// list.
bool samePassedBlock(const SongBlock& block, const SongBlock& passed)
{
    // When one block is a section and the other raw, the matching pointer is null and the two
    // count as different.
    if (const SongSection* section = block.section()) {
        const SongSection* before = passed.section();
        // Compares buffer addresses, not lines. The remembered block keeps its buffer alive, so
        // the address cannot have passed to other lines; an equal list in a buffer of its own
        // merely gets checked again. Empty lists are settled by their size, as their addresses say
        // nothing.
        return before && before->label == section->label && before->lines.size() == section->lines.size()
            && (section->lines.isEmpty() || before->lines.constData() == section->lines.constData());
    }
    const RawChordProBlock* before = passed.raw();
    return before && before->content == block.raw()->content;
}

}  // namespace

void validateSegmentCount(qsizetype count)
{
    // The range is also spelled out in the message, so a change of maximumSegments needs a change
    // of the text.
    if (count < 1 || count > maximumSegments) refuse("Every lyric line needs 1\u2013128 segments.");
}

void refuseToken()
{
    refuse("A lyric or chord token exceeds its size limit.");
}

void validateRawContent(QStringView content)
{
    if (Text::hasMoreGraphemesThan(content, maximumRawContent)) refuse("A preserved ChordPro block is too large.");
}

void validateLine(const SongLine& line)
{
    validateSegmentCount(line.segments.size());
    for (const SongSegment& segment : line.segments) {
        if (longerThan(segment.lyric, maximumLyric) || longerThan(segment.chord, maximumChord)) refuseToken();
    }
    if (const auto& overrides = line.writingAidOverrides) {
        // An absent count is fine; 0 and 200 are accepted, -1 and 201 are not.
        const bool badCount = overrides->syllableCount
            && (*overrides->syllableCount < 0 || *overrides->syllableCount > maximumSyllables);
        if (badCount || longerThan(overrides->rhymeLabel, maximumRhymeLabel)
            || longerThan(overrides->rhymeEnding, maximumRhymeEnding))
            refuse("A manual line-guide adjustment is invalid.");
    }
    if (const auto& alternatives = line.alternatives) {
        const char* reason = "A lyric line contains too many or invalid alternatives.";
        // Tested before the set is built, so an oversized list is refused without hashing its ids.
        if (alternatives->size() > maximumAlternatives) refuse(reason);
        QSet<QUuid> ids;
        ids.reserve(alternatives->size());
        for (const SongLineAlternative& alternative : *alternatives) ids.insert(alternative.id);
        // The set folds equal ids together: three alternatives of which two share an id leave two
        // ids against three, and the line is refused.
        if (ids.size() != alternatives->size()) refuse(reason);
        for (const SongLineAlternative& alternative : *alternatives) {
            if (alternative.inlineChordText.isEmpty()
                || longerThan(alternative.inlineChordText, maximumAlternativeText))
                refuse(reason);
        }
    }
}

void validateBlockCount(qsizetype count)
{
    // There is no lower bound here: a document without blocks passes, while a section without
    // lines does not.
    if (count > maximumBlocks) refuse("A song can contain at most 500 blocks.");
}

void validateSectionLineCount(qsizetype count)
{
    if (count < 1 || count > maximumSectionLines) refuse("Every section needs 1\u20132,000 lines.");
}

void validateSectionLabel(QStringView label)
{
    if (Text::isBlank(label) || Text::hasMoreGraphemesThan(label, maximumLabel))
        refuse("Every section needs a short label.");
}

void validateRawBlock(const RawChordProBlock& raw)
{
    validateRawContent(raw.content);
}

void validate(const ZoduzeSongDocumentV1& document, DocumentIdentifiers identifiers)
{
    // An empty function means that no block counts as passed, so each one is checked in full.
    validate(document, identifiers, {});
}

// `passedBefore` must return true only for a block whose content has already met these limits,
// because its label, line count and lines, or its raw text, are then not looked at again.
void validate(const ZoduzeSongDocumentV1& document, DocumentIdentifiers identifiers,
              const std::function<bool(const SongBlock&)>& passedBefore)
{
    // Comes first, so that a document of another schema is reported as that and not as a breach of
    // some limit.
    if (document.schemaVersion != zoduzeSongDocumentSchemaVersion)
        throw StudioDomainError::unsupportedSchema(document.schemaVersion);
    validateBlockCount(document.blocks.size());
    const bool distinct = identifiers == DocumentIdentifiers::distinct;
    QSet<QUuid> blockIDs;
    // One set serves all sections, so a line id may not recur in another section either. Blocks
    // have a separate set: a block and a line with the same id do not clash.
    QSet<QUuid> lineIDs;
    if (distinct) blockIDs.reserve(document.blocks.size());
    for (const SongBlock& block : document.blocks) {
        // The function is tested before the call, since calling an empty std::function throws.
        const bool passed = passedBefore && passedBefore(block);
        if (const RawChordProBlock* raw = block.raw()) {
            if (!passed) validateRawBlock(*raw);
        } else {
            const SongSection& section = *block.section();
            if (!passed) {
                validateSectionLabel(section.label);
                validateSectionLineCount(section.lines.size());
            }
            // Runs for passed blocks too: their lines need no new check, but an id in them may now
            // be repeated by a block that was added or changed.
            for (const SongLine& line : section.lines) {
                if (!passed) validateLine(line);
                if (distinct) insertDistinct(lineIDs, line.id);
            }
        }
        if (distinct) insertDistinct(blockIDs, block.id());
    }
}

void CheckedDocument::validate(const ZoduzeSongDocumentV1& document)
{
    // Distinct identifiers are demanded because m_passed is keyed by block id; a block whose id is
    // not found there gets the full check.
    SongDocumentLogic::validate(document, DocumentIdentifiers::distinct, [this](const SongBlock& block) {
        const auto before = m_passed.constFind(block.id());
        return before != m_passed.constEnd() && samePassedBlock(block, *before);
    });
    // Only once the whole document passed: a block of a refused one was not necessarily checked.
    QHash<QUuid, SongBlock> passed;
    passed.reserve(document.blocks.size());
    for (const SongBlock& block : document.blocks) passed.insert(block.id(), block);
    // Replaces the whole table, so blocks no longer in the document are forgotten. If validation
    // throws, this is not reached and the earlier table stays in force.
    m_passed = std::move(passed);
}

ZoduzeSongDocumentV1 withBoundedCharacters(ZoduzeSongDocumentV1 document)
{
    // The rule only ever takes code points away: a text of the same length is the text as it was.
    const auto bound = [](QString& text) {
        QString bounded = Text::withBoundedCharacters(text);
        if (bounded.size() != text.size()) text = std::move(bounded);
    };
    for (SongBlock& block : document.blocks) {
        if (RawChordProBlock* raw = block.raw()) {
            bound(raw->content);
            continue;
        }
        SongSection& section = *block.section();
        bound(section.label);
        for (SongLine& line : section.lines) {
            for (SongSegment& segment : line.segments) {
                bound(segment.lyric);
                // An absent chord stays absent; one that loses all its characters stays present as
                // an empty text.
                if (segment.chord) bound(*segment.chord);
            }
            if (line.alternatives) {
                for (SongLineAlternative& alternative : *line.alternatives) bound(alternative.inlineChordText);
            }
        }
    }
    return document;
}

}  // namespace zoduze::SongDocumentLogic
