// Archives for the DOCX sheets through libzip: a whole archive written into memory, and an archive read entry
// by entry. Failures come back as libzip's own reason.
#include "Exports/internal/DocumentsModule.h"

#include <zip.h>

#include <cstring>
#include <limits>

namespace zoduze::internal {
namespace {

void tell(ByteSink sink, const char* text)
{
    sink.append(sink.closure, text, std::strlen(text));
}

void tellError(ByteSink sink, zip_error_t* error)
{
    tell(sink, zip_error_strerror(error));
}

void tellCode(ByteSink sink, int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    tellError(sink, &error);
    zip_error_fini(&error);
}

// Reads a source or an entry to its end into `bytes`; `read` returns the count read, 0 at the end, -1 on
// failure. More than `limit` bytes are refused before they are handed on.
template <typename Read>
ZipExtraction readToEnd(Read read, long long limit, ByteSink bytes)
{
    char chunk[16384];
    long long total = 0;
    for (;;) {
        const zip_int64_t count = read(chunk, zip_uint64_t(sizeof chunk));
        if (count < 0) return ZipExtraction::failed;
        if (count == 0) return ZipExtraction::done;
        if (count > limit - total) return ZipExtraction::tooLarge;
        bytes.append(bytes.closure, chunk, std::size_t(count));
        total += count;
    }
}

// Adds the entries, each stored without compression; false with the archive's reason.
bool addStored(zip_t* archive, const ZipEntry* entries, std::size_t count, ByteSink reason)
{
    for (std::size_t at = 0; at < count; ++at) {
        const ZipEntry& entry = entries[at];
        zip_source_t* source = zip_source_buffer(archive, entry.data, zip_uint64_t(entry.size), 0);
        const zip_int64_t index = source ? zip_file_add(archive, entry.path, source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source) zip_source_free(source);
            tellError(reason, zip_get_error(archive));
            return false;
        }
        if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0) {
            tellError(reason, zip_get_error(archive));
            return false;
        }
    }
    return true;
}

}  // namespace

bool storedZip(const ZipEntry* entries, std::size_t count, ByteSink bytes, ByteSink reason)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) {
        tellError(reason, &error);
        zip_error_fini(&error);
        return false;
    }
    // The archive releases its source when closed; the bytes are read from it after that.
    zip_source_keep(buffer);
    struct SourceRelease {
        zip_source_t* source;
        ~SourceRelease() { zip_source_free(source); }
    } release{buffer};

    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        tellError(reason, &error);
        zip_error_fini(&error);
        return false;
    }
    zip_error_fini(&error);
    // The entries' paths and bytes are the caller's and outlive the archive's close, where libzip reads them.
    if (!addStored(archive, entries, count, reason) || zip_close(archive) != 0) {
        // After a failed close the archive is still open and holds the reason.
        tellError(reason, zip_get_error(archive));
        zip_discard(archive);
        return false;
    }

    if (zip_source_open(buffer) != 0) {
        tellError(reason, zip_source_error(buffer));
        return false;
    }
    const ZipExtraction read = readToEnd(
        [buffer](char* chunk, zip_uint64_t size) { return zip_source_read(buffer, chunk, size); },
        std::numeric_limits<long long>::max(), bytes);
    if (read != ZipExtraction::done) tellError(reason, zip_source_error(buffer));
    zip_source_close(buffer);
    return read == ZipExtraction::done;
}

void* openZip(const char* path, ByteSink reason)
{
    int code = 0;
    zip_t* archive = zip_open(path, ZIP_RDONLY, &code);
    if (!archive) tellCode(reason, code);
    return archive;
}

bool zipContains(void* archive, const char* entryPath)
{
    return zip_name_locate(static_cast<zip_t*>(archive), entryPath, 0) >= 0;
}

ZipExtraction zipExtract(void* opened, const char* entryPath, long long limit, ByteSink bytes, ByteSink reason)
{
    zip_t* archive = static_cast<zip_t*>(opened);
    const zip_int64_t index = zip_name_locate(archive, entryPath, 0);
    if (index < 0) {
        tellError(reason, zip_get_error(archive));
        return ZipExtraction::failed;
    }
    // The size the archive states is checked first; the reading below holds to the limit whatever it states.
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, zip_uint64_t(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0
        && stat.size > zip_uint64_t(limit))
        return ZipExtraction::tooLarge;
    // Reading an entry to its end makes libzip compare its CRC-32 and fail on a mismatch.
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!file) {
        tellError(reason, zip_get_error(archive));
        return ZipExtraction::failed;
    }
    const ZipExtraction read = readToEnd(
        [file](char* chunk, zip_uint64_t size) { return zip_fread(file, chunk, size); }, limit, bytes);
    if (read == ZipExtraction::failed) tellError(reason, zip_file_get_error(file));
    const int closed = zip_fclose(file);
    if (read != ZipExtraction::done) return read;
    if (closed != 0) {
        tellCode(reason, closed);
        return ZipExtraction::failed;
    }
    return ZipExtraction::done;
}

void closeZip(void* archive)
{
    if (archive) zip_discard(static_cast<zip_t*>(archive));
}

}  // namespace zoduze::internal
