#include "Exports/internal/ZipArchive.h"

#include <QFile>

#include <zip.h>

#include <limits>

namespace zoduze {

QString ZipArchiveError::message() const
{
    return QStringLiteral("The archive “%1” could not be used: %2").arg(m_path, m_reason);
}

namespace ZipArchive {
namespace {

QString reasonOf(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

QString reasonOfCode(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString reason = reasonOf(&error);
    zip_error_fini(&error);
    return reason;
}

QString reasonOf(zip_t* archive)
{
    return reasonOf(zip_get_error(archive));
}

const QString inMemory = QStringLiteral("(in memory)");

// Reads a source or an entry to its end; `read` returns the count read, 0 at the end, -1 on failure.
// More than `limit` bytes fail with `tooLarge()` before they are kept.
template <typename Read, typename Reason, typename TooLarge>
QByteArray readToEnd(const QString& path, Read read, Reason reason, qint64 limit, TooLarge tooLarge)
{
    QByteArray bytes;
    char chunk[16384];
    for (;;) {
        const zip_int64_t count = read(chunk, zip_uint64_t(sizeof chunk));
        if (count < 0) throw ZipArchiveError(path, reason());
        if (count == 0) return bytes;
        if (count > limit - bytes.size()) throw ZipArchiveError(path, tooLarge());
        bytes.append(chunk, qsizetype(count));
    }
}

}  // namespace

QByteArray stored(const QList<std::pair<QString, QByteArray>>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) {
        const QString reason = reasonOf(&error);
        zip_error_fini(&error);
        throw ZipArchiveError(inMemory, reason);
    }
    // The archive releases its source when closed; the bytes are read from it after that.
    zip_source_keep(buffer);
    struct SourceRelease {
        zip_source_t* source;
        ~SourceRelease() { zip_source_free(source); }
    } release{buffer};

    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        const QString reason = reasonOf(&error);
        zip_error_fini(&error);
        throw ZipArchiveError(inMemory, reason);
    }
    zip_error_fini(&error);

    // The entry names must outlive the archive's close, where libzip reads the data.
    QList<QByteArray> names;
    names.reserve(entries.size());
    for (const auto& [path, bytes] : entries) {
        names.append(path.toUtf8());
        zip_source_t* source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        zip_int64_t index = source ? zip_file_add(archive, names.last().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source) zip_source_free(source);
            const QString reason = reasonOf(archive);
            zip_discard(archive);
            throw ZipArchiveError(inMemory, reason);
        }
        if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0) {
            const QString reason = reasonOf(archive);
            zip_discard(archive);
            throw ZipArchiveError(inMemory, reason);
        }
    }
    if (zip_close(archive) != 0) {
        const QString reason = reasonOf(archive);
        zip_discard(archive);
        throw ZipArchiveError(inMemory, reason);
    }

    if (zip_source_open(buffer) != 0) throw ZipArchiveError(inMemory, reasonOf(zip_source_error(buffer)));
    QByteArray bytes;
    try {
        bytes = readToEnd(
            inMemory, [buffer](char* chunk, zip_uint64_t size) { return zip_source_read(buffer, chunk, size); },
            [buffer] { return reasonOf(zip_source_error(buffer)); }, std::numeric_limits<qint64>::max(),
            [] { return QString(); });
    } catch (...) {
        zip_source_close(buffer);
        throw;
    }
    zip_source_close(buffer);
    return bytes;
}

struct Reader::Handle {
    zip_t* archive = nullptr;
    ~Handle()
    {
        if (archive) zip_discard(archive);
    }
};

Reader::Reader(const QString& path)
    : m_path(path)
    , m_handle(std::make_unique<Handle>())
{
    int code = 0;
    m_handle->archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!m_handle->archive) throw ZipArchiveError(path, reasonOfCode(code));
}

Reader::~Reader() = default;

bool Reader::contains(const QString& entryPath) const
{
    return zip_name_locate(m_handle->archive, entryPath.toUtf8().constData(), 0) >= 0;
}

QByteArray Reader::extract(const QString& entryPath) const
{
    zip_t* archive = m_handle->archive;
    const zip_int64_t index = zip_name_locate(archive, entryPath.toUtf8().constData(), 0);
    if (index < 0) throw ZipArchiveError(m_path, reasonOf(archive));
    const auto tooLarge = [&entryPath] {
        return QStringLiteral("the entry “%1” is larger than %2 bytes").arg(entryPath).arg(maximumEntryBytes);
    };
    // The size the archive states is checked first; the reading below holds to the limit whatever it states.
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, zip_uint64_t(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0
        && stat.size > zip_uint64_t(maximumEntryBytes))
        throw ZipArchiveError(m_path, tooLarge());
    // Reading an entry to its end makes libzip compare its CRC-32 and fail on a mismatch.
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!file) throw ZipArchiveError(m_path, reasonOf(archive));
    QByteArray bytes;
    try {
        bytes = readToEnd(
            m_path, [file](char* chunk, zip_uint64_t size) { return zip_fread(file, chunk, size); },
            [file] { return reasonOf(zip_file_get_error(file)); }, maximumEntryBytes, tooLarge);
    } catch (...) {
        zip_fclose(file);
        throw;
    }
    if (const int closed = zip_fclose(file); closed != 0) throw ZipArchiveError(m_path, reasonOfCode(closed));
    return bytes;
}

}  // namespace ZipArchive
}  // namespace zoduze
