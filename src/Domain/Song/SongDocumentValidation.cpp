#include "Domain/Song/SongDocumentLogic.h"

#include "Domain/Coding/Text.h"
#include "Domain/StudioDomainError.h"

#include <QSet>

namespace zoduze::SongDocumentLogic {

namespace {

constexpr qsizetype maximumRawContent = 100'000;
constexpr qsizetype maximumLabel = 180;
constexpr qsizetype maximumSegments = 128;
constexpr qsizetype maximumLyric = 10'000;
constexpr qsizetype maximumChord = 64;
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

void insertDistinct(QSet<QUuid>& identifiers, QUuid id)
{
    const qsizetype before = identifiers.size();
    identifiers.insert(id);
    if (identifiers.size() == before) refuse(repeatedIdentifierReason);
}

}  // namespace

void validateLine(const SongLine& line)
{
    if (line.segments.isEmpty() || line.segments.size() > maximumSegments)
        refuse("Every lyric line needs 1\u2013128 segments.");
    for (const SongSegment& segment : line.segments) {
        if (longerThan(segment.lyric, maximumLyric) || longerThan(segment.chord, maximumChord))
            refuse("A lyric or chord token exceeds its size limit.");
    }
    if (const auto& overrides = line.writingAidOverrides) {
        const bool badCount = overrides->syllableCount
            && (*overrides->syllableCount < 0 || *overrides->syllableCount > maximumSyllables);
        if (badCount || longerThan(overrides->rhymeLabel, maximumRhymeLabel)
            || longerThan(overrides->rhymeEnding, maximumRhymeEnding))
            refuse("A manual line-guide adjustment is invalid.");
    }
    if (const auto& alternatives = line.alternatives) {
        const char* reason = "A lyric line contains too many or invalid alternatives.";
        if (alternatives->size() > maximumAlternatives) refuse(reason);
        QSet<QUuid> ids;
        ids.reserve(alternatives->size());
        for (const SongLineAlternative& alternative : *alternatives) ids.insert(alternative.id);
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
    if (count > maximumBlocks) refuse("A song can contain at most 500 blocks.");
}

void validateSectionLineCount(qsizetype count)
{
    if (count < 1 || count > maximumSectionLines) refuse("Every section needs 1\u20132,000 lines.");
}

void validateSectionLabel(const QString& label)
{
    if (Text::isBlank(label) || longerThan(label, maximumLabel)) refuse("Every section needs a short label.");
}

void validateRawBlock(const RawChordProBlock& raw)
{
    if (longerThan(raw.content, maximumRawContent)) refuse("A preserved ChordPro block is too large.");
}

void validate(const ZoduzeSongDocumentV1& document, DocumentIdentifiers identifiers)
{
    validate(document, identifiers, {});
}

void validate(const ZoduzeSongDocumentV1& document, DocumentIdentifiers identifiers,
              const std::function<bool(const SongBlock&)>& passedBefore)
{
    if (document.schemaVersion != zoduzeSongDocumentSchemaVersion)
        throw StudioDomainError::unsupportedSchema(document.schemaVersion);
    validateBlockCount(document.blocks.size());
    const bool distinct = identifiers == DocumentIdentifiers::distinct;
    QSet<QUuid> blockIDs;
    QSet<QUuid> lineIDs;
    if (distinct) blockIDs.reserve(document.blocks.size());
    for (const SongBlock& block : document.blocks) {
        const bool passed = passedBefore && passedBefore(block);
        if (const RawChordProBlock* raw = block.raw()) {
            if (!passed) validateRawBlock(*raw);
        } else {
            const SongSection& section = *block.section();
            if (!passed) {
                validateSectionLabel(section.label);
                validateSectionLineCount(section.lines.size());
            }
            for (const SongLine& line : section.lines) {
                if (!passed) validateLine(line);
                if (distinct) insertDistinct(lineIDs, line.id);
            }
        }
        if (distinct) insertDistinct(blockIDs, block.id());
    }
}

}  // namespace zoduze::SongDocumentLogic
