/*
 * Keeps one compile-time table that ties each export format to its shown texts, its storage kind,
 * its writer and its check, and answers every lookup by format from it. The enum value is the
 * index into the table, so the order of the rows matters and is proved during the build. A row
 * fills either the pair of functions that work on bytes or the pair that works on a path and
 * leaves the other null; the export service and the validator pick their route by testing those
 * pointers.
 */
#include "Exports/StudioExportFormat.h"

#include "Exports/internal/ExportFormatParts.h"
#include "Exports/internal/SongPackage.h"

namespace zoduze::ExportFormat {
namespace {

using Format = StudioExportFormat;
using ByteWriter = decltype(StudioExportFormatDescriptor::bytes);
using ByteCheck = decltype(StudioExportFormatDescriptor::checkBytes);
using PathWriter = decltype(StudioExportFormatDescriptor::writeAt);
using PathCheck = decltype(StudioExportFormatDescriptor::checkAt);

// Groups the texts so that a row passes them as one braced argument. The pointers refer to string
// literals, which live as long as the program, so a descriptor can hold them without owning
// anything.
struct Shown {
    const char* name;
    const char* extension;
    const char* symbol;
    const char* description;
};

// A format whose bytes stand alone in one file.
constexpr StudioExportFormatDescriptor singleFile(Format format, Shown shown, ByteWriter write, ByteCheck check)
{
    // The values are positional: byte writer, path writer, byte check, path check. The null path
    // writer sends StudioExportService::write through data().
    return {format, shown.name, shown.extension, shown.symbol, shown.description, ExportStorage::file,
            write,  nullptr,    check,           nullptr};
}

// A format made only at its destination: a folder, or an archive its writer assembles there.
constexpr StudioExportFormatDescriptor atDestination(Format format, ExportStorage storage, Shown shown,
                                                     PathWriter write, PathCheck check)
{
    // The null byte writer makes StudioExportService::data throw requiresFileURL, and the null
    // byte check does the same in the validator's overload for bytes.
    return {format,  shown.name, shown.extension, shown.symbol, shown.description,
            storage, nullptr,    write,           nullptr,      check};
}

// One row per format, in the order of the cases. A new format adds its case and name in StudioExportFormat.h,
// its row here, and its writer and check in internal/ExportFormatParts.h.
constexpr std::array formatRows{
    atDestination(Format::zoduzeSong, ExportStorage::folder,
                  {"Zoduze Song", "zoduzesong", "shippingbox",
                   "Lossless portable package with versions, metadata, and selected originals."},
                  SongPackage::write, ExportChecks::songPackage),
    singleFile(Format::chordPro,
               {"ChordPro", "cho", "music.note", "Lyrics, sections, chords, and preserved directives."},
               ExportWriters::chordPro, ExportChecks::chordPro),
    singleFile(Format::pdf, {"PDF lyric sheet", "pdf", "doc.richtext", "Typeset lyric sheet for a session or review."},
               ExportWriters::pdf, ExportChecks::pdf),
    atDestination(Format::docx, ExportStorage::file,
                  {"DOCX lyric sheet", "docx", "doc.text", "Editable professional lyric handoff."}, ExportWriters::docx,
                  ExportChecks::docx),
    singleFile(Format::plainText, {"Plain text", "txt", "text.alignleft", "Clean lyrics for any editor."},
               ExportWriters::plainText, ExportChecks::plainText),
    singleFile(Format::markdown, {"Markdown", "md", "text.alignleft", "Readable and version-control friendly."},
               ExportWriters::markdown, ExportChecks::markdown),
    singleFile(Format::songJSON, {"Song document", "json", "curlybraces", "Canonical ZoduzeSongDocumentV1 record."},
               ExportWriters::songJSON, ExportChecks::songJSON),
    singleFile(Format::metadataJSON,
               {"Session metadata", "json", "curlybraces", "Versions, takes, credits, and approval history."},
               ExportWriters::metadataJSON, ExportChecks::metadataJSON),
    singleFile(Format::creditsCSV,
               {"Credits & approvals", "csv", "tablecells", "Contributor splits, approvals, hashes, and disclaimer."},
               ExportWriters::creditsCSV, ExportChecks::creditsCSV),
};

// Every case has its row, at its own index.
constexpr bool rowsFollowCases()
{
    // The loop alone would miss a forgotten last row: eight rows at indexes 0 to 7 all match, and
    // only the count against the nine names shows the gap.
    if (formatRows.size() != EnumTexts<StudioExportFormat>::names.size()) return false;
    for (size_t index = 0; index < formatRows.size(); ++index) {
        // With the chordPro and pdf rows swapped, index 1 would hold the format of value 2 and the
        // build would stop.
        if (size_t(formatRows[index].format) != index) return false;
    }
    return true;
}
static_assert(rowsFollowCases());

}  // namespace

const StudioExportFormatDescriptor& descriptor(StudioExportFormat format)
{
    // at() throws std::out_of_range for a value cast from a number beyond the last row, where
    // plain indexing would read past the table.
    return formatRows.at(size_t(format));
}

QString id(StudioExportFormat format)
{
    return rawValue(format);
}

std::optional<StudioExportFormat> fromRawValue(QStringView text)
{
    return enumFromRaw<StudioExportFormat>(text);
}

QString displayName(StudioExportFormat format)
{
    return QString::fromUtf8(descriptor(format).name);
}

QString fileExtension(StudioExportFormat format)
{
    // Latin-1 decoding is exact because every extension in the table is ASCII.
    return QString::fromLatin1(descriptor(format).extension);
}

}  // namespace zoduze::ExportFormat
