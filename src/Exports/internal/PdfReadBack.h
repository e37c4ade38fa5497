#pragma once

#include <string>

namespace zoduze::internal {

// A written PDF as a reader finds it. The reader and all it links are loaded only when the first PDF is read
// back (Foundation/LateLibrary.h), from the program's module `pdfReaderModule`, whose entry
// `readPdfEntryName` is a `ReadPdfEntry`.
class PdfReadBack {
public:
    virtual ~PdfReadBack() = default;

    virtual int pages() const = 0;
    // The document information's title entry, in UTF-8.
    virtual std::string title() const = 0;
    // The text of page `index` in the order the reader sees its glyphs, in UTF-8; empty when the page cannot be
    // read.
    virtual std::string pageText(int index) const = 0;
};

// Reads the `size` bytes at `data`, which must outlive the result; null when they are not a PDF the reader
// can open, or one that is locked.
using ReadPdfEntry = PdfReadBack* (*)(const char* data, int size);

inline constexpr char pdfReaderModule[] = "zoduze-pdf-reader.so";
inline constexpr char readPdfEntryName[] = "zoduzeReadPdf";

}  // namespace zoduze::internal
