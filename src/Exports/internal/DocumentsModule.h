#pragma once

#include <cstddef>

class QByteArray;

namespace zoduze::internal {

// The lyric sheets' document libraries (cairo and Pango for the PDF, libzip for the DOCX archive), from the
// program's module `documentsModule`: they and all they link are loaded only when a sheet is first written or
// an archive first read (Foundation/LateLibrary.h). The module's entry `documentsEntryName`, a
// `DocumentsEntry`, hands out a table of plain functions: each returns whether it succeeded and gives back
// its bytes, or the reason it failed, through a sink. No exception leaves the module; the callers turn a
// failure into the error the exports report.

// Where the module puts bytes it hands back, in pieces: `append` adds `size` bytes to what `closure` holds.
struct ByteSink {
    void* closure;
    void (*append)(void* closure, const char* data, std::size_t size);
};

// A lyric sheet as the PDF writer lays it out: its paragraphs in order, each in one of the sheet's styles.
enum class SheetStyle : int { title, properties, heading, lyric, literal };
// What a paragraph is to the pages: headings stay with their section's lines, and blank lines between
// sections are left out at the top of a page.
enum class SheetRole : int { header, heading, lyric, separator };
// The direction a paragraph runs in; neutral: found from the text.
enum class SheetDirection : int { neutral, leftToRight, rightToLeft };

struct SheetParagraph {
    SheetRole role;
    SheetStyle style;
    SheetDirection base;
    bool alignedRight;
    bool literal;  // a line of a tab or grid: set as written, without the hanging indent
};

struct SheetSource {
    const char* title;  // the document information's title, UTF-8
    const SheetParagraph* paragraphs;
    std::size_t count;
    // The UTF-8 text of paragraph `index` and its size, valid until the next call. A paragraph's text is asked
    // for only when it is laid out, so a long song never holds the text of all its lines twice.
    void* closure;
    const char* (*text)(void* closure, std::size_t index, std::size_t* size);
};

struct ZipEntry {
    const char* path;  // UTF-8
    const char* data;
    std::size_t size;
};

enum class ZipExtraction : int { done, failed, tooLarge };

struct DocumentsModule {
    // The sheet as a PDF; false when the PDF surface could not make it.
    bool (*writePdf)(const SheetSource* sheet, ByteSink pdf);
    // A whole archive of the entries in their order, each stored without compression; false with the reason.
    bool (*storedZip)(const ZipEntry* entries, std::size_t count, ByteSink archive, ByteSink reason);
    // The archive at `path` (the file system's encoding) opened for reading; null with the reason.
    void* (*openZip)(const char* path, ByteSink reason);
    // Whether the archive has an entry at exactly `entryPath` (UTF-8), letter case included.
    bool (*zipContains)(void* archive, const char* entryPath);
    // The entry's whole contents, its CRC-32 checked, or the reason; `tooLarge` as soon as it is known to hold
    // more than `limit` bytes, before they are kept.
    ZipExtraction (*zipExtract)(void* archive, const char* entryPath, long long limit, ByteSink bytes, ByteSink reason);
    void (*closeZip)(void* archive);
};

using DocumentsEntry = const DocumentsModule* (*)();

inline constexpr char documentsModule[] = "zoduze-documents.so";
inline constexpr char documentsEntryName[] = "zoduzeDocuments";

// The module's functions, loaded on the first call from any thread; throws LateLibraryError, then and on every
// later call, when they could not be.
const DocumentsModule& documents();
// The functions of the program's module `fileName`, opened anew; throws LateLibraryError when it cannot be.
const DocumentsModule& loadDocuments(const char* fileName);

// A sink that appends what the module hands back to `bytes`.
ByteSink sinkInto(QByteArray& bytes);

}  // namespace zoduze::internal
