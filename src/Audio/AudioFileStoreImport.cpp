// The audio store's imports: a file copied in and measured, which decodes it. Kept apart from the rest of
// the store, so that a program which only restores and saves packages links no audio decoding.
#include "Audio/AudioFileStore.h"

#include "Audio/internal/FileSystem.h"
#include "Domain/Coding/Text.h"

#include <QDir>
#include <QFileInfo>

namespace zoduze {

namespace {

constexpr int waveformBucketCount = 256;

using internal::copyFile;
using internal::CopyCleanup;
using internal::fileSize;

// Measures the file as the store records every take and idea asset: 256 peaks, its size and its digest.
template <typename AudioRecord>
void measureInto(AudioRecord& record, const QString& path)
{
    // Each figure comes from reading the file at this path, so it has to be complete by now.
    // importNow passes its copy in the store, which makes the size and digest describe the stored
    // bytes.
    const AudioAnalysis analysis = AudioFileStore::analyzeAudio(path, waveformBucketCount);
    record.byteCount = fileSize(path);
    record.durationSeconds = analysis.duration;
    record.sampleRate = analysis.sampleRate;
    record.channelCount = analysis.channelCount;
    record.waveform = analysis.waveform;
    record.sha256 = AudioFileStore::sha256(path);
}

// The file name is taken from the path itself, so an asset made from a staged copy is named after
// that copy, prefix included, and its id is a new UUID unrelated to that prefix.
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

// The arguments are captured by value because the task can run after this call has returned. The
// store is captured by pointer and must outlive the task.
QFuture<SongTake> AudioFileStore::importAudio(const QString& sourcePath, const QUuid& songID, const QUuid& userID,
                                              const std::optional<QString>& label, TakeSource source)
{
    return m_executor.run([this, sourcePath, songID, userID, label, source] {
        return importNow(sourcePath, songID, userID, label, source);
    });
}

// Inspects the file where it lies and copies nothing. The task needs no store state, so it does
// not capture the store.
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
    // Gives "<song UUID>/<take UUID>-riff.m4a", the layout that placeRestoredTake also builds. The
    // take's UUID keeps two imports of equally named files apart.
    const QString relativePath = Text::uuidText(songID) + u'/' + Text::uuidText(takeID) + u'-' + safeName;
    const QString destination = m_rootPath + u'/' + relativePath;
    // No take record points at a copy whose import failed, so it is not kept.
    CopyCleanup cleanup;
    // A source that already is the destination is neither copied nor tracked, so a later failure
    // cannot delete the caller's own file.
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
    // A label that is absent, empty or only white space gives way to the source's name without its
    // last suffix: "Verse.v2.wav" becomes "Verse.v2".
    take.label = trimmedLabel.isEmpty() ? sourceInfo.completeBaseName() : trimmedLabel;
    take.fileName = safeName;
    take.relativeLocalPath = relativePath;
    take.mimeType = mimeType(sourcePath);
    take.source = source;
    take.uploadState = TakeUploadState::queued;
    take.createdAt = QDateTime::currentDateTimeUtc();
    // Comes after the measuring, so an exception there still finds the cleanup armed.
    cleanup.keep();
    return take;
}

std::pair<IdeaAudioAsset, QString> AudioFileStore::stageNow(const QString& sourcePath) const
{
    const QString incoming = incomingPath();
    internal::makeFolder(incoming);
    // The UUID and dash in front are what isStagedImport looks for, so a staged m4a is not offered
    // as an interrupted recording.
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

}  // namespace zoduze
