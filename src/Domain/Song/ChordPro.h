#pragma once

#include "Domain/Song/ZoduzeSongDocument.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace zoduze {

// What reading a ChordPro text gives: the title, the document and one warning per rejected property value.
struct ChordProParseResult {
    std::optional<QString> title;
    ZoduzeSongDocumentV1 document;
    QStringList warnings;

    friend bool operator==(const ChordProParseResult&, const ChordProParseResult&);
};

// A tab or a grid that the reader kept whole as a raw block: its label and its lines as written, which
// sheets print in a monospaced face.
struct ChordProLiteralBlock {
    QString label;
    QStringList lines;
};

// Reading and writing ChordPro text. Pure functions, safe on any thread.
namespace ChordPro {

// Whole directive names that start a section ("start_of_verse", "soc", ...).
const QHash<QString, SongSectionType>& startAliases();
// Keys after "start_of_" and keys of plain headings ("prechorus", "pre-chorus", "outro", ...).
const QHash<QString, SongSectionType>& sectionAliases();

// Never fails: what cannot be used becomes a raw block, a lyric line or a warning.
ChordProParseResult parse(const QString& text);

// The same reading of a file that is to become a song: the song's limits (blocks, lines, sizes) are checked
// as it is read, and reading stops at the first one passed with the StudioDomainError that says which, so a
// huge file is refused before it is read whole.
ChordProParseResult parseWithinLimits(const QString& text);

// The first line of `text` that another ChordPro reader would refuse or read otherwise for its escapes: a
// backslash that escapes nothing, or a brace that is not escaped, in a directive's value or a lyric. Comments
// and tabs, grids and other blocks kept whole are left to those readers. Nothing when every line reads alike,
// as every line the writer writes does.
std::optional<QString> lineWithBareMarkup(const QString& text);

// The tab or grid a raw block holds (from its start directive to its end directive), or nothing.
std::optional<ChordProLiteralBlock> literalBlock(const RawChordProBlock& raw);

// One line of inline-chord text ("[C]Hello [G]world") as a line with `lineID` and fresh segment ids.
SongLine parseInlineLine(const QString& text, QUuid lineID);

// Whether `after` goes on with `before` past lines kept inside it (a comment, a directive, a tab): such a
// section is read from the lines after them, bears an identifier drawn from `before`'s and is written and
// printed as the rest of `before`.
bool continues(const SongSection& before, const SongSection& after);

// Whether `section` holds nothing but one empty line, as a start line followed by no sung line gives. Where a
// section that continues it follows (a comment came right after the start line), that line is neither
// printed nor written: it was never in the text.
bool holdsOnlyAnEmptyLine(const SongSection& section);

// The document as ChordPro text, headed by the title when it is present and not empty.
QString serialize(const ZoduzeSongDocumentV1& document, const std::optional<QString>& title);

// A tempo as text: whole numbers without a fraction ("120"), others in their shortest exact form ("98.5").
QString formatNumber(double value);

}  // namespace ChordPro

}  // namespace zoduze
