/*
 * Builds ZIP archives in memory and reads entries from archive files, leaving the ZIP work to the
 * function table that internal::documents() returns. Results and failure reasons come back through
 * byte sinks that fill local arrays, and a failed build, open or extraction becomes a
 * ZipArchiveError. A Reader keeps one archive open from construction to destruction, and its
 * lookups and extractions share that handle.
 */
#include "Exports/internal/ZipArchive.h"

#include "Exports/internal/DocumentsModule.h"

#include <QFile>

#include <vector>

namespace zoduze {

QString ZipArchiveError::message() const
{
    return QStringLiteral("The archive “%1” could not be used: %2").arg(m_path, m_reason);
}

namespace ZipArchive {
namespace {

const QString inMemory = QStringLiteral("(in memory)");

}  // namespace

QByteArray stored(const QList<std::pair<QString, QByteArray>>& entries)
{
    const internal::DocumentsModule& documents = internal::documents();
    // The entry paths must outlive the archive's close, where the archive reads the data.
    QList<QByteArray> paths;
    std::vector<internal::ZipEntry> parts;
    paths.reserve(entries.size());
    parts.reserve(std::size_t(entries.size()));
    for (const auto& [path, bytes] : entries) {
        paths.append(path.toUtf8());
        // Each part only borrows its pointers: the path from `paths`, ended by its zero byte, and
        // the contents from `entries`, with an explicit size so they may hold zero bytes.
        parts.push_back({paths.last().constData(), bytes.constData(), std::size_t(bytes.size())});
    }
    QByteArray archive;
    QByteArray reason;
    // The reason can be empty, since the module also turns a caught exception into a plain false.
    if (!documents.storedZip(parts.data(), parts.size(), internal::sinkInto(archive), internal::sinkInto(reason)))
        throw ZipArchiveError(inMemory, QString::fromUtf8(reason));
    return archive;
}

struct Reader::Handle {
    const internal::DocumentsModule& documents;
    void* archive = nullptr;
    ~Handle() { documents.closeZip(archive); }
};

Reader::Reader(const QString& path)
    : m_path(path)
    , m_handle(std::make_unique<Handle>(internal::documents()))
{
    QByteArray reason;
    m_handle->archive = m_handle->documents.openZip(QFile::encodeName(path).constData(), internal::sinkInto(reason));
    if (!m_handle->archive) throw ZipArchiveError(path, QString::fromUtf8(reason));
}

// Defaulted here, where Handle is complete, because unique_ptr needs the full type to delete it.
Reader::~Reader() = default;

bool Reader::contains(const QString& entryPath) const
{
    return m_handle->documents.zipContains(m_handle->archive, entryPath.toUtf8().constData());
}

QByteArray Reader::extract(const QString& entryPath) const
{
    QByteArray bytes;
    QByteArray reason;
    switch (m_handle->documents.zipExtract(m_handle->archive, entryPath.toUtf8().constData(), maximumEntryBytes,
                                           internal::sinkInto(bytes), internal::sinkInto(reason))) {
    case internal::ZipExtraction::done: return bytes;
    case internal::ZipExtraction::tooLarge:
        throw ZipArchiveError(
            m_path, QStringLiteral("the entry “%1” is larger than %2 bytes").arg(entryPath).arg(maximumEntryBytes));
    case internal::ZipExtraction::failed: break;
    }
    // Only a failed extraction gets here; bytes already collected are dropped.
    throw ZipArchiveError(m_path, QString::fromUtf8(reason));
}

}  // namespace ZipArchive
}  // namespace zoduze
