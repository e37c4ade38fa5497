#pragma once

#include "Domain/Song/SongComparison.h"
#include "Domain/Song/ZoduzeSongDocument.h"
#include "Domain/Writing/WritingAids.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <functional>
#include <optional>

// Pure functions over a song document: checking, transposing, printing as plain text, comparing two
// documents and estimating the writing aids. None of them changes the document it is given.
namespace zoduze::SongDocumentLogic {

// ---- Validation ----

// Whether a document must name each section, preserved block and line once: a song's working document must, as every
// merge and edit finds its lines by their identifiers; a version never changes once made, and one stored before
// repeats were refused is taken as it was stored.
enum class DocumentIdentifiers { distinct, asStored };

// Decides whether a document may be stored or handed on. Throws StudioDomainError for the first violation
// found (unsupportedSchema, or invalidDocument with the reason); never repairs or changes the document.
void validate(const ZoduzeSongDocumentV1& document, DocumentIdentifiers identifiers = DocumentIdentifiers::distinct);
// The same, taking the content of each block that `passedBefore` names (one this caller found valid before, unchanged
// since) as valid: its identifiers are still checked, in the same order, so the first violation is the one found
// without it.
void validate(const ZoduzeSongDocumentV1& document, DocumentIdentifiers identifiers,
              const std::function<bool(const SongBlock&)>& passedBefore);

// `validate` with distinct identifiers for one writer's saves of one song: a block that holds the very lines and
// heading of one it passed before (the same list data, which an edit of another block leaves shared) is not checked
// line by line again. Every identifier is still checked to be distinct, in the same order, so the first broken rule
// is the one `validate` finds.
class CheckedDocument {
public:
    // Throws as `validate` does.
    void validate(const ZoduzeSongDocumentV1& document);

private:
    QHash<QUuid, SongBlock> m_passed;
};

// The same rules a piece at a time, for a reader that checks a document as it builds it and stops at the
// first rule it breaks instead of building all of a file first. Each throws as `validate` does.
inline constexpr qsizetype maximumBlocks = 500;
inline constexpr qsizetype maximumSectionLines = 2'000;
inline constexpr qsizetype maximumSegments = 128;
// Characters of a lyric, of a chord and of a preserved block.
inline constexpr qsizetype maximumLyricLength = 10'000;
inline constexpr qsizetype maximumChordLength = 64;
inline constexpr qsizetype maximumRawContentLength = 100'000;
inline constexpr qsizetype maximumLabelLength = 180;
// `count` blocks are more than a song may hold.
void validateBlockCount(qsizetype count);
// A section holding `count` lines holds more than a section may.
void validateSectionLineCount(qsizetype count);
void validateSectionLabel(QStringView label);
void validateLine(const SongLine& line);
void validateRawBlock(const RawChordProBlock& raw);
// What those refuse of a line's segments and of a preserved block's text, for a reader that has them in view
// before it makes them: a line of `count` segments, a block holding `content`.
void validateSegmentCount(qsizetype count);
void validateRawContent(QStringView content);
// The refusal `validateLine` gives a lyric or a chord past its limit.
[[noreturn]] void refuseToken();

// The document with every user-perceived character of its texts held to the most code points one keeps
// (Text::withBoundedCharacters), for a document that comes in from outside.
ZoduzeSongDocumentV1 withBoundedCharacters(ZoduzeSongDocumentV1 document);

// ---- Transposition ----

// A note text moved by semitones and named from the sharp or flat table; text that is not a note comes back.
QString transposeNote(const QString& text, long long semitones, bool preferFlats);
// A chord text with root and bass moved; without a preference, flats exactly when the root carries a flat.
// Text that is not a chord comes back unchanged.
QString transposeChord(const QString& text, long long semitones, std::optional<bool> preferFlats);
// The key property and every chord (alternatives included) moved; names follow the key's own preference.
ZoduzeSongDocumentV1 transpose(const ZoduzeSongDocumentV1& document, long long semitones);

// ---- Lyric sheets ----

// Title, the properties that are set, then each section as an upper-cased label and its lyrics without
// chords. Ends with exactly one line break; nothing is escaped.
QString plainText(const ZoduzeSongDocumentV1& document, const std::optional<QString>& title);
// The same sheet in Markdown: "# " title, the properties as a list, "## " labels as written, and each line
// in inline-chord form ending in a hard line break. The title, labels, property values and lines have every
// character that a common Markdown reader (CommonMark, its GitHub dialect, pandoc's own) would read as
// markup backslash-escaped, so each shows them as written (chord brackets included).
QString markdown(const ZoduzeSongDocumentV1& document, const std::optional<QString>& title);
// The title as the Markdown sheet writes it after its "# ".
QString markdownTitle(const QString& title);

// A tempo as every sheet shows it: a whole number, halves rounded away from zero, never "-0". A tempo that
// is not finite has no number to show.
std::optional<QString> roundedTempo(double tempo);

// ---- Comparison ----

// Lines are matched by identifier only. The lines of `after` come first in its order, then the lines
// only `before` holds, in its order.
QList<SongLineComparison> lineComparisons(const ZoduzeSongDocumentV1& before, const ZoduzeSongDocumentV1& after);
SongComparison compare(const ZoduzeSongDocumentV1& before, const ZoduzeSongDocumentV1& after);

// ---- Writing aids ----

// English word, syllable and rhyme estimates. Rhyme labels are handed out per section by first
// appearance (A, B, ... Z, AA, ...).
SectionWritingAidAnalysis analyze(const SongSection& section);
// The same, taking each line's reading from `readings` when its words and correction are as read there;
// `readings` then holds this section's lines.
SectionWritingAidAnalysis analyze(const SongSection& section, WritingAidReadings& readings);
// Every section's lines in document order; raw ChordPro blocks are skipped, labels restart per section.
QList<SongLineAnalysis> analyze(const ZoduzeSongDocumentV1& document);

int countWords(const QString& text);
int countSyllables(const QString& text);
std::optional<QString> rhymeEnding(const QString& text);
// False when the text holds a letter or mark beyond ASCII: the estimates are meant for English only.
bool supportsEnglishWritingAids(const QString& text);

}  // namespace zoduze::SongDocumentLogic
