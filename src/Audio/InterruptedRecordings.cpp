#include "Audio/AudioFileStore.h"

#include "Audio/AudioErrors.h"
#include "Audio/internal/FileSystem.h"
#include "Domain/Coding/Text.h"
#include "Foundation/FileError.h"
#include "Foundation/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace zoduze {

namespace {

// Stands in for a creation date the file system does not report, so that such files sort last.
const QDateTime distantPast{QDate(1, 1, 1), QTime(0, 0), Qt::UTC};

struct Recording {
    QString path;
    QDateTime createdAt;
};

QDateTime creationDate(const QString& path)
{
    const QDateTime born = QFileInfo(path).birthTime();
    return born.isValid() ? born.toUTC() : distantPast;
}

// A copy that the audio store staged for an idea: "<UUID>-<name>". The recorder never names files so.
bool isStagedImport(const QString& name)
{
    return name.size() > 36 && name[36] == u'-' && Text::parseUuid(QStringView(name).left(36));
}

QList<Recording> recordingsIn(const QString& folderPath, const std::optional<QString>& liveRecordingPath)
{
    const QString folder = QDir::cleanPath(folderPath);
    if (!QFileInfo(folder).exists() && !QFileInfo(folder).isSymLink()) return {};
    const QString livePath = liveRecordingPath && !liveRecordingPath->isEmpty()
        ? QFileInfo(*liveRecordingPath).canonicalFilePath()
        : QString();
    QList<Recording> found;
    for (const internal::FolderEntry& entry : internal::listFolder(folder)) {
        if (!entry.isRegularFile || QFileInfo(entry.name).suffix().toLower() != u"m4a" || isStagedImport(entry.name))
            continue;
        const QString path = folder + u'/' + entry.name;
        if (!livePath.isEmpty() && QFileInfo(path).canonicalFilePath() == livePath) continue;
        found.append({path, creationDate(path)});
    }
    std::ranges::stable_sort(found, std::ranges::greater{}, &Recording::createdAt);
    return found;
}

// A journal is a few hundred bytes of JSON; anything far larger is not one.
constexpr qint64 maximumJournalBytes = 65536;

// The journal beside the recording, when it is a plain file that decodes and speaks of this very file.
// One that cannot be read that way (a pipe, a link, a device, an outsize file, bad JSON) counts as damaged:
// the recording is offered with a stand-in record and the journal is left where it is.
std::optional<PendingRecording> journalOf(const QString& audioPath)
{
    const QString journalPath = PendingRecording::sidecarPath(audioPath);
    const QFileInfo info(journalPath);
    if (!info.exists() && !info.isSymLink()) return std::nullopt;
    try {
        PendingRecording record = PendingRecording::decode(readRegularFile(journalPath, maximumJournalBytes));
        if (record.audioFileName == QFileInfo(audioPath).fileName()) return record;
    } catch (const StudioError& error) {
        qWarning("The recording journal %s is damaged and was not used: %s", qUtf8Printable(journalPath),
                 qUtf8Printable(error.message()));
    }
    return std::nullopt;
}

void removeIfPresent(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return;
    QFile file(path);
    errno = 0;
    if (!file.remove()) throw FileError::fromErrno(FileError::Kind::remove, path);
}

}  // namespace

QStringList AudioFileStore::recoverableRecordings(const QString& folderPath,
                                                  const std::optional<QString>& liveRecordingPath)
{
    QStringList paths;
    for (const Recording& recording : recordingsIn(folderPath, liveRecordingPath)) paths.append(recording.path);
    return paths;
}

QList<PendingRecording> AudioFileStore::pendingRecordings(const QString& folderPath,
                                                          const std::optional<QString>& liveRecordingPath)
{
    QList<PendingRecording> records;
    for (const Recording& recording : recordingsIn(folderPath, liveRecordingPath)) {
        records.append(journalOf(recording.path)
                           .value_or(PendingRecording{Text::newUuid(), std::nullopt, recording.createdAt,
                                                      QFileInfo(recording.path).fileName()}));
    }
    // A journal dates the start of its recording and a stand-in the file, so this order can differ from
    // the files' own.
    std::ranges::stable_sort(records, std::ranges::greater{}, &PendingRecording::createdAt);
    return records;
}

void AudioFileStore::removePendingRecordingFiles(const QString& audioFilePath)
{
    removeIfPresent(audioFilePath);
    removeIfPresent(PendingRecording::sidecarPath(audioFilePath));
}

}  // namespace zoduze
