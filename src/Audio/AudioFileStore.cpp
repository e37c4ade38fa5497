#include "Audio/AudioFileStore.h"

#include "Audio/AudioErrors.h"
#include "Audio/internal/FileSystem.h"
#include "Domain/Coding/FileName.h"
#include "Domain/Coding/Text.h"
#include "Foundation/FileError.h"
#include "Foundation/Files.h"
#include "Foundation/RelativePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <cerrno>

namespace zoduze {

QString AudioFileStore::defaultRootPath()
{
    return internal::applicationPaths().audio();
}

QString AudioFileStore::sha256(const QString& filePath)
{
    return sha256File(filePath);
}

QString AudioFileStore::safeFileName(const QString& name)
{
    return FileName::safe(name, QStringLiteral("original"));
}

QString AudioFileStore::mimeType(const QString& filePath)
{
    static const QString fallback = QStringLiteral("application/octet-stream");
    const QString extension = QFileInfo(filePath).suffix();
    if (extension.isEmpty()) return fallback;
    // Only the extension decides, as for any name with it: not the rest of the name, not the contents.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension,
                                                           QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault()) return fallback;
    return type.name();
}

AudioFileStore::AudioFileStore(const QString& rootPath)
    : m_rootPath(QDir::cleanPath(rootPath))
    , m_digestRecord(std::make_unique<FileDigestRecord>(m_rootPath + QStringLiteral("/.audio-store-digests")))
{
    internal::makeFolder(m_rootPath);
}

AudioFileStore::~AudioFileStore() = default;

QFuture<QString> AudioFileStore::localPath(const SongTake& take)
{
    return m_executor.run([this, path = take.relativeLocalPath] { return resolvedTakePath(path); });
}

QFuture<void> AudioFileStore::remove(const SongTake& take)
{
    return m_executor.run(
        [this, relativePath = take.relativeLocalPath] { removeStoredFile(resolvedTakePath(relativePath)); });
}

void AudioFileStore::removeStoredFile(const QString& path) const
{
    const std::optional<FileIdentity> identity = FileIdentity::of(path);
    QFile file(path);
    errno = 0;
    if (QFileInfo(path).exists() && !file.remove()) throw FileError::fromErrno(FileError::Kind::remove, path);
    // Nothing of the file stays behind: not its digest in the record, nor its song's folder once that is empty
    // (the next take of the song makes it again).
    if (identity) m_digestRecord->forget(*identity);
    removeEmptySongFolder(QFileInfo(path).absolutePath());
}

void AudioFileStore::removeEmptySongFolder(const QString& folder) const
{
    if (QDir::cleanPath(folder) != m_rootPath) QDir(m_rootPath).rmdir(folder);  // fails, as it should, when not empty
}

QString AudioFileStore::resolvedTakePath(const QString& relativeLocalPath) const
{
    // Inside as written, and inside once links are followed.
    if (!RelativePath::resolvesInside(m_rootPath, relativeLocalPath))
        throw AudioStoreError::unsafeProjectOriginalPath(relativeLocalPath);
    return m_rootPath + u'/' + relativeLocalPath;
}

}  // namespace zoduze
