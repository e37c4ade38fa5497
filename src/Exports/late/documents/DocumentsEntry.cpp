// The document module's table: the lyric sheets' PDF writer and the DOCX archives, behind plain functions that
// never let an exception out to the program.
#include "Exports/internal/DocumentsModule.h"

#include <type_traits>

namespace zoduze::internal {

bool writeSheetPdf(const SheetSource* sheet, ByteSink pdf);
bool storedZip(const ZipEntry* entries, std::size_t count, ByteSink bytes, ByteSink reason);
void* openZip(const char* path, ByteSink reason);
bool zipContains(void* archive, const char* entryPath);
ZipExtraction zipExtract(void* archive, const char* entryPath, long long limit, ByteSink bytes, ByteSink reason);
void closeZip(void* archive);

namespace {

// Memory running out is the one exception these can meet; it is a failure like any other.
bool writePdf(const SheetSource* sheet, ByteSink pdf)
{
    try {
        return writeSheetPdf(sheet, pdf);
    } catch (...) {
        return false;
    }
}

bool stored(const ZipEntry* entries, std::size_t count, ByteSink bytes, ByteSink reason)
{
    try {
        return storedZip(entries, count, bytes, reason);
    } catch (...) {
        return false;
    }
}

ZipExtraction extract(void* archive, const char* entryPath, long long limit, ByteSink bytes, ByteSink reason)
{
    try {
        return zipExtract(archive, entryPath, limit, bytes, reason);
    } catch (...) {
        return ZipExtraction::failed;
    }
}

}  // namespace
}  // namespace zoduze::internal

extern "C" __attribute__((visibility("default"))) const zoduze::internal::DocumentsModule* zoduzeDocuments()
{
    using namespace zoduze::internal;
    static const DocumentsModule module{writePdf, stored, openZip, zipContains, extract, closeZip};
    return &module;
}

static_assert(std::is_same_v<decltype(&zoduzeDocuments), zoduze::internal::DocumentsEntry>);
