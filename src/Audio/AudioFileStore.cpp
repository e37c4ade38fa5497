#include "Audio/AudioFileStore.h"

#include "Audio/AudioErrors.h"
#include "Audio/internal/FileSystem.h"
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

namespace {

constexpr qsizetype maxSafeNameCharacters = 160;
// A stored name is "<UUID>-" (37 bytes) and the safe name; Linux refuses names over 255 bytes.
constexpr qsizetype maxSafeNameBytes = 255 - 37;

bool isAllowedInFileName(char32_t c)
{
    if (c == U'.' || c == U'_' || c == U'-' || Text::isLetterOrMark(c)) return true;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Number_DecimalDigit || category == QChar::Number_Letter
        || category == QChar::Number_Other;
}

constexpr int waveformBucketCount = 256;

using internal::copyFile;
using internal::CopyCleanup;
using internal::fileSize;

// Measures the file as the store records every take and idea asset: 256 peaks, its size and its digest.
template <typename AudioRecord>
void measureInto(AudioRecord& record, const QString& path)
{
    const AudioAnalysis analysis = AudioFileStore::analyzeAudio(path, waveformBucketCount);
    record.byteCount = fileSize(path);
    record.durationSeconds = analysis.duration;
    record.sampleRate = analysis.sampleRate;
    record.channelCount = analysis.channelCount;
    record.waveform = analysis.waveform;
    record.sha256 = AudioFileStore::sha256(path);
}

IdeaAudioAsset ideaAsset(const QString& path, IdeaAudioSource source, const QDateTime& createdAt)
{
    IdeaAudioAsset asset;
    measureInto(asset, path);
    asset.id = Text::newUuid();
    asset.fileName = AudioFileStore::safeFileName(QFileInfo(path).fileName());
    asset.mimeType = AudioFileStore::mimeType(path);
    asset.source = source;
    asset.createdAt = createdAt;
    return asset;
}

}  // namespace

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
    QString safe;
    safe.reserve(name.size());
    for (const char32_t c : name.toUcs4()) {
        if (c == U'-' || !isAllowedInFileName(c)) {
            if (!safe.endsWith(u'-')) safe.append(u'-');  // runs of "-" collapse as they are written
        } else {
            safe.append(QString::fromUcs4(&c, 1));
        }
    }
    safe = Text::graphemePrefixWithinUtf8Bytes(Text::graphemePrefix(safe, maxSafeNameCharacters), maxSafeNameBytes);
    qsizetype first = 0;
    qsizetype last = safe.size();
    while (first < last && safe[first] == u'-') ++first;
    while (last > first && safe[last - 1] == u'-') --last;
    return safe.mid(first, last - first);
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

QFuture<SongTake> AudioFileStore::importAudio(const QString& sourcePath, const QUuid& songID, const QUuid& userID,
                                              const std::optional<QString>& label, TakeSource source)
{
    return m_executor.run([this, sourcePath, songID, userID, label, source] {
        return importNow(sourcePath, songID, userID, label, source);
    });
}

QFuture<QString> AudioFileStore::localPath(const SongTake& take)
{
    return m_executor.run([this, path = take.relativeLocalPath] { return resolvedTakePath(path); });
}

QFuture<void> AudioFileStore::remove(const SongTake& take)
{
    return m_executor.run([this, relativePath = take.relativeLocalPath] {
        const QString path = resolvedTakePath(relativePath);
        QFile file(path);
        errno = 0;
        if (QFileInfo(path).exists() && !file.remove()) throw FileError::fromErrno(FileError::Kind::remove, path);
    });
}

QFuture<IdeaAudioAsset> AudioFileStore::inspectIdeaAudio(const QString& filePath, IdeaAudioSource source,
                                                         const QDateTime& createdAt)
{
    return m_executor.run([filePath, source, createdAt] { return ideaAsset(filePath, source, createdAt); });
}

QFuture<std::pair<IdeaAudioAsset, QString>> AudioFileStore::stageIdeaImport(const QString& sourcePath)
{
    return m_executor.run([this, sourcePath] { return stageNow(sourcePath); });
}

SongTake AudioFileStore::importNow(const QString& sourcePath, const QUuid& songID, const QUuid& userID,
                                   const std::optional<QString>& label, TakeSource source) const
{
    const QUuid takeID = Text::newUuid();
    internal::makeFolder(m_rootPath + u'/' + Text::uuidText(songID));
    const QFileInfo sourceInfo(sourcePath);
    const QString safeName = safeFileName(sourceInfo.fileName());
    const QString relativePath = Text::uuidText(songID) + u'/' + Text::uuidText(takeID) + u'-' + safeName;
    const QString destination = m_rootPath + u'/' + relativePath;
    // No take record points at a copy whose import failed, so it is not kept.
    CopyCleanup cleanup;
    if (QDir::cleanPath(sourceInfo.absoluteFilePath()) != destination) {
        copyFile(sourcePath, destination);
        cleanup.track(destination);
    }
    SongTake take;
    measureInto(take, destination);
    const QString trimmedLabel = label ? Text::trimmedWhiteSpace(*label) : QString();
    take.id = takeID;
    take.songID = songID;
    take.createdBy = userID;
    take.label = trimmedLabel.isEmpty() ? sourceInfo.completeBaseName() : trimmedLabel;
    take.fileName = safeName;
    take.relativeLocalPath = relativePath;
    take.mimeType = mimeType(sourcePath);
    take.source = source;
    take.uploadState = TakeUploadState::queued;
    take.createdAt = QDateTime::currentDateTimeUtc();
    cleanup.keep();
    return take;
}

std::pair<IdeaAudioAsset, QString> AudioFileStore::stageNow(const QString& sourcePath) const
{
    const QString incoming = incomingPath();
    internal::makeFolder(incoming);
    const QString staged = incoming + u'/' + Text::uuidText(Text::newUuid()) + u'-'
        + safeFileName(QFileInfo(sourcePath).fileName());
    copyFile(sourcePath, staged);
    CopyCleanup cleanup;
    cleanup.track(staged);
    const QDateTime copiedAt = QDateTime::currentDateTimeUtc();
    IdeaAudioAsset asset = ideaAsset(staged, IdeaAudioSource::imported, copiedAt);
    cleanup.keep();
    return {std::move(asset), staged};
}

QString AudioFileStore::resolvedTakePath(const QString& relativeLocalPath) const
{
    // Inside as written, and inside once links are followed.
    if (!RelativePath::resolvesInside(m_rootPath, relativeLocalPath))
        throw AudioStoreError::unsafeProjectOriginalPath(relativeLocalPath);
    return m_rootPath + u'/' + relativeLocalPath;
}

}  // namespace zoduze
