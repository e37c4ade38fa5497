#include "Domain/Song/SongDocumentLogic.h"

#include "Domain/Coding/Text.h"
#include "Domain/StudioDomainError.h"

#include <QSet>

namespace zoduze::SongDocumentLogic {

namespace {

constexpr qsizetype maximumBlocks = 500;
constexpr qsizetype maximumRawContent = 100'000;
constexpr qsizetype maximumLabel = 180;
constexpr qsizetype maximumLines = 2'000;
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

// A block or a line is matched by its identifier wherever two copies of the song meet: one given twice would
// be kept twice by a merge, or stand for two different lines.
const char* const repeatedIdentifierReason = "A section or line identifier is used more than once.";

void validateSection(const SongSection& section, QSet<QUuid>* lineIDs)
{
    if (Text::isBlank(section.label) || longerThan(section.label, maximumLabel))
        refuse("Every section needs a short label.");
    if (section.lines.isEmpty() || section.lines.size() > maximumLines)
        refuse("Every section needs 1\u20132,000 lines.");
    for (const SongLine& line : section.lines) {
        validateLine(line);
        if (!lineIDs) continue;
        const qsizetype before = lineIDs->size();
        lineIDs->insert(line.id);
        if (lineIDs->size() == before) refuse(repeatedIdentifierReason);
    }
}

}  // namespace

void validate(const ZoduzeSongDocumentV1& document, DocumentIdentifiers identifiers)
{
    if (document.schemaVersion != zoduzeSongDocumentSchemaVersion)
        throw StudioDomainError::unsupportedSchema(document.schemaVersion);
    if (document.blocks.size() > maximumBlocks) refuse("A song can contain at most 500 blocks.");
    const bool distinct = identifiers == DocumentIdentifiers::distinct;
    QSet<QUuid> blockIDs;
    QSet<QUuid> lineIDs;
    if (distinct) blockIDs.reserve(document.blocks.size());
    for (const SongBlock& block : document.blocks) {
        if (const RawChordProBlock* raw = block.raw()) {
            if (longerThan(raw->content, maximumRawContent)) refuse("A preserved ChordPro block is too large.");
        } else {
            validateSection(*block.section(), distinct ? &lineIDs : nullptr);
        }
        if (!distinct) continue;
        const qsizetype before = blockIDs.size();
        blockIDs.insert(block.id());
        if (blockIDs.size() == before) refuse(repeatedIdentifierReason);
    }
}

}  // namespace zoduze::SongDocumentLogic
